// How a LIST follows the keys and the mouse: the selection and, in cell mode, the current column; marks; the
// locators; hit tests; selection by dragging; and the hot header.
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

// ---- Selection ----

void ListControl::SetSelection(int row)
{
    scroller_.InvalidateRow(selected_);
    selected_ = row;
    scroller_.InvalidateRow(selected_);
    if (hwnd) {
        // Revealing the row scrolls and repaints, which can run the program's code.
        const Unwound<WindowDC> dc{hwnd};
        focusMark_.HideFocusMark(dc->get());
        scroller_.RevealRow(row);
        if (hasFocus_)
            focusMark_.ShowFocusMark(dc->get());
    }
}

void ListControl::SelectRow(int row, int column, Report kind)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    const int old = kind == Report::Always ? -2 : selected_;
    const int oldColumn = columnStepper.column;
    if (row < 0 || row >= rows) {
        row = std::clamp(row, 0, rows - 1);
        column = columnStepper.column;
    }
    if (CellMode() && column == -1)
        return;
    if (!CellMode())
        column = columnStepper.column;
    const bool moves = row != selected_ || (CellMode() && column != columnStepper.column);
    if (moves) {
        if (!rowModel_.marks) {
            scroller_.InvalidateRow(selected_);
            scroller_.InvalidateRow(row);
        }
        std::optional<WindowDC> dc;
        if (hwnd) {
            dc.emplace(hwnd);
            focusMark_.HideFocusMark(dc->get());
        }
        selected_ = row;
        columnStepper.column = column;
        if (dc && hasFocus_)
            focusMark_.ShowFocusMark(dc->get());
    }
    if (kind != Report::Never && (selected_ != old || (CellMode() && columnStepper.column != oldColumn)))
        NotifySelection(kind);
}

// ---- Keys ----

void ListControl::KeyDown(WPARAM key)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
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
    const int s = selected_;
    const int top = rowStepper.top;
    const int p = rowStepper.page - 1;
    int target = s;
    int column = columnStepper.column;
    switch (key) {
    case VK_HOME: target = 0; break;
    case VK_END: target = rows - 1; break;
    case VK_UP:
    case VK_DOWN:
        if (CellMode()) {
            const CellStep step = StepColumnVertically(key == VK_UP ? -1 : 1);
            target = ValidRow(s) ? s + step.rows : 0;
            column = step.column;
        } else if (key == VK_UP) {
            target = s < 0 ? 0 : std::max(s - 1, 0);
        } else {
            target = s < 0 ? 0 : std::min(s + 1, rows - 1);
        }
        break;
    case VK_PRIOR: target = s < 0 ? 0 : std::max(top < s && s <= top + p ? top : s - p, 0); break;
    case VK_NEXT: target = s < 0 ? 0 : std::min(top <= s && s < top + p ? top + p : s + p, rows - 1); break;
    case VK_LEFT:
    case VK_RIGHT:
        if (CellMode()) {
            if (ctrl) {
                const int column = key == VK_LEFT ? 0 : model_.ColumnCount() - 1;
                scroller_.MakeColumnVisible(column);
                SelectRow(selected_, column, Report::Key);
            } else {
                StepColumnSideways(key == VK_LEFT ? -1 : 1);
            }
        } else {
            const int code = key == VK_LEFT ? (ctrl ? SB_LEFT : SB_LINELEFT) : (ctrl ? SB_RIGHT : SB_LINERIGHT);
            SendMessageA(hwnd, WM_HSCROLL, code, 0);
        }
        return;
    case VK_SPACE:
        if (!rowModel_.ToggleMark(selected_) && selected_ < 0 && rows > 0) {
            SetSelection(0);
            StoreSelection(false);
        }
        return;
    default: return;
    }
    // In cell mode a step may stay on the row and move to a cell on another of its lines.
    if (rows == 0 || (target == s && column == columnStepper.column))
        return;
    SelectRow(target, column, Report::Key);
    if (key == VK_HOME)
        return scroller_.ScrollCommand(ScrollCode::Top, 0);
    if (key == VK_END)
        return scroller_.ScrollCommand(ScrollCode::Bottom, 0);
    if (!scroller_.SelectionOutOfView())
        return;
    if (key == VK_UP || key == VK_PRIOR)
        scroller_.ScrollTo(selected_);
    else
        scroller_.ScrollTo(std::max(selected_ - p, 0));
}

