// How a LIST paints its header and the rows on show.
#include "controls/list/control/list_control.h"

#include "controls/list/columns/column_cells.h"

#include <morvane/dynstr.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>

#include <algorithm>

RECT ListControl::RowsRect() const
{
    RECT client{};
    if (hwnd)
        GetClientRect(hwnd, &client);
    client.top = std::min(client.top + HeaderHeight(), client.bottom);
    client.bottom = std::max(client.bottom - BandsHeight(), client.top);
    return client;
}

RECT ListControl::RowRect(int row) const
{
    RECT rect = RowsRect();
    rect.top += (row - top_) * RowHeight();
    rect.bottom = rect.top + RowHeight();
    return rect;
}

int ListControl::PageRows() const
{
    const RECT rows = RowsRect();
    return std::max<int>((rows.bottom - rows.top) / std::max(RowHeight(), 1), 1);
}

int ListControl::RowAtPoint(POINT point) const
{
    const RECT rows = RowsRect();
    if (point.y < rows.top)
        return -1;
    const int row = top_ + (point.y - rows.top) / std::max(RowHeight(), 1);
    return row < RowCount() ? row : -2;
}

int ListControl::GroupRight(const GroupFormat& group) const
{
    if (!group.Has(FormatFlag::LineEnd) && !model_.defaultLayout)
        return group.width;
    // The last group reaches to the right edge.
    const RECT rows = RowsRect();
    return std::max<int>(group.width, rows.right - rows.left - group.x);
}

int ListControl::ColumnLeft(int column) const
{
    const int g = model_.GroupOfColumn(column);
    if (g < 0)
        return 0;
    const GroupFormat& group = *model_.groups[g];
    return RowsRect().left + group.x - group.scrollPos + model_.columns[column]->left;
}

int ListControl::ColumnRight(int column) const
{
    const int g = model_.GroupOfColumn(column);
    if (g < 0)
        return 0;
    const GroupFormat& group = *model_.groups[g];
    const ColumnFormat& format = *model_.columns[column];
    const int right = format.Has(FormatFlag::LineEnd) ? std::max(format.right, GroupRight(group)) : format.right;
    return RowsRect().left + group.x - group.scrollPos + right;
}

std::string ListControl::CellText(int column) const
{
    const ColumnFormat& format = *model_.columns[column];
    const Ufo* value = Rows().GetField(format.fieldNumber - 1);
    DynStr text;
    UseDesc::GetFormatted(value, text, format.PictureText());
    std::string shown = text.c_str();
    if (format.DataAlignment() == Alignment::Left)
        shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
    return shown;
}

ListCellColours ListControl::CellColourDefaults() const
{
    return {.background = SystemColour(COLOR_WINDOW),
            .selectedText = SystemColour(COLOR_HIGHLIGHTTEXT),
            .selectedBack = SystemColour(COLOR_HIGHLIGHT),
            .selectionBorder = NoColour,
            .fontColour = SystemColour(COLOR_WINDOWTEXT)};
}

void ListControl::PaintHeader(HDC dc, const RECT& client) const
{
    const RECT band{client.left, client.top, client.right, client.top + HeaderHeight()};
    // Paper shows through what a report prints.
    if (!inReport)
        FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    CellPainting paint{.dc = dc, .origin = {RowsRect().left, band.top}, .clip = band, .header = true};
    paint.transparent = inReport;
    paint.minLineHeight = lineHeight_;
    paint.gridColour = GetSysColor(COLOR_BTNSHADOW);
    for (const auto& group : model_.groups) {
        if (!group->Placed())
            continue;
        paint.groupRight = GroupRight(*group);
        const int left = paint.origin.x + group->x;
        if (group->headerSpan > 0) {
            RECT caption{left, band.top, left + paint.groupRight, band.top + group->headerSpan * lineHeight_};
            if (group->headerBackColour != -1 && !inReport)
                FillWithColour(dc, caption, CellColour(group->headerBackColour));
            DrawEdge(dc, &caption, EDGE_RAISED, BF_RECT);
            SetTextColor(dc, group->headerTextColour != -1 ? CellColour(group->headerTextColour)
                                                           : GetSysColor(COLOR_BTNTEXT));
            group->PaintHeaderText(dc, caption, band, lineHeight_, TextOption::Transparent);
        }
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            const ColumnFormat& column = *model_.columns[c];
            if (!group->IsColumnVisible(column))
                continue;
            CellInfo info;
            info.textColour = CellColour(column.headerTextColour);
            info.backColour = CellColour(column.headerBackColour);
            column.PaintCell(paint, *group, info);
            RECT cell = column.CellRect(*group, paint.origin, true, paint.groupRight);
            DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
        }
    }
}

void ListControl::PaintRow(HDC dc, int row, const RECT& place) const
{
    // With marks the highlight shows the marks, and the selection only its focus mark.
    const bool highlighted = marks_ ? IsMarked(row) : row == selected_;
    if (!inReport)
        FillRect(dc, &place, GetSysColorBrush(COLOR_WINDOW));
    Rows().SetRecord(row);
    CellPainting paint{.dc = dc, .origin = {place.left, place.top}, .clip = place};
    paint.transparent = inReport;
    paint.textOffsetY = std::max((lineHeight_ - charHeight) / 2, 0);
    paint.gridColour = GetSysColor(COLOR_BTNSHADOW);
    paint.selected = highlighted;
    paint.row = row;
    const ListCellColours colours = CellColourDefaults();
    for (const auto& group : model_.groups) {
        if (!group->Placed())
            continue;
        paint.groupRight = GroupRight(*group);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        RECT span{place.left + group->x, place.top, place.left + group->x + paint.groupRight, place.bottom};
        RECT clip{};
        if (!IntersectRect(&clip, &span, &place))
            continue;
        paint.clip = clip;
        const HRGN region = CreateRectRgnIndirect(&clip);
        SelectClipRgn(dc, region);
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            const ColumnFormat& column = *model_.columns[c];
            if (!group->IsColumnVisible(column))
                continue;
            CellInfo info;
            info.text.cat(CellText(static_cast<int>(c)));
            const int styleNumber = column.StyleOf(&Rows());
            const StyleElement* style = styleNumber > 0 ? styles_.Find(styleNumber - 1) : nullptr;
            column.CellColours(colours, style, &Rows(), info, highlighted);
            info.icon = IconImage(column.IconOf(&Rows()));
            column.PaintCell(paint, *group, info);
        }
        SelectClipRgn(dc, nullptr);
        DeleteObject(region);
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
    if (HeaderHeight() > 0)
        PaintHeader(dc, client);
    const RECT rows = RowsRect();
    const int count = RowCount();
    const int height = RowHeight();
    RECT place{rows.left, rows.top, rows.right, rows.top + height};
    for (int row = top_; row < count && place.top < rows.bottom; ++row) {
        PaintRow(dc, row, place);
        OffsetRect(&place, 0, height);
    }
    RECT below{rows.left, std::min(place.top, rows.bottom), rows.right, rows.bottom};
    FillRect(dc, &below, GetSysColorBrush(COLOR_WINDOW));
    PaintScrollBand(dc);
    PaintVcrStrip(dc);
    SelectObject(dc, oldFont);
    return true;
}
