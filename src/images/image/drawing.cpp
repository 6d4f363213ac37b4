// Laying pictures out in an area, plainly or with an effect.
#include "images/image/effects.h"

#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"
#include "images/dib/dib_holder.h"
#include "images/dib/mem_dc.h"

namespace {

constexpr int lightGreyBrightness = 20;
constexpr int shiftedSaturation = 12;
constexpr int shiftedLightness = -8;
constexpr std::uint8_t opaque = 255;

// Animations and the one-time premultiplying of a picture change it while it is drawn.
CriticalSection ImageDrawLock;

// Whether a tile that does not fit at the right or bottom edge is left out or visited as well.
enum class Tiles { Whole, AlsoPartial };

// Sizes come from files, so edges are worked out in 64 bits.
RECT BoxAt(std::int64_t left, std::int64_t top, SIZE size)
{
    const auto edge = [](std::int64_t value) {
        // Half the int range is the limit so that the width or height of a box still fits:
        // 1073741823 minus -1073741824 is exactly INT_MAX.
        return static_cast<LONG>(std::clamp<std::int64_t>(value, INT_MIN / 2, INT_MAX / 2));
    };
    return {edge(left), edge(top), edge(left + size.cx), edge(top + size.cy)};
}

RECT Centred(const RECT& area, SIZE size)
{
    // An area from 0 to 100 and a width of 30 give a box from 35 to 65. A width of 200 gives -50
    // to 150, so a larger picture sticks out evenly on both sides.
    return BoxAt((std::int64_t{area.left} + area.right - size.cx) / 2,
                 (std::int64_t{area.top} + area.bottom - size.cy) / 2, size);
}

void ForEachTile(const RECT& area, SIZE size, Tiles tiles, auto visit)
{
    // A size of zero would never advance the loops below.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // In an area 100 wide, tiles of 30 start at 0, 30 and 60 when they must be whole. With partial
    // ones there is also a tile at 90; its box keeps the full size and ends at 120, so only a clip
    // region can trim it.
    const SIZE needed = tiles == Tiles::Whole ? size : SIZE{1, 1};
    for (std::int64_t top = area.top; top + needed.cy <= area.bottom; top += size.cy) {
        for (std::int64_t left = area.left; left + needed.cx <= area.right; left += size.cx)
            visit(BoxAt(left, top, size));
    }
}

void ClipTo(HDC dc, const RECT& area)
{
    // This can only narrow the clip region already selected, and the result stays in the DC until
    // its state is restored.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
}

// Leaves the DIB premultiplied, and answers whether it has alpha.
bool ApplyEffect(DibHolder& dib, ImageEffect effect)
{
    const PixelView view = DIB_View(&dib);
    if (effect == ImageEffect::LightGrey || effect == ImageEffect::Grey)
        View_Grey(&view, effect == ImageEffect::LightGrey ? lightGreyBrightness : 0);
    else if (effect == ImageEffect::ColourShift)
        View_AdjustHSL(&view, 0, shiftedSaturation, shiftedLightness);
    // This comes after the colour changes because they work on the plain colours; premultiplied
    // ones are already darkened by their alpha. Alpha blending in Windows expects the
    // premultiplied form.
    DIB_Premultiply(&dib);
    return DIB_HasAlpha(&dib);
}

} // namespace

void image::drawplain(HDC dc, const RECT* area, ImageLayout layout)
{
    const auto drawBox = [&](const RECT& box) {
        drawat(dc, box.left, box.top, box.right - box.left, box.bottom - box.top);
    };
    if (layout == ImageLayout::Tiled)
        ForEachTile(*area, {width, height}, Tiles::AlsoPartial, drawBox);
    else
        drawBox(layout == ImageLayout::Centred ? Centred(*area, {width, height}) : *area);
}

