// How a LIST follows the keys and the mouse: the keys that move the selection and, in cell mode, the cursor's column;
// marks; hit tests; selection by dragging; and the hot header. It shows what its ListSelection changes, and sends
// what that reports.
#include "controls/list/control/list_control.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"

#include <morvane/events.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>

#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

// ---- How the selection shows ----

void ListControl::ShowMove(int from, int to, bool redraw, bool reveal)
{
    if (redraw) {
        scroller_.InvalidateRow(from);
        scroller_.InvalidateRow(to);
    }
    if (!hwnd)
        return;
    // Revealing the row scrolls and repaints, which can run the program's code.
    const Unwound<WindowDC> dc{hwnd};
    // The mark comes off before the rows scroll and goes back afterwards, so that it is drawn
    // where the row then stands. The focus is asked for only after the scroll, since the program's
    // code may have moved it.
    focusMark_.HideFocusMark(dc->get());
    if (reveal)
        scroller_.RevealRow(to);
    if (focusMark_.HasFocus())
        focusMark_.ShowFocusMark(dc->get());
}

void ListControl::BringIntoView(int row, int column)
{
    if (column >= 0)
        scroller_.MakeColumnVisible(column);
    if (row >= 0 && scroller_.SelectionOutOfView())
        scroller_.ScrollTo(row);
}

// A popup list tells its DROP or COMBO, which takes the row's text; EVENT:Accepted follows only from a list that has
// an equate of its own.
bool ListControl::AnnounceSelection(SelectionReport kind)
{
    if (IsDropDown()) {
        popup.TellSelection(static_cast<WPARAM>(kind));
        return numbered;
    }
    PostEvent(Event::NewSelection, false);
    return true;
}

void ListControl::SelectionStored(bool accepted)
{
    editors_.PlaceEditControls();
    if (accepted)
        PostEvent(Event::Accepted, false);
}

// ---- Keys ----

void ListControl::KeyDown(WPARAM key)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // With IMM these keys only raise events and leave the selection alone. Left, Right and Space
    // are not in the switch, so scroll stays 0 and they go on to the handling below.
    if (HasFlag(Attr::Imm)) {
        unsigned scroll = 0;
        switch (key) {
        case VK_HOME: scroll = Event::ScrollTop; break;
        case VK_END: scroll = Event::ScrollBottom; break;
        case VK_UP: scroll = Event::ScrollUp; break;
        case VK_DOWN: scroll = Event::ScrollDown; break;
        case VK_PRIOR: scroll = ctrl ? Event::ScrollTop : Event::PageUp; break;
        case VK_NEXT: scroll = ctrl ? Event::ScrollBottom : Event::PageDown; break;
        }
        if (scroll) {
            ModalEvent(scroll, false);
            return;
        }
    }
    const int rows = RowCount();
    using Move = ListSelection::Move;
    Move move = Move::First;
    switch (key) {
    case VK_HOME: move = Move::First; break;
    case VK_END: move = Move::Last; break;
    case VK_UP: move = Move::Up; break;
    case VK_DOWN: move = Move::Down; break;
    case VK_PRIOR: move = Move::PageUp; break;
    case VK_NEXT: move = Move::PageDown; break;
    case VK_LEFT:
    case VK_RIGHT:
        if (selection_.CellMode()) {
            if (ctrl) {
                const int column = key == VK_LEFT ? 0 : model_.ColumnCount() - 1;
                scroller_.MakeColumnVisible(column);
                selection_.SelectRow(selection_.Row(), column, SelectionReport::Key);
            } else {
                selection_.StepColumnSideways(key == VK_LEFT ? -1 : 1);
            }
        } else {
            // Outside cell mode the arrows scroll sideways through the list's own WM_HSCROLL
            // handling; the 0 stands for no scroll bar control.
            const int code = key == VK_LEFT ? (ctrl ? SB_LEFT : SB_LINELEFT) : (ctrl ? SB_RIGHT : SB_LINERIGHT);
            SendMessageA(hwnd, WM_HSCROLL, code, 0);
        }
        return;
    case VK_SPACE:
        // Space toggles the mark of the selected row. Where that does nothing and no row is
        // selected, it selects the first row and stores it, provided there is one.
        if (!rowModel_.ToggleMark(selection_.Row()) && selection_.Row() < 0 && rows > 0) {
            selection_.SetSelection(0);
            selection_.StoreSelection(false);
        }
        return;
    default: return;
    }
    // The distance from a page's first row to its last. With 10 rows to a page, a step down to row
    // 25 out of view scrolls to 25 - 9 = 16, which makes 25 the last row shown; a step up puts the
    // row at the top instead.
    const int p = rowStepper.page - 1;
    const ListSelection::Target target = selection_.TargetOf(move, rowStepper.top, rowStepper.page);
    // In cell mode a step may stay on the row and move to a cell on another of its lines.
    if (rows == 0 || (target.row == selection_.Row() && target.column == columnStepper.column))
        return;
    selection_.SelectRow(target.row, target.column, SelectionReport::Key);
    // Home and End scroll all the way even when the new row is already in view.
    if (key == VK_HOME)
        return scroller_.ScrollCommand(ScrollCode::Top, 0);
    if (key == VK_END)
        return scroller_.ScrollCommand(ScrollCode::Bottom, 0);
    if (!scroller_.SelectionOutOfView())
        return;
    if (key == VK_UP || key == VK_PRIOR)
        scroller_.ScrollTo(selection_.Row());
    else
        scroller_.ScrollTo(std::max(selection_.Row() - p, 0));
}

