// How a LIST paints its header and the rows on show: into a bitmap of the client area that is copied in one blit, and
// then the focus mark directly on the window, where it can be taken away and drawn again without a repaint.
#include "controls/list/control/list_control.h"

#include "controls/list/columns/column_cells.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"

#include <morvane/brushes.h>
#include <morvane/child_list.h>
#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/fonts.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

namespace {

void Fill(HDC dc, const RECT& area, COLORREF colour)
{
    if (area.right > area.left && area.bottom > area.top && colour != CLR_INVALID)
        FillWithColour(dc, area, colour);
}

// Restores the error state that formatting a cell may leave behind.
class KeptErrors {
public:
    KeptErrors() { Mor$pusherrcodes(); }
    ~KeptErrors() { Mor$poperrcodes(); }
    KeptErrors(const KeptErrors&) = delete;
    KeptErrors& operator=(const KeptErrors&) = delete;
};

} // namespace

RECT ListControl::RowsRect() const
{
    RECT rows = rowArea;
    rows.top = std::min(rows.top + HeaderHeight(), rows.bottom);
    return rows;
}

RECT ListControl::RowRect(int row) const
{
    RECT rect = RowsRect();
    rect.top += (row - rowStepper.top) * RowHeight();
    rect.bottom = rect.top + RowHeight();
    return rect;
}

int ListControl::RowAtPoint(POINT point) const
{
    if (point.y < rowArea.top + HeaderHeight())
        return -1;
    if (point.y >= rowArea.bottom)
        return -2;
    const int row = rowStepper.top + (point.y - rowArea.top - HeaderHeight()) / std::max(RowHeight(), 1);
    return row < RowCount() ? row : -2;
}

std::string ListControl::CellText(int column) const
{
    const ColumnFormat& format = *model_.columns[column];
    const Ufo* value = Rows().GetField(format.fieldNumber - 1);
    // The row's style may show its cells in a picture of its own.
    const int styleNumber = format.StyleOf(&Rows());
    const StyleElement* style = styleNumber > 0 ? styles_.Find(styleNumber - 1) : nullptr;
    DynStr text;
    UseDesc::GetFormatted(value, text, style && style->Picture ? style->Picture.Text() : format.PictureText());
    std::string shown = text.c_str();
    if (format.DataAlignment() == Alignment::Left)
        shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
    return shown;
}

// Without a background of its own or of its container, a list is the window colour.
BrushDescriptor* ListControl::getcolorbrush(int kind, bool useDefault) const
{
    if (kind == ColourTriple::Background)
        return ColourEntry(kind, false, useDefault ? StockSysBrushes.window : nullptr);
    return BorderedControl::getcolorbrush(kind, useDefault);
}

// ---- Colours and highlight ----

bool ListControl::RowHighlighted(int row) const
{
    if (hwnd && !IsWindowEnabled(hwnd))
        return false;
    if (rowModel_.marks) {
        const_cast<BitSet&>(rowModel_.marked).Grow(RowCount());
        return IsMarked(row);
    }
    return row == selected_;
}

int ListControl::HighlightColumn(bool highlighted) const
{
    if (!highlighted || (!hasFocus_ && HasFlag(Attr::Round)))
        return -2;
    return CellMode() ? columnStepper.column : -1;
}

// ---- Header ----

