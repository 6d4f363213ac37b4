// The built-ins for INI files. They pop their texts in the order named, without trailing blanks, and leave ERRORCODE
// alone. An empty file name means WIN.INI. A value has at most 1023 characters.
#pragma once

#include <morvane/api.h>

// Pops the section, the entry, a default and the file name, and pushes the entry's value or the default.
MOR_API void Mor$GETINI();
// Pops the section, the entry, the value and the file name, and writes the value. With `noEntry` it removes the whole
// section instead, with `noValue` the entry.
MOR_API void Mor$PUTINI(unsigned char noEntry, unsigned char noValue);

// Pop the section and the file name, and read or write one entry for each named field of the GROUP; the elements of an
// array are NAME_1, NAME_2 and so on. Reading empties the fields without an entry, and answers 1 when any had a value.
MOR_API int Mor$GETINIGROUP(void* record, const void* descriptor);
MOR_API void Mor$PUTINIGROUP(void* record, const void* descriptor);
