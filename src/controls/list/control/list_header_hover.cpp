// Which caption of a LIST's header the pointer is over, drawn hot with visual styles.
#include "controls/list/control/list_header_hover.h"

// The caption under the pointer is drawn hot with visual styles: a column's, or a group's that fills the header.
void ListHeaderHover::UpdateHotHeader(POINT point)
{
    // A point outside the client area, or a hidden or disabled window, leaves both results at -1,
    // so a hot caption goes cold by the same path as a move between captions.
    const HWND window = surface_.Window();
    const RECT& rowArea = geometry_.RowArea();
    RECT client{};
    GetClientRect(window, &client);
    int column = -1;
    int group = -1;
    const bool inside = PtInRect(&client, point) != FALSE && IsWindowVisible(window) && IsWindowEnabled(window);
    const int y = point.y - rowArea.top;
    if (inside && HeaderHeight() > 0 && y >= 0 && y < HeaderHeight()) {
        for (int g = 0; g < columns_.GroupCount() && column < 0 && group < 0; ++g) {
            const GroupFormat& candidate = *columns_.groups[g];
            const int left = rowArea.left + candidate.x;
            if (!candidate.Placed() || point.x < left || point.x >= left + geometry_.GroupRight(candidate))
                continue;
            if (y < candidate.headerSpan * geometry_.LineHeight()) {
                if (candidate.headerSpan == columns_.headerLines)
                    group = g;
                break;
            }
            for (unsigned c = candidate.firstColumn; c < candidate.endColumn; ++c) {
                // Adding scrollPos turns the window's x into one within the group's scrolled
                // columns.
                if (columns_.columns[c]->HitTest(point.x - left + candidate.scrollPos, y, -1, 0) == 2)
                    column = static_cast<int>(c);
            }
        }
    }
    if (column == hotColumn && group == hotGroup)
        return;
    if (surface_.Themed()) {
        // Both the old and the new caption are repainted; an index of -1 is ignored there.
        InvalidateHeaderItem(hotGroup >= 0 ? hotGroup : hotColumn, hotGroup >= 0 ? 1 : 0);
        InvalidateHeaderItem(group >= 0 ? group : column, group >= 0 ? 1 : 0);
    }
    hotColumn = column;
    hotGroup = group;
    if (column >= 0 || group >= 0) {
        // TME_LEAVE lapses once WM_MOUSELEAVE has come, so it is asked for again at a change to
        // another caption.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
    }
}

void ListHeaderHover::InvalidateHeaderItem(int index, int kind)
{
    if (index < 0)
        return;
    const int g = kind == 1 ? index : columns_.GroupOfColumn(index);
    if (g < 0 || g >= columns_.GroupCount() || !columns_.groups[g]->Placed())
        return;
    const GroupFormat& group = *columns_.groups[g];
    const RECT& rowArea = geometry_.RowArea();
    int left = 0;
    int right = geometry_.GroupRight(group);
    if (kind == 0) {
        // Column edges do not count the scrolling: left 100 and right 180 with scrollPos 30 give
        // 70 to 150 from the group's left. A column with LineEnd reaches to the group's right
        // edge.
        left = columns_.columns[index]->left - group.scrollPos;
        right = columns_.columns[index]->Has(FormatFlag::LineEnd) ? right
                                                                  : columns_.columns[index]->right - group.scrollPos;
    }
    const int x = rowArea.left + group.x;
    if (x >= rowArea.right)
        return;
    const RECT item{x + left, rowArea.top, x + right, rowArea.top + HeaderHeight()};
    InvalidateRect(surface_.Window(), &item, TRUE);
}

void ListHeaderHover::ClearHotHeader()
{
    if (hotGroup >= 0)
        InvalidateHeaderItem(hotGroup, 1);
    else if (hotColumn >= 0)
        InvalidateHeaderItem(hotColumn, 0);
    hotColumn = hotGroup = -1;
}
