// How a LIST scrolls: by rows vertically and by whole columns sideways, through its bars, keys, the wheel, touch
// panning and automatic scrolling while a selection is dragged past its ends. In IMM mode it does not move at all but
// reports scroll events, and the program reloads its rows.
#include "controls/list/control/list_control.h"

#include <morvane/events.h>
#include <morvane/input.h>
#include <morvane/reportscreen.h>
#include <morvane/system.h>

#include <algorithm>
#include <cstdlib>

namespace {

// How often automatic scrolling steps.
constexpr UINT AutoScrollPeriod = 100;

// The horizontal bar's range while it scrolls the text of a one-field list.
constexpr int SingleColumnBarRange = 100;

// The events that IMM mode reports for the codes of WM_VSCROLL, from SB_LINEUP to SB_BOTTOM.
constexpr unsigned ImmEvents[] = {Event::ScrollUp,   Event::ScrollDown,  Event::PageUp,    Event::PageDown,
                                  Event::ScrollDrag, Event::ScrollTrack, Event::ScrollTop, Event::ScrollBottom};

} // namespace

// ---- Geometry ----

void ListControl::ComputeRowArea()
{
    if (!hwnd)
        return;
    GetClientRect(hwnd, &rowArea);
    if (HasFlag(Attr::Trn))
        InflateRect(&rowArea, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    stripGap = model_.groupsScroll ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    rowArea.bottom -= stripGap;
    if (vcr_.On() || HasFlag(Attr::HScroll))
        rowArea.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    if (rowArea.left >= rowArea.right)
        rowArea.right = rowArea.left;
    if (rowArea.top >= rowArea.bottom)
        rowArea.bottom = rowArea.top;
}

void ListControl::UpdateVScroll()
{
    const int count = RowCount();
    const int height = rowArea.bottom - rowArea.top - HeaderHeight();
    rowStepper.page = height / std::max(RowHeight(), 1);
    if (count > rowStepper.page && height >= 0) {
        rowStepper.page = std::max(rowStepper.page, 1);
        rowStepper.maxTop = count - rowStepper.page;
        if (HasFlag(Attr::VScroll))
            SetVScrollRange();
        return;
    }
    rowStepper.maxTop = 0;
    if (!hwnd || !HasFlag(Attr::VScroll))
        return;
    if (HasFlag(Attr::Imm)) {
        // The program may have more rows than it loaded: the bar stays usable.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 100, 0, 0, 0};
        SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    } else {
        SetScrollRange(hwnd, SB_VERT, 0, 0, TRUE);
    }
}

// A bar position equals a top row either way.
void ListControl::SetVScrollRange()
{
    if (!hwnd || !HasFlag(Attr::VScroll))
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, rowStepper.top, 0};
    if (propVScroll_) {
        info.nMax = rowStepper.maxTop + rowStepper.page - 1;
        info.nPage = rowStepper.page;
    } else {
        info.nMax = rowStepper.maxTop;
    }
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

// ---- Vertical ----

void ListControl::ScrollCommand(int code, int target)
{
    const int top = rowStepper.top;
    const int step = std::max(rowStepper.page - 1, 1);
    switch (code) {
    case ScrollCode::Top: return ScrollTo(0);
    case ScrollCode::Bottom: return ScrollTo(rowStepper.maxTop);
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
void ListControl::ScrollTo(int top)
{
    top = std::clamp(top, 0, rowStepper.maxTop);
    if (top == rowStepper.top || !hwnd) {
        rowStepper.top = std::clamp(rowStepper.top, 0, rowStepper.maxTop);
        return;
    }
    const HDC dc = GetDC(hwnd);
    HideFocusMark(dc);
    const int moved = top - rowStepper.top;
    if (!HasFlag(Attr::Trn) && 3 * std::abs(moved) <= 2 * rowStepper.page) {
        UpdateWindow(hwnd);
        const RECT rows = RowsRect();
        ScrollWindowEx(hwnd, 0, -moved * RowHeight(), &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
        rowStepper.top = top;
        UpdateWindow(hwnd);
    } else {
        InvalidateRect(hwnd, &rowArea, FALSE);
        rowStepper.top = top;
    }
    ShowFocusMark(dc);
    ReleaseDC(hwnd, dc);
    if (HasFlag(Attr::VScroll))
        SetBarPos(hwnd, top, true);
    editors_.PlaceEditControls();
}

bool ListControl::SelectionOutOfView() const
{
    return selected_ < rowStepper.top || selected_ >= rowStepper.top + rowStepper.page;
}

// One line up or down when the row lies just beyond an edge, else the row becomes the top row.
void ListControl::RevealRow(int row)
{
    if (!hwnd)
        return;
    if (row < 0)
        return ScrollTo(0);
    if (row >= rowStepper.top && row < rowStepper.top + rowStepper.page)
        return;
    if (row == rowStepper.top - 1)
        ScrollCommand(ScrollCode::LineUp, 0);
    else if (row == rowStepper.top + rowStepper.page)
        ScrollCommand(ScrollCode::LineDown, 0);
    else
        ScrollTo(row);
}

void ListControl::ImmScrollEvent(int code, int position)
{
    if (code < 0 || code > ScrollCode::Bottom)
        return;
    // The thumb stays where it was dragged.
    if ((code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack) && HasFlag(Attr::VScroll)) {
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
        SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    }
    ModalEvent(ImmEvents[code], false);
}

void ListControl::OnVScroll(WPARAM request)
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
        if (HasFlag(Attr::VScroll) && GetScrollInfo(hwnd, SB_VERT, &info))
            position = code == ScrollCode::ThumbTrack ? info.nTrackPos : info.nPos;
    }
    if (HasFlag(Attr::Imm))
        ImmScrollEvent(code, position);
    else
        ScrollCommand(code, position);
}

// ---- Sideways: by whole groups of columns ----

void ListControl::CreateHorizontalBar()
{
    if (!hwnd || columnStepper.bar)
        return;
    ComputeRowArea();
    DWORD style = WS_CHILD | SBS_HORZ;
    if (HasFlag(Attr::HScroll))
        style |= WS_VISIBLE;
    columnStepper.bar =
        CreateWindowExA(0, "ScrollBar", nullptr, style, vcr_.Width(), rowArea.bottom + stripGap,
                        std::max<int>(rowArea.right - vcr_.Width(), 0), GetSystemMetrics(SM_CYHSCROLL) - 1, hwnd,
                        nullptr, Wsl$GetLibInstance(), nullptr);
    PlaceHorizontalBar();
}

void ListControl::PlaceHorizontalBar()
{
    const HWND bar = columnStepper.bar;
    if (!bar)
        return;
    const int left = vcr_.Width() ? vcr_.Width() + GetSystemMetrics(SM_CYHSCROLL) + 2 : 0;
    MoveWindow(bar, left, rowArea.bottom + stripGap, std::max<int>(rowArea.right - left, 0),
               GetSystemMetrics(SM_CYHSCROLL), TRUE);
    // The one column of a one-field list scrolls its text on this bar.
    SetHBarRange(model_.GroupCount() == 1 && model_.groups.front()->scrollBar == bar);
    ShowWindow(bar, HasFlag(Attr::HScroll) ? SW_SHOWNA : SW_HIDE);
}

void ListControl::SetHBarRange(bool singleColumn)
{
    const HWND bar = columnStepper.bar;
    if (!bar)
        return;
    const GroupFormat* shared = singleColumn ? model_.groups.front().get() : nullptr;
    SCROLLINFO info{sizeof info,
                    SIF_RANGE | SIF_POS | SIF_PAGE,
                    0,
                    shared ? SingleColumnBarRange : LastGroupPosition(),
                    0,
                    shared ? shared->scrollPos : columnStepper.firstGroup,
                    0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

// ---- Scroll-bar wrappers ----

std::pair<int, int> ListControl::GetBarRange(HWND window) const
{
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!window || !GetScrollInfo(window, SB_VERT, &info))
        return {0, 0};
    return {info.nMin, info.nMax};
}

int ListControl::BarPos(HWND window, UINT mask) const
{
    SCROLLINFO info{sizeof info, mask, 0, 0, 0, 0, 0};
    if (!window || !GetScrollInfo(window, window == hwnd ? SB_VERT : SB_CTL, &info))
        return 0;
    return (mask & SIF_TRACKPOS) ? info.nTrackPos : info.nPos;
}

int ListControl::HScrollPosition() const
{
    return BarPos(columnStepper.bar, SIF_POS);
}

void ListControl::SetBarPos(HWND window, int position, bool redraw) const
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(window, SB_VERT, &info, redraw);
}

void ListControl::SetHBarPos(int position) const
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(columnStepper.bar, SB_CTL, &info, TRUE);
}

void ListControl::OnHScroll(WPARAM request, HWND bar)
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
void ListControl::HScrollCommand(int code, int position)
{
    const int now = columnStepper.firstGroup;
    switch (code) {
    case ScrollCode::Top: return ScrollHorizontalTo(0);
    case ScrollCode::Bottom: return ScrollHorizontalTo(columnStepper.groupCount);
    case ScrollCode::LineUp: return ScrollHorizontalTo(now - 1);
    case ScrollCode::LineDown: return ScrollHorizontalTo(now + 1);
    case ScrollCode::PageUp: return ScrollHorizontalTo(now - 2);
    case ScrollCode::PageDown: return ScrollHorizontalTo(now + 2);
    default: return ScrollHorizontalTo(position);
    }
}

void ListControl::ScrollHorizontalTo(int position)
{
    position = std::clamp(position, 0, LastGroupPosition());
    if (position == columnStepper.firstGroup)
        return;
    const HDC dc = hwnd ? GetDC(hwnd) : nullptr;
    if (dc)
        HideFocusMark(dc);
    PlaceGroups(position);
    columnStepper.firstGroup = position;
    if (dc) {
        if (hasFocus_ || boxColor_ != NoColour)
            ShowFocusMark(dc);
        ReleaseDC(hwnd, dc);
    }
    RecheckHover();
    if (hwnd) {
        RECT area = rowArea;
        area.bottom += stripGap;
        InvalidateRect(hwnd, &area, FALSE);
    }
    if (columnStepper.bar)
        SetHBarPos(position);
    editors_.PlaceEditControls();
}

void ListControl::PlaceGroups(int position)
{
    int x = 0;
    for (const auto& group : model_.groups) {
        const bool scrolls = !group->Has(FormatFlag::Fixed) && !group->HasGroupFlag(GroupBit::NoWidth);
        if (scrolls && position > 0) {
            group->x = -1;
            --position;
            continue;
        }
        group->x = x;
        x += group->width;
    }
    model_.totalWidth = x;
}

// Scrolls sideways until the column's group is shown whole, or stands at the left when it cannot be.
void ListControl::MakeColumnVisible(int column)
{
    const int g = model_.GroupOfColumn(column);
    if (g < 0)
        return;
    ScrollColumnIntoGroup(model_, ScrollView(), column);
    // The position that puts the group first among the scrolling groups.
    int first = 0;
    for (int i = 0; i < g; ++i) {
        const GroupFormat& group = *model_.groups[i];
        if (!group.Has(FormatFlag::Fixed) && !group.HasGroupFlag(GroupBit::NoWidth))
            ++first;
    }
    const GroupFormat& target = *model_.groups[g];
    if (target.Has(FormatFlag::Fixed) || target.HasGroupFlag(GroupBit::NoWidth))
        return;
    if (first < columnStepper.firstGroup)
        return ScrollHorizontalTo(first);
    // Further right: the fewest groups hidden that bring its right edge inside.
    int position = columnStepper.firstGroup;
    const int width = rowArea.right - rowArea.left;
    while (position < first) {
        int x = 0;
        int hidden = position;
        for (int i = 0; i <= g; ++i) {
            const GroupFormat& group = *model_.groups[i];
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

// ---- Steppers and the scroll interface ----

int ListControl::VStepperUnits(int pixels)
{
    return pixels / std::max(RowHeight(), 1);
}

int ListControl::HStepperUnits(int pixels)
{
    return pixels / std::max(4 * charWidth, 1);
}

void ListControl::SetVScrollPos(int code, int target)
{
    if (!hwnd)
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!HasFlag(Attr::VScroll) || !GetScrollInfo(hwnd, SB_VERT, &info)) {
        info.nMin = 0;
        info.nMax = rowStepper.maxTop;
        info.nPage = 0;
    }
    const int low = info.nMin;
    const int high = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
    int position = high;
    if (target < 1)
        position = low;
    else if (target < rowStepper.maxTop)
        position = low + MulDiv(target, high - low, std::max(rowStepper.maxTop, 1));
    if (HasFlag(Attr::VScroll)) {
        SCROLLINFO set{
            sizeof set, static_cast<UINT>(code == ScrollCode::ThumbTrack ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, position,
            position};
        SetScrollInfo(hwnd, SB_VERT, &set, TRUE);
    }
    const WPARAM request = code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack
                               ? MAKEWPARAM(code, static_cast<WORD>(position))
                               : static_cast<WPARAM>(code);
    SendMessageA(hwnd, WM_VSCROLL, request, 0);
}

// Wheel and pan scroll through the list's own WM_VSCROLL, one message a line.
void ListControl::VStepperScroll(int code, int amount)
{
    if (!hwnd)
        return;
    const int step = std::max(rowStepper.page - 1, 1);
    if (HasFlag(Attr::Imm)) {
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
    case ScrollCode::ThumbTrack: target = std::clamp(top + amount, 0, rowStepper.maxTop); break;
    case ScrollCode::Top: target = 0; break;
    case ScrollCode::Bottom: target = rowStepper.maxTop; break;
    case ScrollCode::PageDown: target = top + step; break;
    case ScrollCode::PageUp: target = top - step; break;
    case ScrollCode::LineDown:
        for (int n = amount; n > 0 && target < rowStepper.maxTop; --n)
            SetVScrollPos(code, ++target);
        return;
    case ScrollCode::LineUp:
        for (int n = amount; n > 0 && target > 0; --n)
            SetVScrollPos(code, --target);
        return;
    default: return;
    }
    if (target != top)
        SetVScrollPos(code, target);
}

void ListControl::HStepperScroll(int code, int amount)
{
    const HWND bar = columnStepper.bar;
    if (!bar || !HasFlag(Attr::HScroll))
        return;
    const int last = LastGroupPosition();
    amount = std::clamp(amount, 0, last);
    if (amount == columnStepper.firstGroup)
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(bar, SB_CTL, &info)) {
        info.nMin = 0;
        info.nMax = 100;
        info.nPage = 0;
    }
    const int high = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
    const int position = info.nMin + MulDiv(amount, high - info.nMin, std::max(last, 1));
    SCROLLINFO set{
        sizeof set, static_cast<UINT>(code == ScrollCode::ThumbTrack ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, position,
        position};
    SetScrollInfo(bar, SB_CTL, &set, TRUE);
    const bool thumb = code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack;
    SendMessageA(hwnd, WM_HSCROLL, thumb ? MAKEWPARAM(code, static_cast<WORD>(position)) : static_cast<WPARAM>(code),
                 reinterpret_cast<LPARAM>(bar));
}

ScrollInterface* ListControl::Scrollable()
{
    if (RowCount() == 0 || !enabled())
        return nullptr;
    if (HasFlag(Attr::Imm) || RowCount() > rowStepper.page || HasFlag(Attr::HScroll))
        return this;
    return nullptr;
}

ScrollAxis* ListControl::FindAxis(const POINT* point, ScrollInput, bool horizontal)
{
    if (!hwnd || RowCount() == 0 || !enabled() || !IsWindowVisible(hwnd))
        return nullptr;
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
    if (HasFlag(Attr::Imm) || LastGroupPosition() > 1)
        return &columnStepper;
    return nullptr;
}

bool ListControl::Pan(const InputData& input)
{
    if (!Scrollable() || !input.point)
        return false;
    POINT start = (input.thirdPoint ? input.thirdPoint : input.point)->screenPoint;
    const POINT now = input.point->screenPoint;
    ScrollAxis* down = FindAxis(&start, ScrollInput::Gesture, false);
    ScrollAxis* across = FindAxis(&start, ScrollInput::Gesture, true);
    if (input.flags & InputFlag::Begin) {
        if (down)
            down->BeginPan();
        if (across)
            across->BeginPan();
    }
    if ((input.flags & InputFlag::Vertical) && down)
        down->ScrollBy(now.y - start.y, ScrollMode::Pan);
    else if ((input.flags & InputFlag::Horizontal) && across)
        across->ScrollBy(now.x - start.x, ScrollMode::Pan);
    if (input.flags & InputFlag::End) {
        if (down)
            down->EndPan();
        if (across)
            across->EndPan();
    }
    return true;
}

// ---- Automatic scrolling while a selection is dragged past the rows ----

void ListControl::StartAutoScroll(int direction)
{
    autoScrollDir = direction;
    StartTimer(AutoScrollPeriod);
    AutoScrollStep();
}

void ListControl::StopAutoScroll()
{
    autoScrollDir = 0;
    if (!vcr_.Held())
        StopTimer();
}

void ListControl::AutoScrollStep()
{
    int step = 0;
    if (autoScrollDir == 1 && rowStepper.top > 0)
        step = -1;
    else if (autoScrollDir == 2 && rowStepper.top < rowStepper.maxTop)
        step = 1;
    if (step == 0)
        return;
    const bool tracking = (listFlags & ListFlag::Tracking) != 0;
    if (!tracking) {
        // A drag passing over: its mark stays at the same place in the window while the rows move beneath it.
        const HDC dc = GetDC(hwnd);
        const RECT mark = focusRect;
        const bool drawn = markDrawn_;
        HideFocusMark(dc);
        ScrollCommand(step < 0 ? ScrollCode::LineUp : ScrollCode::LineDown, 0);
        HideFocusMark(dc);
        if (drawn) {
            focusRect = mark;
            markDrawn_ = true;
            DrawFocusMark(dc);
        }
        ReleaseDC(hwnd, dc);
        return;
    }
    ScrollCommand(step < 0 ? ScrollCode::LineUp : ScrollCode::LineDown, 0);
    if (ValidRow(selected_) && ValidRow(selected_ + step)) {
        InvalidateRow(selected_);
        const HDC dc = GetDC(hwnd);
        HideFocusMark(dc);
        selected_ += step;
        ShowFocusMark(dc);
        ReleaseDC(hwnd, dc);
        InvalidateRow(selected_);
    }
}

void ListControl::InvalidateRow(int row)
{
    if (!hwnd || row < rowStepper.top)
        return;
    RECT rect = RowRect(row);
    rect.bottom = std::min(rect.bottom, rowArea.bottom);
    if (rect.top < rowArea.bottom)
        InvalidateRect(hwnd, &rect, FALSE);
}

GroupScrollView ListControl::ScrollView() const
{
    GroupScrollView view{.list = hwnd, .area = RowsRect()};
    view.rowsTop = view.area.top;
    view.headerHeight = HeaderHeight();
    view.charWidth = std::max(charWidth, 1);
    view.transparent = HasFlag(Attr::Trn);
    return view;
}
