// ASTRING: texts that are stored once for the whole process, so that equal texts are equal pointers.
#pragma once

#include <morvane/api.h>
#include <morvane/heap_text.h>

// Points at a zero-terminated text without trailing blanks that stays unchanged for as long as the library is
// loaded. Null is the empty text.
using AString = const char*;

// These drop trailing blanks and cut a text after 65535 characters.
MOR_API void Mor$MakeAString(AString* result, const char* text, unsigned length);
MOR_API AString Mor$CString2AString(const char* text);
// Unless `keepSource` is set, `text` is a heap block and is freed.
MOR_API AString AStringIntern(const char* text, unsigned length, int keepSource);

MOR_API unsigned Mor$AStringLen(AString string);
MOR_API AString Mor$AStringUPPER(AString string);
// Describes the interned text itself: the pair must be neither written through nor freed.
MOR_API void AStringSlot(HeapText* pair, AString string);

// Every ASTRING, the null one too, carries a table of (index, value) pairs. The index -1 cannot be used.

// Stores a value and answers the index used. Index 0 takes the next automatic index: -101, -102 ...
MOR_API int Mor$TIE(AString string, int index, int value);
// The value stored under the index, or 0.
MOR_API int Mor$TIED(AString string, int index);
// Removes one pair, or all for the index -1. With `everyString` it does so for every ASTRING but the null one.
MOR_API void Mor$UNTIE(AString string, unsigned char everyString, int index);
