// The LIST's window messages: one table routes each to its handler; characters, list-box requests, locate requests
// and the tool tip of the cell under the pointer are answered here.
#include "controls/list/control/list_control.h"

#include <morvane/events.h>
#include <morvane/winmsg.h>

#include <commctrl.h>
#include <windowsx.h>

void ListControl::WindowProc(WINMSG& event)
{
    if (!HandleListMessage(event))
        BorderedControl::WindowProc(event);
}

// Answers true when the message is finished with.
bool ListControl::HandleListMessage(WINMSG& event)
{
    switch (event.msg) {
    case QUERY_NEWSELECTION:
    case QUERY_SELECTED: return OnEditorNotice(event);
    case WM_GETDLGCODE: event.Answer(DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS); return true;
    // All painting goes through one bitmap.
    case WM_ERASEBKGND: event.Answer(TRUE); return true;
    case WM_KEYDOWN:
        KeyDown(event.wParam);
        event.Answer();
        return true;
    case WM_CHAR:
        OnChar(static_cast<unsigned char>(event.wParam));
        event.Answer();
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ButtonDown(PointFromParam(event.lParam), event.msg == WM_LBUTTONDBLCLK);
        event.Answer();
        return true;
    case WM_NCHITTEST: {
        // The strip below the rows and the group bars is non-client area, so its presses come as such.
        POINT point{static_cast<short>(LOWORD(event.lParam)), static_cast<short>(HIWORD(event.lParam))};
        ScreenToClient(hwnd, &point);
        const int stripTop = rowArea.bottom + stripGap;
        if (vcrWidth != 0 && point.y >= stripTop && point.x < vcrWidth && point.y < stripTop + BandsHeight()) {
            event.Answer(HTBORDER);
            return true;
        }
        return false;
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
        return false;
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP: {
        POINT point{static_cast<short>(LOWORD(event.lParam)), static_cast<short>(HIWORD(event.lParam))};
        ScreenToClient(hwnd, &point);
        ButtonUp(point);
        return false;
    }
    case QUERY_DRAGMOVE:
    case SystemDrag::DragMove: DragMove(); return false;
    case QUERY_DRAGOVER:
    case SystemDrag::DropObject: DragEnd(); return false;
    case SystemDrag::DragSelect:
        if (event.wParam == 0)
            DragEnd();
        return false;
    case WM_MOUSEMOVE:
        if (listFlags & ListFlag::VcrHeld) {
            TrackVcrButton(PointFromParam(event.lParam));
            event.Answer();
            return true;
        }
        PointerMove(PointFromParam(event.lParam), true);
        if (resizeTarget) {
            event.Answer();
            return true;
        }
        return false;
    case WM_MOUSELEAVE: ClearHotHeader(); return false;
    case QUERY_HOT:
        if (SetHot(event) && event.wParam == 0)
            ClearHotHeader();
        event.Answer(0);
        return true;
    case WM_LBUTTONUP: ButtonUp(PointFromParam(event.lParam)); return false;
    // A VCR button pressed with either of the other buttons is held until that button goes up.
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (listFlags & ListFlag::VcrHeld)
            ButtonUp(PointFromParam(event.lParam));
        return false;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(event.wParam) == hwnd && LOWORD(event.lParam) == HTCLIENT && savedCursor) {
            SetCursor(ColumnEdgeCursor());
            event.Answer(TRUE);
            return true;
        }
        return false;
    case WM_NCCALCSIZE: {
        event.Answer(DefaultProc(event.msg, event.wParam, event.lParam));
        // A themed list keeps a frame of one unit instead of the 3D edge.
        if (event.wParam && !(listFlags & (ListFlag::ComboList | ListFlag::DropDown)) && IsThemed() &&
            !HasFlag(Attr::Trn) && borderKind == Border::Edge) {
            RECT& client = reinterpret_cast<NCCALCSIZE_PARAMS*>(event.lParam)->rgrc[0];
            InflateRect(&client, GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXBORDER),
                        GetSystemMetrics(SM_CYEDGE) - GetSystemMetrics(SM_CYBORDER));
        }
        return true;
    }
    case WM_MOUSEACTIVATE: event.Answer(listFlags & ListFlag::DropDown ? MA_NOACTIVATE : MA_ACTIVATE); return true;
    case WM_SIZE:
        ComputeRowArea();
        UpdateVScroll();
        ScrollTo(rowStepper.top);
        PlaceHorizontalBar();
        PlaceGroupBars();
        return false;
    case WM_TIMER:
        if (event.wParam == 275) {
            if (listFlags & ListFlag::VcrHeld)
                VcrAction();
            else if (autoScrollDir != 0)
                AutoScrollStep();
            else
                StopTimer();
            event.Answer();
            return true;
        }
        return false;
    case WM_HSCROLL:
        // A group's own bar scrolls the group's columns, and so does the list's bar for the one column of a
        // one-field list; otherwise the list's bar scrolls the groups.
        if (GroupScrollCommand(event.wParam, reinterpret_cast<HWND>(event.lParam))) {
            event.Answer();
            return true;
        }
        OnHScroll(event.wParam, reinterpret_cast<HWND>(event.lParam));
        event.Answer();
        return true;
    case WM_VSCROLL:
        OnVScroll(event.wParam);
        event.Answer();
        return true;
    case WM_MOUSEWHEEL: {
        // The wheel reaches the rows through the row stepper, as the window's wheel handling does.
        const int delta = GET_WHEEL_DELTA_WPARAM(event.wParam);
        const bool ctrl = (GET_KEYSTATE_WPARAM(event.wParam) & MK_CONTROL) != 0;
        if (ScrollAxis* axis = Scrollable() ? FindAxis(nullptr, ScrollInput::Wheel, false) : nullptr)
            axis->ScrollBy(delta, ctrl ? ScrollMode::Page : ScrollMode::Line);
        event.Answer();
        return true;
    }
    case QUERY_LOCATE:
        if (HasFlag(Attr::Imm))
            PostEvent(Event::Locate, false);
        else
            LocateText(reinterpret_cast<const char*>(event.lParam), static_cast<int>(event.wParam));
        event.Answer(0);
        return true;
    case QUERY_FINDINLIST:
        if (HasFlag(Attr::Imm)) {
            PostEvent(Event::Locate, false);
        } else if (const Ufo* value = UseValue()) {
            SetSelection(FindValue(*value));
        }
        event.Answer(0);
        return true;
    // The whole of lParam is the row: its low word alone would reach only the first 65536.
    case LB_SETSEL:
        SetMarks(event.wParam != 0, static_cast<int>(event.lParam));
        event.Answer(0);
        return true;
    case LB_SETCURSEL:
    case LB_SETCARETINDEX:
        if (static_cast<int>(event.wParam) != selected_) {
            selected_ = static_cast<int>(event.wParam);
            RedrawRows();
        }
        return false;
    case WM_CTLCOLORSCROLLBAR: event.Answer(DefWindowProcA(hwnd, event.msg, event.wParam, event.lParam)); return true;
    case WM_ENABLE: RedrawRows(); return false;
    case WM_SETFOCUS:
        // A popup list never keeps the focus: its DROP or COMBO takes the keys, and so closes it by Enter, Escape
        // and Tab, and notices the focus leaving, wherever the program or a click put the focus.
        if ((listFlags & ListFlag::DropDown) && !numbered && notifyWnd && owner != this) {
            SetFocus(notifyWnd);
            event.Answer(0);
            return true;
        }
        FocusChanged(true);
        return false;
    case WM_KILLFOCUS: {
        FocusChanged(false);
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(hwnd, &cursor);
        ButtonUp(cursor);
        return false;
    }
    default: return false;
    }
}

