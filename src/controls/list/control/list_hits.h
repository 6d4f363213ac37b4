// Where the pointer's last press, move and release fell on a LIST, as the program reads and sets them through
// PROP:MouseDownRow and its kin: the row as a record of the source, the column (or over a group's caption the group)
// and the zone. The test needs no window: it works from the columns, the rows and where they stand.
#pragma once

#include "controls/list/columns/column_geometry.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_row_geometry.h"
#include "controls/list/control/list_rows.h"

#include <windows.h>

#include <array>
#include <cstdint>

// Where a hit test found the point.
namespace HitZone {
enum : std::uint8_t {
    Cell = 0,
    ResizeEdge = 1,
    Caption = 2,
    ExpandBox = 3,
    Indent = 4,
    Icon = 5,
    Nowhere = 6,
    GroupCaption = 7,
};
} // namespace HitZone

// The three moments of a hit test.
namespace HitAt {
enum : int { Press = 0, Move = 1, Release = 2 };
}

class ListHits {
public:
    ListHits(const ColumnModel& columns, const ColumnGeometry& geometry, const ListRowGeometry& rowGeometry,
             const ListRowModel& rows)
        : columns_(columns), geometry_(geometry), rowGeometry_(rowGeometry), rows_(rows)
    {
    }
    ListHits(const ListHits&) = delete;
    ListHits& operator=(const ListHits&) = delete;

    // What lies under the point, kept for the moment given.
    void Test(int at, POINT point);

    // PROP:MouseDownRow to PROP:MouseUpZone, each run of three by the moment: rows and columns from 1.
    std::int32_t RowProperty(int prop) const;
    void SetRowProperty(int prop, std::int32_t row);
    std::int32_t ColumnProperty(int prop) const;
    void SetColumnProperty(int prop, std::int32_t column);
    std::int32_t ZoneProperty(int prop) const;
    void SetZoneProperty(int prop, std::int32_t zone);

    // By the moment: a record of the source, else -1 over the header or -2 below the rows.
    std::array<int, 3> hitRow{-1, -1, -1};
    std::array<int, 3> hitColumn{-1, -1, -1};
    std::array<std::uint8_t, 3> hitZone{HitZone::Nowhere, HitZone::Nowhere, HitZone::Nowhere};

private:
    const ColumnModel& columns_;
    const ColumnGeometry& geometry_;
    const ListRowGeometry& rowGeometry_;
    const ListRowModel& rows_;
};
