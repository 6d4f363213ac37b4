// The LIST's scrolling by rows and by groups, its bars, and the automatic scrolling past its ends.
#include "controls/list/control/list_scroller.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_editors.h"
#include "controls/list/control/list_flags.h"
#include "controls/list/control/list_focus_mark.h"
#include "controls/list/control/list_row_geometry.h"
#include "controls/list/control/list_rows.h"
#include "controls/list/control/list_selection.h"
#include "controls/list/control/list_steppers.h"
#include "controls/list/control/list_timer.h"
#include "controls/list/control/list_vcr.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"

#include <morvane/events.h>
#include <morvane/input.h>
#include <morvane/property.h>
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

// Counts the rows as shown, through the outline when there is one, so the count is in the same
// numbering as the top row and the selection.
int ListScroller::RowCount() const
{
    return parts_.rows.Shown().RecordCount();
}

// Takes from the client area, in this order, the border of a Trn list, the strip for the groups'
// own bars and the strip shared by the VCR buttons and the horizontal bar. The header stays inside
// the result. Without a window the last area is kept.
void ListScroller::ComputeRowArea()
{
    if (!Window())
        return;
    GetClientRect(Window(), &parts_.rowArea);
    if (Has(Attr::Trn))
        InflateRect(&parts_.rowArea, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    // Kept in a member because the horizontal bar is placed below this strip, and a sideways
    // scroll has to repaint it too.
    stripGap_ = parts_.columns.groupsScroll ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    parts_.rowArea.bottom -= stripGap_;
    if (parts_.vcr.On() || Has(Attr::HScroll))
        parts_.rowArea.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its strips gives an empty area, never an inverted one.
    if (parts_.rowArea.left >= parts_.rowArea.right)
        parts_.rowArea.right = parts_.rowArea.left;
    if (parts_.rowArea.top >= parts_.rowArea.bottom)
        parts_.rowArea.bottom = parts_.rowArea.top;
}

// Derives the page and the greatest top row from the row area, which must be up to date. The top
// row itself is left alone; ScrollTo brings it back into range.
void ListScroller::UpdateVScroll()
{
    const int count = RowCount();
    const int height = parts_.rowArea.bottom - parts_.rowArea.top - parts_.rowGeometry.HeaderHeight();
    parts_.rowStepper.page = height / std::max(parts_.rowGeometry.RowHeight(), 1);
    // A height of 170 with rows of 16 gives a page of 10, so 25 rows give a greatest top row of
    // 15. A header taller than the area makes the height negative and counts as nothing to scroll.
    if (count > parts_.rowStepper.page && height >= 0) {
        // An area lower than one row still scrolls, one row at a time.
        parts_.rowStepper.page = std::max(parts_.rowStepper.page, 1);
        parts_.rowStepper.maxTop = count - parts_.rowStepper.page;
        if (Has(Attr::VScroll))
            SetVScrollRange();
        return;
    }
    parts_.rowStepper.maxTop = 0;
    if (!Window() || !Has(Attr::VScroll))
        return;
    if (Has(Attr::Imm)) {
        // The program may have more rows than it loaded: the bar stays usable.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 100, 0, 0, 0};
        SetScrollInfo(Window(), SB_VERT, &info, TRUE);
    } else {
        SetScrollRange(Window(), SB_VERT, 0, 0, TRUE);
    }
}

// A bar position equals a top row either way.
void ListScroller::SetVScrollRange()
{
    if (!Window() || !Has(Attr::VScroll))
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, parts_.rowStepper.top, 0};
    // The thumb of a bar with a page stops at nMax - nPage + 1. For a greatest top row of 15 and a
    // page of 10, nMax is 24 and the thumb stops at 24 - 10 + 1 = 15. Without a page it stops at
    // nMax itself.
    if (proportionalBar_) {
        info.nMax = parts_.rowStepper.maxTop + parts_.rowStepper.page - 1;
        info.nPage = parts_.rowStepper.page;
    } else {
        info.nMax = parts_.rowStepper.maxTop;
    }
    SetScrollInfo(Window(), SB_VERT, &info, TRUE);
}

