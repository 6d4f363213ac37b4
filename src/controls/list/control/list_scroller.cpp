// The LIST's scrolling by rows and by groups, its bars, and the automatic scrolling past its ends.
#include "controls/list/control/list_scroller.h"
#include "controls/list/control/list_control.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"

#include <morvane/events.h>
#include <morvane/input.h>
#include <morvane/reportscreen.h>
#include <morvane/system.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// How often automatic scrolling steps.
constexpr UINT AutoScrollPeriod = 100;

// The horizontal bar's range while it scrolls the text of a one-field list.
constexpr int SingleColumnBarRange = 100;

// The events that IMM mode reports for the codes of WM_VSCROLL, from SB_LINEUP to SB_BOTTOM.
constexpr unsigned ImmEvents[] = {Event::ScrollUp,   Event::ScrollDown,  Event::PageUp,    Event::PageDown,
                                  Event::ScrollDrag, Event::ScrollTrack, Event::ScrollTop, Event::ScrollBottom};

} // namespace

void ListScroller::ComputeRowArea()
{
    if (!list_.hwnd)
        return;
    GetClientRect(list_.hwnd, &list_.rowArea);
    if (list_.HasFlag(Attr::Trn))
        InflateRect(&list_.rowArea, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    list_.stripGap = list_.model_.groupsScroll ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    list_.rowArea.bottom -= list_.stripGap;
    if (list_.vcr_.On() || list_.HasFlag(Attr::HScroll))
        list_.rowArea.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    if (list_.rowArea.left >= list_.rowArea.right)
        list_.rowArea.right = list_.rowArea.left;
    if (list_.rowArea.top >= list_.rowArea.bottom)
        list_.rowArea.bottom = list_.rowArea.top;
}

void ListScroller::UpdateVScroll()
{
    const int count = list_.RowCount();
    const int height = list_.rowArea.bottom - list_.rowArea.top - list_.rowGeometry.HeaderHeight();
    list_.rowStepper.page = height / std::max(list_.rowGeometry.RowHeight(), 1);
    if (count > list_.rowStepper.page && height >= 0) {
        list_.rowStepper.page = std::max(list_.rowStepper.page, 1);
        list_.rowStepper.maxTop = count - list_.rowStepper.page;
        if (list_.HasFlag(Attr::VScroll))
            SetVScrollRange();
        return;
    }
    list_.rowStepper.maxTop = 0;
    if (!list_.hwnd || !list_.HasFlag(Attr::VScroll))
        return;
    if (list_.HasFlag(Attr::Imm)) {
        // The program may have more rows than it loaded: the bar stays usable.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 100, 0, 0, 0};
        SetScrollInfo(list_.hwnd, SB_VERT, &info, TRUE);
    } else {
        SetScrollRange(list_.hwnd, SB_VERT, 0, 0, TRUE);
    }
}

// A bar position equals a top row either way.
void ListScroller::SetVScrollRange()
{
    if (!list_.hwnd || !list_.HasFlag(Attr::VScroll))
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, list_.rowStepper.top, 0};
    if (proportionalBar) {
        info.nMax = list_.rowStepper.maxTop + list_.rowStepper.page - 1;
        info.nPage = list_.rowStepper.page;
    } else {
        info.nMax = list_.rowStepper.maxTop;
    }
    SetScrollInfo(list_.hwnd, SB_VERT, &info, TRUE);
}

void ListScroller::ScrollCommand(int code, int target)
{
    const int top = list_.rowStepper.top;
    const int step = std::max(list_.rowStepper.page - 1, 1);
    switch (code) {
    case ScrollCode::Top: return ScrollTo(0);
    case ScrollCode::Bottom: return ScrollTo(list_.rowStepper.maxTop);
    case ScrollCode::LineUp: return ScrollTo(top - 1);
    case ScrollCode::LineDown: return ScrollTo(top + 1);
    case ScrollCode::PageUp: return ScrollTo(top - step);
    case ScrollCode::PageDown: return ScrollTo(top + step);
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: return ScrollTo(target);
    default: return;
    }
}

// Moves of up to two thirds of a page move the pixels and paint only the rows uncovered.
void ListScroller::ScrollTo(int top)
{
    top = std::clamp(top, 0, list_.rowStepper.maxTop);
    if (top == list_.rowStepper.top || !list_.hwnd) {
        list_.rowStepper.top = std::clamp(list_.rowStepper.top, 0, list_.rowStepper.maxTop);
        return;
    }
    {
        // UpdateWindow paints the rows, which can run the program's code.
        const Unwound<WindowDC> dc{list_.hwnd};
        list_.focusMark_.HideFocusMark(dc->get());
        const int moved = top - list_.rowStepper.top;
        if (!list_.HasFlag(Attr::Trn) && 3 * std::abs(moved) <= 2 * list_.rowStepper.page) {
            UpdateWindow(list_.hwnd);
            const RECT rows = list_.rowGeometry.RowsRect();
            ScrollWindowEx(list_.hwnd, 0, -moved * list_.rowGeometry.RowHeight(), &rows, &rows, nullptr, nullptr,
                           SW_INVALIDATE);
            list_.rowStepper.top = top;
            UpdateWindow(list_.hwnd);
        } else {
            InvalidateRect(list_.hwnd, &list_.rowArea, FALSE);
            list_.rowStepper.top = top;
        }
        list_.focusMark_.ShowFocusMark(dc->get());
    }
    if (list_.HasFlag(Attr::VScroll))
        SetBarPos(list_.hwnd, top, true);
    list_.editors_.PlaceEditControls();
}

