// Resizing a LIST's columns and groups with the mouse: the edge cursor, the inverted line that follows the pointer and
// the width that the records take when the button goes up.
#pragma once

#include "controls/list/columns/column_geometry.h"
#include "controls/list/control/list_row_geometry.h"
#include "controls/list/control/list_surface.h"

#include <windows.h>

class FormatItem;

class ColumnResizer {
public:
    ColumnResizer(const ColumnModel& columns, const ColumnGeometry& geometry, const ListRowGeometry& rows,
                  const ListSurface& surface)
        : columns_(columns), geometry_(geometry), rows_(rows), surface_(surface)
    {
    }
    ColumnResizer(const ColumnResizer&) = delete;
    ColumnResizer& operator=(const ColumnResizer&) = delete;

    static HCURSOR ColumnEdgeCursor();

    // Whether x lies on a resizable edge; with begin the edge's column or group becomes the one resized.
    bool ResizeHandleAt(int x, bool begin);
    // A column or group is being resized.
    bool Active() const { return target_ != nullptr; }
    // An inverted line over the header and the rows; drawing it again at the same x removes it.
    void DrawResizeLine(int x);
    // Removes the line where it was drawn last.
    void RemoveResizeLine() { DrawResizeLine(lineX_); }
    void MoveResizeLine(int x);
    // The target takes the width up to x; answers whether one did, and the list is then laid out again.
    bool FinishResize(int x);
    // A resize that has not finished is dropped.
    void Drop() { target_ = nullptr; }

    // Over an edge the pointer shows the edge cursor, and away from it again the cursor it replaced.
    void UpdateResizeCursor(POINT point, bool tracking);
    bool ShowsEdgeCursor() const { return savedCursor_ != nullptr; }

private:
    const ColumnModel& columns_;
    const ColumnGeometry& geometry_;
    const ListRowGeometry& rows_;
    const ListSurface& surface_;
    FormatItem* target_ = nullptr; // the column or group whose width is being dragged
    int left_ = 0;                 // the client x of its left edge
    int lineX_ = 0;
    HCURSOR savedCursor_ = nullptr; // the cursor that the column-edge cursor replaced
};
