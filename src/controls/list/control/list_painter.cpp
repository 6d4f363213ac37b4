// How a LIST's header, rows and column lines are drawn, and the lines round what a report prints of it.
#include "controls/list/control/list_painter.h"

#include "controls/list/format/format_records.h"
#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/themes/themes.h"

#include <morvane/control.h>
#include <morvane/dynstr.h>
#include <morvane/use_binding.h>

#include <vssym32.h>

#include <algorithm>
#include <vector>

namespace {

class BlackFrame {
public:
    explicit BlackFrame(HDC dc) : dc{dc}, pen{CreatePen(PS_SOLID, 1, 0)}
    {
        SaveDC(dc);
        SelectObject(dc, pen.get());
    }
    ~BlackFrame() { RestoreDC(dc, -1); }
    BlackFrame(const BlackFrame&) = delete;
    BlackFrame& operator=(const BlackFrame&) = delete;

    void Line(int fromX, int fromY, int toX, int toY) const
    {
        MoveToEx(dc, fromX, fromY, nullptr);
        LineTo(dc, toX, toY);
    }

private:
    HDC dc;
    Owned<HPEN> pen;
};

} // namespace

void FillArea(HDC dc, const RECT& area, COLORREF colour)
{
    if (area.right > area.left && area.bottom > area.top && colour != CLR_INVALID)
        FillWithColour(dc, area, colour);
}

int ListPainter::HighlightColumn(bool highlighted) const
{
    if (!highlighted || (!state_.hasFocus && state_.noBar))
        return -2;
    return state_.cursorColumn;
}

std::string ListPainter::CellText(int column) const
{
    const ColumnFormat& format = *state_.model.columns[column];
    const Ufo* value = state_.rows.GetField(format.fieldNumber - 1);
    // The row's style may show its cells in a picture of its own.
    const int styleNumber = format.StyleOf(&state_.rows);
    const StyleElement* style = styleNumber > 0 ? state_.styles.Find(styleNumber - 1) : nullptr;
    DynStr text;
    UseDesc::GetFormatted(value, text, style && style->Picture ? style->Picture.Text() : format.PictureText());
    std::string shown = text.c_str();
    if (format.DataAlignment() == Alignment::Left)
        shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
    return shown;
}

// ---- Header ----

