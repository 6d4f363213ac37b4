// What lies under a point of a LIST: a resize edge, a group's caption, a caption, or a part of a cell.
#include "controls/list/control/list_hits.h"

#include <morvane/list_contents.h>
#include <morvane/properties.h>

// Finds what lies under a point and keeps it by moment in three arrays that the property accessors
// read and write. Test takes the row first, then the group at x, then tries the group's resize
// edge, the group's caption and its columns, and the first answer wins. A column's caption alone
// has to wait, since a later column may still claim the point as its resize edge. The accessors
// turn a property number into a moment by its distance from the first of its run.
void ListHits::Test(int at, POINT point)
{
    const int onRow = rowGeometry_.RowAtPoint(point);
    // The row is stored before the early returns, so it holds even where no column or zone is
    // found.
    hitRow[at] = onRow >= 0 ? rows_.Shown().RealRecord(onRow) : onRow;
    const int rowY = onRow >= 0 ? point.y - rowGeometry_.RowRect(onRow).top : 0;
    hitColumn[at] = -1;
    hitZone[at] = HitZone::Nowhere;
    const RECT& area = geometry_.RowArea();
    const int headerY = point.y - area.top;
    const int g = geometry_.GroupAtX(point.x);
    if (g < 0)
        return;
    const GroupFormat& group = *columns_.groups[g];
    const int left = area.left + group.x;
    if (group.HitTestResize(point.x - area.left) == 1) {
        hitColumn[at] = static_cast<int>(group.endColumn) - 1;
        hitZone[at] = HitZone::ResizeEdge;
        return;
    }
    if (onRow == -1 && group.headerSpan > 0 && headerY < group.headerSpan * geometry_.LineHeight()) {
        hitColumn[at] = g;
        hitZone[at] = HitZone::GroupCaption;
        return;
    }
    int caption = -1;
    for (unsigned c = group.firstColumn; c < group.endColumn; ++c) {
        const ColumnFormat& format = *columns_.columns[c];
        const int x = point.x - left + group.scrollPos;
        const int found = onRow == -1 ? format.HitTest(x, headerY, -1, 0) : format.HitTest(x, rowY, 0, onRow);
        if (found == HitZone::Caption) {
            caption = static_cast<int>(c);
        } else if (found != HitZone::Nowhere && (onRow >= 0 || found == HitZone::ResizeEdge)) {
            hitColumn[at] = static_cast<int>(c);
            hitZone[at] = static_cast<std::uint8_t>(found);
            return;
        }
    }
    if (onRow == -1 && caption >= 0) {
        hitColumn[at] = caption;
        hitZone[at] = HitZone::Caption;
    }
}

std::int32_t ListHits::RowProperty(int prop) const
{
    // A press on the header, kept as -1, reads as 0, and one below the rows, kept as -2, reads as
    // -1.
    return hitRow[prop - ListProp::MouseDownRow] + 1;
}

void ListHits::SetRowProperty(int prop, std::int32_t row)
{
    hitRow[prop - ListProp::MouseDownRow] = row - 1;
}

std::int32_t ListHits::ColumnProperty(int prop) const
{
    return hitColumn[prop - ListProp::MouseDownColumn] + 1;
}

void ListHits::SetColumnProperty(int prop, std::int32_t column)
{
    hitColumn[prop - ListProp::MouseDownColumn] = column - 1;
}

std::int32_t ListHits::ZoneProperty(int prop) const
{
    return hitZone[prop - ListProp::MouseDownZone];
}

void ListHits::SetZoneProperty(int prop, std::int32_t zone)
{
    hitZone[prop - ListProp::MouseDownZone] = static_cast<std::uint8_t>(zone);
}
