// The library's shared block, found the way another copy of the library in the process finds it.
#pragma once

#include "foundation/process/shared_block.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

// Null when no copy has published one.
inline const SharedBlock* PublishedBlock()
{
    char name[16];
    char text[8];
    std::snprintf(name, sizeof name, "%015lX", GetCurrentProcessId());
    if (GetEnvironmentVariableA(name, text, sizeof text) != 7)
        return nullptr;
    std::uintptr_t address = 0;
    for (const char digit : std::string_view{text})
        address = address * 64 + (digit - ' ');
    return reinterpret_cast<const SharedBlock*>(address);
}
