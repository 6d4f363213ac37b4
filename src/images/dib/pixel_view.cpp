/*
 * Walks the elements of a colour table or of pixel rows and recolours, tests or fills them in
 * place. The functions hand a small action to ForEachElement; grey and HSL changes go through
 * ChangeColours, which hides the difference between the three layouts. Work that needs the fourth
 * byte does nothing for other kinds.
 */
#include "images/dib/pixel_view.h"

#include "images/dib/colour_math.h"

#include <cstring>

namespace {

constexpr std::uint32_t greyLevels = 256;
constexpr int alphaByte = 3;

std::uint32_t ElementSize(const PixelView& view)
{
    switch (view.kind) {
    case PixelView::Packed555: return 2;
    case PixelView::ThreeBytes: return 3;
    default: return 4;
    }
}

void ForEachElement(const PixelView& view, auto visit)
{
    const std::uint32_t size = ElementSize(view);
    // The view knows no pixel width, only the stride. Bytes at the end of a row that are too few
    // for an element are left out: 24-bit rows of 5 pixels have stride 16, and offset 15 is not
    // visited.
    for (std::uint32_t row = 0; row < view.rows; ++row) {
        for (std::uint32_t offset = 0; offset + size <= view.stride; offset += size)
            visit(view.data + row * view.stride + offset);
    }
}

void ChangeColours(const PixelView& view, auto change)
{
    ForEachElement(view, [&](std::uint8_t* element) {
        // Three-byte and four-byte elements both begin with blue, green and red, so a fourth byte
        // stays as it was.
        if (view.kind != PixelView::Packed555)
            return change(reinterpret_cast<RGBTriple*>(element));
        auto& pixel = *reinterpret_cast<std::uint16_t*>(element);
        RGBQUAD quad{};
        RGB555ToQuad(&quad, pixel);
        RGBTriple colour{quad.rgbBlue, quad.rgbGreen, quad.rgbRed};
        change(&colour);
        pixel = RGBTripleTo555(&colour);
    });
}

} // namespace

void View_Grey(const PixelView* view, int brightness)
{
    ChangeColours(*view, [=](RGBTriple* colour) { ColorToGrey(colour, brightness); });
}

void View_AdjustHSL(const PixelView* view, int hue, int saturation, int lightness)
{
    ChangeColours(*view, [=](RGBTriple* colour) { ColorAdjustHSL(colour, hue, saturation, lightness); });
}

bool View_HasAlpha(const PixelView* view)
{
    bool found = false;
    if (view->kind == PixelView::FourBytes)
        ForEachElement(*view, [&](const std::uint8_t* element) { found |= element[alphaByte] != 0; });
    return found;
}

void View_Premultiply(const PixelView* view)
{
    if (view->kind != PixelView::FourBytes)
        return;
    ForEachElement(*view, [](std::uint8_t* element) {
        // Adding 127 rounds to the nearest: 3 with alpha 128 gives (384 + 127) / 255 = 2, where
        // plain division gives 1. A second run would darken translucent pixels again.
        for (int channel = 0; channel < alphaByte; ++channel)
            element[channel] = (element[channel] * element[alphaByte] + 127) / 255;
    });
}

void View_GreyRamp(const PixelView* view)
{
    if (view->kind != PixelView::FourBytes || view->rows * view->stride != greyLevels * sizeof(RGBQUAD))
        return;
    BYTE level = 0;
    ForEachElement(*view, [&](std::uint8_t* element) {
        *reinterpret_cast<RGBQUAD*>(element) = {level, level, level, 0};
        ++level;
    });
}

std::uint32_t View_SetColours(const PixelView* view, const std::uint8_t* triples, std::uint32_t count)
{
    if (view->kind == PixelView::Packed555)
        return 0;
    std::uint32_t taken = 0;
    ForEachElement(*view, [&](std::uint8_t* element) {
        RGBQUAD colour{255, 255, 255, 0};
        if (taken < count) {
            const std::uint8_t* triple = triples + 3 * taken++;
            colour = {triple[2], triple[1], triple[0], 0};
        }
        // The triple 10, 20, 30 is stored as 30, 20, 10, followed by a zero in a four-byte
        // element.
        std::memcpy(element, &colour, ElementSize(*view));
    });
    return taken;
}
