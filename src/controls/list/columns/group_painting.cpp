// What a group paints besides its cells: the band of its scroll bar, its right border and the gaps between lines.
#include "controls/list/columns/column_cells.h"
#include "controls/list/format/format_records.h"

#include <algorithm>
#include <climits>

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

// The last group reaches the list's edge, which bounds it already, as its band in PaintScrollBand shows.
void GroupFormat::DrawRightBorder(HDC dc, const RECT& row) const
{
    if (!Placed() || !Has(FormatFlag::RightBorder) || Has(FormatFlag::LineEnd) || row.bottom <= row.top)
        return;
    const int right = row.left + x + width;
    for (int lineX = right - FormatBorder(); lineX < right; ++lineX) {
        MoveToEx(dc, lineX, row.top, nullptr);
        LineTo(dc, lineX, row.bottom);
    }
}

// Each line of the group is the run of columns up to a line-ending one. Besides the gaps between lines, a line leaves
// uncovered what lies right of its cells (a scrolled group moves them left), what lies under a cell that is shorter
// than its line (an underline takes a border off the cell), and the cells that are not shown.
void GroupFormat::FillGaps(const CellPainting& paint, const std::vector<std::unique_ptr<ColumnFormat>>& columns) const
{
    if (!Placed())
        return;
    const HDC dc = paint.dc;
    const COLORREF colour = GetBkColor(dc);
    const int groupLeft = paint.origin.x + x;
    const RECT area{std::max<LONG>(groupLeft, paint.clip.left), paint.clip.top,
                    std::min<LONG>(groupLeft + paint.groupRight, paint.clip.right), paint.clip.bottom};
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    const auto fill = [&](RECT part) {
        part.left = std::max(part.left, area.left);
        part.top = std::max(part.top, area.top);
        part.right = std::min(part.right, area.right);
        part.bottom = std::min(part.bottom, area.bottom);
        Fill(dc, part, colour);
    };
    const auto cellOf = [&](unsigned c) { return columns[c]->CellRect(*this, paint.origin, false, paint.groupRight); };
    const unsigned end = std::min<unsigned>(endColumn, static_cast<unsigned>(columns.size()));
    int linesBottom = paint.origin.y;
    unsigned lineStart = firstColumn;
    for (unsigned c = firstColumn; c < end; ++c) {
        if (!columns[c]->Has(FormatFlag::LineEnd) && c + 1 < end)
            continue;
        int top = INT_MAX;
        int bottom = INT_MIN;
        int right = area.left;
        for (unsigned k = lineStart; k <= c; ++k) {
            const RECT cell = cellOf(k);
            top = std::min<int>(top, cell.top);
            bottom = std::max<int>(bottom, cell.bottom);
            if (cell.right > cell.left)
                right = std::max<int>(right, cell.right);
        }
        fill({area.left, linesBottom, area.right, top});
        for (unsigned k = lineStart; k <= c; ++k) {
            const RECT cell = cellOf(k);
            const bool shown = IsColumnVisible(*columns[k]);
            fill({cell.left, shown ? cell.bottom : top, cell.right, bottom});
        }
        fill({right, top, area.right, bottom});
        linesBottom = std::max(linesBottom, bottom);
        lineStart = c + 1;
    }
    fill({area.left, linesBottom, area.right, area.bottom});
}
