// The scroll bars of the groups that scroll their columns over a range of their own, S(n), in the band below the rows.
#include "controls/list/columns/column_model.h"
#include "controls/list/columns/group_scrolling.h"

#include <morvane/colours.h>

#include <algorithm>

void CreateGroupBars(ColumnModel& model, HWND list, const RECT& rows)
{
    if (!list)
        return;
    for (const auto& group : model.groups)
        group->CreateScrollBar(list, rows);
}

void PlaceGroupBars(ColumnModel& model, const RECT& rows)
{
    for (const auto& group : model.groups)
        group->PlaceScrollBar(rows);
}

void ScrollColumnIntoGroup(ColumnModel& model, const GroupScrollView& view, int column)
{
    const int g = model.GroupOfColumn(column);
    // A group without a bar of its own has no range to move, so there is nothing to bring into
    // view.
    if (g < 0 || !model.groups[g]->scrollBar)
        return;
    GroupFormat& group = *model.groups[g];
    const ColumnFormat& shown = *model.columns[column];
    const int rightEdge = shown.left + shown.width;
    int to = -1;
    // A column wider than its group shows its start, as it cannot fit whole.
    if (shown.width == 0 || shown.width > group.width || shown.left < group.scrollPos)
        to = shown.left;
    else if (rightEdge > group.scrollPos + group.width)
        to = rightEdge - group.width;
    // Otherwise the smallest move is made: with a group 100 wide at position 0, a column at 120
    // and 40 wide ends at 160, so the group scrolls to 60. A column already in view leaves -1 and
    // moves nothing.
    if (to >= 0)
        group.OnScroll(view, SB_THUMBPOSITION, to, group.scrollBar);
}

bool GroupScrollCommand(ColumnModel& model, const GroupScrollView& view, WPARAM request, HWND bar)
{
    if (!bar)
        return false;
    int thumb = HIWORD(request);
    // The message carries just 16 bits of the thumb's position, so while it is dragged the full
    // value is asked from the bar. If that fails, the short one is used.
    if (LOWORD(request) == SB_THUMBTRACK || LOWORD(request) == SB_THUMBPOSITION) {
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        if (GetScrollInfo(bar, SB_CTL, &info))
            thumb = info.nTrackPos;
    }
    for (const auto& group : model.groups) {
        if (group->OnScroll(view, LOWORD(request), thumb, bar))
            return true;
    }
    return false;
}

void PaintScrollBand(const ColumnModel& model, HDC dc, const RECT& rows)
{
    if (!model.groupsScroll)
        return;
    const COLORREF grid = GetSysColor(COLOR_BTNSHADOW);
    // The groups read this background colour back as the colour of their separators, so it must be
    // set before they paint.
    SetBkColor(dc, grid);
    for (const auto& group : model.groups)
        group->PaintScrollBand(dc, rows);
    // What lies right of the last group belongs to no group's band and is filled here.
    const RECT rest{rows.left + model.totalWidth, rows.bottom, rows.right,
                    rows.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    if (rest.right > rest.left)
        FillWithColour(dc, rest, grid);
}
