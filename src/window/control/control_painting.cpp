// How a control is asked to paint, and how a transparent one gets what lies beneath it.
#include <morvane/control.h>

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"

#include <morvane/clip_info.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

namespace {

constexpr UINT RedrawThroughParent = RDW_INVALIDATE | RDW_ALLCHILDREN;

// Lets somebody whose origin lies at (x, y) draw in their own coordinates.
class ShiftedOrigin : Pinned {
public:
    ShiftedOrigin(HDC dc, int x, int y) : dc_(dc) { OffsetViewportOrgEx(dc, x, y, &previous_); }
    ~ShiftedOrigin() { SetViewportOrgEx(dc_, previous_.x, previous_.y, nullptr); }

private:
    HDC dc_;
    POINT previous_{};
};

bool IsSubclassed(const control& target)
{
    const LONG procedure = (IsWindowUnicode(target.hwnd) ? GetWindowLongW : GetWindowLongA)(target.hwnd, GWL_WNDPROC);
    return reinterpret_cast<WNDPROC>(procedure) != target.windowClass->ownProcedure;
}

} // namespace

RECT control::OwnWindowRect() const
{
    RECT rect{};
    control::getdrawrect(hwnd, rect);
    return rect;
}

bool control::IsShown() const
{
    return displayed() && IsWindowVisible(hwnd);
}

bool control::Paint(HDC, const RECT*, unsigned)
{
    return false;
}

bool control::PaintNonClient(HRGN)
{
    return false;
}

void control::drawgraphic(HDC, const RECT*) {}

void control::OnPaint(WINMSG& event, bool useDefault)
{
    if (IsRedrawLocked()) {
        // Left invalid, the window would be sent WM_PAINT without end. It is repainted when the lock goes.
        ValidateRect(hwnd, nullptr);
        event.Answer();
    } else if (useDefault) {
        DefaultProc(event);
    } else if (event.wParam) {
        if (PaintClipped(reinterpret_cast<HDC>(event.wParam), nullptr, 0))
            event.Answer();
    } else {
        RECT area;
        {
            const Painting painting{hwnd};
            area = painting.area();
            if (PaintClipped(painting.dc(), &area, 0))
                event.Answer();
        }
        // The default procedure must still find something to paint.
        if (!event.handled)
            InvalidateRect(hwnd, &area, FALSE);
    }
}

void control::OnPrintClient(WINMSG& event, bool useDefault)
{
    if (printing || useDefault)
        DefaultProc(event);
    else if (PaintClipped(reinterpret_cast<HDC>(event.wParam), nullptr, event.lParam | PaintFlag::PrintClient))
        event.Answer();
}

bool control::PaintClipped(HDC dc, const RECT* limit, unsigned paintFlags)
{
    if ((paintFlags & PaintFlag::OnlyIfShown) && !IsShown())
        return true;
    RECT area = OwnWindowRect();
    if (limit && !IsRectEmpty(limit) && !IntersectRect(&area, &area, limit))
        return true;
    const SavedDC saved{dc};
    return IntersectClipRect(dc, area.left, area.top, area.right, area.bottom) == NULLREGION ||
           Paint(dc, &area, paintFlags);
}

void control::DefaultPrint(HDC dc, unsigned options)
{
    const bool wasPrinting = std::exchange(printing, true);
    DefaultProc(WM_PRINT, reinterpret_cast<WPARAM>(dc), options);
    printing = wasPrinting;
}

// A DC lent for drawing outside WM_PAINT, given back through ReleaseDrawDC below.
HDC control::GetDrawDC() const
{
    const HDC dc = GetDC(hwnd);
    SaveDC(dc);
    return dc;
}

void control::ReleaseDrawDC(HDC dc) const
{
    RestoreDC(dc, -1);
    Discard(dc, ReleaseToWindow{hwnd});
}

void control::redraw()
{
    if (!hwnd || inReport || IsRedrawLocked() || (!HasMode(Mode::Windowless) && !IsShown()))
        return;
    if (!drawtransparent() || !redrawparent(false))
        RedrawWindow(hwnd, nullptr, nullptr, redrawFlags);
}

void control::redraw(const RECT& area)
{
    if (!hwnd || inReport || IsRedrawLocked())
        return;
    if (!drawtransparent() || !redrawparent(area, false))
        RedrawWindow(hwnd, &area, nullptr, redrawFlags);
}

bool control::redrawparent(bool noErase)
{
    return control::redrawparent(OwnWindowRect(), noErase);
}

bool control::redrawparent(const RECT& area, bool noErase)
{
    ChildList* container = BackgroundContainer();
    if (container && !IsRedrawLocked()) {
        const RECT beneath = Mapped(area, hwnd, container->ClientHwnd());
        RedrawWindow(container->ClientHwnd(), &beneath, nullptr, RedrawThroughParent | (noErase ? 0 : RDW_ERASE));
    }
    return container != nullptr;
}

