// Moving values into and out of fields whose format is not that of a plain LONG or REAL. None of these sets ERRORCODE.
#pragma once

#include <morvane/api.h>

// BFLOAT8 and BFLOAT4. A store drops the fraction bits that do not fit; a value that is too small becomes zero and
// one that is too large takes the highest exponent.
MOR_API void Mor$bstorefloat(void* field, double value);
MOR_API void Mor$bstorefloat4(void* field, double value);
MOR_API double Mor$bloadfloat(const void* field);
MOR_API double Mor$bloadfloat4(const void* field);

// DECIMAL, and with the p PDECIMAL. They need one free entry of the decimal stack.
MOR_API void Mor$storedec(void* field, unsigned size, unsigned places, double value);
MOR_API void Mor$pstoredec(void* field, unsigned size, unsigned places, double value);
MOR_API double Mor$loaddec(const void* field, unsigned size, unsigned places);
MOR_API double Mor$ploaddec(const void* field, unsigned size, unsigned places);

// Stores a PSTRING. A null source stands for the field's lowest value when the length is negative and for its
// highest when the length is positive.
MOR_API void Mor$storepstr(char* field, unsigned size, const char* source, int length);
