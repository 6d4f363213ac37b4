/*
 * Runs a button that has no window of its own, from the messages and the window of its owner.
 * HandleMouse starts, follows and ends a press in the PressTracker of InputState, and Paint asks
 * the same tracker whether to look pressed. The action runs on the press and on timer repeats, not
 * on release.
 */
#include "controls/common/child_button.h"

#include "foundation/support/scopes.h"
#include "window/input/input_state.h"
#include "window/support/rectangles.h"

#include <morvane/control.h>
#include <morvane/winmsg.h>

namespace {

PressTracker& Tracker()
{
    return InputState::Instance().press;
}

} // namespace

void ChildButton::Redraw()
{
    owner.redraw(GetRect());
}

void ChildButton::PaintNow()
{
    PaintInWindowDC(nullptr);
}

bool ChildButton::HitTest(POINT point) const
{
    const RECT rect = GetRect();
    return IsVisible() && PtInRect(&rect, point);
}

void ChildButton::Paint(HDC dc, const RECT* update)
{
    const RECT rect = GetRect();
    if (!IsVisible() || (update && !Meet(rect, *update)))
        return;
    ButtonPaintFlags flags = owner.ChildButtonStyle();
    if (!IsEnabled())
        flags |= FaceFlag::Disabled;
    if (Tracker().IsPressed(this, false))
        flags |= FaceFlag::Pressed;
    ArrowButtonPainter{&owner, Direction(), theme_.Get(owner.hwnd, owner.IsThemed())}.Paint(dc, &rect, flags);
}

void ChildButton::PaintInWindowDC(const RECT* clip)
{
    const WindowDC surface{owner.hwnd, WindowDC::Area::Whole};
    const SavedDC saved{surface.get()};
    const RECT whole = owner.OwnWindowRect();
    // The DC starts at the window's corner, but GetRect is in client coordinates. If `whole`
    // starts at (-2,-20), client (0,0) lands on pixel (2,20). The clip is in client coordinates
    // too, so it must follow this.
    SetWindowOrgEx(surface.get(), whole.left, whole.top, nullptr);
    if (clip)
        IntersectClipRect(surface.get(), clip->left, clip->top, clip->right, clip->bottom);
    Paint(surface.get(), clip);
}

POINT ChildButton::PointOf(const WINMSG& event) const
{
    POINT point = event.Point();
    // Non-client messages carry screen coordinates.
    if (event.msg >= WM_NCMOUSEMOVE && event.msg <= WM_NCLBUTTONDBLCLK)
        ScreenToClient(owner.hwnd, &point);
    return point;
}

void ChildButton::HandleMouse(WINMSG& event)
{
    PressTracker& tracker = Tracker();
    const bool tracked = tracker.IsPressed(this, true);
    switch (event.msg) {
    case WM_THEMECHANGED: theme_.Reset(); [[fallthrough]];
    case WM_ENABLE: Redraw(); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and must act as well.
    case WM_NCLBUTTONDBLCLK:
        if (IsEnabled() && HitTest(PointOf(event))) {
            event.Answer();
            tracker.Begin(&owner, this);
            Pressed();
        }
        break;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        if (tracked) {
            event.Answer();
            if (tracker.CheckCapture(&owner))
                tracker.SetPressed(HitTest(PointOf(event)));
        }
        break;
    case WM_TIMER:
        // Repeats stop while the pointer is off the button, since WM_MOUSEMOVE then clears the
        // pressed state, and resume when it returns. The restart replaces the initial delay with
        // RepeatInterval.
        if (event.wParam == PressTracker::RepeatTimer && tracker.IsPressed(this, false) && IsEnabled()) {
            event.Answer();
            if (tracker.CheckCapture(&owner)) {
                tracker.StartTimer(&owner, RepeatInterval());
                Pressed();
            }
        }
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_KILLFOCUS:
        if (tracked) {
            event.Answer();
            tracker.End(&owner);
        }
        break;
    }
}
