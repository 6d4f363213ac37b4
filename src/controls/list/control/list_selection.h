// The selection of a LIST: which row is selected and, in cell mode, which column the cursor is in; what a move of the
// bar reports, and when; the locators that find a row by the text of its locator field; and the cursor's steps from
// cell to cell. It calls no window: the list shows the moves and sends the reports through the SelectionView it gives.
#pragma once

#include "controls/list/columns/column_model.h"

#include <cstdint>

class ListRowModel;
class ListColumnStepper;
class ListContents;

// How a move of the bar is reported: a key reports a change, Always reports even none, Never reports nothing. A
// popup list hands the kind to its DROP or COMBO with its notice, so the numbers are fixed.
enum class SelectionReport : int { Key = 0, Always = 1, Never = 2 };

// What the selection asks of the list that shows it.
class SelectionView {
public:
    // The bar went from one row to another: with redraw both rows are drawn again; the focus mark follows it, with
    // reveal once the new row has been brought into view.
    virtual void ShowMove(int from, int to, bool redraw, bool reveal) = 0;
    // Scrolls the column into view, for -1 none; and the row, for -1 none, when the selection is out of view.
    virtual void BringIntoView(int row, int column) = 0;
    // Tells of a change of the selection that the user made, before it is stored; answers whether storing it then
    // posts EVENT:Accepted.
    virtual bool AnnounceSelection(SelectionReport kind) = 0;
    // The selection is in the USE variable: the cell editors follow it, and with accepted EVENT:Accepted is posted.
    virtual void SelectionStored(bool accepted) = 0;

protected:
    ~SelectionView() = default;
};

class ListSelection {
public:
    // The flags are the list's, read as they change; the column stepper holds the cursor's column.
    ListSelection(ListRowModel& rows, const ColumnModel& columns, ListColumnStepper& cursor,
                  const std::uint32_t& listFlags, SelectionView& view)
        : rows_(rows), columns_(columns), cursor_(cursor), listFlags_(listFlags), view_(view)
    {
    }
    ListSelection(const ListSelection&) = delete;
    ListSelection& operator=(const ListSelection&) = delete;

    // The selected row, -1 for none.
    int Row() const { return row_; }
    // Puts the selection on a row without showing or reporting it, as when rows move under it.
    void Place(int row) { row_ = row; }
    // Whether the row is lit: with marks the marked rows are, else the selected one.
    bool RowHighlighted(int row) const;
    // Whether the cursor moves by cell.
    bool CellMode() const;

    // Moves the bar and brings the row into view, telling nobody.
    void SetSelection(int row);
    // Rows out of range become the nearest row; in cell mode the column moves too.
    void SelectRow(int row, int column, SelectionReport kind);
    // A row outside the rows becomes none; the USE variable follows without an event.
    void SetCurrentRow(int row);
    // The selected row's locator field goes into the USE variable, or blank without a selection.
    void StoreSelection(bool postAccepted);
    // Reports a change of the selection as kind says, and stores it.
    void NotifySelection(SelectionReport kind);

    // Each character jumps to the next row that starts with it, from the one after the selection and round again.
    void LocateChar(char typed);
    // For rows sorted on the locator: the first that starts with the text, or else the last that sorts below it.
    void LocateText(const char* text, int length);

    // Left or Right in cell mode: the neighbouring column on the same line of the row; at a group's edge the next
    // group that is shown.
    void StepColumnSideways(int direction);
    // Up or Down in cell mode: the rows to move by and the column to go to.
    struct CellStep {
        int rows;
        int column;
    };
    CellStep StepColumnVertically(int direction) const;

    // The keys that move the bar by rows.
    enum class Move { First, Last, Up, Down, PageUp, PageDown };
    struct Target {
        int row;
        int column;
    };
    // Where a key takes the bar and, in cell mode, the cursor, on a page of rows from the top row given.
    Target TargetOf(Move move, int top, int page) const;

private:
    int Column() const;
    ListContents& Rows() const;
    int RowCount() const;
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }

    ListRowModel& rows_;
    const ColumnModel& columns_;
    ListColumnStepper& cursor_;
    const std::uint32_t& listFlags_;
    SelectionView& view_;
    int row_ = -1;
};
