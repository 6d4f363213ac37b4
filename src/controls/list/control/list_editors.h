// Controls that the program attaches to a LIST's columns (PROP:Edit) to edit the selected row's cells in place. They
// become children of the list's window and stand on the cell of their column in the selected row.
#pragma once

#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_surface.h"

#include <windows.h>

class control;

// What the editors ask of the list they stand in.
class CellEditorHost {
public:
    // Whether the control is the list itself, which cannot edit its own cells.
    virtual bool IsSelf(const control* candidate) const = 0;
    // The rectangle of the column's cell in the selected row, where its editor stands; empty when none shows.
    virtual RECT SelectedCell(int column) const = 0;

protected:
    ~CellEditorHost() = default;
};

class CellEditors {
public:
    // The editors become children of the surface's window; its owner window names them by their field numbers.
    CellEditors(ColumnModel& columns, const ListSurface& surface, const CellEditorHost& host)
        : columns_(columns), surface_(surface), host_(host)
    {
    }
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
    const ListSurface& surface_;
    const CellEditorHost& host_;
    int count_ = 0;
};