int image::drawlayout(HDC dc, const RECT* area, ImageLayout layout, HDC paletteDC)
{
    if (width == 0 || height == 0)
        return 0;
    if (layout == ImageLayout::Stretched)
        return draw(dc, area, paletteDC);

    ClipTo(dc, *area);
    int drawn = 0;
    // The results are combined, so the answer is nonzero as soon as one tile reports that it was
    // drawn.
    const auto drawBox = [&](const RECT& box) { drawn |= draw(dc, &box, paletteDC); };
    if (layout == ImageLayout::Centred)
        drawBox(Centred(*area, {width, height}));
    else
        ForEachTile(*area, {width, height}, Tiles::AlsoPartial, drawBox);
    return drawn;
}

void DrawImage(image* picture, HDC dc, const RECT* area, ImageEffect effect, ImageLayout layout)
{
    if (picture->IsEmptyImage())
        return;
    // Held until the drawing is finished, so that no other thread coming through here can advance
    // the animation between animate and the drawing.
    const Locked locked{ImageDrawLock};
    picture->animate(effect != ImageEffect::LightGrey);
    if (effect == ImageEffect::Plain)
        picture->drawplain(dc, area, layout);
    else
        DrawImageEffect(picture, dc, area, effect, layout);
}

// Draws the picture once at its natural size into a memory DC, changes the pixels there, and then
// copies that result to each box. The effect is therefore computed once, however many tiles there
// are.
void DrawImageEffect(image* picture, HDC dc, const RECT* area, ImageEffect effect, ImageLayout layout)
{
    const SIZE size{picture->width, picture->height};
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const MemDC copy{dc, BoxAt(0, 0, size)};
    picture->drawat(copy.dc, 0, 0, size.cx, size.cy);

    bool hasAlpha = false;
    // If the DIB cannot be made, the copy keeps its unchanged pixels and is drawn through the
    // mask, so the picture appears without the effect.
    if (DibHolder dib; DIB_FromMemDC(&dib, &copy)) {
        hasAlpha = ApplyEffect(dib, effect);
        DIB_ToMemDC(&dib, &copy);
    }
    // A mask is needed only where no alpha channel carries the transparency.
    const Owned<HBITMAP> mask{hasAlpha ? nullptr : picture->createmask(dc)};
    const auto drawBox = [&](const RECT& box) {
        hasAlpha ? MemDC_AlphaBlend(&copy, dc, &box, opaque) : MemDC_StretchDraw(&copy, dc, &box, mask.get());
    };

    // Comes before ClipTo, so that the saved state is the one with the caller's clip region.
    const SavedDC saved{dc};
    switch (layout) {
    // A picture of fixed size is not stretched but placed at the top left corner of the area.
    case ImageLayout::Stretched: drawBox(picture->fixedsize() ? BoxAt(area->left, area->top, size) : *area); break;
    case ImageLayout::Centred:
        ClipTo(dc, *area);
        drawBox(Centred(*area, size));
        break;
    case ImageLayout::Tiled:
        ClipTo(dc, *area);
        ForEachTile(*area, size, Tiles::Whole, drawBox);
        break;
    }
}

bool DrawBitmapEffect(HDC dc, const RECT* area, HBITMAP bitmap, ImageEffect effect)
{
    if (!bitmap)
        return true;
    DibHolder dib;
    if (!DIB_FromBitmap(&dib, dc, bitmap))
        return false;
    const bool hasAlpha = ApplyEffect(dib, effect);
    const SIZE size = DIB_GetSize(&dib);
    // The box holds the place on the target, as the final calls pass no rectangle. A bitmap larger
    // than the area starts outside it, which is why the DC is clipped before the copy.
    const MemDC copy{dc, BoxAt(area->left + (area->right - area->left - size.cx) / 2,
                               area->top + (area->bottom - area->top - size.cy) / 2, size)};
    DIB_ToMemDC(&dib, &copy);

    const SavedDC saved{dc};
    ClipTo(dc, *area);
    return hasAlpha ? MemDC_AlphaBlendToRef(&copy, opaque) : MemDC_BlitToRef(&copy, SRCCOPY);
}