// With visual styles each caption is a header item, hot under the pointer and sorted for the sorted column.
void ListPainter::PaintHeaderCell(HDC dc, HTHEME theme, const GroupFormat& group, const RECT& cell, bool onScreen) const
{
    const ColumnModel& model = state_.model;
    if (theme) {
        int state = HIS_NORMAL;
        for (unsigned c = group.firstColumn; c < group.endColumn; ++c) {
            const int column = static_cast<int>(c);
            const bool sorted = state_.showsSortColumn && column == state_.sortColumn;
            const bool groupHot = state_.hotGroup >= 0 && state_.hotGroup < model.GroupCount() &&
                                  model.groups[state_.hotGroup].get() == &group;
            if (column == state_.hotColumn || groupHot)
                state = sorted ? HIS_SORTEDHOT : HIS_HOT;
            else if (sorted && state == HIS_NORMAL)
                state = HIS_SORTEDNORMAL;
        }
        // Without a right border the divider falls outside.
        RECT item = cell;
        if (!group.Has(FormatFlag::RightBorder))
            item.right += 2;
        ThemeDrawBackground(theme, dc, HP_HEADERITEM, state, &item, &cell);
        return;
    }
    const COLORREF back =
        group.headerBackColour != -1 ? CellColour(group.headerBackColour) : state_.palette.HeaderBackColour(onScreen);
    FillArea(dc, cell, back);
    if (state_.raised) {
        RECT edge = cell;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    } else if (onScreen) {
        FillArea(dc, {cell.left, cell.top, cell.left + 1, cell.bottom}, GetSysColor(COLOR_BTNHIGHLIGHT));
        FillArea(dc, {cell.right - 1, cell.top, cell.right, cell.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    }
}

// The line under a group's caption, where its columns' captions begin. With visual styles it is the bottom edge of a
// header item over the caption, kept clear of the group's dividers, and under it the top edge of a hot item, so that
// the line looks etched into the header as the dividers do.
void ListPainter::PaintCaptionSeparator(HDC dc, HTHEME theme, const RECT& strip) const
{
    if (!theme) {
        FillArea(dc, strip, GetSysColor(COLOR_WINDOWFRAME));
        return;
    }
    const int left = strip.left + 2;
    const int right = strip.right - 4;
    if (right <= left)
        return;
    // The items reach 2 pixels past the line's right end, so that their dividers fall outside it.
    const RECT line{left, strip.top, right, strip.bottom};
    const RECT above{left, strip.top - HeaderHeight(), right + 2, strip.bottom};
    ThemeDrawBackground(theme, dc, HP_HEADERITEM, HIS_NORMAL, &above, &line);
    const RECT next{left, strip.bottom, right, strip.bottom + 1};
    const RECT below{left, strip.bottom, right + 2, strip.bottom + HeaderHeight()};
    ThemeDrawBackground(theme, dc, HP_HEADERITEM, HIS_HOT, &below, &next);
}

void ListPainter::PaintHeader(HDC dc, const RECT& client, bool onScreen) const
{
    const ColumnModel& model = state_.model;
    const int lineHeight = state_.lineHeight;
    const int saved = SaveDC(dc);
    const RECT band{client.left, client.top, client.right, std::min(client.top + HeaderHeight(), client.bottom)};
    const HTHEME theme = onScreen ? state_.palette.HeaderTheme() : nullptr;
    const COLORREF back = state_.palette.HeaderBackColour(onScreen);
    const COLORREF text = state_.palette.HeaderTextColour(back, onScreen);
    // Paper shows through what a report prints.
    if (onScreen)
        FillArea(dc, band, Resolved(state_.palette.ColourOfKind(ColourTriple::Background), GetSysColor(COLOR_WINDOW)));
    CellPainting paint{.dc = dc, .origin = {state_.rowArea.left, band.top}, .clip = band, .header = true};
    paint.mirrored = state_.mirrored;
    paint.transparent = !onScreen;
    paint.minLineHeight = lineHeight;
    paint.gridColour = GetSysColor(COLOR_BTNSHADOW);
    paint.window = state_.window;
    paint.headerTheme = theme;
    for (const auto& group : model.groups) {
        if (!group->Placed())
            continue;
        paint.groupRight = state_.geometry.GroupRight(*group);
        const int left = paint.origin.x + group->x;
        if (left >= band.right)
            break;
        const RECT cell{left, band.top, left + paint.groupRight, band.bottom};
        if (onScreen)
            PaintHeaderCell(dc, theme, *group, cell, onScreen);
        // The columns' captions begin under the group's own, and the first of them to have a caption draws the line
        // between the two.
        RECT separator{};
        if (group->headerSpan > 0) {
            RECT caption{left, band.top, left + paint.groupRight, band.top + group->headerSpan * lineHeight};
            SetTextColor(dc, group->headerTextColour != -1 ? CellColour(group->headerTextColour) : text);
            group->PaintHeaderText(dc, caption, band, lineHeight,
                                   TextOption::Transparent | (paint.mirrored ? unsigned{TextOption::Mirrored} : 0u));
            const RECT strip{cell.left, caption.bottom - FormatBorder(), cell.right, caption.bottom};
            if (!IntersectRect(&separator, &strip, &cell))
                separator = {};
        }
        const auto separateFrom = [&](const ColumnFormat& column) {
            if (const char* own = column.HeaderText(); !IsRectEmpty(&separator) && own && *own) {
                PaintCaptionSeparator(dc, theme, separator);
                separator = {};
            }
        };
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            const ColumnFormat& column = *model.columns[c];
            if (!group->IsColumnVisible(column)) {
                separateFrom(column);
                continue;
            }
            const bool sorted = state_.showsSortColumn && static_cast<int>(c) == state_.sortColumn;
            CellInfo info;
            info.group = group.get();
            info.textColour = column.headerTextColour != -1 ? CellColour(column.headerTextColour) : text;
            info.backColour = CellColour(column.headerBackColour);
            if (sorted && state_.colourSet[2] != NoColour)
                info.textColour = ResolveColour(state_.colourSet[2]);
            if (sorted && state_.colourSet[3] != NoColour)
                info.backColour = ResolveColour(state_.colourSet[3]);
            if (theme && info.backColour == CLR_INVALID)
                info.backColour = CLR_INVALID;
            column.PaintCell(paint, info);
            separateFrom(column);
            if (!theme && onScreen && group->ColumnCount() > 1) {
                RECT edge = column.CellRect(*group, paint.origin, true, paint.groupRight);
                DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
            }
        }
    }
    if (onScreen && !theme && !state_.raised)
        FillArea(dc, {band.left, band.bottom - 1, band.right, band.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    RestoreDC(dc, saved);
}

// ---- Rows ----

void ListPainter::BuildCellInfo(CellInfo& info, int highlight, int column) const
{
    BuildCellInfo(info, highlight, column, state_.palette.CellColourDefaults());
}

void ListPainter::BuildCellInfo(CellInfo& info, int highlight, int column, const ListCellColours& colours) const
{
    const ColumnModel& model = state_.model;
    const ColumnFormat& format = *model.columns[column];
    // Without the focus a list with a selection box shows only the box, not the bar.
    const bool barShown = state_.hasFocus || (!state_.selectionBox && !state_.noBar);
    const bool lit = highlight == -1 || highlight == column;
    info.text.cat(CellText(column));
    if (const int group = model.GroupOfColumn(column); group >= 0)
        info.group = model.groups[group].get();
    const int styleNumber = format.StyleOf(&state_.rows);
    const StyleElement* style = styleNumber > 0 ? state_.styles.Find(styleNumber - 1) : nullptr;
    format.CellColours(colours, style, &state_.rows, info, lit && barShown);
    if (!lit && column == state_.sortColumn) {
        if (state_.colourSet[5] != NoColour)
            info.backColour = ResolveColour(state_.colourSet[5]);
        if (state_.colourSet[4] != NoColour)
            info.textColour = ResolveColour(state_.colourSet[4]);
    }
    if (state_.window && !IsWindowEnabled(state_.window))
        info.textColour = control::DisabledTextColor(info.backColour == CLR_INVALID ? CellColour(colours.background)
                                                                                    : info.backColour);
    info.icon = state_.icons.Image(format.IconOf(&state_.rows));
}

void ListPainter::PaintRow(HDC dc, int row, const RECT& place, bool onScreen, bool highlighted) const
{
    const ColumnModel& model = state_.model;
    const int highlight = HighlightColumn(onScreen && highlighted);
    const ListCellColours defaults = state_.palette.CellColourDefaults();
    const COLORREF plainBack = CellColour(defaults.background);
    state_.rows.SetRecord(row);
    CellPainting paint{.dc = dc, .origin = {place.left, place.top}, .clip = place};
    paint.mirrored = state_.mirrored;
    paint.transparent = !onScreen;
    paint.textOffsetY = std::max((state_.lineHeight - state_.charHeight) / 2, 0);
    paint.gridColour = state_.gridColour;
    paint.row = row;
    const Unwound<Selected> gridPen{dc, onScreen ? state_.palette.GridPen() : nullptr};
    for (const auto& group : model.groups) {
        if (!group->Placed())
            continue;
        paint.groupRight = state_.geometry.GroupRight(*group);
        SetBkColor(dc, plainBack);
        RECT span{place.left + group->x, place.top, place.left + group->x + paint.groupRight, place.bottom};
        RECT clip{};
        if (!IntersectRect(&clip, &span, &place))
            continue;
        paint.clip = clip;
        // A virtual list's procedure answers the cells' texts and may raise; the unwinding then takes the clip off the
        // DC and frees its region as leaving the group does.
        const Unwound<Owned<HRGN>> region{CreateRectRgnIndirect(&clip)};
        SelectClipRgn(dc, region->get());
        const Finally unclip{[dc] { SelectClipRgn(dc, nullptr); }};
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            const ColumnFormat& column = *model.columns[c];
            if (!group->IsColumnVisible(column))
                continue;
            CellInfo info;
            BuildCellInfo(info, highlight, static_cast<int>(c), defaults);
            const bool lit = highlight == -1 || highlight == static_cast<int>(c);
            paint.selected = lit;
            column.PaintCell(paint, info);
        }
        // Paper shows through between the cells of a printed row.
        if (onScreen) {
            SetBkColor(dc, plainBack);
            group->FillGaps(paint, model.columns);
            group->DrawRightBorder(dc, place);
        }
    }
    // Right of the groups, of which the last may reach the right edge.
    int right = state_.rowArea.left;
    for (const auto& group : model.groups) {
        if (group->Placed())
            right =
                std::max(right, static_cast<int>(state_.rowArea.left) + group->x + state_.geometry.GroupRight(*group));
    }
    if (onScreen && right < place.right)
        FillArea(dc, {right, place.top, place.right, place.bottom}, plainBack);
}

// In a group of several lines a column's line would cut through the cells of the other lines, so a line runs the whole
// height only where every line of the group has one; within a row each cell draws its own.
void ListPainter::PaintColumnLines(HDC dc) const
{
    const RECT& rowArea = state_.rowArea;
    const int top = rowArea.top + HeaderHeight();
    for (const auto& group : state_.model.groups) {
        if (!group->Placed())
            continue;
        const int left = rowArea.left + group->x;
        const int right = left + state_.geometry.GroupRight(*group);
        std::vector<std::vector<int>> lines{{}};
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            const ColumnFormat& column = *state_.model.columns[c];
            const int x = state_.geometry.ColumnRight(static_cast<int>(c));
            if (group->IsColumnVisible(column) && x > left && x <= right && column.HasRightLine(0, *group))
                lines.back().push_back(x);
            if (column.Has(FormatFlag::LineEnd) && c + 1 < group->endColumn)
                lines.emplace_back();
        }
        for (const int x : lines.front()) {
            if (std::ranges::all_of(lines, [x](const auto& line) { return std::ranges::count(line, x) > 0; }))
                FillArea(dc, {x - FormatBorder(), top, x, rowArea.bottom}, state_.gridColour);
        }
    }
}

// ---- Printing ----

void ListPainter::PrintFrame(HDC dc, const RECT& client, int part, int spanHeight, int rowHeight) const
{
    const BlackFrame frame{dc};
    if (part == 2)
        return frame.Line(client.left, rowHeight - 1, client.right, rowHeight - 1);
    if (part == 1) {
        frame.Line(client.left, 0, client.right, 0);
        frame.Line(client.left, HeaderHeight() - 1, client.right, HeaderHeight() - 1);
    }
    frame.Line(client.left, 0, client.left, spanHeight);
    frame.Line(client.right - 1, 0, client.right - 1, spanHeight);
    if (spanHeight <= 0)
        return;
    // Between the groups; the lines inside a group are the cells' own.
    const RECT span{state_.rowArea.left, 0, state_.rowArea.right, spanHeight};
    for (const auto& group : state_.model.groups)
        group->DrawRightBorder(dc, span);
}
