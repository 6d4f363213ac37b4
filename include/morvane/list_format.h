// The FORMAT string of a LIST, DROP or COMBO. Neither routine raises an error.
#pragma once

#include <morvane/api.h>

class DynStr;

// 0 for a valid, empty or null text; else the position, from 1, of the character after the last one that was read.
MOR_API int Wsl$ValidTabString(const char* format);

// The text of one column, counting from 0 through the brackets. Empty when there is none or the format is invalid.
MOR_API void Wsl$GetFieldTabString(const char* format, int index, DynStr& result);
