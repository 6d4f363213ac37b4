// The caption of a LIST's header under the pointer: a column's, or a group's that fills the header. With visual styles
// it is drawn hot; the part keeps which one it is and repaints the captions that change.
#pragma once

#include "controls/list/columns/column_geometry.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_surface.h"

#include <windows.h>

class ListHeaderHover {
public:
    ListHeaderHover(const ColumnModel& columns, const ColumnGeometry& geometry, const ListSurface& surface)
        : columns_(columns), geometry_(geometry), surface_(surface)
    {
    }
    ListHeaderHover(const ListHeaderHover&) = delete;
    ListHeaderHover& operator=(const ListHeaderHover&) = delete;

    void UpdateHotHeader(POINT point);
    // kind 0 a column's caption, 1 a group's.
    void InvalidateHeaderItem(int index, int kind);
    void ClearHotHeader();

    int hotColumn = -1;
    int hotGroup = -1;

private:
    int HeaderHeight() const { return columns_.headerHeight; }

    const ColumnModel& columns_;
    const ColumnGeometry& geometry_;
    const ListSurface& surface_;
};
