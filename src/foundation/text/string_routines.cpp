#include <morvane/string_routines.h>

#include "foundation/text/text_hash.h"

#include <morvane/collation.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <windows.h>

namespace {

using text_hash::AddToLowByte;
using text_hash::kSeed;

// Answers how many characters it copied; writes no terminator.
template <class Character>
unsigned CopyAtMost(Character* destination, const Character* source, unsigned limit)
{
    unsigned copied = 0;
    for (; source && copied < limit && source[copied]; ++copied)
        destination[copied] = source[copied];
    return copied;
}

template <class Character>
void CopyTerminated(Character* destination, const Character* source, unsigned size)
{
    if (destination && size != 0)
        destination[CopyAtMost(destination, source, size - 1)] = 0;
}

template <class Character>
void CopyZeroFilled(Character* destination, const Character* source, unsigned count)
{
    if (!destination)
        return;
    const unsigned copied = CopyAtMost(destination, source, count);
    std::memset(destination + copied, 0, (count - copied) * sizeof(Character));
}

unsigned EffectiveLength(const char* text, unsigned length)
{
    if (!text)
        return 0;
    return length == kWholeText ? std::strlen(text) : length;
}

// Zero-filled room for a text and its terminator.
template <class Character>
Character* NewText(unsigned length)
{
    return static_cast<Character*>(std::calloc(length + 1, sizeof(Character)));
}

} // namespace

char* _strupcase(char* text, unsigned length)
{
    if (text && length != 0)
        Mor$isfupper(text, length);
    return text;
}

char* _makestring(const char* text, unsigned length)
{
    length = EffectiveLength(text, length);
    char* copy = NewText<char>(length);
    if (copy && length != 0)
        std::memcpy(copy, text, length);
    return copy;
}

void _copystring(char* destination, const char* source, unsigned size)
{
    CopyTerminated(destination, source, size);
}

void _strcpyn(char* destination, const char* source, unsigned count)
{
    CopyZeroFilled(destination, source, count);
}

unsigned long _strhash(const char* text)
{
    return HashText(text).hash;
}

unsigned _strlenW(const wchar_t* text)
{
    return std::wcslen(text);
}

unsigned _nullstrlenW(const wchar_t* text)
{
    return text ? _strlenW(text) : 0;
}

void _strcpyW(wchar_t* destination, const wchar_t* source)
{
    CopyTerminated(destination, source, kWholeText);
}

int _strcmpW(const wchar_t* first, const wchar_t* second)
{
    if (first == second)
        return 0;
    if (!first || !second)
        return first ? 1 : -1;
    const int order = std::wcscmp(first, second);
    return (order > 0) - (order < 0);
}

unsigned long _strhashW(const wchar_t* text)
{
    std::uint32_t hash = kSeed;
    for (; text; ++text) {
        hash = std::rotl(hash, 3);
        hash = std::rotr(AddToLowByte(hash, LOBYTE(*text) + (hash & 1)), 1);
        hash = ~std::rotr(AddToLowByte(hash, HIBYTE(*text) + (hash >> 31)), 1);
        if (*text == 0)
            break;
    }
    return hash;
}

wchar_t* _strupcaseW(wchar_t* text, unsigned length)
{
    if (text)
        CharUpperBuffW(text, length == kWholeText ? _strlenW(text) : length);
    return text;
}

wchar_t* _makestringW(const char* text, unsigned length)
{
    length = EffectiveLength(text, length);
    const int units = length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    wchar_t* wide = NewText<wchar_t>(units);
    if (wide && units != 0)
        MultiByteToWideChar(CP_ACP, 0, text, length, wide, units);
    return wide;
}

wchar_t* _strdupW(const wchar_t* text)
{
    wchar_t* copy = text ? NewText<wchar_t>(_strlenW(text)) : nullptr;
    _strcpyW(copy, text);
    return copy;
}

wchar_t* _strchrW(const wchar_t* text, wchar_t unit)
{
    return text ? const_cast<wchar_t*>(std::wcschr(text, unit)) : nullptr;
}

wchar_t* _strrchrW(const wchar_t* text, wchar_t unit)
{
    return text && unit != 0 ? const_cast<wchar_t*>(std::wcsrchr(text, unit)) : nullptr;
}

void _copystringW(wchar_t* destination, const wchar_t* source, unsigned size)
{
    CopyTerminated(destination, source, size);
}

void _strcpynW(wchar_t* destination, const wchar_t* source, unsigned count)
{
    CopyZeroFilled(destination, source, count);
}
