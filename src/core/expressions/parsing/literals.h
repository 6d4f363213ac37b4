// Reading the literals of an expression.
#pragma once

#include <morvane/expression_tree.h>

// Each reads the literal that starts at the position and moves that behind it. Null for a malformed one.
NodePtr ReadNumber(const char*& position);
NodePtr ReadString(const char*& position);
NodePtr ReadPicture(const char*& position);
