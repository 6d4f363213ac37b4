// Controls that the program attaches to a LIST's columns (PROP:Edit) to edit the selected row's cells in place. They
// become children of the list's window and stand on the cell of their column in the selected row.
#pragma once

#include "controls/list/columns/column_model.h"

#include <windows.h>

class control;
class reportscreen;

// What the editors ask of the list they stand in.
class CellEditorHost {
public:
    // The list's window, null before it has one; the editors become its children.
    virtual HWND Window() const = 0;
    // The window or report that names the editors by their field numbers.
    virtual const reportscreen* OwnerWindow() const = 0;
    // Whether the control is the list itself, which cannot edit its own cells.
    virtual bool IsSelf(const control* candidate) const = 0;
    // The rectangle of the column's cell in the selected row, where its editor stands; empty when none shows.
    virtual RECT SelectedCell(int column) const = 0;

protected:
    ~CellEditorHost() = default;
};

class CellEditors {
public:
    CellEditors(ColumnModel& columns, const CellEditorHost& host) : columns_(columns), host_(host) {}
    CellEditors(const CellEditors&) = delete;
    CellEditors& operator=(const CellEditors&) = delete;

    // The control of the equate edits the column; it leaves any column it edited before, of this list or another.
    void AttachEditControl(int column, int equate);
    // The column's editor goes back to the window, hidden.
    void DetachEditControl(int column);
    // Each editor stands on its column's cell in the selected row, behind the editor of the column before it.
    void PlaceEditControls();
    // The column whose in-place editor has the window, or -1.
    int EditColumnOfWindow(HWND editor) const;
    bool Any() const { return count_ != 0; }

private:
    ColumnModel& columns_;
    const CellEditorHost& host_;
    int count_ = 0;
};
