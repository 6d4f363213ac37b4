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

bool ListControl::GroupScroll(WPARAM request, HWND bar)
{
    if (!bar)
        return false;
    GroupScrollView view{.list = hwnd, .area = RowsRect()};
    view.rowsTop = view.area.top;
    view.headerHeight = HeaderHeight();
    view.charWidth = std::max(charWidth, 1);
    view.transparent = HasFlag(Attr::Trn);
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
