// Checks on the use of arrays and slices.
//
// What a Ufo refuses is a run-time error. In compiled code that is the programmer's fault, but a typed expression must
// not be able to end the program, so such uses are caught beforehand, set an error and count as empty.
#pragma once

#include <morvane/expression_tree.h>

// The variable if it has a value; else, with the error set, an empty one to stand in for it.
const Ufo& Readable(const Ufo* variable, EVALUATOR& evaluator);
