#pragma once

// Small routines for 8-bit and UTF-16 texts. New texts come from the heap and the caller frees them.

#include <morvane/api.h>

// As a length: up to the terminator.
inline constexpr unsigned kWholeText = 0xFFFFFFFF;

// Upper-cases in place by the language's case table; answers the text.
MOR_API char* _strupcase(char* text, unsigned length);
// A new text of `length` bytes; a null text gives a new empty one.
MOR_API char* _makestring(const char* text, unsigned length);
// Copies at most size - 1 characters and always terminates. A null source is empty.
MOR_API void _copystring(char* destination, const char* source, unsigned size);
// Copies at most `count` characters and fills the rest with zeros: a full destination is not terminated.
MOR_API void _strcpyn(char* destination, const char* source, unsigned count);
// The hash by which the chained tables file a text.
MOR_API unsigned long _strhash(const char* text);

MOR_API unsigned _strlenW(const wchar_t* text);
// As _strlenW, but 0 for null.
MOR_API unsigned _nullstrlenW(const wchar_t* text);
MOR_API void _strcpyW(wchar_t* destination, const wchar_t* source);
// -1, 0 or 1 by unit values; null sorts before every text.
MOR_API int _strcmpW(const wchar_t* first, const wchar_t* second);
// Not interchangeable with _strhash.
MOR_API unsigned long _strhashW(const wchar_t* text);
// Upper-cases in place by the system's rules; answers the text.
MOR_API wchar_t* _strupcaseW(wchar_t* text, unsigned length);
// A new wide text from `length` bytes in the ANSI code page.
MOR_API wchar_t* _makestringW(const char* text, unsigned length);
// A new copy; null for null.
MOR_API wchar_t* _strdupW(const wchar_t* text);
// The first such unit, the terminator included, or null.
MOR_API wchar_t* _strchrW(const wchar_t* text, wchar_t unit);
// The last such unit before the terminator, or null.
MOR_API wchar_t* _strrchrW(const wchar_t* text, wchar_t unit);
MOR_API void _copystringW(wchar_t* destination, const wchar_t* source, unsigned size);
MOR_API void _strcpynW(wchar_t* destination, const wchar_t* source, unsigned count);
