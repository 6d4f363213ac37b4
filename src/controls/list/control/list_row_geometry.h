// Where a LIST's rows stand in its row area: the header at the top, then rows of one height from the top row down.
// It needs no window; it reads the list's columns, row area, line height, top row and rows as they change.
#pragma once

#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_rows.h"
#include "controls/list/control/list_steppers.h"

#include <windows.h>

#include <algorithm>

class ListRowGeometry {
public:
    ListRowGeometry(const ColumnModel& columns, const RECT& rowArea, const int& lineHeight,
                    const ListRowStepper& stepper, const ListRowModel& rows)
        : columns_(columns), rowArea_(rowArea), lineHeight_(lineHeight), stepper_(stepper), rows_(rows)
    {
    }
    ListRowGeometry(const ListRowGeometry&) = delete;
    ListRowGeometry& operator=(const ListRowGeometry&) = delete;

    int RowHeight() const { return std::max(columns_.rowHeight, lineHeight_); }
    int HeaderHeight() const { return columns_.headerHeight; }
    // The rows without the header.
    RECT RowsRect() const;
    RECT RowRect(int row) const;
    // Whole rows that the page shows, at least one.
    int PageRows() const { return std::max(stepper_.page, 1); }
    // -1 over the header, -2 below the last row.
    int RowAtPoint(POINT point) const;

private:
    const ColumnModel& columns_;
    const RECT& rowArea_;
    const int& lineHeight_;
    const ListRowStepper& stepper_;
    const ListRowModel& rows_;
};
