// Controls that the program attaches to a LIST's columns (PROP:Edit) to edit the selected row's cells in place. They
// become children of the list's window and stand on the cell of their column in the selected row.
#include "controls/list/control/list_control.h"

#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <cstdlib>

namespace {

constexpr char ModuleName[] = "CTLLIST";

bool IsListLike(ObjectType type)
{
    return type == ObjectType::List || type == ObjectType::Combo || type == ObjectType::DropList ||
           type == ObjectType::DropCombo;
}

} // namespace

int ListControl::EditColumnOfWindow(HWND editor) const
{
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        const control* attached = model_.columns[c]->cellControl;
        if (attached && attached->hwnd == editor)
            return c;
    }
    return -1;
}

void ListControl::DetachEditControl(int column)
{
    control*& attached = model_.columns[column]->cellControl;
    if (!attached)
        return;
    control* editor = std::exchange(attached, nullptr);
    editor->SetMode(Mode::EditsInList, false);
    editor->hide(true, true);
    if (const auto* owner = dynamic_cast<const screen*>(window); owner && editor->hwnd)
        SetParent(editor->hwnd, owner->clientHwnd);
    if (editor->HasMode(Mode::Look3D))
        editor->attach3d(true);
    --editCount;
}

void ListControl::AttachEditControl(int column, int equate)
{
    if (column < 0 || column >= model_.ColumnCount())
        return;
    DetachEditControl(column);
    control* editor = GetControlByEquate(window, equate);
    if (!editor || editor == this || !editor->hwnd || !hwnd)
        return;
    // An editor of another column, of this list or another, leaves that column first.
    if (editor->HasMode(Mode::EditsInList)) {
        control* other = WslObjectFromHwnd(GetParent(editor->hwnd));
        auto* list = other && IsListLike(other->type) ? dynamic_cast<ListControl*>(other) : nullptr;
        if (!list) {
            RunTimeError(Error::InternalError02, ModuleName);
        } else if (const int previous = list->EditColumnOfWindow(editor->hwnd); previous < 0) {
            RunTimeError(Error::InternalError01, ModuleName);
        } else {
            list->DetachEditControl(previous);
        }
    }
    model_.columns[column]->cellControl = editor;
    editor->SetMode(Mode::EditsInList, true);
    if (editor->HasMode(Mode::Look3D))
        editor->attach3d(false);
    SetParent(editor->hwnd, hwnd);
    ++editCount;
    PlaceEditControls();
    editor->hide(false, true);
}

// Each editor stands on its column's cell in the selected row, behind the editor of the column before it.
void ListControl::PlaceEditControls()
{
    if (editCount == 0 || !hwnd)
        return;
    HWND previous = HWND_TOP;
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        control* editor = model_.columns[c]->cellControl;
        if (!editor || !editor->hwnd)
            continue;
        const bool cellMode = CellMode();
        listFlags |= ListFlag::CellMode;
        const RECT cell = ValidRow(selected_) ? FocusCellRect(selected_, c) : RECT{};
        if (!cellMode)
            listFlags &= ~ListFlag::CellMode;
        if (IsRectEmpty(&cell)) {
            ShowWindow(editor->hwnd, SW_HIDE);
            continue;
        }
        editor->SetWindowPos(editor->hwnd, previous, cell.left, cell.top, cell.right - cell.left,
                             cell.bottom - cell.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        previous = editor->hwnd;
    }
}

// An editor that is told of a selection brings its column and the selected row into view first.
bool ListControl::OnEditorNotice(WINMSG& event)
{
    if (const int column = EditColumnOfWindow(reinterpret_cast<HWND>(event.wParam)); column >= 0) {
        MakeColumnVisible(column);
        if (SelectionOutOfView())
            ScrollCommand(ScrollCode::ThumbPosition, selected_);
    }
    if (event.msg != QUERY_SELECTED)
        return false;
    event.Answer(SendMessageA(GetParent(hwnd), event.msg, event.wParam, event.lParam));
    return true;
}
