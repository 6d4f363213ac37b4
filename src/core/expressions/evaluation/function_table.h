// The built-in functions that an expression can call.
#pragma once

#include <morvane/expression_tree.h>

struct BuiltInFunction {
    const char* name;
    func_type number;
    node_type result;
    int least; // argument positions, omitted ones included
    int greatest;
    unsigned required; // so many leading arguments may not be omitted
};

std::span<const BuiltInFunction> BuiltInFunctions();
// Null for a procedure of the program.
const BuiltInFunction* FindBuiltInFunction(func_type number);
