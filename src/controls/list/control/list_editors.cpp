// Controls attached to a LIST's columns to edit the selected row's cells in place.
#include "controls/list/control/list_editors.h"
#include "controls/list/control/list_control.h"

#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <cstdlib>

namespace {

// Lets ordinary controls edit a list's cells by making them children of the list's window. An
// attached control is held in its column's cellControl and counted in count_; attaching empties
// the column first, frees the control from a column it already edits, then reparents and places
// it. PlaceEditControls sets the editors on the cells of the selected row and hides those whose
// cell doesn't show. Detaching reverses the attachment, and OnEditorNotice finds the column from
// the editor's window.
constexpr char ModuleName[] = "CTLLIST";

bool IsListLike(ObjectType type)
{
    return type == ObjectType::List || type == ObjectType::Combo || type == ObjectType::DropList ||
           type == ObjectType::DropCombo;
}

} // namespace

int CellEditors::EditColumnOfWindow(HWND editor) const
{
    const ColumnModel& model = columns_;
    for (int c = 0; c < model.ColumnCount(); ++c) {
        const control* attached = model.columns[c]->cellControl;
        if (attached && attached->hwnd == editor)
            return c;
    }
    return -1;
}

// The column must be in range, as nothing here checks it. A column without an editor is left
// alone, so the count drops only for an editor that was really there.
void CellEditors::DetachEditControl(int column)
{
    ColumnModel& model = columns_;
    control*& attached = model.columns[column]->cellControl;
    if (!attached)
        return;
    // The column is emptied before the editor is hidden and moved, so a lookup by window made
    // meanwhile no longer finds it there.
    control* editor = std::exchange(attached, nullptr);
    editor->SetMode(Mode::EditsInList, false);
    editor->hide(true, true);
    if (const auto* owner = dynamic_cast<const screen*>(surface_.OwnerWindow()); owner && editor->hwnd)
        SetParent(editor->hwnd, owner->clientHwnd);
    if (editor->HasMode(Mode::Look3D))
        editor->attach3d(true);
    --count_;
}

void CellEditors::AttachEditControl(int column, int equate)
{
    ColumnModel& model = columns_;
    const HWND hwnd = surface_.Window();
    if (column < 0 || column >= model.ColumnCount())
        return;
    // This comes before the equate is looked up, so an equate that names no usable control just
    // removes the present editor.
    DetachEditControl(column);
    control* editor = GetControlByEquate(surface_.OwnerWindow(), equate);
    if (!editor || host_.IsSelf(editor) || !editor->hwnd || !hwnd)
        return;
    // An editor of another column, of this list or another, leaves that column first.
    if (editor->HasMode(Mode::EditsInList)) {
        // An attached editor is a child of its list's window, so its parent leads to the list that
        // holds it.
        control* other = WslObjectFromHwnd(GetParent(editor->hwnd));
        auto* list = other && IsListLike(other->type) ? dynamic_cast<ListControl*>(other) : nullptr;
        if (!list) {
            RunTimeError(Error::InternalError02, ModuleName);
        } else if (const int previous = list->Editors().EditColumnOfWindow(editor->hwnd); previous < 0) {
            RunTimeError(Error::InternalError01, ModuleName);
        } else {
            list->Editors().DetachEditControl(previous);
        }
    }
    model.columns[column]->cellControl = editor;
    editor->SetMode(Mode::EditsInList, true);
    if (editor->HasMode(Mode::Look3D))
        editor->attach3d(false);
    SetParent(editor->hwnd, hwnd);
    // Counted before placing, since PlaceEditControls does nothing while the count is zero.
    ++count_;
    PlaceEditControls();
    editor->hide(false, true);
}

void CellEditors::PlaceEditControls()
{
    const ColumnModel& model = columns_;
    if (count_ == 0 || !surface_.Window())
        return;
    // Only shown editors join the stacking order: with editors on columns 0, 2 and 3 and no
    // visible cell in 2, the editor of 3 goes behind that of 0.
    HWND previous = HWND_TOP;
    for (int c = 0; c < model.ColumnCount(); ++c) {
        control* editor = model.columns[c]->cellControl;
        if (!editor || !editor->hwnd)
            continue;
        const RECT cell = host_.SelectedCell(c);
        // The editor is only hidden and stays attached, so a later call can show it again.
        if (IsRectEmpty(&cell)) {
            ShowWindow(editor->hwnd, SW_HIDE);
            continue;
        }
        editor->SetWindowPos(editor->hwnd, previous, cell.left, cell.top, cell.right - cell.left,
                             cell.bottom - cell.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        previous = editor->hwnd;
    }
}

RECT ListControl::SelectedCell(int column) const
{
    const int selected = selection_.Row();
    return ValidRow(selected) ? focusMark_.CellRect(selected, column) : RECT{};
}

// An editor that is told of a selection brings its column and the selected row into view first.
bool ListControl::OnEditorNotice(WINMSG& event)
{
    if (const int column = editors_.EditColumnOfWindow(reinterpret_cast<HWND>(event.wParam)); column >= 0) {
        scroller_.MakeColumnVisible(column);
        if (scroller_.SelectionOutOfView())
            scroller_.ScrollCommand(ScrollCode::ThumbPosition, selection_.Row());
    }
    // Other messages count as unhandled even though the list may have scrolled; QUERY_SELECTED
    // goes on to the list's parent, whose result becomes the answer.
    if (event.msg != QUERY_SELECTED)
        return false;
    event.Answer(SendMessageA(GetParent(hwnd), event.msg, event.wParam, event.lParam));
    return true;
}
