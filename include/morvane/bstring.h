// BSTRING: OLE's UTF-16 strings. Null is the empty string; ANSI texts are in the system's code page.
#pragma once

#include <morvane/api.h>
#include <morvane/heap_text.h>

#include <windows.h>
#include <wtypes.h>

// A new BSTR, null for an empty text. Unless `keepSource` is set, a text that is not empty is freed and its pair
// emptied.
MOR_API BSTR AnsiToBString(HeapText* text, int keepSource);
// A new heap text. Unless `keepSource` is set, the BSTR is freed as by Mor$ClearBString.
MOR_API void BStringToAnsi(HeapText* result, BSTR string, int keepSource);

MOR_API unsigned BStringAnsiLength(BSTR string);
MOR_API unsigned BStringByteLength(BSTR string);
// -1, 0 or 1, by code units and without collation.
MOR_API int BStringCompare(BSTR left, BSTR right);

// These answer a new BSTR. Two empty strings join to null; BStringAlloc leaves the units undefined.
MOR_API BSTR BStringConcat(BSTR left, BSTR right);
MOR_API BSTR BStringCopy(BSTR string);
MOR_API BSTR BStringAlloc(unsigned units);

// Temporaries are BSTRs on their way between compiled code and the value stack. While one is listed, only
// Mor$FreeBStringTmp frees it.
MOR_API void BStringTmpAdd(BSTR string);
MOR_API void BStringTmpRemove(BSTR string);
MOR_API void Mor$FreeBStringTmp(BSTR string);

// Frees the variable's BSTR unless it is a temporary, and leaves null; mode 1 leaves the highest BSTRING instead.
MOR_API void Mor$ClearBString(BSTR* variable, int mode);