// Turns a scroll code into a top row. Targets may lie outside the range, since ScrollTo clamps
// them; the target argument counts only for the two thumb codes.
void ListScroller::ScrollCommand(int code, int target)
{
    const int top = parts_.rowStepper.top;
    // One row of the old page stays in view: a page of 10 moves by 9. A page of 1 still moves by
    // 1.
    const int step = std::max(parts_.rowStepper.page - 1, 1);
    switch (code) {
    case ScrollCode::Top: return ScrollTo(0);
    case ScrollCode::Bottom: return ScrollTo(parts_.rowStepper.maxTop);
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
    top = std::clamp(top, 0, parts_.rowStepper.maxTop);
    // Without a window the request is not carried out; the stored top row is only brought back
    // into range.
    if (top == parts_.rowStepper.top || !Window()) {
        parts_.rowStepper.top = std::clamp(parts_.rowStepper.top, 0, parts_.rowStepper.maxTop);
        return;
    }
    {
        // UpdateWindow paints the rows, which can run the program's code.
        const Unwound<WindowDC> dc{Window()};
        // The mark is taken off while the top row is still the old one; left on, its pixels would
        // be moved along with the rows.
        parts_.focusMark.HideFocusMark(dc->get());
        const int moved = top - parts_.rowStepper.top;
        // With a page of 9, moves of up to 6 rows shift pixels. A Trn list is repainted whole
        // instead.
        if (!Has(Attr::Trn) && 3 * std::abs(moved) <= 2 * parts_.rowStepper.page) {
            // What is still waiting to be painted is painted with the old top row, before its
            // pixels move.
            UpdateWindow(Window());
            const RECT rows = parts_.rowGeometry.RowsRect();
            ScrollWindowEx(Window(), 0, -moved * parts_.rowGeometry.RowHeight(), &rows, &rows, nullptr, nullptr,
                           SW_INVALIDATE);
            // The new top row must be in place between the shift and the second UpdateWindow,
            // because the uncovered rows are painted from it.
            parts_.rowStepper.top = top;
            UpdateWindow(Window());
        } else {
            InvalidateRect(Window(), &parts_.rowArea, FALSE);
            parts_.rowStepper.top = top;
        }
        parts_.focusMark.ShowFocusMark(dc->get());
    }
    if (Has(Attr::VScroll))
        SetBarPos(Window(), top, true);
    // The shift does not ask for child windows to be moved along, so the edit controls are placed
    // again once the top row is final.
    parts_.editors.PlaceEditControls();
}

// A row only partly visible below the last whole row counts as out of view, and so does a negative
// row.
bool ListScroller::SelectionOutOfView() const
{
    const int selected = parts_.selection.Row();
    return selected < parts_.rowStepper.top || selected >= parts_.rowStepper.top + parts_.rowStepper.page;
}

// One line up or down when the row lies just beyond an edge, else the row becomes the top row.
void ListScroller::RevealRow(int row)
{
    if (!Window())
        return;
    // No row to reveal means the start of the list.
    if (row < 0)
        return ScrollTo(0);
    if (row >= parts_.rowStepper.top && row < parts_.rowStepper.top + parts_.rowStepper.page)
        return;
    // With top row 10 and a page of 5, rows 10 to 14 are in view: row 15 moves the top to 11,
    // while row 20 becomes the top row as far as the range allows.
    if (row == parts_.rowStepper.top - 1)
        ScrollCommand(ScrollCode::LineUp, 0);
    else if (row == parts_.rowStepper.top + parts_.rowStepper.page)
        ScrollCommand(ScrollCode::LineDown, 0);
    else
        ScrollTo(row);
}

// In IMM mode the list does not move its rows itself: it reports the event that belongs to the
// code and leaves the top row unchanged.
void ListScroller::ImmScrollEvent(int code, int position)
{
    // The code is the index into ImmEvents, so anything outside the table is dropped here.
    if (code < 0 || code > ScrollCode::Bottom)
        return;
    // The thumb stays where it was dragged.
    if ((code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack) && Has(Attr::VScroll)) {
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
        SetScrollInfo(Window(), SB_VERT, &info, TRUE);
    }
    host_.ReportScroll(ImmEvents[code]);
}

// Handles WM_VSCROLL, both from the bar and as sent by SetVScrollPos and SetVScrollPosition. IMM
// mode turns it into an event, otherwise the rows scroll.
void ListScroller::OnVScroll(WPARAM request)
{
    const int code = LOWORD(request);
    if (code == ScrollCode::EndScroll)
        return;
    // Only the thumb codes have their position read further on; the values for the other codes
    // have no effect.
    int position = 1;
    if (code == ScrollCode::Top || code == ScrollCode::Bottom) {
        position = 0;
    } else if (code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack) {
        // The message carries just 16 bits of the position: 70000 would arrive as 4464. The bar is
        // therefore asked for the full value, the tracking position during a drag, and the
        // message's value serves only when there is no bar to ask.
        SCROLLINFO info{
            sizeof info, static_cast<UINT>(code == ScrollCode::ThumbTrack ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, 0, 0};
        position = HIWORD(request);
        if (Has(Attr::VScroll) && GetScrollInfo(Window(), SB_VERT, &info))
            position = code == ScrollCode::ThumbTrack ? info.nTrackPos : info.nPos;
    }
    if (Has(Attr::Imm))
        ImmScrollEvent(code, position);
    else
        ScrollCommand(code, position);
}

// Creates the bar once, as a child window of the list. It exists even without HScroll, then
// hidden, so that PlaceHorizontalBar can show it later.
void ListScroller::CreateHorizontalBar()
{
    if (!Window() || parts_.columnStepper.bar)
        return;
    // The bar stands below the row area, so the area has to be known first.
    ComputeRowArea();
    DWORD style = WS_CHILD | SBS_HORZ;
    if (Has(Attr::HScroll))
        style |= WS_VISIBLE;
    parts_.columnStepper.bar =
        CreateWindowExA(0, "ScrollBar", nullptr, style, parts_.vcr.Width(), parts_.rowArea.bottom + stripGap_,
                        std::max<int>(parts_.rowArea.right - parts_.vcr.Width(), 0), GetSystemMetrics(SM_CYHSCROLL) - 1,
                        Window(), nullptr, Wsl$GetLibInstance(), nullptr);
    PlaceHorizontalBar();
}

void ListScroller::PlaceHorizontalBar()
{
    const HWND bar = parts_.columnStepper.bar;
    if (!bar)
        return;
    // Beside VCR buttons the bar leaves a gap of one bar height and 2 pixels: buttons 60 wide and
    // a bar height of 17 put it at 60 + 17 + 2 = 79.
    const int left = parts_.vcr.Width() ? parts_.vcr.Width() + GetSystemMetrics(SM_CYHSCROLL) + 2 : 0;
    MoveWindow(bar, left, parts_.rowArea.bottom + stripGap_, std::max<int>(parts_.rowArea.right - left, 0),
               GetSystemMetrics(SM_CYHSCROLL), TRUE);
    // The one column of a one-field list scrolls its text on this bar.
    SetHBarRange(parts_.columns.GroupCount() == 1 && parts_.columns.groups.front()->scrollBar == bar);
    // SW_SHOWNA shows the bar without activating it.
    ShowWindow(bar, Has(Attr::HScroll) ? SW_SHOWNA : SW_HIDE);
}

// The bar serves one of two purposes: the text position of a single column, from 0 to 100, or the
// number of groups scrolled away. With singleColumn set there must be at least one group.
void ListScroller::SetHBarRange(bool singleColumn)
{
    const HWND bar = parts_.columnStepper.bar;
    if (!bar)
        return;
    const GroupFormat* shared = singleColumn ? parts_.columns.groups.front().get() : nullptr;
    SCROLLINFO info{sizeof info,
                    SIF_RANGE | SIF_POS | SIF_PAGE,
                    0,
                    shared ? SingleColumnBarRange : parts_.columnStepper.LastGroupPosition(),
                    0,
                    shared ? shared->scrollPos : parts_.columnStepper.firstGroup,
                    0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

// A missing window and one without a vertical bar both answer 0 to 0.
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
    // The list's own bar belongs to its window; any other handle is taken for a scroll bar
    // control. A failed query answers 0.
    if (!window || !GetScrollInfo(window, window == Window() ? SB_VERT : SB_CTL, &info))
        return 0;
    return (mask & SIF_TRACKPOS) ? info.nTrackPos : info.nPos;
}

int ListScroller::HScrollPosition() const
{
    return BarPos(parts_.columnStepper.bar, SIF_POS);
}

void ListScroller::SetBarPos(HWND window, int position, bool redraw) const
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(window, SB_VERT, &info, redraw);
}

// Moves only the thumb. Setting a position sends no scroll message, so the groups do not move
// through this call.
void ListScroller::SetHBarPos(int position) const
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(parts_.columnStepper.bar, SB_CTL, &info, TRUE);
}

// As in OnVScroll, a thumb position comes from the bar when it can be read, and otherwise from the
// message's 16 bits.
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
    const int now = parts_.columnStepper.firstGroup;
    switch (code) {
    case ScrollCode::Top: return ScrollHorizontalTo(0);
    // The group count serves as a target at or past the end; ScrollHorizontalTo clamps it to the
    // last position.
    case ScrollCode::Bottom: return ScrollHorizontalTo(parts_.columnStepper.groupCount);
    case ScrollCode::LineUp: return ScrollHorizontalTo(now - 1);
    case ScrollCode::LineDown: return ScrollHorizontalTo(now + 1);
    case ScrollCode::PageUp: return ScrollHorizontalTo(now - 2);
    case ScrollCode::PageDown: return ScrollHorizontalTo(now + 2);
    // The thumb codes arrive here with the position they were dragged to.
    default: return ScrollHorizontalTo(position);
    }
}

