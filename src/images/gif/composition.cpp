/*
 * Lays a transparent GIF frame over what was shown before, and makes the masks for pixels that
 * stay transparent. Compose picks a row function by the canvas's depth: 8-bit canvases work with
 * colour indices, 32-bit ones with colours. BuildMask follows the same split, finding transparent
 * pixels by index in the first case and by the fourth byte in the second.
 */
#include "images/gif/composition.h"

#include "images/dib/dib_picture.h"
#include "images/dib/mem_dc.h"

#include <algorithm>

namespace {

constexpr RGBQUAD transparentPixel{255, 255, 255, 255};
constexpr RGBQUAD black{0, 0, 0, 0};
constexpr RGBQUAD white{255, 255, 255, 0};

bool IsHole(const GifFrame& frame, std::uint8_t index)
{
    return frame.transparent && index == frame.transparentIndex;
}

// Copies indices without looking at colours, so the frame, the old picture and the canvas must
// share one colour table.
bool ComposeIndexedRow(DibHolder& canvas, int y, const GifFrame& frame, const GifFrame& previous, const DibHolder* old)
{
    std::uint8_t* out = DIB_RowPointer(&canvas, y);
    const std::uint8_t* above = DIB_RowPointer(&frame.dib, y);
    // With no old picture, the canvas's own row lies beneath. Each pixel is read before it is
    // overwritten, so working in place does no harm.
    const std::uint8_t* below = old ? DIB_RowPointer(old, y) : out;
    bool found = false;
    for (int x = 0, width = DIB_GetSize(&canvas).cx; x < width; ++x) {
        const bool showsThrough = IsHole(frame, above[x]);
        const bool hole = showsThrough && IsHole(previous, below[x]);
        // A pixel transparent in both takes the frame's index, not the previous one's, as the two
        // may differ: index 5 over a hole of index 3 writes 5.
        out[x] = showsThrough && !hole ? below[x] : above[x];
        found |= hole;
    }
    return found;
}

bool ComposeColourRow(DibHolder& canvas, int y, const GifFrame& frame, const GifFrame& previous, const DibHolder* old)
{
    auto* out = reinterpret_cast<RGBQUAD*>(DIB_RowPointer(&canvas, y));
    const std::uint8_t* above = DIB_RowPointer(&frame.dib, y);
    const std::uint8_t* below = old ? DIB_RowPointer(old, y) : nullptr;
    bool found = false;
    for (int x = 0, width = DIB_GetSize(&canvas).cx; x < width; ++x) {
        // For a transparent pixel without an old picture neither branch runs, and the canvas keeps
        // its colour and its mark.
        if (!IsHole(frame, above[x]))
            out[x] = frame.dib.Colours()[above[x]];
        else if (old)
            out[x] = IsHole(previous, below[x]) ? transparentPixel : old->Colours()[below[x]];
        // Looks at the finished pixel, so holes the canvas kept from earlier frames count as well.
        found |= out[x].rgbReserved != 0;
    }
    return found;
}

// Turns the picture itself into a mask for a moment: its colour table becomes black but for a
// white transparent entry, the picture is stretched, and the table is put back. The picture must
// not be painted elsewhere meanwhile.
void PaintIndexMask(DibHolder& picture, std::uint8_t transparentIndex, const MemDC& mask)
{
    const SavedColourTable saved = DIB_SaveColourTable(&picture);
    // The table may be too short for the transparent index: with 4 colours and index 7, the count
    // is raised to 8.
    picture.Header()->biClrUsed = std::max<DWORD>(DIB_ColourCount(&picture), transparentIndex + 1);
    std::fill_n(picture.Colours(), DIB_ColourCount(&picture), black);
    picture.Colours()[transparentIndex] = white;
    DIB_StretchToMemDC(&picture, &mask, SRCCOPY);
    DIB_RestoreColourTable(&picture, saved);
}

void PaintMarkerMask(const DibHolder& picture, const MemDC& mask)
{
    const SIZE size = DIB_GetSize(&picture);
    DibHolder markers;
    if (!DIB_Create8(&markers, size.cx, size.cy))
        return;
    markers.Colours()[1] = white;
    for (int y = 0; y < size.cy; ++y) {
        const auto* row = reinterpret_cast<const RGBQUAD*>(DIB_RowPointer(&picture, y));
        // Gives index 1, the white entry, to each pixel with a nonzero fourth byte, and 0 to the
        // others.
        std::transform(row, row + size.cx, DIB_RowPointer(&markers, y),
                       [](RGBQUAD pixel) { return pixel.rgbReserved != 0; });
    }
    DIB_StretchToMemDC(&markers, &mask, SRCCOPY);
}

} // namespace

bool Compose(DibHolder& canvas, const GifFrame& frame, const GifFrame& previous, const DibHolder* oldPicture)
{
    const auto composeRow = DIB_BitCount(&canvas) == 8 ? ComposeIndexedRow : ComposeColourRow;
    bool found = false;
    for (int y = 0; y < canvas.height; ++y)
        found |= composeRow(canvas, y, frame, previous, oldPicture);
    // Kept with the canvas, so that whoever draws it later knows whether its fourth bytes matter.
    canvas.flags = found ? DibHolder::HasAlpha : DibHolder::NoAlpha;
    return found;
}

HBITMAP BuildMask(HDC dc, DibHolder& picture, std::uint8_t transparentIndex, SIZE size)
{
    MemDC mask{dc, {0, 0, size.cx, size.cy}};
    if (DIB_BitCount(&picture) == 8)
        PaintIndexMask(picture, transparentIndex, mask);
    else
        PaintMarkerMask(picture, mask);
    // The bitmap outlives its memory DC and belongs to the caller, who must delete it.
    return MemDC_DetachBitmap(&mask);
}
