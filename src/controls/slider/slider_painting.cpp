// A transparent SLIDER: the trackbar paints itself on white and on black, and only the pixels that come out the same
// on both are laid over the background. Also what it leaves behind as its thumb and its focus ring move.
#include "controls/slider/slider_control.h"

#include "foundation/support/owned.h"
#include "images/dib/mem_dc.h"
#include "window/support/rectangles.h"

#include <morvane/window_class.h>

#include <commctrl.h>

namespace {

// Combines two off-screen renderings of the trackbar with the background, and repairs the parent
// where something has moved away. During each pass paintBrush tells OnQueryColor which backdrop to
// answer with. Between paints, the parent is redrawn beneath the strip that the thumb has left and
// beneath the ring around the slider when the focus goes.
constexpr UINT RepaintBeneath = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;

RECT ClientOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

int FocusBorder(UINT query)
{
    UINT size = 0;
    // A failed query and a width of 0 both count as 1, so the ring to redraw is at least one pixel
    // wide.
    return SystemParametersInfoA(query, 0, &size, 0) && size != 0 ? static_cast<int>(size) : 1;
}

} // namespace

void SliderControl::RefreshFocusState() const
{
    DefaultProc(GetFocus() == hwnd ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

void SliderControl::PaintPass(HDC dc, int stockBrush)
{
    paintBrush = stockBrush;
    RefreshFocusState();
    DefaultProc(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    // Must go back to -1, or colour queries outside a pass would still be answered with this
    // brush.
    paintBrush = -1;
}

bool SliderControl::Paint(HDC dc, const RECT* area, unsigned)
{
    SelectWindowPalette(dc);
    const RECT client = ClientOf(hwnd);
    const MemDC background{dc, client};
    const MemDC onWhite{dc, client};
    const MemDC onBlack{dc, client};
    if (!background.dc || !onWhite.dc || !onBlack.dc)
        return false;
    for (const MemDC* layer : {&background, &onWhite, &onBlack}) {
        if (area)
            IntersectClipRect(layer->dc, area->left, area->top, area->right, area->bottom);
    }
    EraseBackground(background.dc, &client, false);
    PatBlt(onWhite.dc, 0, 0, client.right, client.bottom, WHITENESS);
    PaintPass(onWhite.dc, WHITE_BRUSH);
    PatBlt(onBlack.dc, 0, 0, client.right, client.bottom, BLACKNESS);
    PaintPass(onBlack.dc, BLACK_BRUSH);

    const int width = client.right;
    const int height = client.bottom;
    // Black where the trackbar drew alike on both, which are its own pixels.
    BitBlt(onBlack.dc, 0, 0, width, height, onWhite.dc, 0, 0, SRCINVERT);
    // The trackbar's own pixels are 0 in onBlack, and their inverse turns the background white
    // there. Elsewhere white XOR black gave all ones, whose inverse changes nothing. SRCAND with
    // onWhite then sets the trackbar's colours into the white spots and keeps the background
    // wherever onWhite is still white.
    BitBlt(background.dc, 0, 0, width, height, onBlack.dc, 0, 0, MERGEPAINT);
    BitBlt(background.dc, 0, 0, width, height, onWhite.dc, 0, 0, SRCAND);
    BitBlt(dc, 0, 0, width, height, background.dc, 0, 0, SRCCOPY);
    ValidateRect(hwnd, nullptr);
    return true;
}

void SliderControl::StartThumbTracking()
{
    SendMessageA(hwnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumbRect));
    thumbTracked = true;
}

void SliderControl::RedrawThumbTrail()
{
    RECT now{};
    SendMessageA(hwnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&now));
    const RECT before = std::exchange(thumbRect, now);
    ChildList* container = BackgroundContainer();
    if (now.left == before.left || !container)
        return;
    // A thumb at 10 to 20 that moves to 50 to 60 leaves the strip 10 to 50; on the way back it
    // leaves 20 to 60. The part it now covers is not included.
    RECT trail = before;
    if (now.left > before.left)
        trail.right = now.left;
    else
        trail.left = now.right;
    const RECT beneath = Mapped(trail, hwnd, container->ClientHwnd());
    RedrawWindow(container->ClientHwnd(), &beneath, nullptr, RepaintBeneath | RDW_UPDATENOW);
}

void SliderControl::RedrawFocusRing() const
{
    ChildList* container = BackgroundContainer();
    if (!container)
        return;
    const RECT outer = Mapped(OwnWindowRect(), hwnd, container->ClientHwnd());
    RECT inner = outer;
    // Negative amounts shrink the rectangle. Taking the inner region from the outer one leaves a
    // frame, so the middle of the slider is not redrawn.
    InflateRect(&inner, -FocusBorder(SPI_GETFOCUSBORDERWIDTH), -FocusBorder(SPI_GETFOCUSBORDERHEIGHT));
    const Owned<HRGN> ring{CreateRectRgnIndirect(&outer)};
    const Owned<HRGN> hole{CreateRectRgnIndirect(&inner)};
    if (!ring || !hole || CombineRgn(ring.get(), ring.get(), hole.get(), RGN_DIFF) == NULLREGION)
        return;
    RedrawWindow(container->ClientHwnd(), nullptr, ring.get(), RepaintBeneath);
}

void SliderControl::redraw()
{
    if (destroying || IsRedrawLocked() || !displayed() || !hwnd || !IsWindowVisible(hwnd))
        return;
    if (drawtransparent() && redrawparent(false))
        return;
    RefreshFocusState();
}
