#include "window/screens/paint_buffer.h"

#include <morvane/screen.h>

void PaintBuffer::Free()
{
    dc.reset();
    bitmap.reset();
}

HDC PaintBuffer::Begin(HDC target, const RECT& area, SIZE size)
{
    if (mode != Off && !dc)
        dc.reset(CreateCompatibleDC(target));
    if (dc && (!bitmap || size.cx != bitmapSize.cx || size.cy != bitmapSize.cy)) {
        Owned<HBITMAP> replacement{CreateCompatibleBitmap(target, std::max(size.cx, 1L), std::max(size.cy, 1L))};
        if (replacement)
            SelectObject(dc.get(), replacement.get());
        else
            dc.reset();
        bitmap = std::move(replacement);
        bitmapSize = size;
    }
    if (mode == Off || !dc) {
        Free();
        mode = Off;
        return target;
    }

    const HDC buffer = dc.get();
    SelectPalette(buffer, static_cast<HPALETTE>(GetCurrentObject(target, OBJ_PAL)), FALSE);
    RealizePalette(buffer);
    SetMapMode(buffer, GetMapMode(target));
    SetBkColor(buffer, GetBkColor(target));
    SetTextColor(buffer, GetTextColor(target));
    SelectObject(buffer, GetCurrentObject(target, OBJ_BRUSH));

    RECT clip{};
    if (GetClipBox(target, &clip) <= NULLREGION)
        clip = area;
    SelectClipRgn(buffer, nullptr);
    IntersectClipRect(buffer, clip.left, clip.top, clip.right, clip.bottom);
    return buffer;
}

bool PaintBuffer::End(HDC target, const RECT& area, bool keep)
{
    if (!dc)
        return false;
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc.get(), area.left, area.top,
           SRCCOPY);
    // The brush is the target's, which may be deleted before the next paint.
    SelectObject(dc.get(), GetStockObject(NULL_BRUSH));
    if (mode == FreeAfterPaint && !keep)
        Free();
    return true;
}

HDC screen::BeginBufferedPaint(HDC dc, const RECT* area)
{
    if (!paintBuffer)
        return dc;
    RECT client{};
    ::GetClientRect(clientHwnd, &client);
    return paintBuffer->Begin(dc, *area, {client.right, client.bottom});
}

bool screen::EndBufferedPaint(HDC dc, const RECT* area, bool keep)
{
    return paintBuffer && paintBuffer->End(dc, *area, keep);
}