void control::InvalidateFrame(const RECT& outer, int cx, int cy)
{
    ChildList* container = drawtransparent() ? BackgroundContainer() : nullptr;
    RECT rect = container ? Mapped(outer, hwnd, container->ClientHwnd()) : outer;
    const Owned<HRGN> ring{CreateRectRgnIndirect(&rect)};
    InflateRect(&rect, -cx, -cy);
    if (!IsRectEmpty(&rect) &&
        CombineRgn(ring.get(), ring.get(), Owned<HRGN>{CreateRectRgnIndirect(&rect)}.get(), RGN_DIFF) == NULLREGION)
        return;
    if (container)
        RedrawWindow(container->ClientHwnd(), nullptr, ring.get(), RedrawThroughParent);
    else
        InvalidateRgn(hwnd, ring.get(), FALSE);
}

void control::SizeChanged(int, int)
{
    if (drawtransparent() && !IsRedrawLocked() && IsShown())
        redraw();
}

bool control::DisableRedraw()
{
    const bool wasOn = !IsRedrawLocked() && IsShown();
    if (wasOn)
        DefaultProc(WM_SETREDRAW, FALSE, 0);
    ++redrawLocks_;
    return wasOn;
}

void control::EnableRedraw(bool wasOn)
{
    // Switching drawing on also makes a window visible, which one that was hidden meanwhile must not become.
    if (IsRedrawLocked() && --redrawLocks_ == 0 && wasOn) {
        DefaultProc(WM_SETREDRAW, TRUE, 0);
        if (!visible())
            ShowWindow(hwnd, SW_HIDE);
    }
}

bool control::drawtransparent() const
{
    return HasFlag(Attr::Trn);
}

bool control::bkgndtransparent() const
{
    return drawtransparent();
}

ChildList* control::BackgroundContainer() const
{
    ChildList* top = TopList();
    return top && top->ClientHwnd() ? top : nullptr;
}

void control::EraseBackground(HDC dc, const RECT* area, bool noClip)
{
    const RECT filled = area ? *area : OwnWindowRect();
    if (drawtransparent() && PaintParentBeneath(dc, filled, noClip))
        return;
    if (const BrushDescriptor* background = getcolorbrush(ColourTriple::Background, true)) {
        const COLORREF previous = SetBkColor(dc, background->rgb());
        FillSolid(dc, &filled);
        SetBkColor(dc, previous);
    }
}

bool control::PaintParentBeneath(HDC dc, const RECT& area, bool noClip)
{
    ChildList* container = BackgroundContainer();
    if (!container)
        return false;
    {
        const RECT beneath = Mapped(area, hwnd, container->ClientHwnd());
        const ShiftedOrigin shifted{dc, area.left - beneath.left, area.top - beneath.top};
        container->EraseBackground(dc, &beneath, noClip);
        container->PaintClient(dc, &beneath, noClip);
    }
    PaintBeneathInfo info{dc, area, this, false, noClip};
    container->PaintBeneathChildren(info);
    return true;
}

void control::paintbeneath(PaintBeneathInfo& info)
{
    if (info.transparent == this) {
        info.done = true;
        return;
    }
    if (!displayed() || HasMode(Mode::Windowless) || destroying || zeroSize)
        return;
    RECT place{};
    control::getdrawrect(info.transparent->hwnd, place);
    RECT overlap;
    if (!IntersectRect(&overlap, &place, &info.area))
        return;
    if (IsSubclassed(*this)) {
        const ShiftedOrigin shifted{info.dc, place.left, place.top};
        SendMessageA(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(info.dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    } else {
        const RECT own = Mapped(overlap, info.transparent->hwnd, hwnd);
        const ShiftedOrigin shifted{info.dc, overlap.left - own.left, overlap.top - own.top};
        PaintClipped(info.dc, &own, 0);
    }
}

bool control::IsHiddenOrDead() const
{
    // A window counts as invisible while its drawing is switched off.
    return destroying || HasFlag(Attr::Hide) || !IsWindow(hwnd) ||
           (!IsWindowVisible(hwnd) && !IsRedrawLocked() && !HasMode(Mode::Windowless));
}

void control::cliptocontrol(ClipInfo& clip)
{
    if (clip.pass == ClipPass::FirstErase || drawtransparent() || IsHiddenOrDead())
        return;
    const HWND surface = clip.container->ClientHwnd();
    RECT covered{};
    control::getdrawrect(surface ? surface : GetParent(hwnd), covered);
    if (clip.Intersects(&covered))
        clip.AddRect(&covered);
}
