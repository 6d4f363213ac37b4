// The LIST: the rows of a source in the columns of a FORMAT, with a selection bar that the keys and the mouse move.
// Rows and columns count from 0 and -1 is none; points are in client coordinates.
#pragma once

#include "controls/common/bordered_control.h"
#include "controls/common/report_flow.h"
#include "controls/list/format/list_format.h"
#include "controls/list/sources/tree_rows.h"

#include <morvane/bit_set.h>
#include <morvane/list_contents.h>

#include <memory>
#include <string>
#include <vector>

class ListControl : public BorderedControl, public PrintsInParts {
public:
    ListControl(const Dlist* record, FieldCreator& creator);
    ListControl(const ListControl& source, FieldCreator& creator);
    ~ListControl() override;

    control* Clone(FieldCreator& creator) const override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    const char* TypeKeyword() const override { return "LIST"; }

    // ---- Rows and selection ----

    void usechanged() override;
    void checkqueuechanged() override;
    void select(unsigned row, unsigned column) override;
    int choice() const override;

    int RowCount() const { return Rows().RecordCount(); }
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
    // Brings the list in step with its source after rows were added, removed or replaced.
    void Refresh();
    // Moves the bar and brings the row into view, telling nobody.
    void SetSelection(int row);
    // The user's choice: NewSelection, the USE variable, then Accepted. A row out of range is the nearest one.
    void SelectRow(int row);

    // ---- Properties ----

    bool GetProperty(int prop) const override;
    bool SetProperty(int prop, const char* value) override;
    bool SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber) override;
    bool SetQueueProperty(int prop, QueueBlock* queue) override;

    // ---- Geometry ----

    int RowHeight() const { return rowHeight_; }
    int HeaderHeight() const { return hasCaptions_ ? rowHeight_ : 0; }
    // The rows without the header.
    RECT RowsRect() const;
    RECT RowRect(int row) const;
    int PageRows() const;
    int TopRow() const { return top_; }
    // -1 over the header, -2 below the last row.
    int RowAtPoint(POINT point) const;

    // ---- Painting and messages ----

    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void WindowProc(WINMSG& event) override;

    // ---- Printing in a report ----

    // The header where the list stands on a page, and the closing line after its last row; answers the height of the
    // window and the header together.
    int PrintParts(HDC header, HDC trailer, HDC referenceDc) override;
    // One row: the record that is current in the source when the band prints.
    bool print(HDC dc, HDC referenceDc, bool& done) override;

    const std::vector<ListColumn>& Columns() const { return columns_; }
    bool IsMarked(int row) const { return marks_ && row >= 0 && marked_.IsSet(row); }

private:
    // The rows as shown: the outline of the tree column, if there is one, over the source.
    ListContents& Rows() const { return tree_ ? *tree_ : *contents_; }
    void RebuildTree();
    int TreeIndent() const { return rowHeight_ * 5 / 4; }
    int ColumnAtX(int x) const;
    // Answers true when the click was the outline's.
    bool ClickOutline(int row, POINT point, bool doubleClick);
    // The resizable column whose right edge lies at x, or -1.
    int ResizeEdgeAt(int x) const;
    void FinishResize(int x);
    void PaintOutline(HDC dc, int row, RECT& cell, unsigned options) const;

    void ReplaceContents(std::unique_ptr<ListContents> replacement);
    void ApplyFormat(const std::string& text);
    void DefaultColumns();
    void MeasureRows();
    Ufo* UseValue() const;
    int FindValue(const Ufo& value) const;
    int LocatorField() const;
    void StoreSelection(bool postAccepted);
    // The flags follow the MARK field of the QUEUE.
    void SyncMarks();
    // Marks or unmarks one row, or every row for -1, without storing anything.
    void SetMarks(bool on, int row);
    // Toggles the row's mark and stores it into its entry; false without marks.
    bool ToggleMark(int row);

    // list_painting.cpp
    void PaintHeader(HDC dc, const RECT& client) const;
    void PaintRow(HDC dc, int row, const RECT& place) const;
    std::string CellText(int column) const;
    int ColumnLeft(int column) const;
    int ColumnWidth(int column, int clientWidth) const;

    // list_printing.cpp; part 0 the rows' sides, 1 the header's lines, 2 the closing line
    void PrintFrame(HDC dc, int part, int spanHeight) const;

    // list_input.cpp
    void OnKeyDown(WPARAM key);
    int RowForKey(WPARAM key) const;
    void OnButtonDown(POINT point, bool doubleClick);
    void OnButtonUp(POINT point);
    void OnVScroll(WPARAM request);
    void OnWheel(int delta);
    void ScrollTo(int top);
    void RevealRow(int row);
    void UpdateVScroll();
    void InvalidateRow(int row);

    std::unique_ptr<ListContents> contents_; // never null
    std::unique_ptr<TreeRows> tree_;
    int treeColumn_ = -1;
    std::unique_ptr<ListMark> marks_;
    BitSet marked_;
    std::vector<ListColumn> columns_;
    std::string format_;
    bool defaultColumns_ = true;
    bool hasCaptions_ = false;
    int rowHeight_ = 16;
    int top_ = 0;
    int selected_ = -1;
    bool tracking_ = false;
    int resizing_ = -1; // the column whose edge is being dragged
    bool hasFocus_ = false;
    bool creatingList_ = true;
    bool useChangeWaits_ = false;
    int wheelRest_ = 0;
    long vlbValue_ = 0;
    int lineHeightSetting_ = 0; // pixels; 0 follows the font
};
