// Finding out where a file really is, so that two names can be compared.
#pragma once

#include <morvane/api.h>

#include <cstddef>

struct ParsedFileName {
    char computer[260];  // with its two backslashes
    char share[260];     // a drive with its colon, or the name of a share
    char directory[260]; // without a trailing backslash
    char file[256];      // the whole long name when it was not resolved
    unsigned long error; // of the conversion to the long name, or of listing a server's shares
};
static_assert(sizeof(ParsedFileName) == 1040 && offsetof(ParsedFileName, file) == 780);

// Splits a full name, following mapped drives and shares that lead back to this computer. Answers 1 when that
// succeeded, 0 for a relative name, one that does not fit, or a server that cannot be asked.
MOR_API int WslUtil$ParseFileName(const char* name, ParsedFileName* result);