// The neighbouring column on the same line of the row; at a group's edge the next group that is shown.
void ListControl::StepColumnSideways(int direction)
{
    const int columns = model_.ColumnCount();
    const int current = std::clamp(columnStepper.column, 0, std::max(columns - 1, 0));
    const int line = columns > 0 ? model_.columns[current]->lineTop : 0;
    int found = -1;
    for (int c = current + direction; c >= 0 && c < columns; c += direction) {
        const ColumnFormat& format = *model_.columns[c];
        const int g = model_.GroupOfColumn(c);
        // Columns of no width and groups scrolled out of view take no part.
        if (g < 0 || !model_.groups[g]->Placed() || format.right <= format.left)
            continue;
        if (format.lineTop == line || model_.GroupOfColumn(c) != model_.GroupOfColumn(current)) {
            found = c;
            break;
        }
    }
    if (found < 0)
        return;
    scroller_.MakeColumnVisible(found);
    SelectRow(ValidRow(selected_) ? selected_ : 0, found, Report::Key);
}

// Walks the current group's columns, round to the row before or after at its ends, to the first cell on another
// line; of the cells on that line, the one whose left edge is nearest the current one's.
ListControl::CellStep ListControl::StepColumnVertically(int direction) const
{
    const int columns = model_.ColumnCount();
    const int current = columnStepper.column;
    const auto shown = [&](int c) { return model_.columns[c]->right > model_.columns[c]->left; };
    if (!ValidRow(selected_) || current < 0 || current >= columns || model_.GroupOfColumn(current) < 0) {
        for (const auto& group : model_.groups) {
            if (!group->Placed())
                continue;
            for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
                if (shown(static_cast<int>(c)))
                    return {0, static_cast<int>(c)};
            }
        }
        return {0, std::max(current, 0)};
    }
    const GroupFormat& group = *model_.groups[model_.GroupOfColumn(current)];
    const int first = static_cast<int>(group.firstColumn);
    const int last = static_cast<int>(group.endColumn) - 1;
    const ColumnFormat& from = *model_.columns[current];
    int rows = 0;
    int found = -1;
    for (int c = current, n = 0; n <= last - first + 1; ++n) {
        c += direction;
        if (c > last) {
            c = first;
            ++rows;
        } else if (c < first) {
            c = last;
            --rows;
        }
        if (shown(c) && (rows != 0 || model_.columns[c]->lineTop != from.lineTop)) {
            found = c;
            break;
        }
    }
    if (found < 0)
        return {direction, current};
    const int line = model_.columns[found]->lineTop;
    int best = found;
    for (int c = found; c >= first && c <= last && model_.columns[c]->lineTop == line; c += direction) {
        if (shown(c) &&
            std::abs(model_.columns[c]->left - from.left) < std::abs(model_.columns[best]->left - from.left))
            best = c;
    }
    return {rows, best};
}

// Each character jumps to the next row that starts with it, from the one after the selection and round again.
void ListControl::LocateChar(char typed)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    const int field = rowModel_.LocatorField();
    const std::string_view wanted{&typed, 1};
    for (int n = 0, row = selected_ + 1; n < rows; ++n, ++row) {
        if (row >= rows)
            row = 0;
        Rows().SetRecord(row);
        if (UseDesc::ComparePrefix(Rows().GetField(field), wanted, true) != 0)
            continue;
        SelectRow(row, rowModel_.LocatorSelectColumn(), Report::Always);
        if (scroller_.SelectionOutOfView())
            scroller_.ScrollTo(row);
        return;
    }
}

// For rows sorted on the locator: the first that starts with the text, or else the last that sorts below it.
void ListControl::LocateText(const char* text, int length)
{
    const int rows = RowCount();
    if (rows == 0 || !text)
        return;
    const std::string_view wanted{text, static_cast<std::size_t>(std::max(length, 0))};
    const int field = rowModel_.LocatorField();
    int found = 0;
    int row = 0;
    for (; row < rows; ++row) {
        Rows().SetRecord(row);
        const Ufo* value = Rows().GetField(field);
        const int order = UseDesc::ComparePrefix(value, wanted, true);
        if (order == 0 && UseDesc::Compare(value, wanted, true) <= 0)
            break;
        if (order < 0) {
            row = std::max(row - 1, 0);
            break;
        }
    }
    found = row < rows ? row : 0;
    SelectRow(found, rowModel_.LocatorSelectColumn(), Report::Never);
    if (scroller_.SelectionOutOfView())
        scroller_.ScrollTo(found);
}

// ---- Mouse ----

bool ListControl::TranslateAccel(MSG& input)
{
    if (input.hwnd == hwnd) {
        const POINT point = PointFromParam(input.lParam);
        switch (input.message) {
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: HitTest(HitAt::Release, point); break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: HitTest(HitAt::Press, point); break;
        }
    }
    return BorderedControl::TranslateAccel(input);
}