// Unlike ScrollTo, this also takes effect without a window: the groups are laid out and the
// position stored, and just the drawing is left out.
void ListScroller::ScrollHorizontalTo(int position)
{
    position = std::clamp(position, 0, parts_.columnStepper.LastGroupPosition());
    if (position == parts_.columnStepper.firstGroup)
        return;
    {
        std::optional<WindowDC> dc;
        if (Window()) {
            dc.emplace(Window());
            // The mark has to go before PlaceGroups changes the positions it was drawn at.
            parts_.focusMark.HideFocusMark(dc->get());
        }
        PlaceGroups(position);
        parts_.columnStepper.firstGroup = position;
        if (dc && (parts_.focusMark.HasFocus() || parts_.focusMark.boxColour != NoColour))
            parts_.focusMark.ShowFocusMark(dc->get());
    }
    // Another column may now lie under a pointer that has not moved, so this comes after the
    // groups have their new places.
    host_.RecheckHover();
    if (Window()) {
        RECT area = parts_.rowArea;
        // The groups' own bars stand in the strip below the rows and move with their groups.
        area.bottom += stripGap_;
        InvalidateRect(Window(), &area, FALSE);
    }
    if (parts_.columnStepper.bar)
        SetHBarPos(position);
    parts_.editors.PlaceEditControls();
}

