// How a LIST paints its header and the rows on show.
#include "controls/list/control/list_control.h"

#include <morvane/dynstr.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>

#include <algorithm>

namespace {

UINT DrawFlags(Justification justification)
{
    const UINT common = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    switch (justification) {
    case Justification::Right:
    case Justification::Decimal: return common | DT_RIGHT;
    case Justification::Centre: return common | DT_CENTER;
    default: return common | DT_LEFT;
    }
}

RECT Inset(RECT cell, Justification justification, int indent)
{
    constexpr int Margin = 2;
    cell.left += Margin;
    cell.right -= Margin;
    if (justification == Justification::Right || justification == Justification::Decimal)
        cell.right -= indent;
    else
        cell.left += indent;
    return cell;
}

} // namespace

RECT ListControl::RowsRect() const
{
    RECT client{};
    if (hwnd)
        GetClientRect(hwnd, &client);
    client.top = std::min(client.top + HeaderHeight(), client.bottom);
    return client;
}

RECT ListControl::RowRect(int row) const
{
    RECT rect = RowsRect();
    rect.top += (row - top_) * rowHeight_;
    rect.bottom = rect.top + rowHeight_;
    return rect;
}

int ListControl::PageRows() const
{
    const RECT rows = RowsRect();
    return std::max<int>((rows.bottom - rows.top) / std::max(rowHeight_, 1), 1);
}

int ListControl::RowAtPoint(POINT point) const
{
    const RECT rows = RowsRect();
    if (point.y < rows.top)
        return -1;
    const int row = top_ + (point.y - rows.top) / std::max(rowHeight_, 1);
    return row < RowCount() ? row : -2;
}

int ListControl::ColumnLeft(int column) const
{
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += ScaleX(window, columns_[c].width);
    return left;
}

// The last column takes whatever room is left; so does one of width 0.
int ListControl::ColumnWidth(int column, int clientWidth) const
{
    const int width = ScaleX(window, columns_[column].width);
    if (column + 1 == static_cast<int>(columns_.size()) || width == 0)
        return std::max(clientWidth - ColumnLeft(column), width);
    return width;
}

std::string ListControl::CellText(int column) const
{
    const ListColumn& format = columns_[column];
    const Ufo* value = Rows().GetField(format.fieldNumber - 1);
    DynStr text;
    const std::string picture = format.picture.empty() ? std::string{} : "@" + format.picture;
    UseDesc::GetFormatted(value, text, picture.empty() ? nullptr : picture.c_str());
    std::string shown = text.c_str();
    if (format.justification == Justification::Left)
        shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
    return shown;
}

// Lines in grey and boxes with a black sign, all of them filled rectangles.
void ListControl::PaintOutline(HDC dc, int row, RECT& cell, unsigned options) const
{
    const TreeWord word = tree_->WordOf(tree_->RealRecord(row));
    const int level = TreeLevelCount(word);
    if (level == 0 || (options & TreeOption::NoIndent))
        return;
    const int indent = TreeIndent();
    const int height = cell.bottom - cell.top;
    const int q = indent / 4;
    const int box = 2 * q + 1;
    const int top = (height - box) / 2;
    const int inset = box < 7 ? 0 : box < 11 ? 1 : 2;
    const int xc = q + box / 2;
    const int yc = top + box / 2;
    const COLORREF grey = 0x808080;
    const auto fill = [&](int left, int y1, int right, int y2, COLORREF colour) {
        const RECT part{cell.left + left, cell.top + y1, cell.left + right, cell.top + y2};
        SetBkColor(dc, colour);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &part, "", 0, nullptr);
    };
    for (int k = 1; k <= level; ++k, cell.left += indent) {
        if (!(word & (TreeWord{1} << (k - 1))))
            continue;
        const bool lines = TreeLinesShown(options, k);
        if (k < level) {
            if (lines)
                fill(xc, 0, xc + 1, height, grey);
            continue;
        }
        const int lineBottom = word & TreeBit::LastOfLevel ? yc + 1 : height;
        if ((word & TreeBit::Box) && !(options & TreeOption::NoBoxes)) {
            fill(q + 1 + inset, yc, q + box - 1 - inset, yc + 1, 0);
            if (word & TreeBit::Contracted)
                fill(xc, top + 1 + inset, xc + 1, top + box - 1 - inset, 0);
            fill(q, top, q + box, top + 1, grey);
            fill(q, top + 1, q + 1, top + box - 1, grey);
            fill(q + box - 1, top + 1, q + box, top + box - 1, grey);
            fill(q, top + box - 1, q + box, top + box, grey);
            if (!(options & TreeOption::NoLines))
                fill(q + box, yc, indent, yc + 1, grey);
            if (lines && row != 0)
                fill(xc, 0, xc + 1, top, grey);
            if (lines && !(word & TreeBit::LastOfLevel))
                fill(xc, top + box, xc + 1, height, grey);
        } else if (lines) {
            fill(xc, row == 0 ? yc : 0, xc + 1, lineBottom, grey);
            fill(xc + 1, yc, indent, yc + 1, grey);
        }
    }
}

void ListControl::PaintHeader(HDC dc, const RECT& client) const
{
    RECT band{client.left, client.top, client.right, client.top + HeaderHeight()};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        const ListColumn& column = columns_[c];
        RECT cell{ColumnLeft(c), band.top, 0, band.bottom};
        cell.right = cell.left + ColumnWidth(c, client.right);
        DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
        RECT text = Inset(cell, column.captionJustification, ScaleX(window, column.captionIndent));
        DrawTextA(dc, column.caption.c_str(), -1, &text, DrawFlags(column.captionJustification));
    }
}

void ListControl::PaintRow(HDC dc, int row, const RECT& place) const
{
    // With marks the highlight shows the marks, and the selection only its focus mark.
    const bool highlighted = marks_ ? IsMarked(row) : row == selected_;
    FillRect(dc, &place, GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    Rows().SetRecord(row);
    const HPEN grid = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        const ListColumn& column = columns_[c];
        RECT cell{ColumnLeft(c), place.top, 0, place.bottom};
        cell.right = cell.left + ColumnWidth(c, place.right);
        if (c == treeColumn_)
            PaintOutline(dc, row, cell, column.treeOptions);
        const std::string text = CellText(c);
        RECT inner = Inset(cell, column.justification, ScaleX(window, column.indent));
        DrawTextA(dc, text.c_str(), text.size(), &inner, DrawFlags(column.justification));
        if (column.rightLine) {
            const HGDIOBJ old = SelectObject(dc, grid);
            MoveToEx(dc, cell.right - 1, cell.top, nullptr);
            LineTo(dc, cell.right - 1, cell.bottom);
            SelectObject(dc, old);
        }
    }
    if (row == selected_ && hasFocus_)
        DrawFocusRect(dc, &place);
}

bool ListControl::Paint(HDC dc, const RECT*, unsigned)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    if (hasCaptions_)
        PaintHeader(dc, client);
    const RECT rows = RowsRect();
    const int count = RowCount();
    RECT place{rows.left, rows.top, rows.right, rows.top + rowHeight_};
    for (int row = top_; row < count && place.top < rows.bottom; ++row) {
        PaintRow(dc, row, place);
        OffsetRect(&place, 0, rowHeight_);
    }
    RECT below{rows.left, std::min(place.top, rows.bottom), rows.right, rows.bottom};
    FillRect(dc, &below, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(dc, oldFont);
    return true;
}
