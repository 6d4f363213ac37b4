// The handling of window messages that all controls share.
#include <morvane/control.h>

#include "window/screens/window_module.h"

#include <morvane/events.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>
#include <morvane/window_class.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

namespace {

void Forward(WINMSG& event, HWND receiver)
{
    event.Answer(SendMessageA(receiver, event.msg, event.wParam, event.lParam));
}

void Notify(control& target, WINMSG& event, NMHDR* header)
{
    bool mayHandle = true;
    event.Answer(target.notification(header, mayHandle));
}

} // namespace

void control::WindowProc(WINMSG&) {}

void control::DefaultProc(WINMSG& event) const
{
    DefaultMessage(*windowClass, event);
}

LRESULT control::DefaultProc(UINT id, WPARAM wParam, LPARAM lParam) const
{
    WINMSG event{hwnd, id, wParam, lParam};
    DefaultProc(event);
    return event.result;
}

void control::HandleMessage(WINMSG& event)
{
    if (event.msg == QueryFieldMessage()) {
        event.Answer(reinterpret_cast<LRESULT>(this));
        return;
    }
    switch (event.msg) {
    case WM_NCDESTROY:
        // The system's drop registration goes while the window still exists; the control outlives it.
        if (event.hwnd == hwnd)
            dropTarget.Revoke();
        // A system class frees its own data here. The window may be one that has already been replaced.
        DefaultProc(event);
        if (event.hwnd == hwnd) {
            RegisterTip(false);
            hwnd = nullptr;
        }
        return;
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE: OnKeyboardCues(event); return;
    case WM_SETFONT: OnSetFont(reinterpret_cast<HFONT>(event.wParam)); break;
    }

    // The class may run the program's code, which may destroy the control.
    const LifeWatch watch{*this};
    WindowProc(event);
    if (!watch.alive())
        return;
    if (!HandleAfterClass(event) && !event.handled)
        HandleUnlessHandled(event);
}

// The messages that are acted on whatever the class has done with them.
bool control::HandleAfterClass(WINMSG& event)
{
    switch (event.msg) {
    case WM_CREATE:
        if (HasMode(Mode::Look3D))
            attach3d(true);
        return true;
    case QUERY_COMMAND: {
        NMHDR header{reinterpret_cast<HWND>(event.lParam), LOWORD(event.wParam), HIWORD(event.wParam)};
        Notify(*this, event, &header);
        return true;
    }
    case WM_NOTIFY:
    case QUERY_NOTIFY: Notify(*this, event, reinterpret_cast<NMHDR*>(event.lParam)); return true;
    case WM_DROPFILES:
        DefaultProc(event);
        dropTarget.DropFiles(event, Screen());
        return true;
    case QUERY_HOT:
        SetHot(event);
        event.Answer();
        return true;
    case WM_MOUSELEAVE: Leave(); return true;
    case WM_INPUTLANGCHANGE: keyboardLayout = reinterpret_cast<HKL>(event.lParam); return true;
    case WM_INPUTLANGCHANGEREQUEST:
        // In an MDI child the request arrives twice, and the second must not undo the first.
        if (window->IsMDIChild()) {
            if (keepsInputLanguage_)
                event.lParam = reinterpret_cast<LPARAM>(keyboardLayout.load());
            keepsInputLanguage_ = !keepsInputLanguage_;
        }
        return true;
    case WM_THEMECHANGED: ThemeChanged(); return true;
    default: return false;
    }
}

void control::HandleUnlessHandled(WINMSG& event)
{
    switch (event.msg) {
    case WM_GETFONT:
        if (FontInstance* font = Font())
            event.Answer(reinterpret_cast<LRESULT>(font->GetFont()));
        break;
    case WM_GETDLGCODE:
        if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd))
            event.Answer(DLGC_WANTCHARS);
        break;
    case WM_COMMAND: Forward(event, inReport ? window->hwnd : static_cast<screen*>(window)->clientHwnd); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: Forward(event, GetParent(hwnd)); break;
    case QUERY_COLOR: OnQueryColor(event); break;
    case WM_SETCURSOR: OnSetCursor(event); break;
    case WM_SETFOCUS: NotifyFocus(); break;
    case WM_STYLECHANGED: OnStyleChanged(event); break;
    case QUERY_DRAG: dropTarget.QueryDrag(event, Screen()); break;
    case QUERY_DRAGSIG: dropTarget.TakeDropText(event, Screen()); break;
    case QUERY_DRAGOVER:
        if (event.wParam)
            PostEvent(Event::Drop, false);
        event.Answer();
        break;
    case WM_NCCALCSIZE: DefaultProc(event); break;
    case WM_PAINT:
        if (!destroying && IsWindowVisible(hwnd)) {
            OnPaint(event, false);
        } else {
            ValidateRect(event.hwnd, nullptr);
            event.Answer();
        }
        break;
    case WM_PRINTCLIENT: OnPrintClient(event, false); break;
    case WM_NCPAINT:
        if (destroying || PaintNonClient(reinterpret_cast<HRGN>(event.wParam)))
            event.Answer();
        else
            DefaultProc(event);
        break;
    }
}

void control::OnSetFont(HFONT given)
{
    FontInstance* font = fontHolder_.font;
    if (font && given && given != font->GetFont() && font->SetFromFont(given))
        ReadFontMetrics();
}

void control::OnStyleChanged(const WINMSG& event)
{
    const auto* change = reinterpret_cast<const STYLESTRUCT*>(event.lParam);
    if (static_cast<int>(event.wParam) == GWL_EXSTYLE && ((change->styleOld ^ change->styleNew) & WS_EX_LAYOUTRTL))
        layout = change->styleNew & WS_EX_LAYOUTRTL ? ReadingOrder::RightToLeft : ReadingOrder::LeftToRight;
}

void control::OnSetCursor(WINMSG& event)
{
    if (LOWORD(event.lParam) != HTCLIENT)
        return;
    const HCURSOR forced = programCursor;
    if (const HCURSOR shown = forced ? forced : cursor.handle()) {
        SetCursor(shown);
    } else {
        HWND ancestor = GetParent(hwnd);
        while (ancestor && !SendMessageA(ancestor, WM_SETCURSOR, event.wParam, event.lParam))
            ancestor = GetParent(ancestor);
    }
    event.Answer(TRUE);
}

void control::OnKeyboardCues(WINMSG& event)
{
    const WORD action = LOWORD(event.wParam);
    if (event.msg == WM_CHANGEUISTATE) {
        // Windows shows the cues when the last input came from the keyboard.
        if (action == UIS_INITIALIZE && followsCues)
            keybd_event(0, 0, 0, 0);
        DefaultProc(event);
        return;
    }

    const std::uint16_t before = cueState;
    WORD cues = HIWORD(event.wParam);
    if (action == UIS_CLEAR) {
        if (type == ObjectType::Tab) {
            cues &= ~UISF_HIDEFOCUS;
            event.wParam = MAKEWPARAM(UIS_SET, cues);
        }
        cueState &= ~cues;
    } else if (action == UIS_SET) {
        cueState |= cues;
    }
    DefaultProc(event);
    if (action == UIS_INITIALIZE)
        cueState = SendMessageA(hwnd, WM_QUERYUISTATE, 0, 0);
    else if (cueState != before)
        redraw();
}
