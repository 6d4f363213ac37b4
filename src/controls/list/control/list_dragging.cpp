// Rows dragged out of a LIST that has DRAGID entries, and the mark that shows where a dragged object would land.
#include "controls/list/control/list_control.h"

#include "foundation/support/scopes.h"

#include <morvane/events.h>

namespace {

constexpr UINT AutoScrollMilliseconds = 100;

// One drag passes over one list at a time, so the whole process has one target.
struct DropMark {
    HWND list = nullptr;
    int row = -1;
    int column = 0;
    bool drawn = false;
};
DropMark dropMark;

} // namespace

DropIdList* ListControl::DragHost()
{
    return !dragIds.empty() && enabled() ? &dragIds : nullptr;
}

bool ListControl::StartDragging(POINT screenPoint)
{
    POINT point = screenPoint;
    ScreenToClient(hwnd, &point);
    // A drop-down list asks its DROP or COMBO to take the focus in its place.
    if (IsDropDown() && !numbered) {
        popup.AskForFocus();
    } else if (GetFocus() != hwnd) {
        SetFocus(hwnd);
    }
    const RECT rows = rowGeometry.RowsRect();
    if (point.y >= rows.bottom)
        return false;
    if (resizer_.ResizeHandleAt(point.x, true)) {
        resizer_.DrawResizeLine(point.x);
        SetCapture(hwnd);
        return false;
    }
    // A caption or a tree's expand box starts no drag.
    const int column = geometry_.ColumnAtX(point.x);
    if (column < 0 || point.y < rows.top)
        return false;
    if (column == model_.treeColumn && Tree()) {
        const int row = rowGeometry.RowAtPoint(point);
        if (row >= 0) {
            const ColumnFormat& tree = *model_.columns[column];
            const int real = Tree()->RealRecord(row);
            if (Tree()->Indented(tree.flags) && Tree()->HitTest(real, point.x - geometry_.ColumnLeft(column),
                                                                tree.GlyphCell(), tree.flags) == TreeZone::ExpandBox)
                return false;
        }
    }
    return true;
}

void ListControl::DraggingStarted(POINT)
{
    // The selection stays where the drag began; the release still reports it.
    if (listFlags & ListFlag::Tracking)
        listFlags = (listFlags & ~ListFlag::Tracking) | ListFlag::Dragging;
}

void ListControl::DragMove()
{
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(hwnd, &point);
    hits_.Test(HitAt::Move, point);
    const RECT rows = rowGeometry.RowsRect();
    const int half = rowGeometry.RowHeight() / 2;
    int row = rowGeometry.RowAtPoint(point);
    if (point.y < rows.top + half) {
        scroller_.SetAutoScrollDirection(1);
        row = rowStepper.top;
    } else if (point.y > rows.bottom - half) {
        scroller_.SetAutoScrollDirection(2);
        row = rowStepper.top + rowGeometry.PageRows() - 1;
    } else {
        scroller_.SetAutoScrollDirection(0);
    }
    if (scroller_.AutoScrolling())
        timer_.Start(AutoScrollMilliseconds);
    // The list's own focus mark shows the target: in cell mode the cell under the pointer.
    const int column = selection_.CellMode() && model_.ColumnCount() > 1 ? hits_.hitColumn[HitAt::Move] : 0;
    if (dropMark.drawn && dropMark.list == hwnd && dropMark.row == row && dropMark.column == column)
        return;
    dropMark = {hwnd, row, column, true};
    const WindowDC dc{hwnd};
    focusMark_.MoveFocusMark(dc.get(), row, column);
}

void ListControl::DragEnd()
{
    // Where the drag ended, for the program that takes the drop.
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(hwnd, &point);
    hits_.Test(HitAt::Release, point);
    {
        const WindowDC dc{hwnd};
        focusMark_.HideFocusMark(dc.get());
        if (focusMark_.HasFocus())
            focusMark_.ShowFocusMark(dc.get());
    }
    dropMark.drawn = false;
    scroller_.SetAutoScrollDirection(0);
    timer_.Stop();
}
