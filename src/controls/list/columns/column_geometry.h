// Where a LIST's groups and columns stand across its client area, from the records and the rectangle of its rows and
// header. It needs no window; it reads the list's row area and line height as they change.
#pragma once

#include "controls/list/columns/column_model.h"

#include <windows.h>

class ColumnGeometry {
public:
    ColumnGeometry(const ColumnModel& model, const RECT& rowArea, const int& lineHeight)
        : model_(model), rowArea_(rowArea), lineHeight_(lineHeight)
    {
    }

    // How far a line-ending column of the group reaches, in the group: the last group reaches the right edge.
    int GroupRight(const GroupFormat& group) const;
    // The column's left and right edges in client coordinates, on its line of a row; 0 when its group is not placed.
    int ColumnLeft(int column) const;
    int ColumnRight(int column) const;
    // The placed group that holds the client x, or -1.
    int GroupAtX(int x) const;
    // The column of the first line that holds the client x, or -1.
    int ColumnAtX(int x) const;
    // A column's text area within a row's rectangle, after the glyphs of the row given (-1 for none); empty when the
    // column is not shown.
    RECT CellRectInRow(const RECT& row, int glyphRow, int column) const;
    // The first shown column, when it starts with an outline or an icon; else -1.
    int FocusStartColumn() const;

    // The rectangle of the header and the rows, and the height of one line of a row.
    const RECT& RowArea() const { return rowArea_; }
    int LineHeight() const { return lineHeight_; }

private:
    // The group of the column when it is placed; null otherwise.
    const GroupFormat* PlacedGroupOf(int column) const;

    const ColumnModel& model_;
    const RECT& rowArea_;
    const int& lineHeight_;
};
