// The LIST's window messages: one switch routes each, by family, to a handler with typed arguments; characters,
// list-box requests, locate requests and the tool tip of the cell under the pointer are answered here.
#include "controls/list/control/list_control.h"

#include <morvane/events.h>
#include <morvane/winmsg.h>

#include <commctrl.h>
#include <windowsx.h>

#include <optional>

void ListControl::HandleControlMessage(WINMSG& event)
{
    if (!HandleListMessage(event))
        BorderedControl::WindowProc(event);
}

namespace {

// Answers the message when the handler gave an answer; true when the message is finished with.
bool Finished(WINMSG& event, std::optional<LRESULT> answer)
{
    if (answer)
        event.Answer(*answer);
    return answer.has_value();
}

POINT ScreenPointFrom(LPARAM packed)
{
    return {static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
}

} // namespace

// Answers true when the message is finished with.
bool ListControl::HandleListMessage(WINMSG& event)
{
    const WPARAM wParam = event.wParam;
    const LPARAM lParam = event.lParam;
    switch (event.msg) {
    case QUERY_NEWSELECTION:
    case QUERY_SELECTED: return OnEditorNotice(event);
    case WM_GETDLGCODE: return Finished(event, DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS);
    // All painting goes through one bitmap.
    case WM_ERASEBKGND: return Finished(event, TRUE);
    case WM_KEYDOWN: KeyDown(wParam); return Finished(event, 0);
    case WM_CHAR: OnChar(static_cast<unsigned char>(wParam)); return Finished(event, 0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: ButtonDown(PointFromParam(lParam), event.msg == WM_LBUTTONDBLCLK); return Finished(event, 0);
    case WM_NCHITTEST: return Finished(event, OnNonClientHitTest(ScreenPointFrom(lParam)));
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK: OnNonClientButtonDown(wParam, ScreenPointFrom(lParam)); return false;
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP: ButtonUp(ClientPointOf(ScreenPointFrom(lParam))); return false;
    case QUERY_DRAGMOVE:
    case SystemDrag::DragMove: DragMove(); return false;
    case QUERY_DRAGOVER:
    case SystemDrag::DropObject: DragEnd(); return false;
    case SystemDrag::DragSelect:
        if (wParam == 0)
            DragEnd();
        return false;
    case WM_MOUSEMOVE: return Finished(event, OnMouseMove(PointFromParam(lParam)));
    case WM_MOUSELEAVE: headerHover_.ClearHotHeader(); return false;
    case QUERY_HOT:
        if (SetHot(event) && wParam == 0)
            headerHover_.ClearHotHeader();
        return Finished(event, 0);
    case WM_LBUTTONUP: ButtonUp(PointFromParam(lParam)); return false;
    // A VCR button pressed with either of the other buttons is held until that button goes up.
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (vcr_.Held())
            ButtonUp(PointFromParam(lParam));
        return false;
    case WM_SETCURSOR: return Finished(event, OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam)));
    case WM_NCCALCSIZE:
        return Finished(event, OnCalcSize(event, wParam != 0, reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)));
    case WM_MOUSEACTIVATE: return Finished(event, listFlags & ListFlag::DropDown ? MA_NOACTIVATE : MA_ACTIVATE);
    case WM_SIZE: OnSize(); return false;
    case WM_TIMER: return Finished(event, OnTimer(wParam));
    case WM_HSCROLL: OnHScrollMessage(wParam, reinterpret_cast<HWND>(lParam)); return Finished(event, 0);
    case WM_VSCROLL: scroller_.OnVScroll(wParam); return Finished(event, 0);
    case WM_MOUSEWHEEL:
        OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0);
        return Finished(event, 0);
    case QUERY_LOCATE:
        OnLocateRequest(reinterpret_cast<const char*>(lParam), static_cast<int>(wParam));
        return Finished(event, 0);
    case QUERY_FINDINLIST: OnFindInList(); return Finished(event, 0);
    // The whole of lParam is the row: its low word alone would reach only the first 65536.
    case LB_SETSEL: rowModel_.SetMarks(wParam != 0, static_cast<int>(lParam)); return Finished(event, 0);
    case LB_SETCURSEL:
    case LB_SETCARETINDEX: OnSetCurrent(static_cast<int>(wParam)); return false;
    case WM_CTLCOLORSCROLLBAR: return Finished(event, DefWindowProcA(hwnd, event.msg, wParam, lParam));
    case WM_ENABLE: scroller_.InvalidateRows(); return false;
    case WM_SETFOCUS: return Finished(event, OnSetFocus());
    case WM_KILLFOCUS: OnKillFocus(); return false;
    default: return false;
    }
}

POINT ListControl::ClientPointOf(POINT screen) const
{
    ScreenToClient(hwnd, &screen);
    return screen;
}

// The strip below the rows and the group bars is non-client area, so its presses come as such.
std::optional<LRESULT> ListControl::OnNonClientHitTest(POINT screen) const
{
    const POINT point = ClientPointOf(screen);
    const int stripTop = rowArea.bottom + scroller_.StripGap();
    if (vcr_.Width() != 0 && point.y >= stripTop && point.x < vcr_.Width() && point.y < stripTop + vcr_.BandsHeight())
        return HTBORDER;
    return std::nullopt;
}

void ListControl::OnNonClientButtonDown(WPARAM hitCode, POINT screen)
{
    if (vcr_.Width() != 0 && hitCode == HTBORDER)
        vcr_.PressVcrButton(ClientPointOf(screen).x);
}

