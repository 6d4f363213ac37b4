// The scroll bars of the groups that scroll their columns over a range of their own, S(n), in the band below the rows.
#include "controls/list/control/list_control.h"

#include "controls/list/columns/group_scrolling.h"

#include <algorithm>

void ListControl::CreateGroupBars()
{
    if (!hwnd)
        return;
    const RECT rows = RowsRect();
    for (const auto& group : model_.groups)
        group->CreateScrollBar(hwnd, rows);
}

void ListControl::PlaceGroupBars()
{
    const RECT rows = RowsRect();
    for (const auto& group : model_.groups)
        group->PlaceScrollBar(rows);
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

// A column that a group scrolls on a bar of its own comes into the group's view: its left edge when it is wider
// than the group or lies left of the view, else its right edge at the view's right.
void ListControl::ScrollColumnIntoGroup(int column)
{
    const int g = model_.GroupOfColumn(column);
    if (g < 0 || !model_.groups[g]->scrollBar)
        return;
    GroupFormat& group = *model_.groups[g];
    const ColumnFormat& shown = *model_.columns[column];
    const int rightEdge = shown.left + shown.width;
    int to = -1;
    if (shown.width == 0 || shown.width > group.width || shown.left < group.scrollPos)
        to = shown.left;
    else if (rightEdge > group.scrollPos + group.width)
        to = rightEdge - group.width;
    if (to >= 0)
        group.OnScroll(ScrollView(), SB_THUMBPOSITION, to, group.scrollBar);
}

bool ListControl::GroupScrollCommand(WPARAM request, HWND bar)
{
    if (!bar)
        return false;
    const GroupScrollView view = ScrollView();
    int thumb = HIWORD(request);
    if (LOWORD(request) == SB_THUMBTRACK || LOWORD(request) == SB_THUMBPOSITION) {
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        if (GetScrollInfo(bar, SB_CTL, &info))
            thumb = info.nTrackPos;
    }
    for (const auto& group : model_.groups) {
        if (group->OnScroll(view, LOWORD(request), thumb, bar))
            return true;
    }
    return false;
}

void ListControl::PaintScrollBand(HDC dc) const
{
    if (!model_.groupsScroll)
        return;
    const RECT rows = RowsRect();
    const COLORREF grid = GetSysColor(COLOR_BTNSHADOW);
    SetBkColor(dc, grid);
    for (const auto& group : model_.groups)
        group->PaintScrollBand(dc, rows);
    const RECT rest{rows.left + model_.totalWidth, rows.bottom, rows.right,
                    rows.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    if (rest.right > rest.left)
        FillWithColour(dc, rest, grid);
}