// With visual styles each caption is a header item, hot under the pointer and sorted for the sorted column.
void ListControl::PaintHeaderCell(HDC dc, HTHEME theme, const GroupFormat& group, const RECT& cell, bool onScreen) const
{
    if (theme) {
        int state = HIS_NORMAL;
        for (unsigned c = group.firstColumn; c < group.endColumn; ++c) {
            const int column = static_cast<int>(c);
            const bool sorted = showsSortColumn_ && column == sortColumn;
            const bool groupHot = headerHover_.hotGroup >= 0 && headerHover_.hotGroup < model_.GroupCount() &&
                                  model_.groups[headerHover_.hotGroup].get() == &group;
            if (column == headerHover_.hotColumn || groupHot)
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
        group.headerBackColour != -1 ? CellColour(group.headerBackColour) : palette_.HeaderBackColour(onScreen);
    Fill(dc, cell, back);
    if (HasMode(Mode::Look3D) && !HasFlag(Attr::Flat)) {
        RECT edge = cell;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    } else if (onScreen) {
        Fill(dc, {cell.left, cell.top, cell.left + 1, cell.bottom}, GetSysColor(COLOR_BTNHIGHLIGHT));
        Fill(dc, {cell.right - 1, cell.top, cell.right, cell.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    }
}

// The line under a group's caption, where its columns' captions begin. With visual styles it is the bottom edge of a
// header item over the caption, kept clear of the group's dividers, and under it the top edge of a hot item, so that
// the line looks etched into the header as the dividers do.
void ListControl::PaintCaptionSeparator(HDC dc, HTHEME theme, const RECT& strip) const
{
    if (!theme) {
        Fill(dc, strip, GetSysColor(COLOR_WINDOWFRAME));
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

void ListControl::PaintHeader(HDC dc, const RECT& client, bool onScreen) const
{
    const int saved = SaveDC(dc);
    const RECT band{client.left, client.top, client.right, std::min(client.top + HeaderHeight(), client.bottom)};
    const HTHEME theme = onScreen ? palette_.HeaderTheme() : nullptr;
    const COLORREF back = palette_.HeaderBackColour(onScreen);
    const COLORREF text = palette_.HeaderTextColour(back, onScreen);
    // Paper shows through what a report prints.
    if (onScreen)
        Fill(dc, band, Resolved(palette_.ColourOfKind(ColourTriple::Background), GetSysColor(COLOR_WINDOW)));
    CellPainting paint{.dc = dc, .origin = {rowArea.left, band.top}, .clip = band, .header = true};
    paint.mirrored = layout == ReadingOrder::RightToLeft;
    paint.transparent = !onScreen;
    paint.minLineHeight = lineHeight_;
    paint.gridColour = GetSysColor(COLOR_BTNSHADOW);
    paint.window = hwnd;
    paint.headerTheme = theme;
    for (const auto& group : model_.groups) {
        if (!group->Placed())
            continue;
        paint.groupRight = geometry_.GroupRight(*group);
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
            RECT caption{left, band.top, left + paint.groupRight, band.top + group->headerSpan * lineHeight_};
            SetTextColor(dc, group->headerTextColour != -1 ? CellColour(group->headerTextColour) : text);
            group->PaintHeaderText(dc, caption, band, lineHeight_,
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
            const ColumnFormat& column = *model_.columns[c];
            if (!group->IsColumnVisible(column)) {
                separateFrom(column);
                continue;
            }
            const bool sorted = showsSortColumn_ && static_cast<int>(c) == sortColumn;
            CellInfo info;
            info.group = group.get();
            info.textColour = column.headerTextColour != -1 ? CellColour(column.headerTextColour) : text;
            info.backColour = CellColour(column.headerBackColour);
            if (sorted && colorSet[2] != NoColour)
                info.textColour = ResolveColour(colorSet[2]);
            if (sorted && colorSet[3] != NoColour)
                info.backColour = ResolveColour(colorSet[3]);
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
    if (onScreen && !theme && !(HasMode(Mode::Look3D) && !HasFlag(Attr::Flat)))
        Fill(dc, {band.left, band.bottom - 1, band.right, band.bottom}, GetSysColor(COLOR_WINDOWFRAME));
    RestoreDC(dc, saved);
}

// ---- Rows ----

// The cell of a column in the source's current record; the highlight column is -2 for none and -1 for the row.
void ListControl::BuildCellInfo(CellInfo& info, int highlight, int column) const
{
    BuildCellInfo(info, highlight, column, palette_.CellColourDefaults());
}

void ListControl::BuildCellInfo(CellInfo& info, int highlight, int column, const ListCellColours& colours) const
{
    const ColumnFormat& format = *model_.columns[column];
    // Without the focus a list with a selection box shows only the box, not the bar.
    const bool barShown = hasFocus_ || (boxColor_ == NoColour && !HasFlag(Attr::Round));
    const bool lit = highlight == -1 || highlight == column;
    info.text.cat(CellText(column));
    if (const int group = model_.GroupOfColumn(column); group >= 0)
        info.group = model_.groups[group].get();
    const int styleNumber = format.StyleOf(&Rows());
    const StyleElement* style = styleNumber > 0 ? styles_.Find(styleNumber - 1) : nullptr;
    format.CellColours(colours, style, &Rows(), info, lit && barShown);
    if (!lit && column == sortColumn) {
        if (colorSet[5] != NoColour)
            info.backColour = ResolveColour(colorSet[5]);
        if (colorSet[4] != NoColour)
            info.textColour = ResolveColour(colorSet[4]);
    }
    if (hwnd && !IsWindowEnabled(hwnd))
        info.textColour =
            DisabledTextColor(info.backColour == CLR_INVALID ? CellColour(colours.background) : info.backColour);
    info.icon = icons_.Image(format.IconOf(&Rows()));
}

CellInfo* ListControl::CellInfoAt(int row, int withHighlight)
{
    const int column = columnStepper.column;
    if (row < 0 || row >= RowCount() || column < 0 || column >= model_.ColumnCount())
        return nullptr;
    Rows().SetRecord(row);
    auto* info = new CellInfo;
    BuildCellInfo(*info, withHighlight ? HighlightColumn(RowHighlighted(row)) : -2, column);
    return info;
}

void ListControl::PaintRowAt(HDC dc, const RECT& place, bool highlighted, int row) const
{
    if (row >= 0 && row < RowCount())
        PaintRow(dc, row, place, true, highlighted);
}

void ListControl::PaintRow(HDC dc, int row, const RECT& place, bool onScreen, bool highlighted) const
{
    const int highlight = HighlightColumn(onScreen && highlighted);
    const ListCellColours defaults = palette_.CellColourDefaults();
    const COLORREF plainBack = CellColour(defaults.background);
    Rows().SetRecord(row);
    CellPainting paint{.dc = dc, .origin = {place.left, place.top}, .clip = place};
    paint.mirrored = layout == ReadingOrder::RightToLeft;
    paint.transparent = !onScreen;
    paint.textOffsetY = std::max((lineHeight_ - charHeight) / 2, 0);
    paint.gridColour = gridColor;
    paint.row = row;
    const Selected gridPen{dc, onScreen ? palette_.GridPen() : nullptr};
    for (const auto& group : model_.groups) {
        if (!group->Placed())
            continue;
        paint.groupRight = geometry_.GroupRight(*group);
        SetBkColor(dc, plainBack);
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
            BuildCellInfo(info, highlight, static_cast<int>(c), defaults);
            const bool lit = highlight == -1 || highlight == static_cast<int>(c);
            paint.selected = lit;
            column.PaintCell(paint, info);
        }
        // Paper shows through between the cells of a printed row.
        if (onScreen) {
            SetBkColor(dc, plainBack);
            group->FillGaps(paint, model_.columns);
            group->DrawRightBorder(dc, place);
        }
        SelectClipRgn(dc, nullptr);
        DeleteObject(region);
    }
    // Right of the groups, of which the last may reach the right edge.
    int right = rowArea.left;
    for (const auto& group : model_.groups) {
        if (group->Placed())
            right = std::max(right, static_cast<int>(rowArea.left) + group->x + geometry_.GroupRight(*group));
    }
    if (onScreen && right < place.right)
        Fill(dc, {right, place.top, place.right, place.bottom}, plainBack);
}

// In a group of several lines a column's line would cut through the cells of the other lines, so a line runs the whole
// height only where every line of the group has one; within a row each cell draws its own.
void ListControl::PaintColumnLines(HDC dc) const
{
    const int top = rowArea.top + HeaderHeight();
    for (const auto& group : model_.groups) {
        if (!group->Placed())
            continue;
        const int left = rowArea.left + group->x;
        const int right = left + geometry_.GroupRight(*group);
        std::vector<std::vector<int>> lines{{}};
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            const ColumnFormat& column = *model_.columns[c];
            const int x = geometry_.ColumnRight(static_cast<int>(c));
            if (group->IsColumnVisible(column) && x > left && x <= right && column.HasRightLine(0, *group))
                lines.back().push_back(x);
            if (column.Has(FormatFlag::LineEnd) && c + 1 < group->endColumn)
                lines.emplace_back();
        }
        for (const int x : lines.front()) {
            if (std::ranges::all_of(lines, [x](const auto& line) { return std::ranges::count(line, x) > 0; }))
                Fill(dc, {x - FormatBorder(), top, x, rowArea.bottom}, gridColor);
        }
    }
}

bool ListControl::Paint(HDC target, const RECT* area, unsigned)
{
    const KeptErrors keptErrors;
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT update = area ? *area : client;
    const Owned<HDC> memory{CreateCompatibleDC(target)};
    const Owned<HBITMAP> bitmap{
        CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1))};
    const HDC dc = memory && bitmap ? memory.get() : target;
    const HGDIOBJ oldBitmap = dc != target ? SelectObject(dc, bitmap.get()) : nullptr;
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    const COLORREF background = Resolved(palette_.ColourOfKind(ColourTriple::Background), GetSysColor(COLOR_WINDOW));
    // The strips below the rows: the VCR buttons' place and the horizontal bar's.
    Fill(dc, {client.left, rowArea.bottom, client.right, client.bottom}, GetSysColor(COLOR_BTNFACE));
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rowArea.left, rowArea.top, rowArea.right, rowArea.bottom);
    if (HeaderHeight() != 0 && update.top < rowArea.top + HeaderHeight())
        PaintHeader(dc, rowArea, true);
    const RECT rows = RowsRect();
    const int count = RowCount();
    RECT place{rows.left, rows.top, rows.right, rows.top + RowHeight()};
    for (int row = rowStepper.top; row < count && place.top < rows.bottom; ++row) {
        if (place.bottom > update.top && place.top < update.bottom)
            PaintRowAt(dc, place, RowHighlighted(row), row);
        OffsetRect(&place, 0, RowHeight());
    }
    Fill(dc, {rows.left, std::min(place.top, rows.bottom), rows.right, rows.bottom}, background);
    PaintColumnLines(dc);
    RestoreDC(dc, saved);
    PaintScrollBand(model_, dc, RowsRect());
    vcr_.PaintVcrStrip(dc);
    SelectObject(dc, oldFont);
    if (dc != target) {
        BitBlt(target, update.left, update.top, update.right - update.left, update.bottom - update.top, dc, update.left,
               update.top, SRCCOPY);
        SelectObject(dc, oldBitmap);
    }
    if ((boxColor_ != NoColour && !hasFocus_ && !HasFlag(Attr::Round)) || focusMark_.Drawn()) {
        // The blit has covered the old dotted mark.
        if (boxColor_ == NoColour)
            focusMark_.ForgetDrawn();
        focusMark_.ShowFocusMark(target);
    }
    return true;
}

void ListControl::RedrawRows()
{
    if (hwnd)
        InvalidateRect(hwnd, &rowArea, FALSE);
}

void ListControl::RedrawTreeColumn(int column)
{
    if (!hwnd || column < 0 || column >= model_.ColumnCount())
        return;
    const int g = model_.GroupOfColumn(column);
    if (g < 0 || !model_.groups[g]->Placed())
        return;
    RECT strip{geometry_.ColumnLeft(column), rowArea.top + HeaderHeight(), geometry_.ColumnRight(column),
               rowArea.bottom};
    if (IntersectRect(&strip, &strip, &rowArea))
        InvalidateRect(hwnd, &strip, FALSE);
}

void ListControl::RedrawArea(const RECT& area)
{
    if (!hwnd || IsRedrawLocked() || !IsShown() || !IsWindowVisible(hwnd))
        return;
    if (ChildList* container = HasFlag(Attr::Trn) ? BackgroundContainer() : nullptr) {
        const RECT beneath = Mapped(area, hwnd, container->ClientHwnd());
        RedrawWindow(container->ClientHwnd(), &beneath, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
        return;
    }
    RedrawWindow(hwnd, &area, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void ListControl::RedrawAfterMove()
{
    if (!hwnd)
        return;
    RECT before{};
    GetWindowRect(hwnd, &before);
    ApplyBorder(false);
    RECT after{};
    GetWindowRect(hwnd, &after);
    RECT both{};
    UnionRect(&both, &before, &after);
    RedrawArea(Mapped(both, nullptr, hwnd));
}

// Rows follow the font unless the program set their height.
void ListControl::FontChanged()
{
    BorderedControl::FontChanged();
    styles_.Init(GetFontHolder(), Font(), inReport);
    if (creatingList_ || lineHeightSetting != 0)
        return;
    formatting_.MeasureRows();
    scroller_.ComputeRowArea();
    scroller_.UpdateVScroll();
    scroller_.ScrollTo(rowStepper.top);
    RedrawRows();
}

BorderStyle ListControl::WantedBorderKind() const
{
    if ((listFlags & ListFlag::DropDown) || inReport)
        return Border::Line;
    if (HasFlag(Attr::Trn) || (listFlags & ListFlag::ComboList))
        return Border::None;
    return IsThemed() || (HasMode(Mode::Look3D) && !HasFlag(Attr::Flat)) ? Border::Edge : Border::Line;
}

bool ListControl::PaintNonClient(HRGN update)
{
    if (!IsThemed() || (listFlags & (ListFlag::DropDown | ListFlag::ComboList)) || !GetTheme())
        return false;
    DefaultProc(WM_NCPAINT, reinterpret_cast<WPARAM>(update), 0);
    const int state = enabled() && IsWindowEnabled(hwnd) ? 1 : 4;
    PaintThemedBorder(LVP_LISTITEM, state, update, false);
    return true;
}

void ListControl::ThemeChanged()
{
    palette_.ThemeChanged();
    BorderedControl::ThemeChanged();
    RedrawRows();
}

void ListControl::FocusChanged(bool gained)
{
    if (!hwnd)
        return;
    {
        const WindowDC dc{hwnd};
        if (gained) {
            hasFocus_ = true;
            focusMark_.ShowGainingFocus(dc.get());
        } else {
            hasFocus_ = false;
            focusMark_.HideLosingFocus(dc.get());
        }
    }
    // The bar's colours depend on the focus.
    scroller_.InvalidateRow(selected_);
}
