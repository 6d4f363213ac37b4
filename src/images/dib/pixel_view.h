// Colour work on a DIB's colour table or pixels.
#pragma once

#include <cstdint>

struct PixelView {
    enum Kind { FourBytes, ThreeBytes, Packed555 };

    std::uint8_t* data = nullptr;
    std::uint32_t rows = 0;
    std::uint32_t stride = 0;
    Kind kind = FourBytes;
};

void View_Grey(const PixelView* view, int brightness);
void View_AdjustHSL(const PixelView* view, int hue, int saturation, int lightness);

// Only four-byte elements have alpha.
bool View_HasAlpha(const PixelView* view);
void View_Premultiply(const PixelView* view);

// Fills a table of exactly 256 entries with the grey levels.
void View_GreyRamp(const PixelView* view);

// Takes red-green-blue triples and makes the remaining elements white. Answers how many triples it took.
std::uint32_t View_SetColours(const PixelView* view, const std::uint8_t* triples, std::uint32_t count);
