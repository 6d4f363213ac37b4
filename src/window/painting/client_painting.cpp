// How the client window of a WINDOW paints its background, its windowless controls and its drawing.
#include "window/procedures/winscreen.h"

#include "foundation/support/scopes.h"

#include <morvane/clip_info.h>
#include <morvane/palette.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>

namespace {

// Cuts the areas that the children cover in this pass out of the DC's clip region. False means
// that nothing is left to paint. The clip stays changed, so callers save the DC first.
bool ExcludeControls(winscreen& window, HDC dc, const RECT* area, ClipPass pass)
{
    ClipInfo clip{&window.children, dc, pass};
    clip.SetClipRect(area);
    return clip.ExcludeChildren();
}

// Without a palette record the DC keeps the palette that it has.
void SelectPalette(winscreen& window, HDC dc)
{
    if (WindowPalette* palette = window.PaletteRecord())
        palette->SelectInto(dc, &window);
}

// The wallpaper lies under all of the contents and scrolls with them.
RECT WallpaperArea(const winscreen& window)
{
    // With a client area of 300 by 200, a used area of 300 by 800 and a vertical scroll origin of
    // 100, the union is 800 high and the result runs from -100 to 700.
    RECT area{};
    GetClientRect(window.clientHwnd, &area);
    UnionRect(&area, &area, &window.scroller->usedArea);
    OffsetRect(&area, -window.scroller->ScrollOriginX(), -window.scroller->ScrollOriginY());
    return area;
}

// Leaves out the part that the wallpaper will cover opaquely, so that no pixel there is painted
// twice. If that leaves no clip at all, there is nothing to fill.
void FillBackground(const winscreen& window, HDC dc, const RECT* area, const RECT& spared)
{
    const SavedDC saved{dc};
    if (!IsRectEmpty(&spared) &&
        ExcludeClipRect(dc, spared.left, spared.top, spared.right, spared.bottom) == NULLREGION)
        return;
    // The window is asked for a brush as a dialog would be; when it answers null, the default
    // background colour is used.
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
        window.clientHwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window.clientHwnd)));
    FillRect(dc, area, brush ? brush : HBRUSH{*window.DefaultColour(ColourTriple::Background)});
}

// The wallpaper is placed by its whole area, while the clip limits the drawing to the part.
// Passing only the part as the area would shift or rescale the picture.
void DrawWallpaper(winscreen& window, HDC dc, const RECT& whole, const RECT& part)
{
    SelectPalette(window, dc);
    const SavedDC saved{dc};
    if (IntersectClipRect(dc, part.left, part.top, part.right, part.bottom) != NULLREGION)
        window.wallpaper->Draw(dc, &whole);
}

} // namespace

void winscreen::HandlePaintMessage(WINMSG& msg)
{
    const auto givenDC = reinterpret_cast<HDC>(msg.wParam);
    RECT area;
    switch (msg.msg) {
    case WM_PAINT: {
        const Painting painting{clientHwnd};
        area = painting.area();
        // A paint without an update area repaints the whole client area.
        if (IsRectEmpty(&area))
            ::GetClientRect(clientHwnd, &area);
        PaintClient(painting.dc(), &area, false);
        // Set only after the first paint. From then on EraseBackground uses another clip pass and
        // leaves its buffer open for PaintClient.
        paintedOnce = true;
        msg.Answer();
        break;
    }
    case WM_ERASEBKGND:
        // Error is 0 and an empty region is 1, so this comparison turns away both.
        if (GetClipBox(givenDC, &area) > NULLREGION)
            EraseBackground(givenDC, &area, false);
        // Answered with TRUE even if nothing was drawn, which tells Windows that no erasing is
        // left to do.
        msg.Answer(TRUE);
        break;
    case WM_PRINTCLIENT:
        if ((!(msg.lParam & PRF_CHECKVISIBLE) || IsWindowVisible(clientHwnd)) &&
            GetClipBox(givenDC, &area) > NULLREGION)
            PaintClient(givenDC, &area, false);
        break;
    }
}

// With `noClip` the drawing goes straight to the given DC, with neither the children cut out nor a
// buffer. Otherwise the controls are excluded before the buffer is begun, and nothing is buffered
// if they cover the whole area.
void winscreen::EraseBackground(HDC dc, const RECT* area, bool noClip)
{
    if (closing)
        return;
    const SavedDC saved{dc};
    if (!noClip && !ExcludeControls(*this, dc, area, paintedOnce ? ClipPass::Erase : ClipPass::FirstErase))
        return;

    const HDC canvas = noClip ? dc : BeginBufferedPaint(dc, area);
    const RECT whole = WallpaperArea(*this);
    RECT opaque;
    if (!wallpaper->GetOpaqueRect(&whole, area, &opaque))
        FillBackground(*this, canvas, area, opaque);
    // When no part is opaque, the wallpaper is drawn over the whole filled area; otherwise just
    // over the part that the fill spared.
    if (wallpaper->IsSet())
        DrawWallpaper(*this, canvas, whole, IsRectEmpty(&opaque) ? *area : opaque);

    // Later on, the erased background waits in the buffer for the paint that follows.
    if (!noClip && !paintedOnce)
        EndBufferedPaint(dc, area, true);
}

// Paints no background, since that is the work of EraseBackground. The children's graphics go
// first and the recorded drawing lies over them.
void winscreen::PaintClient(HDC dc, const RECT* area, bool noClip)
{
    const SavedDC saved{dc};
    if (!noClip && !ExcludeControls(*this, dc, area, ClipPass::Paint))
        return;

    const HDC canvas = noClip ? dc : BeginBufferedPaint(dc, area);
    SelectPalette(*this, canvas);
    children.DrawGraphics(canvas, area);
    scroller->PlayDrawing(canvas, area);
    if (!noClip)
        EndBufferedPaint(dc, area, false);
}
