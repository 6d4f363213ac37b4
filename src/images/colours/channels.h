// Taking a COLORREF apart.
#pragma once

#include <windows.h>

constexpr COLORREF RgbPart(COLORREF colour)
{
    return colour & 0xFFFFFF;
}

// Channels 0, 1 and 2 are red, green and blue.
constexpr int channelCount = 3;

constexpr BYTE ChannelOf(COLORREF colour, int channel)
{
    return static_cast<BYTE>(colour >> (8 * channel));
}

constexpr bool IsGrey(COLORREF colour)
{
    return GetRValue(colour) == GetGValue(colour) && GetGValue(colour) == GetBValue(colour);
}
