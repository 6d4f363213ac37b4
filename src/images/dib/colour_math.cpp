#include "images/dib/colour_math.h"

#include "foundation/support/scopes.h"

#include <algorithm>

namespace {

constexpr std::uint32_t noColour = 0xFFFFFFFF;
constexpr std::uint32_t systemColourBit = 0x80000000;
constexpr std::uint32_t systemPaletteBit = 0x01000000;
constexpr int fullPercent = 100;
constexpr int fullTurn = 360;

COLORREF ResolveToColorRef(std::uint32_t colour)
{
    if (colour == noColour)
        return RGB(0, 0, 0);
    if (colour & systemColourBit)
        return GetSysColor(LOWORD(colour));
    if (!(colour & systemPaletteBit))
        return colour;
    PALETTEENTRY entry{};
    GetSystemPaletteEntries(WindowDC{}.get(), colour & (systemPaletteBit - 1), 1, &entry);
    return RGB(entry.peRed, entry.peGreen, entry.peBlue);
}

float HueInSixths(int red, int green, int blue, float spread)
{
    if (red > green && blue <= red)
        return (green - blue) / spread + (green < blue ? 6 : 0);
    if (green >= red && blue <= green)
        return (blue - red) / spread + 2;
    return (red - green) / spread + 4;
}

std::uint8_t ToChannel(float value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255);
}

std::uint8_t HueToChannel(float low, float high, float degrees)
{
    if (degrees > fullTurn)
        degrees -= fullTurn;
    else if (degrees < 0)
        degrees += fullTurn;

    if (degrees < 60)
        return ToChannel(low + (high - low) * degrees / 60);
    if (degrees < 180)
        return ToChannel(high);
    if (degrees < 240)
        return ToChannel(low + (high - low) * (240 - degrees) / 60);
    return ToChannel(low);
}

void MoveComponent(float& value, int amount, int whole)
{
    if (amount >= whole)
        value = 1;
    else if (amount <= -whole)
        value = 0;
    else if (amount > 0)
        value += static_cast<float>(amount) / whole * (1 - value);
    else
        value *= static_cast<float>(amount + whole) / whole;
}

} // namespace

void ColorToRGB(RGBTriple* out, std::uint32_t colour)
{
    const COLORREF rgb = ResolveToColorRef(colour);
    *out = {GetBValue(rgb), GetGValue(rgb), GetRValue(rgb)};
}

COLORREF RGBBytesToLong(const RGBTriple* colour)
{
    return RGB(colour->red, colour->green, colour->blue);
}

std::uint8_t GreyLevel(int blue, int green, int red, int brightness)
{
    const int grey = (117 * blue + 601 * green + 306 * red) >> 10;
    if (brightness >= fullPercent)
        return grey == 0 ? 0 : 255;
    if (brightness <= -fullPercent)
        return grey == 255 ? 255 : 0;
    if (brightness < 0)
        return grey - MulDiv(grey, -brightness, fullPercent);
    return grey + MulDiv(255 - grey, brightness, fullPercent);
}

void ColorToGrey(RGBTriple* colour, int brightness)
{
    const std::uint8_t grey = GreyLevel(colour->blue, colour->green, colour->red, brightness);
    *colour = {grey, grey, grey};
}

void ColorMoveTowards(RGBTriple* colour, const RGBTriple* towards, int numerator, int denominator)
{
    for (const auto channel : {&RGBTriple::blue, &RGBTriple::green, &RGBTriple::red})
        colour->*channel -= MulDiv(colour->*channel - towards->*channel, numerator, denominator);
}

void ColorBlendPercent(RGBTriple* colour, const RGBTriple* towards, int percent)
{
    ColorMoveTowards(colour, towards, std::clamp(percent, 0, fullPercent), fullPercent);
}

void RGBTripleToHSL(HSL* out, const RGBTriple* colour)
{
    const auto [lowest, highest] = std::minmax({colour->red, colour->green, colour->blue});
    const float spread = highest - lowest;
    const int sum = highest + lowest;
    *out = {0, 0, sum / 510.0f};
    if (highest == lowest)
        return;
    out->saturation = spread / (sum <= 255 ? sum : 510 - sum);
    const float degrees = 60 * HueInSixths(colour->red, colour->green, colour->blue, spread);
    out->hue = (degrees > fullTurn ? degrees - fullTurn : degrees) / fullTurn;
}

void HSLToRGBTriple(const HSL* colour, RGBTriple* out)
{
    const auto [hue, saturation, lightness] = *colour;
    if (saturation == 0) {
        const std::uint8_t grey = ToChannel(lightness);
        *out = {grey, grey, grey};
        return;
    }
    const float degrees = hue * fullTurn;
    const float high =
        lightness <= 0.5f ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const float low = 2 * lightness - high;
    *out = {HueToChannel(low, high, degrees - 120), HueToChannel(low, high, degrees),
            HueToChannel(low, high, degrees + 120)};
}

void HSLAdjustHue(HSL* colour, int degrees)
{
    MoveComponent(colour->hue, degrees, fullTurn);
}

void HSLAdjustSaturation(HSL* colour, int percent)
{
    MoveComponent(colour->saturation, percent, fullPercent);
}

void HSLAdjustLightness(HSL* colour, int percent)
{
    MoveComponent(colour->lightness, percent, fullPercent);
}

void ColorAdjustHSL(RGBTriple* colour, int hue, int saturation, int lightness)
{
    if (hue == 0 && saturation == 0 && lightness == 0)
        return;
    HSL adjusted{};
    RGBTripleToHSL(&adjusted, colour);
    HSLAdjustHue(&adjusted, hue);
    HSLAdjustSaturation(&adjusted, saturation);
    HSLAdjustLightness(&adjusted, lightness);
    HSLToRGBTriple(&adjusted, colour);
}

std::uint16_t RGBTripleTo555(const RGBTriple* colour)
{
    return (colour->red >> 3) << 10 | (colour->green >> 3) << 5 | colour->blue >> 3;
}

void RGB555ToQuad(RGBQUAD* out, std::uint16_t pixel)
{
    const auto channel = [pixel](int shift) { return static_cast<BYTE>((pixel >> shift) << 3); };
    *out = {channel(0), channel(5), channel(10), 0};
}