// Lays the shown groups side by side, leaving out the first position groups that can scroll. With
// a fixed group of 50, then groups of 80, 70 and 60, position 1 gives x 0, -1, 50 and 120 and a
// total width of 180.
void ListScroller::PlaceGroups(int position)
{
    int x = 0;
    for (const auto& group : parts_.columns.groups) {
        // Fixed groups and those with NoWidth stay in place and do not use up the position.
        const bool scrolls = !group->Has(FormatFlag::Fixed) && !group->HasGroupFlag(GroupBit::NoWidth);
        if (scrolls && position > 0) {
            // An x of -1 marks a group that is scrolled away.
            group->x = -1;
            --position;
            continue;
        }
        group->x = x;
        x += group->width;
    }
    parts_.columns.totalWidth = x;
}

// Scrolls sideways until the column's group is shown whole, or stands at the left when it cannot be.
void ListScroller::MakeColumnVisible(int column)
{
    // A column that belongs to no group leaves the scroll position as it is.
    const int g = parts_.columns.GroupOfColumn(column);
    if (g < 0)
        return;
    // The column is first brought into view inside its group; the rest of the method then brings
    // the group into the list.
    ScrollColumnIntoGroup(parts_.columns, ScrollView(), column);
    // The position that puts the group first among the scrolling groups.
    int first = 0;
    for (int i = 0; i < g; ++i) {
        const GroupFormat& group = *parts_.columns.groups[i];
        if (!group.Has(FormatFlag::Fixed) && !group.HasGroupFlag(GroupBit::NoWidth))
            ++first;
    }
    const GroupFormat& target = *parts_.columns.groups[g];
    // Such a group is never scrolled away, so there is no position to look for.
    if (target.Has(FormatFlag::Fixed) || target.HasGroupFlag(GroupBit::NoWidth))
        return;
    // The group is hidden on the left and comes back as the first of the scrolling groups.
    if (first < parts_.columnStepper.firstGroup)
        return ScrollHorizontalTo(first);
    // Further right: the fewest groups hidden that bring its right edge inside.
    int position = parts_.columnStepper.firstGroup;
    const int width = parts_.rowArea.right - parts_.rowArea.left;
    // With four scrolling groups of 100 and an area of 250, the last one's right edge lies at 400,
    // 300 and 200 for positions 0, 1 and 2, so 2 is taken. The loop ends at the latest where the
    // group itself comes first, even if it is too wide. A group already in view keeps the present
    // position.
    while (position < first) {
        int x = 0;
        int hidden = position;
        // Repeats the rule of PlaceGroups for the groups up to the target, without changing their
        // x; the two must agree on which groups scroll.
        for (int i = 0; i <= g; ++i) {
            const GroupFormat& group = *parts_.columns.groups[i];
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

// Scrolls as if the user had used the bar: the target row is converted to a bar position, and
// WM_VSCROLL then goes through the window procedure, IMM mode included.
void ListScroller::SetVScrollPos(int code, int target)
{
    if (!Window())
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!Has(Attr::VScroll) || !GetScrollInfo(Window(), SB_VERT, &info)) {
        // Without a bar to read, positions are top rows.
        info.nMin = 0;
        info.nMax = parts_.rowStepper.maxTop;
        info.nPage = 0;
    }
    const int low = info.nMin;
    // The last position the thumb can reach: a range up to 24 with a page of 10 ends at 15.
    const int high = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
    int position = high;
    if (target < 1)
        position = low;
    else if (target < parts_.rowStepper.maxTop)
        position = low + MulDiv(target, high - low, std::max(parts_.rowStepper.maxTop, 1));
    if (Has(Attr::VScroll)) {
        SCROLLINFO set{
            sizeof set, static_cast<UINT>(code == ScrollCode::ThumbTrack ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, position,
            position};
        SetScrollInfo(Window(), SB_VERT, &set, TRUE);
    }
    const WPARAM request = code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack
                               ? MAKEWPARAM(code, static_cast<WORD>(position))
                               : static_cast<WPARAM>(code);
    SendMessageA(Window(), WM_VSCROLL, request, 0);
}

// Direction 1 scrolls up and 2 scrolls down. The first step is made at once, the next ones when
// the timer fires.
void ListScroller::StartAutoScroll(int direction)
{
    autoScrollDir_ = direction;
    parts_.timer.Start(AutoScrollPeriod);
    AutoScrollStep();
}

void ListScroller::StopAutoScroll()
{
    autoScrollDir_ = 0;
    // The timer also serves a held VCR button, so it may stop only when none is held.
    if (!parts_.vcr.Held())
        parts_.timer.Stop();
}

// Makes one step in the current direction. At the end of the list nothing happens, but the
// direction stays set until StopAutoScroll.
void ListScroller::AutoScrollStep()
{
    int step = 0;
    if (autoScrollDir_ == 1 && parts_.rowStepper.top > 0)
        step = -1;
    else if (autoScrollDir_ == 2 && parts_.rowStepper.top < parts_.rowStepper.maxTop)
        step = 1;
    if (step == 0)
        return;
    const bool tracking = (parts_.listFlags & ListFlag::Tracking) != 0;
    if (!tracking) {
        // A drag passing over: its mark stays at the same place in the window while the rows move beneath it.
        // Scrolling repaints the rows, which can run the program's code.
        const Unwound<WindowDC> dc{Window()};
        // Place and state are saved first, because ScrollTo hides the mark and shows it again
        // itself.
        const RECT mark = parts_.focusMark.Place();
        const bool drawn = parts_.focusMark.Drawn();
        parts_.focusMark.HideFocusMark(dc->get());
        ScrollCommand(step < 0 ? ScrollCode::LineUp : ScrollCode::LineDown, 0);
        // Removes the mark that scrolling has just shown, before it is drawn at the saved place,
        // and only if it was drawn before.
        parts_.focusMark.HideFocusMark(dc->get());
        if (drawn) {
            parts_.focusMark.DrawAt(dc->get(), mark);
        }
        return;
    }
    ScrollCommand(step < 0 ? ScrollCode::LineUp : ScrollCode::LineDown, 0);
    // The selection moves with the rows and so keeps its line in the window: when the top goes
    // from 4 to 5, a selection on 13 goes to 14. At the first or last row it stays.
    if (const int selected = parts_.selection.Row(); ValidRow(selected) && ValidRow(selected + step)) {
        InvalidateRow(selected);
        {
            const WindowDC dc{Window()};
            // The mark is hidden while the selection is still on the old row and shown once it is
            // on the new one.
            parts_.focusMark.HideFocusMark(dc.get());
            parts_.selection.Place(selected + step);
            parts_.focusMark.ShowFocusMark(dc.get());
        }
        InvalidateRow(parts_.selection.Row());
    }
}

void ListScroller::InvalidateRow(int row)
{
    // The rectangle of a row above the top row would lie over the header or beyond it.
    if (!Window() || row < parts_.rowStepper.top)
        return;
    RECT rect = parts_.rowGeometry.RowRect(row);
    // Cut at the row area, so that the strips below it are not repainted for a row that is partly
    // visible.
    rect.bottom = std::min(rect.bottom, parts_.rowArea.bottom);
    if (rect.top < parts_.rowArea.bottom)
        InvalidateRect(Window(), &rect, FALSE);
}

// The row area includes the header, so the header is repainted as well.
void ListScroller::InvalidateRows() const
{
    if (Window())
        InvalidateRect(Window(), &parts_.rowArea, FALSE);
}

// The view is a copy of the present geometry; after the row area or the header changes, a new one
// is needed.
GroupScrollView ListScroller::ScrollView() const
{
    GroupScrollView view{.list = Window(), .area = parts_.rowGeometry.RowsRect()};
    view.rowsTop = view.area.top;
    view.headerHeight = parts_.rowGeometry.HeaderHeight();
    view.charWidth = std::max(host_.CharWidth(), 1);
    view.transparent = Has(Attr::Trn);
    return view;
}

std::int32_t ListScroller::VScrollPosition() const
{
    return BarPos(Window(), SIF_POS);
}

void ListScroller::SetVScrollPosition(std::int32_t position)
{
    const HWND window = Window();
    if (!window)
        return;
    // In IMM mode only the thumb moves, without a message and so without an event for the program.
    if (Has(Attr::Imm)) {
        SetBarPos(window, position, true);
    } else {
        // The position has to be on the bar before the message goes out, because OnVScroll reads
        // it back from there. It is set without drawing; ScrollTo draws the thumb when the top row
        // changes.
        SetBarPos(window, position, false);
        SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
    }
}

bool ListScroller::AnswerHScrollPosition() const
{
    if (!parts_.columnStepper.bar)
        return AnswerText("");
    return AnswerLong(HScrollPosition());
}

void ListScroller::SetHScrollPosition(std::int32_t position)
{
    const HWND bar = parts_.columnStepper.bar;
    if (!Has(Attr::HScroll) || !bar)
        return;
    // Set before the message for the same reason: OnHScroll asks the bar for the position. In IMM
    // mode the thumb alone moves.
    SetHBarPos(position);
    if (!Has(Attr::Imm))
        SendMessageA(Window(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(bar));
}

// Counts from 1: with no group scrolled away the answer is 1.
std::int32_t ListScroller::XOrigin() const
{
    return parts_.columnStepper.firstGroup + 1;
}

// The top row, counted from 1 where the stepper counts from 0.
std::int32_t ListScroller::YOrigin() const
{
    return parts_.rowStepper.top + 1;
}

void ListScroller::SetProportionalBar(std::int32_t on)
{
    proportionalBar_ = on != 0;
    // The two kinds of bar need different ranges for the same rows, so the range is set again at
    // once.
    UpdateVScroll();
}
