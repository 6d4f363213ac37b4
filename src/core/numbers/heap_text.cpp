/*
 * Copies text into heap blocks that Mor$freestr releases, and delivers numbers the same way by
 * writing them into a stack buffer first.
 */
#include "core/numbers/number_text.h"

#include <morvane/heap_text.h>

#include <cstdlib>
#include <cstring>

// The copy has no terminator. A null or empty text, or a failed allocation, gives a null block of
// length 0.
MOR_API void Mor$loadstr(HeapText* out, const char* text, unsigned length)
{
    char* const block = text && length != 0 ? static_cast<char*>(std::malloc(length)) : nullptr;
    if (block)
        std::memcpy(block, text, length);
    *out = {block, block ? length : 0};
}

MOR_API void Mor$freestr(HeapText* text)
{
    std::free(text->text);
    *text = {};
}

MOR_API void Mor$realtostr(HeapText* out, double value)
{
    char text[NumberTextSize];
    Mor$loadstr(out, text, WriteReal(text, value).size());
}

MOR_API void Mor$longtostr(HeapText* out, long value)
{
    char text[NumberTextSize];
    Mor$loadstr(out, text, WriteLong(text, value).size());
}
