// Where the focus mark of a LIST stands, and drawing and removing it.
#include "controls/list/control/list_focus_mark.h"
#include "controls/list/control/list_control.h"
#include "foundation/support/scopes.h"

#include <morvane/brushes.h>

#include <algorithm>

RECT ListFocusMark::FocusCellRect(int row, int column) const
{
    return MarkRect(row, column, list_.selection_.CellMode());
}

RECT ListFocusMark::CellRect(int row, int column) const
{
    return MarkRect(row, column, true);
}

RECT ListFocusMark::MarkRect(int row, int column, bool byCell) const
{
    RECT rect = list_.rowGeometry.RowRect(row);
    if (byCell && column >= 0 && column < list_.model_.ColumnCount()) {
        rect = list_.geometry_.CellRectInRow(rect, list_.ValidRow(row) ? row : -1, column);
        if (IsRectEmpty(&rect))
            return {};
    } else if (const int start = list_.geometry_.FocusStartColumn(); start >= 0) {
        // The mark starts where the text of that column starts.
        rect.left = list_.geometry_.ColumnLeft(start) +
                    list_.model_.columns[start]->GlyphRoom(0, nullptr, list_.ValidRow(row) ? row : -1);
    }
    rect.bottom = std::min(rect.bottom, list_.rowArea.bottom);
    rect.top = std::max<LONG>(rect.top, list_.rowArea.top + list_.rowGeometry.HeaderHeight());
    rect.right = std::min(rect.right, list_.rowArea.right);
    if (rect.bottom <= rect.top || rect.right <= rect.left)
        return {};
    return rect;
}

// The mark reaches no further right than the columns.
void ListFocusMark::SetFocusRect(int row, int column)
{
    focusRect = FocusCellRect(row, column);
    int right = list_.rowArea.left;
    for (int c = 0; c < list_.model_.ColumnCount(); ++c) {
        const int g = list_.model_.GroupOfColumn(c);
        if (g >= 0 && list_.model_.groups[g]->Placed())
            right = std::max(right, list_.geometry_.ColumnRight(c));
    }
    focusRect.right = std::min<LONG>(focusRect.right, right);
    if (focusRect.right <= focusRect.left)
        focusRect = {};
}

void ListFocusMark::DrawFocusMark(HDC dc)
{
    if (IsRectEmpty(&focusRect))
        return;
    if (list_.boxColor_ == NoColour) {
        DrawFocusRect(dc, &focusRect);
        return;
    }
    const bool framed = !list_.ValidRow(list_.selection_.Row()) || !(list_.hasFocus_ || list_.HasFlag(Attr::Round));
    if (framed) {
        FrameSelectionBox(dc);
        if (!list_.ValidRow(list_.selection_.Row()))
            boxDrawn_ = true;
    } else if (gainingFocus_) {
        InvalidateRect(list_.hwnd, &focusRect, FALSE);
    }
}

void ListFocusMark::FrameSelectionBox(HDC dc) const
{
    const SharedBrush brush{static_cast<ColourValue>(list_.boxColor_)};
    FrameRect(dc, &focusRect, static_cast<HBRUSH>(*brush.get()));
}

void ListFocusMark::HideFocusMark(HDC dc)
{
    if (!markDrawn_)
        return;
    if (list_.boxColor_ == NoColour) {
        DrawFocusRect(dc, &focusRect);
    } else if (boxDrawn_) {
        boxDrawn_ = false;
        InvalidateRect(list_.hwnd, &focusRect, FALSE);
    } else if (losingFocus_) {
        InvalidateRect(list_.hwnd, &focusRect, FALSE);
    }
    markDrawn_ = false;
}

void ListFocusMark::ShowFocusMark(HDC dc)
{
    // The editors show where the cells are.
    if (list_.editors_.Any())
        return;
    MoveFocusMark(dc, list_.selection_.Row(), list_.columnStepper.column);
}

// A list without a selection shows its mark on the first row.
void ListFocusMark::MoveFocusMark(HDC dc, int row, int column)
{
    if (!list_.ValidRow(row)) {
        row = 0;
        column = 0;
        if (list_.boxColor_ == NoColour)
            HideFocusMark(dc);
    } else {
        HideFocusMark(dc);
    }
    if (list_.RowCount() == 0) {
        focusRect = {};
        return;
    }
    SetFocusRect(row, column);
    DrawFocusMark(dc);
    markDrawn_ = true;
}

void ListFocusMark::ShowGainingFocus(HDC dc)
{
    gainingFocus_ = true;
    ShowFocusMark(dc);
    gainingFocus_ = false;
}

void ListFocusMark::HideLosingFocus(HDC dc)
{
    losingFocus_ = true;
    HideFocusMark(dc);
    losingFocus_ = false;
}

void ListFocusMark::DrawAt(HDC dc, const RECT& place)
{
    focusRect = place;
    markDrawn_ = true;
    DrawFocusMark(dc);
}

void ListFocusMark::FocusChanged(bool gained)
{
    if (!list_.hwnd)
        return;
    {
        const WindowDC dc{list_.hwnd};
        list_.hasFocus_ = gained;
        if (gained)
            ShowGainingFocus(dc.get());
        else
            HideLosingFocus(dc.get());
    }
    // The bar's colours depend on the focus.
    list_.scroller_.InvalidateRow(list_.selection_.Row());
}
