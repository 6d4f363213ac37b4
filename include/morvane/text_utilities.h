// Code pages, wide text, and the marks in captions and names.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

// DEFAULT_CHARSET follows SYSTEM{PROP:CharSet}. An unknown character set gives CP_ACP.
MOR_API UINT CharSetToCodePage(std::uint8_t charSet);

// These convert into the buffer, cutting the text to fit with its NUL. Without a buffer they answer one from malloc.
// Null for a null text. Sizes count characters, and a length of -1 means up to the NUL.
MOR_API char* WideToMultiByte(const wchar_t* text, UINT codePage, char* buffer, int size);
MOR_API wchar_t* MultiByteToWideN(const char* text, int length, UINT codePage, wchar_t* buffer, int size);
MOR_API wchar_t* MultiByteToWide(const char* text, UINT codePage, wchar_t* buffer, int size);

// The hot letter of a caption: the character after its last single "&", or null.
MOR_API const char* FindAccelerator(const char* text);

// The length up to and including the last separator ("." for 0), or else the last digit; 0 without either.
MOR_API int FindTrailingPart(const char* text, int length, char separator);
