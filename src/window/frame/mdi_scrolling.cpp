// The wheel and pan gestures over the MDI client: they move the children the way its scroll bars do.
#include "window/frame/application_frame.h"
#include "window/screens/destroy_turn.h"
#include "window/support/rectangles.h"

#include <morvane/events.h>
#include <morvane/input.h>
#include <morvane/screen.h>

#include <cstdlib>
#include <utility>

namespace {

// RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME
constexpr UINT repaintUncovered = 0x585;

bool OfAnotherThread(HWND window)
{
    return GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId();
}

// The part of the area that a scroll by dx, dy brings into view; all of it when the scroll is larger.
RECT UncoveredStrip(RECT area, int dx, int dy)
{
    if (std::abs(dx) >= Width(area) || std::abs(dy) >= Height(area))
        return area;
    if (dx > 0)
        area.left = area.right - dx;
    else if (dx < 0)
        area.right = area.left - dx;
    if (dy > 0)
        area.top = area.bottom - dy;
    else if (dy < 0)
        area.bottom = area.top - dy;
    return area;
}

} // namespace

void ApplicationFrame::ScrollBy(ScrollAxis* axis, int amount, ScrollMode mode)
{
    const int change = axis ? axis->ScrollBy(amount, mode) : 0;
    if (change == 0 || !clientHwnd)
        return;
    const bool across = axis->IsHorizontal();
    WindowScrollAxis& block = across ? scroller->horizontalAxis : scroller->verticalAxis;
    const int barPosition = block.PositionToBar(clientHwnd);
    if (barPosition == NoScrollPosition)
        return;

    BOOL maximized = FALSE;
    const HWND active =
        reinterpret_cast<HWND>(SendMessageA(clientHwnd, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    const int bar = across ? SB_HORZ : SB_VERT;
    const int barBefore = GetScrollPos(clientHwnd, bar);
    SendMessageA(clientHwnd, across ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(barPosition)), 0);
    if (const int barAfter = GetScrollPos(clientHwnd, bar); barAfter == barBefore && barAfter != barPosition) {
        // Some MDI clients take a thumb position only from their own bar's tracking: move the bar and the children
        // as the client would have.
        SetScrollPos(clientHwnd, bar, barPosition, TRUE);
        const int shift = barBefore - barPosition;
        ScrollWindowEx(clientHwnd, across ? shift : 0, across ? 0 : shift, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        block.SyncFromBar(clientHwnd);
    }
    // Another thread's child recomputes its frame in its own loop: nothing here reads it, and that thread may answer
    // nothing for a while.
    if (active && !maximized) {
        SetWindowPos(active, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED |
                         (OfAnotherThread(active) ? SWP_ASYNCWINDOWPOS : 0));
    }

    RECT area{};
    ::GetClientRect(hwnd, &area);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&area), 2);
    RepaintUncovered(UncoveredStrip(area, across ? change : 0, across ? 0 : change));
}

void ApplicationFrame::RepaintUncovered(const RECT& strip)
{
    UnionRect(&uncoveredStrip, &uncoveredStrip, &strip);
    const auto children = ClientChildren(clientHwnd);
    if (!children) {
        PostWhenNoneDestroys(hwnd, QUERY_REPAINTUNCOVERED, 0, 0);
        return;
    }
    const RECT due = std::exchange(uncoveredStrip, {});
    for (const HWND child : *children) {
        RECT place{};
        RECT met{};
        if (!GetWindowRect(child, &place) || !IntersectRect(&met, &place, &due))
            continue;
        MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&met), 2);
        // Painted at once only on this thread: another thread's child paints what is due in its own loop.
        RedrawWindow(child, &met, nullptr,
                     OfAnotherThread(child) ? repaintUncovered & ~RDW_UPDATENOW : repaintUncovered);
    }
}

bool ApplicationFrame::MouseWheel(const InputData& input)
{
    int amount = 0;
    ScrollAxis* axis = scroller->WheelAxis(input, &amount);
    if (!axis || (input.keyState != 0 && input.keyState != MK_CONTROL))
        return false;
    ScrollBy(axis, amount, input.keyState == 0 ? ScrollMode::Line : ScrollMode::Page);
    return true;
}

bool ApplicationFrame::Pan(const InputData& input)
{
    if (!Scrollable())
        return false;
    const POINT start = (input.thirdPoint ? input.thirdPoint : input.point)->screenPoint;
    const POINT now = input.point->screenPoint;
    ScrollAxis* across = scroller->FindAxis(&start, ScrollInput::Gesture, true);
    ScrollAxis* down = scroller->FindAxis(&start, ScrollInput::Gesture, false);
    if (input.flags & (InputFlag::Begin | InputFlag::End)) {
        for (ScrollAxis* axis : {across, down}) {
            if (axis && (input.flags & InputFlag::End))
                axis->EndPan();
            else if (axis)
                axis->BeginPan();
        }
        return true;
    }
    if ((input.flags & InputFlag::Vertical) && down) {
        ScrollBy(down, now.y - start.y, ScrollMode::Pan);
        return true;
    }
    if ((input.flags & InputFlag::Horizontal) && across) {
        ScrollBy(across, now.x - start.x, ScrollMode::Pan);
        return true;
    }
    return false;
}
