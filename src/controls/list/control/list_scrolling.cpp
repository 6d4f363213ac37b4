// The LIST's side of the window layer's scrolling: its two steppers, the scroll interface that the wheel and touch
// panning use, and the view in which its groups scroll. The scrolling itself is the ListScroller's.
#include "controls/list/control/list_control.h"

#include <morvane/events.h>
#include <morvane/input.h>
#include <morvane/reportscreen.h>
#include <morvane/system.h>

#include <algorithm>
#include <cstdlib>

// ---- Steppers and the scroll interface ----

int ListControl::VStepperUnits(int pixels)
{
    // Part rows are dropped: 50 pixels over rows 16 high make 3 rows. A row height of 0 counts as
    // 1, so the division cannot fail.
    return pixels / std::max(rowGeometry.RowHeight(), 1);
}

int ListControl::HStepperUnits(int pixels)
{
    // One group step is four times charWidth: with a charWidth of 6, 60 pixels make 2 steps.
    return pixels / std::max(4 * charWidth, 1);
}

// Wheel and pan scroll through the list's own WM_VSCROLL, one message a line.
void ListControl::VStepperScroll(int code, int amount)
{
    if (!hwnd)
        return;
    // A page step keeps one row of the old page in view; on a page of one row or none it is still
    // 1.
    const int step = std::max(rowStepper.page - 1, 1);
    if (HasFlag(Attr::Imm)) {
        // These go before the zero test, since the row stepper sends Top with an amount of 0.
        if (code == ScrollCode::Top || code == ScrollCode::Bottom) {
            SendMessageA(hwnd, WM_VSCROLL, code, 0);
            return;
        }
        if (amount == 0)
            return;
        switch (code) {
        case ScrollCode::LineDown: break;
        case ScrollCode::LineUp: amount = -amount; break;
        case ScrollCode::PageDown: amount = step; break;
        case ScrollCode::PageUp: amount = -step; break;
        default: break;
        }
        // From here the sign gives the direction and the size is split up: 20 rows on a page of 10
        // go out as 2 page messages of 9 rows each and 2 line messages.
        int n = std::abs(amount);
        if (step > 1) {
            for (int pages = n / step; pages > 0; --pages)
                SendMessageA(hwnd, WM_VSCROLL, amount < 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
            n %= step;
        }
        for (; n > 0; --n)
            SendMessageA(hwnd, WM_VSCROLL, amount < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        SendMessageA(hwnd, WM_VSCROLL, SB_ENDSCROLL, 0);
        return;
    }
    const int top = rowStepper.top;
    int target = top;
    switch (code) {
    case ScrollCode::ThumbPosition:
    // The amount counts from the current top row and may be negative, as the row stepper's pan
    // sends it. The clamp needs maxTop to be at least 0.
    case ScrollCode::ThumbTrack: target = std::clamp(top + amount, 0, rowStepper.maxTop); break;
    case ScrollCode::Top: target = 0; break;
    case ScrollCode::Bottom: target = rowStepper.maxTop; break;
    case ScrollCode::PageDown: target = top + step; break;
    case ScrollCode::PageUp: target = top - step; break;
    case ScrollCode::LineDown:
        // Each row is a scroll of its own and the loop ends at the last position: from top 5 with
        // maxTop 7, an amount of 3 makes two calls, for 6 and 7. It returns at once because the
        // common call below would scroll again.
        for (int n = amount; n > 0 && target < rowStepper.maxTop; --n)
            scroller_.SetVScrollPos(code, ++target);
        return;
    case ScrollCode::LineUp:
        for (int n = amount; n > 0 && target > 0; --n)
            scroller_.SetVScrollPos(code, --target);
        return;
    default: return;
    }
    if (target != top)
        scroller_.SetVScrollPos(code, target);
}

void ListControl::HStepperScroll(int code, int amount)
{
    const HWND bar = columnStepper.bar;
    if (!bar || !HasFlag(Attr::HScroll))
        return;
    const int last = columnStepper.LastGroupPosition();
    // The column stepper does not limit its values, so a line or page step may arrive as -1 or
    // past the last position.
    amount = std::clamp(amount, 0, last);
    if (amount == columnStepper.firstGroup)
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(bar, SB_CTL, &info)) {
        info.nMin = 0;
        info.nMax = 100;
        info.nPage = 0;
    }
    // The thumb's own length shortens its travel: with a range of 0 to 100 and a page of 11, the
    // highest position it reaches is 90.
    const int high = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
    // Maps the group position onto the bar's range: position 1 of a last 4 on a bar from 0 to 100
    // becomes 25. The divisor is kept at 1 or more for a list whose groups cannot scroll.
    const int position = info.nMin + MulDiv(amount, high - info.nMin, std::max(last, 1));
    SCROLLINFO set{
        sizeof set, static_cast<UINT>(code == ScrollCode::ThumbTrack ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, position,
        position};
    SetScrollInfo(bar, SB_CTL, &set, TRUE);
    // Just the thumb codes carry a position, in the high word, so it must fit in 16 bits; the
    // other codes go out bare.
    const bool thumb = code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack;
    SendMessageA(hwnd, WM_HSCROLL, thumb ? MAKEWPARAM(code, static_cast<WORD>(position)) : static_cast<WPARAM>(code),
                 reinterpret_cast<LPARAM>(bar));
}

ScrollInterface* ListControl::Scrollable()
{
    if (RowCount() == 0 || !enabled())
        return nullptr;
    // An IMM list counts as scrollable even when its rows fit the page, because it reports scroll
    // events instead of moving its rows.
    if (HasFlag(Attr::Imm) || RowCount() > rowStepper.page || HasFlag(Attr::HScroll))
        return this;
    return nullptr;
}

ScrollAxis* ListControl::FindAxis(const POINT* point, ScrollInput, bool horizontal)
{
    if (!hwnd || RowCount() == 0 || !enabled() || !IsWindowVisible(hwnd))
        return nullptr;
    // The point is in screen coordinates. Without one there is no hit test, and the axis depends
    // on the list's state alone.
    if (point) {
        POINT inside = *point;
        ScreenToClient(hwnd, &inside);
        RECT client{};
        GetClientRect(hwnd, &client);
        if (!PtInRect(&client, inside))
            return nullptr;
    }
    if (!horizontal && (HasFlag(Attr::Imm) || RowCount() > rowStepper.page))
        return &rowStepper;
    // A vertical request also ends here when the rows fit the page, so it can be answered with the
    // column stepper. Outside IMM that takes at least three scrolling groups.
    if (HasFlag(Attr::Imm) || columnStepper.LastGroupPosition() > 1)
        return &columnStepper;
    return nullptr;
}

bool ListControl::Pan(const InputData& input)
{
    if (!Scrollable() || !input.point)
        return false;
    // The axes are looked up at the start point, so a pan goes on after the finger has left the
    // list.
    POINT start = (input.thirdPoint ? input.thirdPoint : input.point)->screenPoint;
    const POINT now = input.point->screenPoint;
    ScrollAxis* down = FindAxis(&start, ScrollInput::Gesture, false);
    ScrollAxis* across = FindAxis(&start, ScrollInput::Gesture, true);
    // Both axes note their base before any scrolling, as later input may be flagged for either
    // direction. Both may be the column stepper; beginning it twice sets the same base.
    if (input.flags & InputFlag::Begin) {
        if (down)
            down->BeginPan();
        if (across)
            across->BeginPan();
    }
    // The distance is the whole way from the start, not from the last input, and the steppers add
    // it to the base they noted. Repeated input for the same point therefore does not scroll
    // further.
    if ((input.flags & InputFlag::Vertical) && down)
        down->ScrollBy(now.y - start.y, ScrollMode::Pan);
    else if ((input.flags & InputFlag::Horizontal) && across)
        across->ScrollBy(now.x - start.x, ScrollMode::Pan);
    // This comes after the scrolling because EndPan clears the base that ScrollBy counts from.
    if (input.flags & InputFlag::End) {
        if (down)
            down->EndPan();
        if (across)
            across->EndPan();
    }
    return true;
}
