#pragma once

#include <morvane/collation.h>

#include <string_view>

// The text that goes with a length code. A null one is empty.
std::string_view TextWithLengthCode(const char* text, int lengthCode);

// How the names of drivers, options, labels and types compare.
inline bool SameName(const char* left, const char* right)
{
    return CollatedCompareNoCase(left, right) == 0;
}
