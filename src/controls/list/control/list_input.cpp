// How a LIST follows the keys, the mouse and its scroll bar.
#include "controls/list/control/list_control.h"

#include <morvane/events.h>
#include <morvane/reportscreen.h>
#include <morvane/winmsg.h>

#include <windowsx.h>

#include <algorithm>

void ListControl::WindowProc(WINMSG& event)
{
    switch (event.msg) {
    case WM_GETDLGCODE: event.Answer(DLGC_WANTARROWS); return;
    case WM_ERASEBKGND: event.Answer(TRUE); return;
    case WM_KEYDOWN:
        OnKeyDown(event.wParam);
        event.Answer();
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown(event.Point(), event.msg == WM_LBUTTONDBLCLK);
        event.Answer();
        return;
    case WM_NCHITTEST: {
        // The strip below the rows and the group bars is non-client area, so its presses come as such.
        POINT point{static_cast<short>(LOWORD(event.lParam)), static_cast<short>(HIWORD(event.lParam))};
        ScreenToClient(hwnd, &point);
        const RECT rows = RowsRect();
        const int stripTop = rows.bottom + (model_.groupsScroll ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        if (vcrWidth != 0 && point.y >= stripTop && point.x < rows.right && point.y < stripTop + BandsHeight()) {
            event.Answer(HTBORDER);
            return;
        }
        break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        if (vcrWidth != 0 && event.wParam == HTBORDER) {
            POINT point{static_cast<short>(LOWORD(event.lParam)), static_cast<short>(HIWORD(event.lParam))};
            ScreenToClient(hwnd, &point);
            PressVcrButton(point.x);
        }
        break;
    case WM_TIMER:
        if (event.wParam == 275) {
            if (listFlags & ListFlag::VcrHeld)
                VcrAction();
            else if (autoScrollDir != 0)
                ScrollTo(top_ + (autoScrollDir == 1 ? -1 : 1));
            else
                StopTimer();
            event.Answer();
            return;
        }
        break;
    case WM_HSCROLL:
        if (GroupScroll(event.wParam, reinterpret_cast<HWND>(event.lParam))) {
            event.Answer();
            return;
        }
        break;
    case QUERY_DRAGMOVE:
    case SystemDrag::DragMove: DragMove(); break;
    case QUERY_DRAGOVER:
    case SystemDrag::DropObject: DragEnd(); break;
    case SystemDrag::DragSelect:
        if (event.wParam == 0)
            DragEnd();
        break;
    case WM_MOUSEMOVE:
        if (listFlags & ListFlag::VcrHeld) {
            TrackVcrButton(event.Point());
            event.Answer();
            return;
        }
        if (resizeTarget) {
            MoveResizeLine(event.Point().x);
            event.Answer();
            return;
        }
        UpdateResizeCursor(event.Point());
        if (tracking_) {
            const int row = RowAtPoint(event.Point());
            if (row >= 0)
                SetSelection(row);
        }
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        if (listFlags & ListFlag::VcrHeld) {
            ReleaseVcrButton();
            break;
        }
        if (event.msg == WM_LBUTTONUP)
            OnButtonUp(event.Point());
        break;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(event.wParam) == hwnd && LOWORD(event.lParam) == HTCLIENT && savedCursor) {
            SetCursor(ColumnEdgeCursor());
            event.Answer(TRUE);
            return;
        }
        break;
    case WM_VSCROLL:
        OnVScroll(event.wParam);
        event.Answer();
        return;
    case WM_MOUSEWHEEL:
        OnWheel(GET_WHEEL_DELTA_WPARAM(event.wParam));
        event.Answer();
        return;
    case WM_SIZE:
        UpdateVScroll();
        PlaceGroupBars();
        break;
    // The whole of lParam is the row: its low word alone would reach only the first 65536.
    case LB_SETSEL:
        SetMarks(event.wParam != 0, static_cast<int>(event.lParam));
        event.Answer(0);
        return;
    case LB_SETCURSEL:
    case LB_SETCARETINDEX:
        if (static_cast<int>(event.wParam) != selected_) {
            selected_ = static_cast<int>(event.wParam);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        break;
    case WM_KILLFOCUS:
        if (resizeTarget) {
            POINT cursor{};
            GetCursorPos(&cursor);
            ScreenToClient(hwnd, &cursor);
            OnButtonUp(cursor);
        }
        [[fallthrough]];
    case WM_SETFOCUS:
        hasFocus_ = event.msg == WM_SETFOCUS;
        InvalidateRow(selected_);
        break;
    }
    BorderedControl::WindowProc(event);
}

int ListControl::RowForKey(WPARAM key) const
{
    const int rows = RowCount();
    const int page = std::max(PageRows() - 1, 1);
    const int s = selected_;
    switch (key) {
    case VK_HOME: return 0;
    case VK_END: return rows - 1;
    case VK_UP: return s < 0 ? 0 : std::max(s - 1, 0);
    case VK_DOWN: return s < 0 ? 0 : std::min(s + 1, rows - 1);
    case VK_PRIOR:
        if (s < 0)
            return 0;
        return std::max(top_ < s && s <= top_ + page ? top_ : s - page, 0);
    case VK_NEXT:
        if (s < 0)
            return 0;
        return std::min(top_ <= s && s < top_ + page ? top_ + page : s + page, rows - 1);
    default: return s;
    }
}

void ListControl::OnKeyDown(WPARAM key)
{
    if (HasFlag(Attr::Imm)) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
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
    if (key == VK_SPACE) {
        if (!ToggleMark(selected_) && selected_ < 0 && RowCount() > 0) {
            SetSelection(0);
            StoreSelection(false);
        }
        return;
    }
    switch (key) {
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: break;
    default: return;
    }
    if (RowCount() == 0)
        return;
    const int row = RowForKey(key);
    if (row == selected_)
        return;
    SelectRow(row);
    const int page = PageRows();
    if (key == VK_DOWN || key == VK_NEXT || key == VK_END) {
        if (row >= top_ + page)
            ScrollTo(row - page + 1);
    } else if (row < top_) {
        ScrollTo(row);
    }
}

void ListControl::OnButtonDown(POINT point, bool doubleClick)
{
    SetFocus(hwnd);
    if (point.y < RowsRect().bottom && ResizeHandleAt(point.x, true)) {
        DrawResizeLine(point.x);
        SetCapture(hwnd);
        return;
    }
    const int row = RowAtPoint(point);
    if (row < 0 || ClickOutline(row, point, doubleClick))
        return;
    if (doubleClick) {
        SelectRow(row);
        return;
    }
    ToggleMark(row);
    // The row is shown as selected at once and reported when the button goes up.
    SetSelection(row);
    tracking_ = true;
    SetCapture(hwnd);
}

int ListControl::ColumnAtX(int x) const
{
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        const int g = model_.GroupOfColumn(c);
        if (g < 0 || !model_.groups[g]->Placed() || model_.columns[c]->lineTop != 0)
            continue;
        if (x >= ColumnLeft(c) && x < ColumnRight(c))
            return c;
    }
    return -1;
}

bool ListControl::ClickOutline(int row, POINT point, bool doubleClick)
{
    TreeRows* tree = Tree();
    if (!tree || ColumnAtX(point.x) != model_.treeColumn)
        return false;
    const ColumnFormat& column = *model_.columns[model_.treeColumn];
    const int real = tree->RealRecord(row);
    const TreeZone zone =
        tree->HitTest(real, point.x - ColumnLeft(model_.treeColumn), column.GlyphCell(), column.flags);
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
    if (selected_ != old) {
        PostEvent(Event::NewSelection, false);
        StoreSelection(false);
    }
    UpdateVScroll();
    SyncMarks();
    InvalidateRect(hwnd, nullptr, FALSE);
    return true;
}

void ListControl::OnButtonUp(POINT point)
{
    if (resizeTarget) {
        DrawResizeLine(resizeLineX);
        ReleaseCapture();
        FinishResize(point.x);
        EndTracking();
        return;
    }
    if (!tracking_)
        return;
    tracking_ = false;
    ReleaseCapture();
    const int row = selected_;
    if (!ValidRow(row))
        return;
    PostEvent(Event::NewSelection, false);
    StoreSelection(true);
}

// ---- Scrolling ----

void ListControl::ScrollTo(int top)
{
    const int most = std::max(RowCount() - PageRows(), 0);
    top = std::clamp(top, 0, most);
    if (top == top_)
        return;
    const int moved = top_ - top;
    top_ = top;
    const RECT rows = RowsRect();
    if (std::abs(moved) < PageRows())
        ScrollWindowEx(hwnd, 0, moved * RowHeight(), &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
    else
        InvalidateRect(hwnd, &rows, FALSE);
    UpdateVScroll();
}

void ListControl::RevealRow(int row)
{
    if (!hwnd)
        return;
    if (row < 0)
        ScrollTo(0);
    else if (row < top_)
        ScrollTo(row);
    else if (row >= top_ + PageRows())
        ScrollTo(row - PageRows() + 1);
}

void ListControl::UpdateVScroll()
{
    if (!hwnd || !HasFlag(Attr::VScroll))
        return;
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    info.nMax = std::max(RowCount() - 1, 0);
    info.nPage = PageRows();
    info.nPos = top_;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

void ListControl::OnVScroll(WPARAM request)
{
    if (HasFlag(Attr::Imm)) {
        const unsigned events[] = {Event::ScrollUp, Event::ScrollDown, Event::PageUp, Event::PageDown};
        if (LOWORD(request) <= SB_PAGEDOWN) {
            ModalEvent(events[LOWORD(request)], false);
            return;
        }
    }
    const int page = PageRows();
    switch (LOWORD(request)) {
    case SB_LINEUP: ScrollTo(top_ - 1); break;
    case SB_LINEDOWN: ScrollTo(top_ + 1); break;
    case SB_PAGEUP: ScrollTo(top_ - page); break;
    case SB_PAGEDOWN: ScrollTo(top_ + page); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(RowCount()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, SB_VERT, &info);
        ScrollTo(info.nTrackPos);
        break;
    }
    }
}

void ListControl::OnWheel(int delta)
{
    wheelRest_ += delta;
    const int rows = wheelRest_ / (WHEEL_DELTA / 3);
    wheelRest_ -= rows * (WHEEL_DELTA / 3);
    if (rows)
        ScrollTo(top_ - rows);
}

void ListControl::InvalidateRow(int row)
{
    if (!hwnd || row < top_ || row >= top_ + PageRows() + 1)
        return;
    const RECT rect = RowRect(row);
    InvalidateRect(hwnd, &rect, FALSE);
}