void ListControl::OnChar(unsigned char typed)
{
    if (HasFlag(Attr::Imm)) {
        const LifeWatch alive{*this};
        if (ModalEvent(Event::PreAlert, false) == 1 && alive.alive() && typed > ' ')
            LocateChar(static_cast<char>(typed));
        if (alive.alive())
            PostEvent(Event::AlertKey, false);
        return;
    }
    if (typed > ' ')
        LocateChar(static_cast<char>(typed));
}

// ---- Tips ----

LRESULT ListControl::notification(NMHDR* header, bool& mayHandle)
{
    if (header->code == FromAccelerator && (listFlags & ListFlag::DropDown) && owner && owner != this)
        return owner->notification(header, mayHandle);
    return BorderedControl::notification(header, mayHandle);
}

// A tip is asked for again, and moves to the pointer, when the pointer reaches another cell; along a column with a
// fixed tip the row does not count.
unsigned ListControl::gettipflags(WINMSG& event)
{
    unsigned tipFlags = BorderedControl::gettipflags(event);
    if (event.msg != WM_MOUSEMOVE)
        return tipFlags;
    const int row = hitRow[HitAt::Move];
    const int column = hitColumn[HitAt::Move];
    if (row == tipRow && column == tipColumn)
        return tipFlags;
    const bool sameColumn = column == tipColumn;
    tipRow = row;
    tipColumn = column;
    if (row >= 0 && column >= 0 && column < model_.ColumnCount() && sameColumn &&
        model_.columns[column]->HasTip() == FormatFlag::Tip)
        return tipFlags;
    return tipFlags | TipFlag::TextChanged | TipFlag::FollowMouse;
}

// A cell of a column without a tip shows the first column's, when that has one.
void ListControl::gettiptext(NMHDR* header)
{
    tipText.clear();
    if (model_.showsTips && tipRow >= 0 && tipColumn >= 0 && tipColumn < model_.ColumnCount()) {
        const ColumnFormat* column = model_.columns[tipColumn].get();
        if (!column->HasTip())
            column = model_.columns.front().get();
        const int row = Rows().VisibleRecord(tipRow);
        if (column->HasTip() && row >= 0 && row < RowCount()) {
            Rows().SetRecord(row);
            tipText = column->TipText(&Rows());
        }
    }
    if (!tipText.empty()) {
        reinterpret_cast<NMTTDISPINFOA*>(header)->lpszText = tipText.data();
        return;
    }
    BorderedControl::gettiptext(header);
}
