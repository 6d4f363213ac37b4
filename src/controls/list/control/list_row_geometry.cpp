// The rectangles of a LIST's rows, and the row under a point.
#include "controls/list/control/list_row_geometry.h"

#include <morvane/list_contents.h>

RECT ListRowGeometry::RowsRect() const
{
    RECT rows = rowArea_;
    // A header taller than the area leaves an empty rectangle, not one whose top lies below its
    // bottom.
    rows.top = std::min(rows.top + HeaderHeight(), rows.bottom);
    return rows;
}

RECT ListRowGeometry::RowRect(int row) const
{
    RECT rect = RowsRect();
    rect.top += (row - stepper_.top) * RowHeight();
    rect.bottom = rect.top + RowHeight();
    return rect;
}

int ListRowGeometry::RowAtPoint(POINT point) const
{
    if (point.y < rowArea_.top + HeaderHeight())
        return -1;
    if (point.y >= rowArea_.bottom)
        return -2;
    // With the area at 0, top row 5, a header of 20 and rows of 16, y 52 gives 5 + 32 / 16 = row
    // 7.
    const int row = stepper_.top + (point.y - rowArea_.top - HeaderHeight()) / std::max(RowHeight(), 1);
    return row < rows_.Shown().RecordCount() ? row : -2;
}