bool ListScroller::SelectionOutOfView() const
{
    const int selected = list_.selection_.Row();
    return selected < list_.rowStepper.top || selected >= list_.rowStepper.top + list_.rowStepper.page;
}

// One line up or down when the row lies just beyond an edge, else the row becomes the top row.
void ListScroller::RevealRow(int row)
{
    if (!list_.hwnd)
        return;
    if (row < 0)
        return ScrollTo(0);
    if (row >= list_.rowStepper.top && row < list_.rowStepper.top + list_.rowStepper.page)
        return;
    if (row == list_.rowStepper.top - 1)
        ScrollCommand(ScrollCode::LineUp, 0);
    else if (row == list_.rowStepper.top + list_.rowStepper.page)
        ScrollCommand(ScrollCode::LineDown, 0);
    else
        ScrollTo(row);
}

void ListScroller::ImmScrollEvent(int code, int position)
{
    if (code < 0 || code > ScrollCode::Bottom)
        return;
    // The thumb stays where it was dragged.
    if ((code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack) && list_.HasFlag(Attr::VScroll)) {
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
        SetScrollInfo(list_.hwnd, SB_VERT, &info, TRUE);
    }
    list_.ModalEvent(ImmEvents[code], false);
}

void ListScroller::OnVScroll(WPARAM request)
{
    const int code = LOWORD(request);
    if (code == ScrollCode::EndScroll)
        return;
    int position = 1;
    if (code == ScrollCode::Top || code == ScrollCode::Bottom) {
        position = 0;
    } else if (code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack) {
        SCROLLINFO info{
            sizeof info, static_cast<UINT>(code == ScrollCode::ThumbTrack ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, 0, 0};
        position = HIWORD(request);
        if (list_.HasFlag(Attr::VScroll) && GetScrollInfo(list_.hwnd, SB_VERT, &info))
            position = code == ScrollCode::ThumbTrack ? info.nTrackPos : info.nPos;
    }
    if (list_.HasFlag(Attr::Imm))
        ImmScrollEvent(code, position);
    else
        ScrollCommand(code, position);
}

void ListScroller::CreateHorizontalBar()
{
    if (!list_.hwnd || list_.columnStepper.bar)
        return;
    ComputeRowArea();
    DWORD style = WS_CHILD | SBS_HORZ;
    if (list_.HasFlag(Attr::HScroll))
        style |= WS_VISIBLE;
    list_.columnStepper.bar =
        CreateWindowExA(0, "ScrollBar", nullptr, style, list_.vcr_.Width(), list_.rowArea.bottom + list_.stripGap,
                        std::max<int>(list_.rowArea.right - list_.vcr_.Width(), 0), GetSystemMetrics(SM_CYHSCROLL) - 1,
                        list_.hwnd, nullptr, Wsl$GetLibInstance(), nullptr);
    PlaceHorizontalBar();
}

void ListScroller::PlaceHorizontalBar()
{
    const HWND bar = list_.columnStepper.bar;
    if (!bar)
        return;
    const int left = list_.vcr_.Width() ? list_.vcr_.Width() + GetSystemMetrics(SM_CYHSCROLL) + 2 : 0;
    MoveWindow(bar, left, list_.rowArea.bottom + list_.stripGap, std::max<int>(list_.rowArea.right - left, 0),
               GetSystemMetrics(SM_CYHSCROLL), TRUE);
    // The one column of a one-field list scrolls its text on this bar.
    SetHBarRange(list_.model_.GroupCount() == 1 && list_.model_.groups.front()->scrollBar == bar);
    ShowWindow(bar, list_.HasFlag(Attr::HScroll) ? SW_SHOWNA : SW_HIDE);
}

void ListScroller::SetHBarRange(bool singleColumn)
{
    const HWND bar = list_.columnStepper.bar;
    if (!bar)
        return;
    const GroupFormat* shared = singleColumn ? list_.model_.groups.front().get() : nullptr;
    SCROLLINFO info{sizeof info,
                    SIF_RANGE | SIF_POS | SIF_PAGE,
                    0,
                    shared ? SingleColumnBarRange : list_.columnStepper.LastGroupPosition(),
                    0,
                    shared ? shared->scrollPos : list_.columnStepper.firstGroup,
                    0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

std::pair<int, int> ListScroller::GetBarRange(HWND window) const
{
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!window || !GetScrollInfo(window, SB_VERT, &info))
        return {0, 0};
    return {info.nMin, info.nMax};
}

int ListScroller::BarPos(HWND window, UINT mask) const
{
    SCROLLINFO info{sizeof info, mask, 0, 0, 0, 0, 0};
    if (!window || !GetScrollInfo(window, window == list_.hwnd ? SB_VERT : SB_CTL, &info))
        return 0;
    return (mask & SIF_TRACKPOS) ? info.nTrackPos : info.nPos;
}

int ListScroller::HScrollPosition() const
{
    return BarPos(list_.columnStepper.bar, SIF_POS);
}

void ListScroller::SetBarPos(HWND window, int position, bool redraw) const
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(window, SB_VERT, &info, redraw);
}

void ListScroller::SetHBarPos(int position) const
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(list_.columnStepper.bar, SB_CTL, &info, TRUE);
}

