// Controls that the program attaches to a LIST's columns (PROP:Edit) to edit the selected row's cells in place. They
// become children of the list's window and stand on the cell of their column in the selected row.
#pragma once

#include <windows.h>

class ListControl;

class CellEditors {
public:
    explicit CellEditors(ListControl& list) : list_(list) {}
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
    ListControl& list_;
    int count_ = 0;
};
