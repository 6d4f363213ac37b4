// The client x of a LIST's groups and columns, and the cells of a row.
#include "controls/list/columns/column_geometry.h"

#include <algorithm>

const GroupFormat* ColumnGeometry::PlacedGroupOf(int column) const
{
    // A column that no group holds gives -1 here, so callers test one null for both no group and a
    // group that is not placed.
    const int g = model_.GroupOfColumn(column);
    return g >= 0 && model_.groups[g]->Placed() ? model_.groups[g].get() : nullptr;
}

int ColumnGeometry::GroupRight(const GroupFormat& group) const
{
    // The group's own width counts unless it ends the line or the layout is the default one. With
    // rows from 0 to 500, a line-ending group at x 300 and 120 wide reaches max(120, 200) = 200.
    if (!group.Has(FormatFlag::LineEnd) && !model_.defaultLayout)
        return group.width;
    return std::max<int>(group.width, rowArea_.right - rowArea_.left - group.x);
}

int ColumnGeometry::ColumnLeft(int column) const
{
    const GroupFormat* group = PlacedGroupOf(column);
    if (!group)
        return 0;
    // The scroll position moves the columns but not the group, so a column at 50 in a group at 100
    // scrolled by 30 stands at 120.
    return rowArea_.left + group->x - group->scrollPos + model_.columns[column]->left;
}

int ColumnGeometry::ColumnRight(int column) const
{
    const GroupFormat* group = PlacedGroupOf(column);
    if (!group)
        return 0;
    const ColumnFormat& format = *model_.columns[column];
    const int right = format.Has(FormatFlag::LineEnd) ? std::max(format.right, GroupRight(*group)) : format.right;
    return rowArea_.left + group->x - group->scrollPos + right;
}

int ColumnGeometry::GroupAtX(int x) const
{
    for (int g = 0; g < model_.GroupCount(); ++g) {
        const GroupFormat& group = *model_.groups[g];
        // The scroll position is left out on purpose: a group's frame stays put while its columns
        // move inside it.
        const int left = rowArea_.left + group.x;
        if (group.Placed() && x >= left && x < left + GroupRight(group))
            return g;
    }
    return -1;
}

int ColumnGeometry::ColumnAtX(int x) const
{
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        // Columns on lower lines share the same x range as those above, so without this test a hit
        // would be ambiguous.
        if (!PlacedGroupOf(c) || model_.columns[c]->lineTop != 0)
            continue;
        if (x >= ColumnLeft(c) && x < ColumnRight(c))
            return c;
    }
    return -1;
}

RECT ColumnGeometry::CellRectInRow(const RECT& row, int glyphRow, int column) const
{
    const ColumnFormat& format = *model_.columns[column];
    const GroupFormat* group = PlacedGroupOf(column);
    if (!group || !group->IsColumnVisible(format))
        return {};
    RECT rect = row;
    rect.left = ColumnLeft(column) + format.GlyphRoom(0, nullptr, glyphRow);
    rect.right = ColumnRight(column);
    rect.top = row.top + format.lineTop;
    // A cell is at least one line high, even when the record's lineBottom lies nearer to its top.
    rect.bottom = row.top + std::max(format.lineBottom, format.lineTop + lineHeight_);
    return rect;
}

int ColumnGeometry::FocusStartColumn() const
{
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        const ColumnFormat& format = *model_.columns[c];
        const GroupFormat* group = PlacedGroupOf(c);
        if (!group || !group->IsColumnVisible(format))
            continue;
        // The search ends at the first shown column either way; later columns with an outline or
        // icon do not count.
        return format.Has(FormatFlag::Tree | FormatFlag::Icon) ? c : -1;
    }
    return -1;
}