void ListControl::HitTest(int index, POINT point)
{
    const int row = RowAtPoint(point);
    hitRow[index] = row >= 0 ? Rows().RealRecord(row) : row;
    hitColumn[index] = -1;
    hitZone[index] = HitZone::Nowhere;
    const int headerY = point.y - rowArea.top;
    const int rowY = row >= 0 ? point.y - RowRect(row).top : 0;
    const int g = geometry_.GroupAtX(point.x);
    if (g < 0)
        return;
    const GroupFormat& group = *model_.groups[g];
    const int left = rowArea.left + group.x;
    if (group.HitTestResize(point.x - rowArea.left) == 1) {
        hitColumn[index] = static_cast<int>(group.endColumn) - 1;
        hitZone[index] = HitZone::ResizeEdge;
        return;
    }
    if (row == -1 && group.headerSpan > 0 && headerY < group.headerSpan * lineHeight_) {
        hitColumn[index] = g;
        hitZone[index] = HitZone::GroupCaption;
        return;
    }
    int caption = -1;
    for (unsigned c = group.firstColumn; c < group.endColumn; ++c) {
        const ColumnFormat& column = *model_.columns[c];
        const int x = point.x - left + group.scrollPos;
        const int zone = row == -1 ? column.HitTest(x, headerY, -1, 0) : column.HitTest(x, rowY, 0, row);
        if (zone == HitZone::Caption) {
            caption = static_cast<int>(c);
        } else if (zone != HitZone::Nowhere && (row >= 0 || zone == HitZone::ResizeEdge)) {
            hitColumn[index] = static_cast<int>(c);
            hitZone[index] = static_cast<std::uint8_t>(zone);
            return;
        }
    }
    if (row == -1 && caption >= 0) {
        hitColumn[index] = caption;
        hitZone[index] = HitZone::Caption;
    }
}

// The parameter that stands for the cursor's position.
constexpr std::uint32_t AtCursor = 0x80000000u;

POINT ListControl::PointFromParam(LPARAM packed) const
{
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
    HitTest(HitAt::Press, point);
    if (point.y >= rowArea.bottom + stripGap)
        return;
    if (point.y < rowArea.bottom && resizer_.ResizeHandleAt(point.x, true)) {
        resizer_.DrawResizeLine(point.x);
        SetCapture(hwnd);
        return;
    }
    const int row = RowAtPoint(point);
    if (row >= 0 && ClickOutline(row, point, doubleClick))
        return;
    if (showsSortColumn_ && hitZone[HitAt::Press] == HitZone::Caption) {
        const LifeWatch alive{*this};
        if (ModalEvent(Event::HeaderPressed, false) == 1 || !alive.alive())
            return;
        sortColumn = hitColumn[HitAt::Press];
        rowModel_.SyncMarks();
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    const int column = CellMode() ? hitColumn[HitAt::Press] : 0;
    if (column < 0 || row < 0)
        return;
    if (!rowModel_.ToggleMark(row))
        scroller_.InvalidateRow(selected_);
    listFlags |= ListFlag::Tracking;
    if (GetCapture() != hwnd)
        SetCapture(hwnd);
    TrackSelection(HitAt::Press, point);
}

// The selection follows the pointer at once; it is reported when the button goes up.
void ListControl::TrackSelection(int index, POINT point)
{
    const int row = RowAtPoint(point);
    const int column = CellMode() ? hitColumn[index] : columnStepper.column;
    if ((listFlags & ListFlag::Tracking) && row < 0 && (row == -1 || point.y >= rowArea.bottom)) {
        scroller_.StartAutoScroll(row == -1 ? 1 : 2);
        return;
    }
    if (row < 0)
        return;
    if (scroller_.AutoScrolling())
        scroller_.StopAutoScroll();
    SelectRow(row, column < 0 ? columnStepper.column : column, Report::Never);
}

bool ListControl::ButtonUp(POINT point)
{
    HitTest(HitAt::Release, point);
    if (resizer_.Active()) {
        resizer_.RemoveResizeLine();
        ReleaseCapture();
        resizer_.FinishResize(point.x);
        EndTracking();
        return true;
    }
    if (vcr_.Held()) {
        vcr_.ReleaseVcrButton();
        return false;
    }
    if (listFlags & (ListFlag::Tracking | ListFlag::Dragging))
        SelectRow(selected_, columnStepper.column, Report::Always);
    EndTracking();
    return false;
}

void ListControl::PointerMove(POINT point, bool given)
{
    if (resizer_.Active()) {
        resizer_.MoveResizeLine(point.x);
        return;
    }
    HitTest(HitAt::Move, point);
    if (listFlags & ListFlag::Tracking)
        TrackSelection(HitAt::Move, point);
    else if (given)
        resizer_.UpdateResizeCursor(point, (listFlags & ListFlag::Tracking) != 0);
    if (given)
        headerHover_.UpdateHotHeader(point);
}

void ListControl::RecheckHover()
{
    if (!hwnd)
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    PointerMove(cursor, true);
}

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
    const int old = selected_;
    selected_ = tree->Toggle(row, selected_);
    // The selected entry kept its place but its row number moved: reported as any other change of the selection.
    if (selected_ != old)
        NotifySelection(Report::Never);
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
