// Texts that travel outside the value stack.
#pragma once

#include <morvane/api.h>

// A text without terminator in a block from malloc, owned by whoever holds the record. {null, 0} is the empty text.
struct HeapText {
    char* text;
    unsigned length;
};
static_assert(sizeof(HeapText) == 8);

// Fills `out` with a copy of the text; it is empty when memory runs out.
MOR_API void Mor$loadstr(HeapText* out, const char* text, unsigned length);

// Frees the block and leaves the record empty.
MOR_API void Mor$freestr(HeapText* text);

// Fill `out` with the text of a number; a REAL keeps 15 significant digits.
MOR_API void Mor$realtostr(HeapText* out, double value);
MOR_API void Mor$longtostr(HeapText* out, long value);