std::optional<LRESULT> ListControl::OnMouseMove(POINT point)
{
    if (vcr_.Held()) {
        vcr_.TrackVcrButton(point);
        return 0;
    }
    PointerMove(point, true);
    if (resizer_.Active())
        return 0;
    return std::nullopt;
}

std::optional<LRESULT> ListControl::OnSetCursor(HWND over, unsigned hitCode) const
{
    if (over == hwnd && hitCode == HTCLIENT && resizer_.ShowsEdgeCursor()) {
        SetCursor(ColumnResizer::ColumnEdgeCursor());
        return TRUE;
    }
    return std::nullopt;
}

// A themed list keeps a frame of one unit instead of the 3D edge.
LRESULT ListControl::OnCalcSize(const WINMSG& event, bool rectangles, NCCALCSIZE_PARAMS* sizes)
{
    const LRESULT answer = DefaultProc(event.msg, event.wParam, event.lParam);
    if (rectangles && !(listFlags & (ListFlag::ComboList | ListFlag::DropDown)) && IsThemed() && !HasFlag(Attr::Trn) &&
        borderKind == Border::Edge) {
        InflateRect(&sizes->rgrc[0], GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXBORDER),
                    GetSystemMetrics(SM_CYEDGE) - GetSystemMetrics(SM_CYBORDER));
    }
    return answer;
}

void ListControl::OnSize()
{
    scroller_.ComputeRowArea();
    scroller_.UpdateVScroll();
    scroller_.ScrollTo(rowStepper.top);
    scroller_.PlaceHorizontalBar();
    PlaceGroupBars(model_, rowGeometry.RowsRect());
}

std::optional<LRESULT> ListControl::OnTimer(UINT_PTR timer)
{
    if (timer != ListRepeatTimer::Id)
        return std::nullopt;
    if (vcr_.Held())
        vcr_.VcrAction();
    else if (scroller_.AutoScrolling())
        scroller_.AutoScrollStep();
    else
        timer_.Stop();
    return 0;
}

// A group's own bar scrolls the group's columns, and so does the list's bar for the one column of a one-field list;
// otherwise the list's bar scrolls the groups.
void ListControl::OnHScrollMessage(WPARAM request, HWND bar)
{
    if (!GroupScrollCommand(model_, scroller_.ScrollView(), request, bar))
        scroller_.OnHScroll(request, bar);
}

// The wheel reaches the rows through the row stepper, as the window's wheel handling does.
void ListControl::OnWheel(int delta, bool ctrl)
{
    if (ScrollAxis* axis = Scrollable() ? FindAxis(nullptr, ScrollInput::Wheel, false) : nullptr)
        axis->ScrollBy(delta, ctrl ? ScrollMode::Page : ScrollMode::Line);
}

void ListControl::OnLocateRequest(const char* text, int length)
{
    if (HasFlag(Attr::Imm))
        PostEvent(Event::Locate, false);
    else
        selection_.LocateText(text, length);
}

void ListControl::OnFindInList()
{
    if (HasFlag(Attr::Imm)) {
        PostEvent(Event::Locate, false);
    } else if (const Ufo* value = rowModel_.UseValue()) {
        selection_.SetSelection(rowModel_.FindValue(*value));
    }
}

void ListControl::OnSetCurrent(int row)
{
    if (row != selection_.Row()) {
        selection_.Place(row);
        scroller_.InvalidateRows();
    }
}

// A popup list never keeps the focus: its DROP or COMBO takes the keys, and so closes it by Enter, Escape and Tab, and
// notices the focus leaving, wherever the program or a click put the focus.
std::optional<LRESULT> ListControl::OnSetFocus()
{
    if ((listFlags & ListFlag::DropDown) && !numbered && popup.NotifyWindow() && popup.Owner()) {
        SetFocus(popup.NotifyWindow());
        return 0;
    }
    focusMark_.FocusChanged(true);
    return std::nullopt;
}

void ListControl::OnKillFocus()
{
    focusMark_.FocusChanged(false);
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    ButtonUp(cursor);
}

void ListControl::OnChar(unsigned char typed)
{
    if (HasFlag(Attr::Imm)) {
        const LifeWatch alive{*this};
        if (ModalEvent(Event::PreAlert, false) == 1 && alive.alive() && typed > ' ')
            selection_.LocateChar(static_cast<char>(typed));
        if (alive.alive())
            PostEvent(Event::AlertKey, false);
        return;
    }
    if (typed > ' ')
        selection_.LocateChar(static_cast<char>(typed));
}

// ---- Tips ----

LRESULT ListControl::notification(NMHDR* header, bool& mayHandle)
{
    if (header->code == FromAccelerator && (listFlags & ListFlag::DropDown) && popup.Owner())
        return popup.Owner()->notification(header, mayHandle);
    return BorderedControl::notification(header, mayHandle);
}

// A tip is asked for again, and moves to the pointer, when the pointer reaches another cell; along a column with a
// fixed tip the row does not count.
unsigned ListControl::gettipflags(WINMSG& event)
{
    unsigned tipFlags = BorderedControl::gettipflags(event);
    if (event.msg != WM_MOUSEMOVE)
        return tipFlags;
    const int row = hits_.hitRow[HitAt::Move];
    const int column = hits_.hitColumn[HitAt::Move];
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
