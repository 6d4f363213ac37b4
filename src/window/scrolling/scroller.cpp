#include <morvane/scrolling.h>

#include "foundation/support/scopes.h"
#include "foundation/threads/thread_record.h"
#include "window/support/child_windows.h"

#include <morvane/control.h>
#include <morvane/input.h>
#include <morvane/deferred_moves.h>
#include <morvane/events.h>
#include <morvane/window_utilities.h>

#include <utility>

namespace {

constexpr UINT redrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;

int RevealSpan(WindowScrollAxis& axis, HWND window, int low, int high)
{
    if (!axis.Scrolls()) {
        axis.HideBar(window);
        return 0;
    }
    const int change = axis.MakeVisible(low, high);
    axis.SyncBar(window);
    return change;
}

} // namespace

std::optional<bool> Scroller::ShiftChildren(int dx, int dy)
{
    const HWND window = Window();
    const auto children = DescendantWindows(window);
    if (!children) {
        unfollowed.x += dx;
        unfollowed.y += dy;
        PutOff();
        return std::nullopt;
    }
    bool somethingStays = false;
    for (const HWND child : *children) {
        const control* object = WslObjectFromHwnd(child);
        if (!object) {
            somethingStays = true;
        } else if (!object->InScrollingArea()) {
            somethingStays |= object->displayed();
        } else if (child == object->hwnd && GetParent(child) == window) {
            const RECT place = object->GetRectInParent();
            THREAD$DeferWindowPos(ThreadSlot::Get(), nullptr, child, nullptr, place.left - dx, place.top - dy, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
        }
    }
    // The next scroll starts from where the controls are.
    THREAD$FlushDeferredMoves(ThreadSlot::Get());
    return somethingStays;
}

void Scroller::PutOff()
{
    PostWhenNoneDestroys(Window(), QUERY_FOLLOWSCROLL, 0, 0);
}

void Scroller::FollowPutOff()
{
    // Scrolls made since moved the controls by their own changes, so the part that waited adds to them.
    if (const POINT due = std::exchange(unfollowed, {}); (due.x != 0 || due.y != 0) && ShiftChildren(due.x, due.y))
        RedrawWindow(Window(), nullptr, nullptr, redrawAll);
    if (const auto area = std::exchange(layoutPutOff, std::nullopt))
        MoveChildren(area->left, area->top, area->right - area->left, area->bottom - area->top);
}

ScrollAxis* Scroller::FindAxis(const POINT* point, ScrollInput input, bool horizontal)
{
    // The wheel serves a window that only scrolls sideways too.
    const bool sideways = horizontal || (!verticalAxis.active && input == ScrollInput::Wheel);
    WindowScrollAxis& axis = sideways ? horizontalAxis : verticalAxis;
    if (!axis.active || (input == ScrollInput::Gesture && !axis.CanScroll(ScrollMode::Pan)))
        return nullptr;
    RECT area;
    return !point || (GetWindowRect(Window(), &area) && PtInRect(&area, *point)) ? &axis : nullptr;
}

ScrollAxis* Scroller::WheelAxis(const InputData& input, int* amount)
{
    const POINT& point = input.point->screenPoint;
    ScrollAxis* axis = nullptr;
    if ((input.flags & InputFlag::Vertical) && input.verticalAmount != 0)
        axis = FindAxis(&point, ScrollInput::Wheel, false);
    *amount = input.verticalAmount != 0 ? input.verticalAmount : input.horizontalAmount;
    if (!axis && (input.flags & InputFlag::Horizontal) && *amount != 0)
        axis = FindAxis(&point, ScrollInput::Wheel, true);
    return axis;
}

void Scroller::Scroll(ScrollAxis* axis, int delta, ScrollMode mode)
{
    if (!axis)
        return;
    const bool toAnEnd = delta == ScrollToStart || delta == ScrollToEnd;
    const int change = axis->ScrollBy(delta, toAnEnd ? ScrollMode::Absolute : mode);
    if (axis->IsHorizontal())
        ScrollContents(change, 0);
    else
        ScrollContents(0, change);
}

void Scroller::ScrollToPoint(int x, int y)
{
    const int dx = horizontalAxis.active ? horizontalAxis.SetPosition(x - usedArea.left) : 0;
    const int dy = verticalAxis.active ? verticalAxis.SetPosition(y - usedArea.top) : 0;
    ScrollContents(dx, dy);
}

void Scroller::AddArea(const RECT* area, bool deferred)
{
    UnionRect(&usedArea, &usedArea, area);
    if (layoutHeld)
        layoutDue |= !deferred;
    else if (!deferred)
        UpdateBars();
}

void Scroller::Invalidate(const RECT* area, BOOL erase)
{
    // Without a window this would repaint the whole desktop.
    if (const HWND window = Window())
        InvalidateRect(window, area, erase);
}

void Scroller::GetExtent(int* width, int* height)
{
    *width = usedArea.right - usedArea.left;
    *height = usedArea.bottom - usedArea.top;
}

void Scroller::InvalidateScrolled()
{
    RECT area = ChangedArea();
    OffsetRect(&area, -ScrollOriginX(), -ScrollOriginY());
    Invalidate(&area, TRUE);
}

void Scroller::RelayoutClient()
{
    if (layoutHeld) {
        layoutDue = true;
        return;
    }
    RECT client{};
    GetClientRect(Window(), &client);
    MoveChildren(0, 0, client.right, client.bottom);
}

void Scroller::HoldLayout()
{
    layoutHeld = !horizontalAxis.active && !verticalAxis.active;
    layoutDue = false;
}

void Scroller::ReleaseLayout()
{
    if (std::exchange(layoutHeld, false) && layoutDue)
        RelayoutClient();
}

void Scroller::SwitchBar(WindowScrollAxis& axis, bool on)
{
    if (on && axis.active)
        return;
    // A bar takes its range from the layout.
    if (on)
        ReleaseLayout();
    axis.active = on;
    if (on && axis.ApplyBarInfo(Window()))
        return;
    axis.position = 0;
    axis.HideBar(Window());
}

void Scroller::SetBars(unsigned bars)
{
    if (bars & HorizontalBar)
        SetHorizontalBar(true);
    if (bars & VerticalBar)
        SetVerticalBar(true);
    layoutHeld = false;
    RelayoutClient();
}

void Scroller::UpdateBars()
{
    const HWND window = Window();
    RECT client{};
    GetClientRect(window, &client);
    horizontalAxis.page = client.right;
    verticalAxis.page = client.bottom;
    Scroller::GetExtent(&horizontalAxis.total, &verticalAxis.total);

    // A bar that appears changes the client area, which brings the owner back here: read the axes afresh each time.
    if (ScrollsHorizontally())
        horizontalAxis.ApplyBarInfo(window);
    if (ScrollsVertically())
        verticalAxis.ApplyBarInfo(window);
    ScrollContents(horizontalAxis.SetPosition(horizontalAxis.position),
                   verticalAxis.SetPosition(verticalAxis.position));
}

void Scroller::MoveChildren(int x, int y, int width, int height)
{
    const HWND window = Window();
    RECT used{x, y, x + width, y + height};
    const auto children = DescendantWindows(window);
    if (!children) {
        layoutPutOff = used;
        return PutOff();
    }
    for (const HWND child : *children) {
        const control* object = WslObjectFromHwnd(child);
        RECT place;
        if (object && object->InScrollingArea() && object->visible() && GetWindowRect(child, &place)) {
            MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&place), 2);
            OffsetRect(&place, ControlsOriginX(), ControlsOriginY());
            UnionRect(&used, &used, &place);
        }
    }
    usedArea = used;
    AddArea(&DrawnArea(), true);
    UpdateBars();
}

