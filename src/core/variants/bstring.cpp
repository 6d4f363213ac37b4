// BSTRINGs: conversion from and to ANSI, comparison, joining, and the list of temporaries.
#include "foundation/sync/locked.h"

#include <morvane/bstring.h>

#include <oleauto.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

namespace {

constexpr int ClearToHighest = 1;
constexpr wchar_t HighestUnit = 0xFFFF;

class BStringTmpList {
public:
    void Add(BSTR string)
    {
        const Locked locked{section};
        strings.insert(string);
    }

    void Remove(BSTR string)
    {
        const Locked locked{section};
        strings.erase(string);
    }

    bool Contains(BSTR string)
    {
        const Locked locked{section};
        return strings.contains(string);
    }

private:
    CriticalSection section;
    std::unordered_set<BSTR> strings;
};

BStringTmpList temporaries;

std::wstring_view Units(BSTR string)
{
    return {string, SysStringLen(string)};
}

// Answers the number of bytes; without a buffer it only counts them.
unsigned Narrow(BSTR string, char* buffer, unsigned size)
{
    const unsigned units = SysStringLen(string);
    return units ? WideCharToMultiByte(CP_ACP, 0, string, units, buffer, size, nullptr, nullptr) : 0;
}

} // namespace

MOR_API BSTR AnsiToBString(HeapText* text, int keepSource)
{
    if (!text->text || !text->length)
        return nullptr;
    const int units = MultiByteToWideChar(CP_ACP, 0, text->text, text->length, nullptr, 0);
    const BSTR string = units ? BStringAlloc(units) : nullptr;
    if (string)
        MultiByteToWideChar(CP_ACP, 0, text->text, text->length, string, units);
    if (!keepSource)
        Mor$freestr(text);
    return string;
}

MOR_API void BStringToAnsi(HeapText* result, BSTR string, int keepSource)
{
    *result = {};
    const unsigned length = BStringAnsiLength(string);
    if (char* const block = length ? static_cast<char*>(std::calloc(length + 1, 1)) : nullptr)
        *result = {block, Narrow(string, block, length)};
    if (!keepSource)
        Mor$ClearBString(&string, 0);
}

MOR_API unsigned BStringAnsiLength(BSTR string)
{
    return Narrow(string, nullptr, 0);
}

MOR_API unsigned BStringByteLength(BSTR string)
{
    return SysStringLen(string) * sizeof(wchar_t);
}

MOR_API int BStringCompare(BSTR left, BSTR right)
{
    return std::clamp(Units(left).compare(Units(right)), -1, 1);
}

MOR_API BSTR BStringConcat(BSTR left, BSTR right)
{
    const unsigned units = SysStringLen(left) + SysStringLen(right);
    const BSTR joined = units ? BStringAlloc(units) : nullptr;
    if (joined)
        std::ranges::copy(Units(right), std::ranges::copy(Units(left), joined).out);
    return joined;
}

MOR_API BSTR BStringCopy(BSTR string)
{
    return string ? SysAllocStringLen(string, SysStringLen(string)) : nullptr;
}

MOR_API BSTR BStringAlloc(unsigned units)
{
    return SysAllocStringLen(nullptr, units);
}

MOR_API void BStringTmpAdd(BSTR string)
{
    if (string)
        temporaries.Add(string);
}

MOR_API void BStringTmpRemove(BSTR string)
{
    temporaries.Remove(string);
}

MOR_API void Mor$FreeBStringTmp(BSTR string)
{
    temporaries.Remove(string);
    SysFreeString(string);
}

MOR_API void Mor$ClearBString(BSTR* variable, int mode)
{
    if (*variable && !temporaries.Contains(*variable))
        SysFreeString(*variable);
    *variable = mode == ClearToHighest ? SysAllocStringLen(&HighestUnit, 1) : nullptr;
}
