/*
 * Turns colour values, which may name a system colour, into real ones, and mixes, adjusts, matches
 * or paints them.
 */
#include <morvane/colours.h>

#include "foundation/support/scopes.h"
#include "foundation/system/system_settings.h"
#include "images/colours/channels.h"
#include "images/dib/colour_math.h"

namespace {

constexpr int largestPalette = 256;

RGBTriple TripleOf(ColourValue colour)
{
    RGBTriple triple;
    ColorToRGB(&triple, colour);
    return triple;
}

} // namespace

COLORREF ResolveColour(ColourValue colour)
{
    if (IsSystemColour(colour))
        return GetSysColor(LOWORD(colour));
    // The top byte is cleared first, so that only the setting decides whether the palette-relative
    // flag is present.
    return RgbPart(colour) | systemSettings.paletteRelativeFlag;
}

COLORREF BlendColours(ColourValue from, ColourValue to, int percent)
{
    RGBTriple blend = TripleOf(from);
    const RGBTriple towards = TripleOf(to);
    ColorBlendPercent(&blend, &towards, percent);
    return RGBBytesToLong(&blend);
}

COLORREF AdjustColour(ColourValue colour, int lightness, int saturation)
{
    RGBTriple adjusted = TripleOf(colour);
    ColorAdjustHSL(&adjusted, 0, saturation, lightness);
    return RGBBytesToLong(&adjusted);
}

COLORREF NearestDeviceColour(COLORREF colour, ColourValue fallback)
{
    const WindowDC display;
    const COLORREF nearest = GetNearestColor(display.get(), colour);
    const int colourCount = GetDeviceCaps(display.get(), NUMCOLORS);
    // GetDeviceCaps gives -1 for displays of more than 8 bits per pixel. On a small palette a
    // changed colour is accepted only when a grey stayed grey; otherwise the fallback is used.
    if (colourCount == -1 || colourCount > largestPalette || nearest == colour || (IsGrey(nearest) && IsGrey(colour)))
        return nearest;
    return ResolveColour(fallback);
}

void FillWithColour(HDC dc, const RECT& area, COLORREF colour)
{
    SetBkColor(dc, colour);
    // Opaque text output with no characters fills the rectangle in the background colour without
    // needing a brush. The DC keeps that background colour afterwards.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}