void Scroller::ScrollContents(int dx, int dy, bool fullRedraw)
{
    const HWND window = Window();
    if (!window || (dx == 0 && dy == 0))
        return;
    // Pixels moved under controls that stay, or that follow only later, would show beside the wrong contents.
    fullRedraw |= ShiftChildren(dx, dy).value_or(true);
    if (dx != 0)
        horizontalAxis.SyncBar(window);
    if (dy != 0)
        verticalAxis.SyncBar(window);
    if (fullRedraw)
        RedrawWindow(window, nullptr, nullptr, redrawAll | RDW_FRAME | RDW_UPDATENOW);
    else
        ScrollWindowEx(window, -dx, -dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

void Scroller::ScrollTo(WindowScrollAxis* axis, int value, bool isBarPosition)
{
    if (axis && axis->active)
        Scroll(axis, axis->BarToPosition(Window(), isBarPosition ? value : axis->PositionFrom255(value)),
               ScrollMode::Absolute);
}

void Scroller::OnScroll(UINT message, UINT code, UINT thumb)
{
    ScrollAxis* axis = FindAxis(nullptr, ScrollInput::Wheel, message == WM_HSCROLL);
    if (!axis)
        return;
    switch (code) {
    case SB_LINEUP: return Scroll(axis, WHEEL_DELTA, ScrollMode::Line);
    case SB_LINEDOWN: return Scroll(axis, -WHEEL_DELTA, ScrollMode::Line);
    case SB_PAGEUP: return Scroll(axis, WHEEL_DELTA, ScrollMode::Page);
    case SB_PAGEDOWN: return Scroll(axis, -WHEEL_DELTA, ScrollMode::Page);
    case SB_TOP: return Scroll(axis, ScrollToStart, ScrollMode::Absolute);
    case SB_BOTTOM: return Scroll(axis, ScrollToEnd, ScrollMode::Absolute);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return ScrollTo(axis->IsHorizontal() ? &horizontalAxis : &verticalAxis, thumb, true);
    }
}

void Scroller::MakeRectVisible(const RECT* contentArea)
{
    const HWND window = Window();
    RECT span = *contentArea;
    OffsetRect(&span, -usedArea.left, -usedArea.top);
    const int dx = RevealSpan(horizontalAxis, window, span.left, span.right);
    const int dy = RevealSpan(verticalAxis, window, span.top, span.bottom);
    if (dx != 0 || dy != 0) {
        ShiftChildren(dx, dy);
        RedrawWindow(window, nullptr, nullptr, redrawAll);
    }
}

void Scroller::PlayDrawing(HDC dc, const RECT* clip)
{
    if (IsEmpty())
        return;
    const SavedDC saved{dc};
    OffsetViewportOrgEx(dc, -ScrollOriginX(), -ScrollOriginY(), nullptr);
    RECT contentClip = *clip;
    OffsetRect(&contentClip, ScrollOriginX(), ScrollOriginY());
    Play(dc, &contentClip);
}
