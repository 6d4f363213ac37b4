// How a LIST paints its header and the rows on show: into a bitmap of the client area that is copied in one blit, and
// then the focus mark directly on the window, where it can be taken away and drawn again without a repaint.
#include "controls/list/control/list_control.h"

#include "controls/list/control/list_painter.h"
#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"

#include <morvane/brushes.h>
#include <morvane/child_list.h>
#include <morvane/errors.h>
#include <morvane/fonts.h>
#include <morvane/reportscreen.h>

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

namespace {

// Restores the error state that formatting a cell may leave behind.
class KeptErrors {
public:
    KeptErrors() { Mor$pusherrcodes(); }
    ~KeptErrors() { Mor$poperrcodes(); }
    KeptErrors(const KeptErrors&) = delete;
    KeptErrors& operator=(const KeptErrors&) = delete;
};

} // namespace

// Without a background of its own or of its container, a list is the window colour.
BrushDescriptor* ListControl::getcolorbrush(int kind, bool useDefault) const
{
    if (kind == ColourTriple::Background)
        return ColourEntry(kind, false, useDefault ? StockSysBrushes.window : nullptr);
    return BorderedControl::getcolorbrush(kind, useDefault);
}

ColourValue ListControl::ControlColour(int kind) const
{
    if (drawtransparent())
        return colours.ColourValue(kind);
    const BrushDescriptor* brush = getcolorbrush(kind, true);
    return brush ? brush->Colour() : NoColour;
}

ColourValue ListControl::FontColour() const
{
    return Font() ? Font()->GetColour() : NoColour;
}

// ---- Rows ----

CellInfo* ListControl::CellInfoAt(int row, int withHighlight)
{
    const int column = columnStepper.column;
    if (row < 0 || row >= RowCount() || column < 0 || column >= model_.ColumnCount())
        return nullptr;
    Rows().SetRecord(row);
    auto* info = new CellInfo;
    const ListPainter painter{PaintState()};
    // A disabled list lights no row.
    const bool highlighted = (!hwnd || IsWindowEnabled(hwnd)) && selection_.RowHighlighted(row);
    painter.BuildCellInfo(*info, withHighlight ? painter.HighlightColumn(highlighted) : -2, column);
    return info;
}

ListPaintState ListControl::PaintState() const
{
    return {.model = model_,
            .geometry = geometry_,
            .styles = styles_,
            .palette = palette_,
            .icons = icons_,
            .rows = Rows(),
            .colourSet = palette_.colourSet,
            .window = hwnd,
            .rowArea = rowArea,
            .lineHeight = lineHeight_,
            .charHeight = charHeight,
            .gridColour = palette_.gridColour,
            .sortColumn = palette_.sortColumn,
            .showsSortColumn = palette_.showsSortColumn,
            .hotColumn = headerHover_.hotColumn,
            .hotGroup = headerHover_.hotGroup,
            .hasFocus = focusMark_.HasFocus(),
            .selectionBox = focusMark_.boxColour != NoColour,
            .noBar = HasFlag(Attr::Round),
            .cursorColumn = selection_.CellMode() ? columnStepper.column : -1,
            .raised = Raised(),
            .mirrored = layout == ReadingOrder::RightToLeft};
}

bool ListControl::Paint(HDC target, const RECT* area, unsigned)
{
    const KeptErrors keptErrors;
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT update = area ? *area : client;
    // The rows ask a virtual list's procedure, which may raise: the unwinding then frees the bitmap and its DC.
    const Unwound<Owned<HDC>> memory{CreateCompatibleDC(target)};
    const Unwound<Owned<HBITMAP>> bitmap{
        CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1))};
    const HDC dc = *memory && *bitmap ? memory->get() : target;
    const Unwound<Selected> drawnInto{dc, dc != target ? bitmap->get() : nullptr};
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    const COLORREF background = Resolved(palette_.ColourOfKind(ColourTriple::Background), GetSysColor(COLOR_WINDOW));
    // The strips below the rows: the VCR buttons' place and the horizontal bar's.
    FillArea(dc, {client.left, rowArea.bottom, client.right, client.bottom}, GetSysColor(COLOR_BTNFACE));
    const ListPainter painter{PaintState()};
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rowArea.left, rowArea.top, rowArea.right, rowArea.bottom);
    if (rowGeometry.HeaderHeight() != 0 && update.top < rowArea.top + rowGeometry.HeaderHeight())
        painter.PaintHeader(dc, rowArea, true);
    const RECT rows = rowGeometry.RowsRect();
    const int count = RowCount();
    RECT place{rows.left, rows.top, rows.right, rows.top + rowGeometry.RowHeight()};
    for (int row = rowStepper.top; row < count && place.top < rows.bottom; ++row) {
        if (place.bottom > update.top && place.top < update.bottom) {
            const bool highlighted = (!hwnd || IsWindowEnabled(hwnd)) && selection_.RowHighlighted(row);
            if (ValidRow(row))
                painter.PaintRow(dc, row, place, true, highlighted);
        }
        OffsetRect(&place, 0, rowGeometry.RowHeight());
    }
    FillArea(dc, {rows.left, std::min(place.top, rows.bottom), rows.right, rows.bottom}, background);
    painter.PaintColumnLines(dc);
    RestoreDC(dc, saved);
    PaintScrollBand(model_, dc, rowGeometry.RowsRect());
    vcr_.PaintVcrStrip(dc);
    SelectObject(dc, oldFont);
    if (dc != target) {
        BitBlt(target, update.left, update.top, update.right - update.left, update.bottom - update.top, dc, update.left,
               update.top, SRCCOPY);
    }
    if ((focusMark_.boxColour != NoColour && !focusMark_.HasFocus() && !HasFlag(Attr::Round)) || focusMark_.Drawn()) {
        // The blit has covered the old dotted mark.
        if (focusMark_.boxColour == NoColour)
            focusMark_.ForgetDrawn();
        focusMark_.ShowFocusMark(target);
    }
    return true;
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
    scroller_.InvalidateRows();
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
    scroller_.InvalidateRows();
}
