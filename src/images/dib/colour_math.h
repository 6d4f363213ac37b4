// Arithmetic on single colours: grey levels, blending and HSL adjustment.
#pragma once

#include <windows.h>

#include <cstdint>

// A colour in the order of a DIB's colour table.
struct RGBTriple {
    std::uint8_t blue, green, red;
};

// Each component lies between 0 and 1; the hue is a fraction of a full turn.
struct HSL {
    float hue, saturation, lightness;
};

// Resolves one of the language's colour values: none (black), a system colour, a system-palette entry or plain RGB.
void ColorToRGB(RGBTriple* out, std::uint32_t colour);
COLORREF RGBBytesToLong(const RGBTriple* colour);

// Brightness is a percentage of the way to white, or, when negative, to black.
std::uint8_t GreyLevel(int blue, int green, int red, int brightness);
void ColorToGrey(RGBTriple* colour, int brightness);

void ColorMoveTowards(RGBTriple* colour, const RGBTriple* towards, int numerator, int denominator);
void ColorBlendPercent(RGBTriple* colour, const RGBTriple* towards, int percent);

void RGBTripleToHSL(HSL* out, const RGBTriple* colour);
void HSLToRGBTriple(const HSL* colour, RGBTriple* out);

// Each moves its component that far towards 1, or, when negative, towards 0.
void HSLAdjustHue(HSL* colour, int degrees);
void HSLAdjustSaturation(HSL* colour, int percent);
void HSLAdjustLightness(HSL* colour, int percent);
void ColorAdjustHSL(RGBTriple* colour, int hue, int saturation, int lightness);

std::uint16_t RGBTripleTo555(const RGBTriple* colour);
void RGB555ToQuad(RGBQUAD* out, std::uint16_t pixel);