// ---- Mouse ----

bool ListControl::TranslateAccel(MSG& input)
{
    // Presses and releases are recorded before the base class handles the message, so code that it
    // runs already reads this click's place. Messages for other windows are left out because their
    // coordinates are relative to those windows.
    if (input.hwnd == hwnd) {
        const POINT point = PointFromParam(input.lParam);
        switch (input.message) {
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: hits_.Test(HitAt::Release, point); break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: hits_.Test(HitAt::Press, point); break;
        }
    }
    return BorderedControl::TranslateAccel(input);
}

// The parameter that stands for the cursor's position.
constexpr std::uint32_t AtCursor = 0x80000000u;

POINT ListControl::PointFromParam(LPARAM packed) const
{
    // Unpacked as a point this value would give x 0 and y -32768. The cast to 32 bits drops the
    // upper half of a 64-bit LPARAM, which may be filled with the sign.
    if (static_cast<std::uint32_t>(packed) == AtCursor) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(hwnd, &cursor);
        return cursor;
    }
    return {GET_X_LPARAM(packed), GET_Y_LPARAM(packed)};
}

void ListControl::ButtonDown(POINT point, bool doubleClick)
{
    // A drop-down list leaves the focus with its owner.
    if (!(listFlags & ListFlag::DropDown))
        SetFocus(hwnd);
    else
        popup.AskForFocus();
    // The steps below read the zone and column of this press, so the test has to come first.
    hits_.Test(HitAt::Press, point);
    if (point.y >= rowArea.bottom + scroller_.StripGap())
        return;
    // A press on a resize edge starts a resize in place of a selection, over the rows as well as
    // the header. The capture keeps the moves and the release coming when the pointer leaves the
    // window.
    if (point.y < rowArea.bottom && resizer_.ResizeHandleAt(point.x, true)) {
        resizer_.DrawResizeLine(point.x);
        SetCapture(hwnd);
        return;
    }
    const int row = rowGeometry.RowAtPoint(point);
    // True also covers a list destroyed by the program during the event, so nothing of the object
    // may be touched after it.
    if (row >= 0 && ClickOutline(row, point, doubleClick))
        return;
    if (palette_.showsSortColumn && hits_.hitZone[HitAt::Press] == HitZone::Caption) {
        // The event runs the program's code, which may destroy the list: alive must be asked
        // before a member is used again. An answer of 1 leaves the sort column as it was.
        const LifeWatch alive{*this};
        if (ModalEvent(Event::HeaderPressed, false) == 1 || !alive.alive())
            return;
        palette_.sortColumn = hits_.hitColumn[HitAt::Press];
        rowModel_.SyncMarks();
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    // Outside cell mode the column does not matter, so 0 passes the check below and the row alone
    // decides.
    const int column = selection_.CellMode() ? hits_.hitColumn[HitAt::Press] : 0;
    if (column < 0 || row < 0)
        return;
    if (!rowModel_.ToggleMark(row))
        scroller_.InvalidateRow(selection_.Row());
    // While this flag is set PointerMove hands moves to TrackSelection, and ButtonUp reports the
    // result; EndTracking clears it.
    listFlags |= ListFlag::Tracking;
    if (GetCapture() != hwnd)
        SetCapture(hwnd);
    TrackSelection(HitAt::Press, point);
}

// The selection follows the pointer at once; it is reported when the button goes up.
void ListControl::TrackSelection(int index, POINT point)
{
    const int row = rowGeometry.RowAtPoint(point);
    const int column = selection_.CellMode() ? hits_.hitColumn[index] : columnStepper.column;
    // A row of -1 means the header and starts the scroll with 1; below the rows it is 2. The empty
    // space after the last row, still inside the row area, scrolls nothing.
    if ((listFlags & ListFlag::Tracking) && row < 0 && (row == -1 || point.y >= rowArea.bottom)) {
        scroller_.StartAutoScroll(row == -1 ? 1 : 2);
        return;
    }
    if (row < 0)
        return;
    if (scroller_.AutoScrolling())
        scroller_.StopAutoScroll();
    selection_.SelectRow(row, column < 0 ? columnStepper.column : column, SelectionReport::Never);
}

// Losing the focus comes here too, so a resize or drag under way ends then as it does when the
// button goes up. True is answered only for a resize.
bool ListControl::ButtonUp(POINT point)
{
    hits_.Test(HitAt::Release, point);
    if (resizer_.Active()) {
        resizer_.RemoveResizeLine();
        // EndTracking gives the capture back only after a selection by dragging, so a resize has
        // to release it here.
        ReleaseCapture();
        if (resizer_.FinishResize(point.x)) {
            formatting_.Reformat();
            Refresh();
            PostEvent(Event::ColumnResize, false);
        }
        EndTracking();
        return true;
    }
    if (vcr_.Held()) {
        vcr_.ReleaseVcrButton();
        return false;
    }
    // The row and column are already current; selecting them again with Always reports what
    // TrackSelection selected with Never.
    if (listFlags & (ListFlag::Tracking | ListFlag::Dragging))
        selection_.SelectRow(selection_.Row(), columnStepper.column, SelectionReport::Always);
    EndTracking();
    return false;
}

// During a resize only the line moves, and the stored hit keeps its last value. Without given, the
// resize cursor and the hot header are left as they are.
void ListControl::PointerMove(POINT point, bool given)
{
    if (resizer_.Active()) {
        resizer_.MoveResizeLine(point.x);
        return;
    }
    hits_.Test(HitAt::Move, point);
    if (listFlags & ListFlag::Tracking)
        TrackSelection(HitAt::Move, point);
    else if (given)
        resizer_.UpdateResizeCursor(point, (listFlags & ListFlag::Tracking) != 0);
    if (given)
        headerHover_.UpdateHotHeader(point);
}

// Feeds the cursor's present position through PointerMove, so the hit and the hot header are
// brought up to date without a mouse message.
void ListControl::RecheckHover()
{
    if (!hwnd)
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    PointerMove(cursor, true);
}

// True means that the click is used up, also when the program refused the change; false lets
// ButtonDown go on to select the row.
bool ListControl::ClickOutline(int row, POINT point, bool doubleClick)
{
    TreeRows* tree = Tree();
    if (!tree || geometry_.ColumnAtX(point.x) != model_.treeColumn)
        return false;
    const ColumnFormat& column = *model_.columns[model_.treeColumn];
    // T(I) draws no outline, so its cells have no expand box; a double click still toggles.
    const int real = tree->RealRecord(row);
    const TreeZone zone =
        tree->Indented(column.flags)
            ? tree->HitTest(real, point.x - geometry_.ColumnLeft(model_.treeColumn), column.GlyphCell(), column.flags)
            : TreeZone::Nowhere;
    const TreeRows::State state = tree->RowState(row);
    if (state == TreeRows::State::Leaf || (zone != TreeZone::ExpandBox && !doubleClick))
        return false;
    const bool expanded = state == TreeRows::State::Expanded;
    const LifeWatch alive{*this};
    if (ModalEvent(expanded ? Event::Contracting : Event::Expanding, false) == 1 || !alive.alive())
        return true;
    PostEvent(expanded ? Event::Contracted : Event::Expanded, false);
    const int old = selection_.Row();
    // Toggle is given the selected row and answers where it stands afterwards: with row 10
    // selected, opening an entry above it that shows 3 more rows gives 13.
    selection_.Place(tree->Toggle(row, old));
    // The selected entry kept its place but its row number moved: reported as any other change of the selection.
    if (selection_.Row() != old)
        selection_.NotifySelection(SelectionReport::Never);
    scroller_.UpdateVScroll();
    rowModel_.SyncMarks();
    TreeInvalidate(&rowArea);
    return true;
}

void ListControl::TreeInvalidate(const RECT* rect)
{
    if (rect)
        InvalidateRect(hwnd, rect, FALSE);
}

void ListControl::TreeLineHeight(int* first, int* second)
{
    *second = lineHeight_;
    *first = lineHeight_;
}

void ListControl::EndTracking()
{
    // A held VCR button is the one interaction under way.
    if (vcr_.Held()) {
        vcr_.ReleaseVcrButton();
        return;
    }
    resizer_.Drop();
    // Read before the flags are cleared, because the release of the capture below depends on it.
    const bool tracked = (listFlags & (ListFlag::Tracking | ListFlag::Dragging)) != 0;
    listFlags &= ~(ListFlag::Tracking | ListFlag::Dragging);
    scroller_.StopAutoScroll();
    if (tracked && GetCapture() == hwnd)
        ReleaseCapture();
}
