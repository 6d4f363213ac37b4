// How the DROP takes keys, the mouse, the wheel and the focus, and passes what belongs to the list on to it.
#include "controls/drop/drop_control.h"

#include <morvane/events.h>
#include <morvane/winmsg.h>

#include <windowsx.h>

namespace {

// Set for the duration of a scope.
class Flag {
public:
    explicit Flag(bool& flag) : flag_{flag} { flag_ = true; }
    ~Flag() { flag_ = false; }

private:
    bool& flag_;
};

bool IsDown(int key)
{
    return GetKeyState(key) < 0;
}

} // namespace

void DropControl::SetPressed(bool on)
{
    if (((dropFlags & Pressed) != 0) == on)
        return;
    dropFlags = on ? dropFlags | Pressed : dropFlags & ~Pressed;
    RepaintButton();
}

void DropControl::OnKey(WINMSG& event)
{
    const bool open = IsOpen();
    const bool alwaysDrop = (dropFlags & AlwaysDrop) != 0;
    const HWND listWindow = list_ ? list_->hwnd : nullptr;
    switch (event.wParam) {
    case VK_UP:
    case VK_DOWN:
        if (IsDown(VK_MENU)) {
            SendMessageA(hwnd, CB_SHOWDROPDOWN, !open, 0);
            event.Answer(0);
            return;
        }
        [[fallthrough]];
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
        if (alwaysDrop && !open) {
            SendMessageA(hwnd, CB_SHOWDROPDOWN, TRUE, 0);
            event.Answer(0);
            return;
        }
        if (listWindow)
            event.Answer(SendMessageA(listWindow, WM_KEYDOWN, event.wParam, event.lParam));
        return;
    case VK_RETURN:
        if (open) {
            SendMessageA(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
            PostLoseFocus();
            CommitChange();
        }
        return;
    case VK_ESCAPE: CloseList(); return;
    case VK_TAB:
        PostMessageA(GetParent(hwnd), WM_NEXTDLGCTL, IsDown(VK_SHIFT), 0);
        if (open) {
            CloseList();
            CommitChange();
        }
        event.Answer(0);
        return;
    default:
        if (listWindow)
            event.Answer(SendMessageA(listWindow, event.msg, event.wParam, event.lParam));
        return;
    }
}

void DropControl::OnNewSelection(WPARAM complete, LPARAM extra)
{
    // Closing the list ends its tracking, which reports the same choice again.
    if (choosing_)
        return;
    const Flag choosing{choosing_};
    if (!(dropFlags & Owned)) {
        TakeText();
        RedrawText();
        dropFlags |= Changed;
    }
    if (complete)
        SendMessageA(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
    if (dropFlags & Owned) {
        if (owner_)
            SendMessageA(PartOwner()->hwnd, QUERY_NEWSELECTION, complete, extra);
        return;
    }
    if (list_ && list_->numbered)
        list_->PostEvent(Event::NewSelection, false);
    else
        PostEvent(Event::NewSelection, false);
    if (complete) {
        PostLoseFocus();
        CommitChange();
    }
}

void DropControl::OnButtonDown()
{
    if (dropFlags & Owned) {
        if (owner_)
            SendMessageA(PartOwner()->hwnd, QUERY_SETFOCUS, 0, 0);
    } else if (GetFocus() != hwnd) {
        SetFocus(hwnd);
    }
    setcapture();
    dropFlags |= Pressed;
    RepaintButton();
    if (dropCount_ != 0)
        SendMessageA(hwnd, CB_SHOWDROPDOWN, !IsOpen(), 0);
}

void DropControl::OnMouseMove(WINMSG& event)
{
    if (!HasCapture(false) || !list_)
        return;
    POINT point = event.Point();
    RECT button{};
    ButtonRect(button);
    if (dropFlags & Owned) {
        // The button rectangle is in the owner's coordinates; the point is in the DROP's.
        MapWindowPoints(hwnd, PartOwner()->hwnd, &point, 1);
    }
    const bool over = PtInRect(&button, point) != 0;
    SetPressed(over);
    if (over || !IsOpen())
        return;
    // A press on the box dragged into the open list hands the tracking to the list.
    POINT screenPoint = event.Point();
    ClientToScreen(hwnd, &screenPoint);
    RECT box{};
    GetWindowRect(ReferenceWindow(), &box);
    const RECT rows = list_->rowGeometry.RowsRect();
    RECT area{box.right - listWidth_, box.bottom + list_->rowGeometry.HeaderHeight(), 0, 0};
    area.right = area.left + (rows.right - rows.left);
    area.bottom = area.top + (rows.bottom - rows.top);
    if (!PtInRect(&area, screenPoint))
        return;
    SendMessageA(hwnd, WM_LBUTTONUP, event.wParam, event.lParam);
    POINT inList = screenPoint;
    ScreenToClient(list_->hwnd, &inList);
    SendMessageA(list_->hwnd, WM_LBUTTONDOWN, event.wParam, MAKELPARAM(inList.x, inList.y));
    SendMessageA(list_->hwnd, WM_MOUSEMOVE, event.wParam, MAKELPARAM(inList.x, inList.y));
}

void DropControl::OnButtonUp()
{
    if ((dropFlags & Pressed) && dropCount_ == 0)
        SendMessageA(hwnd, CB_SHOWDROPDOWN, !IsOpen(), 0);
    if (HasCapture(false))
        ReleaseCapture();
    dropFlags &= ~Pressed;
    RepaintButton();
    if (!IsOpen())
        PostLoseFocus();
}

void DropControl::OnSetFocus()
{
    dropFlags |= Focused;
    if (list_)
        list_->FocusChanged(true);
    RedrawText();
    if ((dropFlags & Owned) && owner_)
        SetFocus(PartOwner()->hwnd);
    else
        NotifyFocus();
}

void DropControl::OnKillFocus(HWND gaining)
{
    if (list_ && gaining == list_->hwnd)
        return;
    if (list_)
        list_->FocusChanged(false);
    if (IsOpen() && !(dropFlags & Owned)) {
        CloseList();
        redraw();
    } else {
        RedrawText();
    }
    SetPressed(false);
    if (dropFlags & Changed)
        CommitChange();
    dropFlags &= ~Focused;
}

void DropControl::WindowProc(WINMSG& event)
{
    // A press whose capture was lost ends with its repaint.
    if ((dropFlags & Pressed) && !HasCapture(false) && event.msg != WM_LBUTTONDOWN)
        SetPressed(false);
    switch (event.msg) {
    case WM_GETDLGCODE:
        event.Answer(IsOpen() || RefusesFocus() ? DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTARROWS
                                                : DLGC_WANTCHARS | DLGC_WANTARROWS);
        return;
    case WM_ERASEBKGND: event.Answer(TRUE); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKey(event);
        if (event.handled)
            return;
        break;
    case WM_CHAR:
        if (!(dropFlags & Owned) && list_) {
            event.Answer(SendMessageA(list_->hwnd, WM_CHAR, event.wParam, event.lParam));
            return;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown();
        event.Answer();
        return;
    case WM_MOUSEMOVE: OnMouseMove(event); break;
    case WM_LBUTTONUP:
        OnButtonUp();
        event.Answer();
        return;
    case WM_CAPTURECHANGED:
        if (OnCaptureChanged(event))
            return;
        break;
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        event.Answer(TRUE);
        return;
    case WM_MOUSEACTIVATE: event.Answer(MA_ACTIVATE); return;
    case CB_SHOWDROPDOWN:
        if (!destroying)
            ShowList((event.wParam & 1) != 0);
        event.Answer(TRUE);
        return;
    case WM_WINDOWPOSCHANGING: OnWindowPosChanging(*reinterpret_cast<WINDOWPOS*>(event.lParam)); break;
    case WM_WINDOWPOSCHANGED:
        if (OnWindowPosChanged()) {
            event.Answer(0);
            return;
        }
        break;
    case WM_SETFONT: PlaceList(); break;
    case QUERY_NEWSELECTION:
        OnNewSelection(event.wParam, event.lParam);
        event.Answer(0);
        return;
    case WM_SETFOCUS:
        OnSetFocus();
        event.Answer(0);
        return;
    case WM_KILLFOCUS:
        OnKillFocus(reinterpret_cast<HWND>(event.wParam));
        event.Answer(0);
        return;
    case QUERY_SETFOCUS:
        OnFocusRequest(event.wParam, event.lParam);
        event.Answer(0);
        return;
    case QUERY_HOT:
        if (SetHot(event))
            RepaintButton();
        event.Answer(0);
        return;
    case QUERY_COLOR:
        if (OnColour(event))
            return;
        break;
    case WM_ENABLE: redraw(); break;
    case WM_NCPAINT:
        if (OnNonClientPaint(reinterpret_cast<HRGN>(event.wParam))) {
            event.Answer(0);
            return;
        }
        break;
    case WM_NCCALCSIZE:
        if (event.wParam)
            OnCalcSize(reinterpret_cast<NCCALCSIZE_PARAMS*>(event.lParam)->rgrc[0]);
        break;
    default: break;
    }
    BorderedControl::WindowProc(event);
}

// Another window took the capture: the press ends.
bool DropControl::OnCaptureChanged(WINMSG& event)
{
    if (reinterpret_cast<HWND>(event.lParam) == hwnd)
        return false;
    DefaultProc(event);
    SetPressed(false);
    return true;
}

// An open list follows the box when it moves.
bool DropControl::OnWindowPosChanged()
{
    if (!IsOpen() || destroying)
        return false;
    SendMessageA(hwnd, CB_SHOWDROPDOWN, TRUE, 0);
    return true;
}

// The drop part of a COMBO passes the request on to the COMBO.
void DropControl::OnFocusRequest(WPARAM wParam, LPARAM lParam)
{
    if ((dropFlags & Owned) && owner_)
        SendMessageA(PartOwner()->hwnd, QUERY_SETFOCUS, wParam, lParam);
    else if (GetFocus() != hwnd)
        SetFocus(hwnd);
}

// The drop part of a COMBO has no frame of its own, and a themed DROP draws the theme's; true when it is painted.
bool DropControl::OnNonClientPaint(HRGN update)
{
    if ((dropFlags & Owned) || !IsWindowVisible(hwnd))
        return true;
    return IsThemed() && PaintThemedBorder(1, IsWindowEnabled(hwnd) ? 1 : 4, update, true);
}

// A themed DROP keeps a frame of one unit instead of the 3D edge.
void DropControl::OnCalcSize(RECT& proposed)
{
    if ((dropFlags & Owned) || !IsThemed())
        return;
    const int grow = GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXBORDER);
    InflateRect(&proposed, grow, grow);
}

bool DropControl::TranslateAccel(MSG& input)
{
    const bool closing = input.wParam == VK_RETURN || input.wParam == VK_ESCAPE || input.wParam == VK_TAB;
    if (IsOpen() && input.hwnd == hwnd && input.message == WM_KEYDOWN && closing) {
        WINMSG event{input.hwnd, input.message, input.wParam, input.lParam};
        OnKey(event);
        return true;
    }
    return BorderedControl::TranslateAccel(input);
}

// ---- The wheel ----

ScrollInterface* DropControl::Scrollable()
{
    return list_ && enabled() ? &scrollSource_ : nullptr;
}

ScrollAxis* DropControl::ScrollSource::FindAxis(const POINT* point, ScrollInput input, bool horizontal)
{
    DropControl& drop = drop_;
    if (!drop.enabled() || !drop.visible() || !drop.list_)
        return nullptr;
    if (drop.IsOpen()) {
        ScrollInterface* own = drop.list_->Scrollable();
        return own ? own->FindAxis(point, input, horizontal) : nullptr;
    }
    if (horizontal || input != ScrollInput::Wheel || (point && !drop.TestPosition(*point)))
        return nullptr;
    return &drop.wheelScroller_;
}

void DropControl::ScrollSource::Scroll(ScrollAxis* axis, int delta, ScrollMode mode)
{
    if (!axis)
        return;
    ScrollInterface* own = drop_.list_ && axis != &drop_.wheelScroller_ ? drop_.list_->Scrollable() : nullptr;
    if (own)
        own->Scroll(axis, delta, mode);
    else
        axis->ScrollBy(delta, mode);
}

int DropControl::WheelScroller::ScrollBy(int delta, ScrollMode mode)
{
    if (!CanScroll(mode) || !drop_.list_)
        return NoScrollPosition;
    if (delta != 0)
        drop_.list_->KeyDown(delta < 0 ? VK_DOWN : VK_UP);
    return delta;
}
