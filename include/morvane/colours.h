// Colours as the language stores them, and their conversion for GDI.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

// NoColour; or bit 31 and the index of a system colour in the low 16 bits; or red, green and blue from bit 0 upwards.
using ColourValue = std::int32_t;

constexpr ColourValue NoColour = -1;

constexpr ColourValue SystemColour(int index)
{
    return INT32_MIN | index;
}

// Also true for NoColour.
constexpr bool IsSystemColour(ColourValue colour)
{
    return colour < 0;
}

// The GDI colour of a value other than NoColour. An RGB colour gets SYSTEM{PROP:ColorHighByte} as its high byte.
MOR_API COLORREF ResolveColour(ColourValue colour);

// `from` moved `percent` (0 to 100) of the way towards `to`. NoColour counts as black; the high byte is 0.
MOR_API COLORREF BlendColours(ColourValue from, ColourValue to, int percent);

// The colour with its lightness and saturation changed by percentages from -100 to 100.
MOR_API COLORREF AdjustColour(ColourValue colour, int lightness, int saturation);

// The nearest colour that the screen has. Where a palette display has nothing like it, the fallback.
MOR_API COLORREF NearestDeviceColour(COLORREF colour, ColourValue fallback);

// Fills a rectangle without a brush. The colour stays the DC's background colour.
MOR_API void FillWithColour(HDC dc, const RECT& area, COLORREF colour);