void ListScroller::OnHScroll(WPARAM request, HWND bar)
{
    const int code = LOWORD(request);
    if (code == ScrollCode::EndScroll)
        return;
    int position = HIWORD(request);
    if (bar && (code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack)) {
        SCROLLINFO info{
            sizeof info, static_cast<UINT>(code == ScrollCode::ThumbTrack ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, 0, 0};
        if (GetScrollInfo(bar, SB_CTL, &info))
            position = code == ScrollCode::ThumbTrack ? info.nTrackPos : info.nPos;
    }
    HScrollCommand(code, position);
}

// A sideways page is two groups.
void ListScroller::HScrollCommand(int code, int position)
{
    const int now = list_.columnStepper.firstGroup;
    switch (code) {
    case ScrollCode::Top: return ScrollHorizontalTo(0);
    case ScrollCode::Bottom: return ScrollHorizontalTo(list_.columnStepper.groupCount);
    case ScrollCode::LineUp: return ScrollHorizontalTo(now - 1);
    case ScrollCode::LineDown: return ScrollHorizontalTo(now + 1);
    case ScrollCode::PageUp: return ScrollHorizontalTo(now - 2);
    case ScrollCode::PageDown: return ScrollHorizontalTo(now + 2);
    default: return ScrollHorizontalTo(position);
    }
}

void ListScroller::ScrollHorizontalTo(int position)
{
    position = std::clamp(position, 0, list_.columnStepper.LastGroupPosition());
    if (position == list_.columnStepper.firstGroup)
        return;
    {
        std::optional<WindowDC> dc;
        if (list_.hwnd) {
            dc.emplace(list_.hwnd);
            list_.focusMark_.HideFocusMark(dc->get());
        }
        PlaceGroups(position);
        list_.columnStepper.firstGroup = position;
        if (dc && (list_.focusMark_.HasFocus() || list_.focusMark_.boxColour != NoColour))
            list_.focusMark_.ShowFocusMark(dc->get());
    }
    list_.RecheckHover();
    if (list_.hwnd) {
        RECT area = list_.rowArea;
        area.bottom += list_.stripGap;
        InvalidateRect(list_.hwnd, &area, FALSE);
    }
    if (list_.columnStepper.bar)
        SetHBarPos(position);
    list_.editors_.PlaceEditControls();
}

void ListScroller::PlaceGroups(int position)
{
    int x = 0;
    for (const auto& group : list_.model_.groups) {
        const bool scrolls = !group->Has(FormatFlag::Fixed) && !group->HasGroupFlag(GroupBit::NoWidth);
        if (scrolls && position > 0) {
            group->x = -1;
            --position;
            continue;
        }
        group->x = x;
        x += group->width;
    }
    list_.model_.totalWidth = x;
}

// Scrolls sideways until the column's group is shown whole, or stands at the left when it cannot be.
void ListScroller::MakeColumnVisible(int column)
{
    const int g = list_.model_.GroupOfColumn(column);
    if (g < 0)
        return;
    ScrollColumnIntoGroup(list_.model_, ScrollView(), column);
    // The position that puts the group first among the scrolling groups.
    int first = 0;
    for (int i = 0; i < g; ++i) {
        const GroupFormat& group = *list_.model_.groups[i];
        if (!group.Has(FormatFlag::Fixed) && !group.HasGroupFlag(GroupBit::NoWidth))
            ++first;
    }
    const GroupFormat& target = *list_.model_.groups[g];
    if (target.Has(FormatFlag::Fixed) || target.HasGroupFlag(GroupBit::NoWidth))
        return;
    if (first < list_.columnStepper.firstGroup)
        return ScrollHorizontalTo(first);
    // Further right: the fewest groups hidden that bring its right edge inside.
    int position = list_.columnStepper.firstGroup;
    const int width = list_.rowArea.right - list_.rowArea.left;
    while (position < first) {
        int x = 0;
        int hidden = position;
        for (int i = 0; i <= g; ++i) {
            const GroupFormat& group = *list_.model_.groups[i];
            const bool scrolls = !group.Has(FormatFlag::Fixed) && !group.HasGroupFlag(GroupBit::NoWidth);
            if (scrolls && hidden > 0) {
                --hidden;
                continue;
            }
            x += group.width;
        }
        if (x <= width)
            break;
        ++position;
    }
    ScrollHorizontalTo(position);
}

void ListScroller::SetVScrollPos(int code, int target)
{
    if (!list_.hwnd)
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!list_.HasFlag(Attr::VScroll) || !GetScrollInfo(list_.hwnd, SB_VERT, &info)) {
        info.nMin = 0;
        info.nMax = list_.rowStepper.maxTop;
        info.nPage = 0;
    }
    const int low = info.nMin;
    const int high = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
    int position = high;
    if (target < 1)
        position = low;
    else if (target < list_.rowStepper.maxTop)
        position = low + MulDiv(target, high - low, std::max(list_.rowStepper.maxTop, 1));
    if (list_.HasFlag(Attr::VScroll)) {
        SCROLLINFO set{
            sizeof set, static_cast<UINT>(code == ScrollCode::ThumbTrack ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, position,
            position};
        SetScrollInfo(list_.hwnd, SB_VERT, &set, TRUE);
    }
    const WPARAM request = code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack
                               ? MAKEWPARAM(code, static_cast<WORD>(position))
                               : static_cast<WPARAM>(code);
    SendMessageA(list_.hwnd, WM_VSCROLL, request, 0);
}

void ListScroller::StartAutoScroll(int direction)
{
    autoScrollDir_ = direction;
    list_.timer_.Start(AutoScrollPeriod);
    AutoScrollStep();
}

void ListScroller::StopAutoScroll()
{
    autoScrollDir_ = 0;
    if (!list_.vcr_.Held())
        list_.timer_.Stop();
}

void ListScroller::AutoScrollStep()
{
    int step = 0;
    if (autoScrollDir_ == 1 && list_.rowStepper.top > 0)
        step = -1;
    else if (autoScrollDir_ == 2 && list_.rowStepper.top < list_.rowStepper.maxTop)
        step = 1;
    if (step == 0)
        return;
    const bool tracking = (list_.listFlags & ListFlag::Tracking) != 0;
    if (!tracking) {
        // A drag passing over: its mark stays at the same place in the window while the rows move beneath it.
        // Scrolling repaints the rows, which can run the program's code.
        const Unwound<WindowDC> dc{list_.hwnd};
        const RECT mark = list_.focusMark_.Place();
        const bool drawn = list_.focusMark_.Drawn();
        list_.focusMark_.HideFocusMark(dc->get());
        ScrollCommand(step < 0 ? ScrollCode::LineUp : ScrollCode::LineDown, 0);
        list_.focusMark_.HideFocusMark(dc->get());
        if (drawn) {
            list_.focusMark_.DrawAt(dc->get(), mark);
        }
        return;
    }
    ScrollCommand(step < 0 ? ScrollCode::LineUp : ScrollCode::LineDown, 0);
    if (const int selected = list_.selection_.Row(); list_.ValidRow(selected) && list_.ValidRow(selected + step)) {
        InvalidateRow(selected);
        {
            const WindowDC dc{list_.hwnd};
            list_.focusMark_.HideFocusMark(dc.get());
            list_.selection_.Place(selected + step);
            list_.focusMark_.ShowFocusMark(dc.get());
        }
        InvalidateRow(list_.selection_.Row());
    }
}

void ListScroller::InvalidateRow(int row)
{
    if (!list_.hwnd || row < list_.rowStepper.top)
        return;
    RECT rect = list_.rowGeometry.RowRect(row);
    rect.bottom = std::min(rect.bottom, list_.rowArea.bottom);
    if (rect.top < list_.rowArea.bottom)
        InvalidateRect(list_.hwnd, &rect, FALSE);
}

void ListScroller::InvalidateRows() const
{
    if (list_.hwnd)
        InvalidateRect(list_.hwnd, &list_.rowArea, FALSE);
}

GroupScrollView ListScroller::ScrollView() const
{
    GroupScrollView view{.list = list_.hwnd, .area = list_.rowGeometry.RowsRect()};
    view.rowsTop = view.area.top;
    view.headerHeight = list_.rowGeometry.HeaderHeight();
    view.charWidth = std::max(list_.charWidth, 1);
    view.transparent = list_.HasFlag(Attr::Trn);
    return view;
}
