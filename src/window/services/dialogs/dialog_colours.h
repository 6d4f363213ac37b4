// The language's colour values as the font and colour dialogs see them.
#pragma once

#include <windows.h>

constexpr long kNoColour = -1;
constexpr unsigned long kSystemColourBit = 0x80000000;

// A system colour's current RGB, or the RGB in the low 24 bits.
inline COLORREF ColourToRgb(long colour)
{
    const auto value = static_cast<unsigned long>(colour);
    return value & kSystemColourBit ? GetSysColor(value & 0xFFFF) : value & 0xFFFFFF;
}
