// Where the focus mark of a LIST stands, and drawing and removing it.
#include "controls/list/control/list_focus_mark.h"
#include "controls/list/control/list_editors.h"
#include "controls/list/control/list_row_geometry.h"
#include "controls/list/control/list_rows.h"
#include "controls/list/control/list_selection.h"
#include "controls/list/control/list_steppers.h"
#include "foundation/support/scopes.h"

#include <morvane/brushes.h>

#include <algorithm>

// Works out where the focus mark stands, draws it and takes it away again. MarkRect turns a row
// and column into a clipped rectangle, SetFocusRect stores it in focusRect, and both drawing and
// hiding work on that stored place. Without a box colour the mark is a dotted rectangle that a
// second drawing erases; with one it is a solid frame, removed by invalidating its area.
// MoveFocusMark ties the steps together, and FocusChanged runs them when the focus comes or goes.
RECT ListFocusMark::FocusCellRect(int row, int column) const
{
    return MarkRect(row, column, parts_.selection.CellMode());
}

RECT ListFocusMark::CellRect(int row, int column) const
{
    return MarkRect(row, column, true);
}

// Starts from the whole row and narrows it to the cell. Without byCell, or with a column out of
// range, the row stays whole except that its left edge may move to the focus start column.
RECT ListFocusMark::MarkRect(int row, int column, bool byCell) const
{
    RECT rect = parts_.rowGeometry.RowRect(row);
    if (byCell && column >= 0 && column < parts_.columns.ColumnCount()) {
        rect = parts_.geometry.CellRectInRow(rect, ValidRow(row) ? row : -1, column);
        if (IsRectEmpty(&rect))
            return {};
    } else if (const int start = parts_.geometry.FocusStartColumn(); start >= 0) {
        // The mark starts where the text of that column starts.
        rect.left = parts_.geometry.ColumnLeft(start) +
                    parts_.columns.columns[start]->GlyphRoom(0, nullptr, ValidRow(row) ? row : -1);
    }
    // Clips to the rows below the header. With the area's top at 0 and a header of 20, a row from
    // 10 to 26 keeps 20 to 26, while one from 4 to 20 becomes empty.
    rect.bottom = std::min(rect.bottom, parts_.geometry.RowArea().bottom);
    rect.top = std::max<LONG>(rect.top, parts_.geometry.RowArea().top + parts_.rowGeometry.HeaderHeight());
    rect.right = std::min(rect.right, parts_.geometry.RowArea().right);
    if (rect.bottom <= rect.top || rect.right <= rect.left)
        return {};
    return rect;
}

bool ListFocusMark::ValidRow(int row) const
{
    return row >= 0 && row < parts_.rows.Shown().RecordCount();
}

// The mark reaches no further right than the columns.
void ListFocusMark::SetFocusRect(int row, int column)
{
    focusRect = FocusCellRect(row, column);
    // Only columns of placed groups count. If they end at 180 and the row reaches 300, the mark
    // ends at 180; with no placed group it is empty.
    int right = parts_.geometry.RowArea().left;
    for (int c = 0; c < parts_.columns.ColumnCount(); ++c) {
        const int g = parts_.columns.GroupOfColumn(c);
        if (g >= 0 && parts_.columns.groups[g]->Placed())
            right = std::max(right, parts_.geometry.ColumnRight(c));
    }
    focusRect.right = std::min<LONG>(focusRect.right, right);
    if (focusRect.right <= focusRect.left)
        focusRect = {};
}

void ListFocusMark::DrawFocusMark(HDC dc)
{
    if (IsRectEmpty(&focusRect))
        return;
    // DrawFocusRect inverts pixels, so the same call on the same rectangle removes the mark.
    if (boxColour == NoColour) {
        DrawFocusRect(dc, &focusRect);
        return;
    }
    // The frame is drawn here when no row is selected, or when the list lacks the focus but still
    // shows its bar. Otherwise the box is left to the painting of the cells.
    const bool framed = !ValidRow(parts_.selection.Row()) || !(hasFocus_ || host_.NoBarWithoutFocus());
    if (framed) {
        FrameSelectionBox(dc);
        if (!ValidRow(parts_.selection.Row()))
            boxDrawn_ = true;
    } else if (gainingFocus_) {
        InvalidateRect(surface_.Window(), &focusRect, FALSE);
    }
}

void ListFocusMark::FrameSelectionBox(HDC dc) const
{
    const SharedBrush brush{static_cast<ColourValue>(boxColour)};
    FrameRect(dc, &focusRect, static_cast<HBRUSH>(*brush.get()));
}

void ListFocusMark::HideFocusMark(HDC dc)
{
    // Without this test, hiding a dotted mark that isn't there would draw one.
    if (!markDrawn_)
        return;
    if (boxColour == NoColour) {
        DrawFocusRect(dc, &focusRect);
    } else if (boxDrawn_) {
        boxDrawn_ = false;
        InvalidateRect(surface_.Window(), &focusRect, FALSE);
    } else if (losingFocus_) {
        InvalidateRect(surface_.Window(), &focusRect, FALSE);
    }
    markDrawn_ = false;
}

void ListFocusMark::ShowFocusMark(HDC dc)
{
    // The editors show where the cells are.
    if (parts_.editors.Any())
        return;
    MoveFocusMark(dc, parts_.selection.Row(), parts_.cursor.column);
}

// A list without a selection shows its mark on the first row.
void ListFocusMark::MoveFocusMark(HDC dc, int row, int column)
{
    if (!ValidRow(row)) {
        row = 0;
        column = 0;
        if (boxColour == NoColour)
            HideFocusMark(dc);
    } else {
        // Must come before SetFocusRect, because the old mark is erased at the place focusRect
        // still holds.
        HideFocusMark(dc);
    }
    if (parts_.rows.Shown().RecordCount() == 0) {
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

// Takes the place as given, without clipping, and records the mark as drawn so that the next hide
// removes it.
void ListFocusMark::DrawAt(HDC dc, const RECT& place)
{
    focusRect = place;
    markDrawn_ = true;
    DrawFocusMark(dc);
}

void ListFocusMark::FocusChanged(bool gained)
{
    if (!surface_.Window())
        return;
    {
        const WindowDC dc{surface_.Window()};
        // Set before the mark is drawn, since DrawFocusMark reads it to choose between framing the
        // box and leaving it to the cells.
        hasFocus_ = gained;
        if (gained)
            ShowGainingFocus(dc.get());
        else
            HideLosingFocus(dc.get());
    }
    // The bar's colours depend on the focus.
    host_.RepaintRow(parts_.selection.Row());
}
