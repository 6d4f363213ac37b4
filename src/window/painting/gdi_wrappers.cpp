/*
 * Draws drag rectangles by inverting pixels, and keeps a growing array of numbers. DrawDragRect
 * builds a frame region for the new rectangle and one for the last, merges them where it can, and
 * has Invert apply a brush through them. Inverting the same frame again brings back the old
 * pixels, so nothing under it needs to be saved.
 */
#include "window/painting/gdi_wrappers.h"

#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

namespace {

// An area of 100 by 50 with a thickness of 4 gets a hole from (4, 4) to (96, 46). If the thickness
// uses up the area, the intersection is empty and the frame is solid. The hole never reaches
// outside the area, so XOR simply subtracts it.
Owned<HRGN> CreateFrameRegion(const RECT& area, const SIZE& thickness)
{
    RECT inside = area;
    InflateRect(&inside, -thickness.cx, -thickness.cy);
    IntersectRect(&inside, &inside, &area);
    Owned<HRGN> frame{CreateRectRgnIndirect(&area)};
    const Owned<HRGN> hole{CreateRectRgnIndirect(&inside)};
    CombineRgn(frame.get(), frame.get(), hole.get(), RGN_XOR);
    return frame;
}

// Replaces the DC's clip region with the given one and fills its bounding box, the clip keeping
// the inversion to the region. The clip is left in place for the caller to remove.
void Invert(HDC dc, const Owned<HRGN>& region, HBRUSH brush)
{
    SelectClipRgn(dc, region.get());
    RECT box;
    GetClipBox(dc, &box);
    const Selected selected{dc, brush};
    PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
}

HBRUSH CreateHalftoneBrush()
{
    constexpr WORD rows[] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    // The brush keeps a copy of the pattern, so the bitmap can go when this returns.
    const Owned<HBITMAP> pattern{CreateBitmap(std::size(rows), std::size(rows), 1, 1, rows)};
    return CreatePatternBrush(pattern.get());
}

} // namespace

void DWordArray::SetAtGrow(int index, DWORD value)
{
    // Storing at index 5 of an array of 2 makes it 6 long, with zeros at 2 to 4.
    if (index >= std::ssize(values))
        SetSize(index + 1);
    values[index] = value;
}

void DWordArray::InsertAt(int index, DWORD value, int count)
{
    // An index past the end pads the array up to it first; the new values then follow the padding.
    if (index > std::ssize(values))
        SetSize(index);
    values.insert(values.begin() + index, count, value);
}

// The whole range must lie inside the array, as erase does not check it.
void DWordArray::RemoveAt(int index, int count)
{
    values.erase(values.begin() + index, values.begin() + index + count);
}

// Freed with the library, but left to the process at its end, whose killed threads may hold the system's drawing code
// (see FontRecord).
HBRUSH HalftoneBrush()
{
    static struct Kept {
        Owned<HBRUSH> brush{CreateHalftoneBrush()};
        ~Kept()
        {
            if (ProcessIsEnding())
                brush.release();
        }
    } kept;
    return kept.brush.get();
}

void DrawDragRect(HDC dc, const RECT* area, const SIZE* thickness, const RECT* lastArea, HBRUSH lastBrush, HBRUSH brush,
                  const SIZE* lastThickness)
{
    if (!brush)
        brush = HalftoneBrush();
    const Owned<HRGN> frame = CreateFrameRegion(*area, *thickness);
    if (lastArea) {
        const Owned<HRGN> lastFrame = CreateFrameRegion(*lastArea, *lastThickness);
        // Two different brushes need two inversions. With the same brush, XOR drops the pixels
        // that both frames share, so these stay as they are and do not flicker when the frame
        // moves a little.
        if (lastBrush && lastBrush != brush)
            Invert(dc, lastFrame, lastBrush);
        else
            CombineRgn(frame.get(), frame.get(), lastFrame.get(), RGN_XOR);
    }
    Invert(dc, frame, brush);
    SelectClipRgn(dc, nullptr);
}
