// The focus mark of a LIST: the dotted frame, or the frame in the box colour, around the selected row or cell. It
// keeps where the mark stands and whether it is drawn; it draws and removes it in a DC that the list lends.
#pragma once

#include "controls/list/columns/column_geometry.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_surface.h"

#include <windows.h>

class CellEditors;
class ListColumnStepper;
class ListRowGeometry;
class ListRowModel;
class ListSelection;

// What the focus mark asks of the list it marks.
class FocusMarkHost {
public:
    // The selection shows no bar while the list has no focus, so the box stays off the rows then too.
    virtual bool NoBarWithoutFocus() const = 0;
    // The row is drawn again, as its bar's colours follow the focus.
    virtual void RepaintRow(int row) = 0;

protected:
    ~FocusMarkHost() = default;
};

// What the mark reads of the list: its rows, selection and cursor column, where they stand, and its cell editors,
// which show the cells instead while there are any.
struct FocusMarkParts {
    const ListRowModel& rows;
    const ListSelection& selection;
    const ListColumnStepper& cursor;
    const ColumnModel& columns;
    const ColumnGeometry& geometry;
    const ListRowGeometry& rowGeometry;
    const CellEditors& editors;
};

class ListFocusMark {
public:
    ListFocusMark(const FocusMarkParts& parts, const ListSurface& surface, FocusMarkHost& host)
        : parts_(parts), surface_(surface), host_(host)
    {
    }
    ListFocusMark(const ListFocusMark&) = delete;
    ListFocusMark& operator=(const ListFocusMark&) = delete;

    // The rectangle of a row, or in cell mode of a cell, within the rows; empty when none of it shows.
    RECT FocusCellRect(int row, int column) const;
    // The rectangle of the column's cell in the row whether or not the cursor moves by cell, as the cell editors
    // stand on it; of the row for a column out of range.
    RECT CellRect(int row, int column) const;
    void SetFocusRect(int row, int column);
    void DrawFocusMark(HDC dc);
    void HideFocusMark(HDC dc);
    void ShowFocusMark(HDC dc);
    void MoveFocusMark(HDC dc, int row, int column);
    // As the focus comes, the box of a focused list becomes part of its cells; as it goes, it leaves them.
    void ShowGainingFocus(HDC dc);
    void HideLosingFocus(HDC dc);
    // The list gains or loses the focus, or its owner does: the mark and the bar's colours follow.
    void FocusChanged(bool gained);

    bool Drawn() const { return markDrawn_; }
    bool HasFocus() const { return hasFocus_; }
    // After a blit that covered the mark.
    void ForgetDrawn() { markDrawn_ = false; }
    const RECT& Place() const { return focusRect; }
    // Draws the mark again at a place it had before, as while rows scroll beneath a drag.
    void DrawAt(HDC dc, const RECT& place);

    // The colour of the frame round the selected row or cell; none draws a dotted focus rectangle.
    int boxColour = -1;

private:
    // The row's rectangle, or with byCell the column's cell in it, within the rows; empty when none of it shows.
    RECT MarkRect(int row, int column, bool byCell) const;
    // Frames the focus rectangle with the box colour.
    void FrameSelectionBox(HDC dc) const;

    bool ValidRow(int row) const;

    const FocusMarkParts parts_;
    const ListSurface& surface_;
    FocusMarkHost& host_;
    RECT focusRect{};
    bool hasFocus_ = false;
    bool markDrawn_ = false;
    bool boxDrawn_ = false;
    bool gainingFocus_ = false;
    bool losingFocus_ = false;
};
