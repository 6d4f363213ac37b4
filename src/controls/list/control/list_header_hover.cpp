// Which caption of a LIST's header the pointer is over, drawn hot with visual styles.
#include "controls/list/control/list_header_hover.h"
#include "controls/list/control/list_control.h"

// The caption under the pointer is drawn hot with visual styles: a column's, or a group's that fills the header.
void ListHeaderHover::UpdateHotHeader(POINT point)
{
    RECT client{};
    GetClientRect(list_.hwnd, &client);
    int column = -1;
    int group = -1;
    const bool inside = PtInRect(&client, point) != FALSE && IsWindowVisible(list_.hwnd) && IsWindowEnabled(list_.hwnd);
    const int y = point.y - list_.rowArea.top;
    if (inside && list_.rowGeometry.HeaderHeight() > 0 && y >= 0 && y < list_.rowGeometry.HeaderHeight()) {
        for (int g = 0; g < list_.model_.GroupCount() && column < 0 && group < 0; ++g) {
            const GroupFormat& candidate = *list_.model_.groups[g];
            const int left = list_.rowArea.left + candidate.x;
            if (!candidate.Placed() || point.x < left || point.x >= left + list_.geometry_.GroupRight(candidate))
                continue;
            if (y < candidate.headerSpan * list_.lineHeight_) {
                if (candidate.headerSpan == list_.model_.headerLines)
                    group = g;
                break;
            }
            for (unsigned c = candidate.firstColumn; c < candidate.endColumn; ++c) {
                if (list_.model_.columns[c]->HitTest(point.x - left + candidate.scrollPos, y, -1, 0) == 2)
                    column = static_cast<int>(c);
            }
        }
    }
    if (column == hotColumn && group == hotGroup)
        return;
    if (list_.IsThemed()) {
        InvalidateHeaderItem(hotGroup >= 0 ? hotGroup : hotColumn, hotGroup >= 0 ? 1 : 0);
        InvalidateHeaderItem(group >= 0 ? group : column, group >= 0 ? 1 : 0);
    }
    hotColumn = column;
    hotGroup = group;
    if (column >= 0 || group >= 0) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, list_.hwnd, 0};
        TrackMouseEvent(&track);
    }
}

void ListHeaderHover::InvalidateHeaderItem(int index, int kind)
{
    if (index < 0)
        return;
    const int g = kind == 1 ? index : list_.model_.GroupOfColumn(index);
    if (g < 0 || g >= list_.model_.GroupCount() || !list_.model_.groups[g]->Placed())
        return;
    const GroupFormat& group = *list_.model_.groups[g];
    int left = 0;
    int right = list_.geometry_.GroupRight(group);
    if (kind == 0) {
        left = list_.model_.columns[index]->left - group.scrollPos;
        right = list_.model_.columns[index]->Has(FormatFlag::LineEnd)
                    ? right
                    : list_.model_.columns[index]->right - group.scrollPos;
    }
    const int x = list_.rowArea.left + group.x;
    if (x >= list_.rowArea.right)
        return;
    const RECT item{x + left, list_.rowArea.top, x + right, list_.rowArea.top + list_.rowGeometry.HeaderHeight()};
    InvalidateRect(list_.hwnd, &item, TRUE);
}

void ListHeaderHover::ClearHotHeader()
{
    if (hotGroup >= 0)
        InvalidateHeaderItem(hotGroup, 1);
    else if (hotColumn >= 0)
        InvalidateHeaderItem(hotColumn, 0);
    hotColumn = hotGroup = -1;
}
