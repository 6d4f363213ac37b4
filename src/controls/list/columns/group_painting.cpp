// What a group paints besides its cells: the band of its scroll bar, its right border and the gaps between lines.
#include "controls/list/format/format_records.h"

#include <algorithm>

namespace {

void Fill(HDC dc, RECT rect, COLORREF colour)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const COLORREF old = SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, "", 0, nullptr);
    SetBkColor(dc, old);
}

} // namespace

void GroupFormat::PaintScrollBand(HDC dc, const RECT& area) const
{
    if (!Placed())
        return;
    const int border = FormatBorder();
    const RECT band{area.left + x, area.bottom, area.left + x + width, area.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    if (!Has(FormatFlag::Scroll))
        Fill(dc, band, GetSysColor(COLOR_SCROLLBAR));
    const COLORREF separator = GetBkColor(dc);
    if (HasGroupFlag(GroupBit::AfterResizable))
        Fill(dc, {band.left, band.top, band.left + 3 * border, band.bottom}, separator);
    const bool resizable = Has(FormatFlag::Resizable);
    if (resizable || (Has(FormatFlag::RightBorder) && !Has(FormatFlag::LineEnd))) {
        const int strip = (resizable ? 4 : 1) * border;
        Fill(dc, {band.right - strip, band.top, band.right, band.bottom}, separator);
    }
}

void GroupFormat::DrawRightBorder(HDC dc, const RECT& row, COLORREF colour) const
{
    if (!Placed() || !Has(FormatFlag::RightBorder))
        return;
    const int right = row.left + x + width;
    Fill(dc, {right - FormatBorder(), row.top, right, row.bottom}, colour);
}

void GroupFormat::FillGaps(HDC dc, const RECT& row, const RECT& clip,
                           const std::vector<std::unique_ptr<ColumnFormat>>& columns) const
{
    if (!Placed() || firstColumn >= endColumn)
        return;
    const COLORREF colour = GetBkColor(dc);
    const int left = std::max<int>(row.left + x, clip.left);
    const int right = std::min<int>(row.left + x + width, clip.right);
    if (right <= left)
        return;
    int previousBottom = 0;
    int lineStart = static_cast<int>(firstColumn);
    for (unsigned c = firstColumn; c < endColumn && c < columns.size(); ++c) {
        const ColumnFormat& column = *columns[c];
        if (!column.Has(FormatFlag::LineEnd))
            continue;
        const ColumnFormat& first = *columns[static_cast<unsigned>(lineStart)];
        if (first.lineTop > previousBottom)
            Fill(dc, {left, row.top + previousBottom, right, row.top + first.lineTop}, colour);
        // Right of the line's last column, when that does not reach the group's width.
        const int lineRight = row.left + x + column.right - scrollPos;
        if (column.right < width)
            Fill(dc, {std::max(lineRight, left), row.top + first.lineTop, right, row.top + column.lineBottom}, colour);
        previousBottom = column.lineBottom;
        lineStart = static_cast<int>(c) + 1;
    }
    if (row.top + previousBottom < row.bottom)
        Fill(dc, {left, row.top + previousBottom, right, row.bottom}, colour);
}
