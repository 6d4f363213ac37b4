// The messages of a WINDOW's client window.
#include "window/activation/focus.h"
#include "window/attachments/menu_support.h"
#include "window/procedures/winscreen.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/scrolling.h>
#include <morvane/window_utilities.h>

namespace {

// A click that activates the window also decides where its focus goes.
void OnParentNotify(winscreen* window, UINT what)
{
    if ((what != WM_LBUTTONDOWN && what != WM_MBUTTONDOWN && what != WM_RBUTTONDOWN) || IsActiveInForeground(window))
        return;
    // The choice goes into focusedField, which OnSetFocus reads when the window first gets the
    // focus. If the click hits no visible, enabled control that takes the keyboard, the earlier
    // choice stays.
    if (control* clicked =
            window->children.ControlAtCursor(Qualify::Visible | Qualify::Enabled | Qualify::KeyboardInput))
        window->focusedField = clicked;
}

// A zero lParam means the window's own scroll bar moved. Otherwise it is a scroll bar control's
// handle, and that control gets the whole message by address; the message is answered here only if
// the control returns 0.
void OnScroll(winscreen* window, WINMSG& msg)
{
    CloseActiveDrop();
    if (msg.lParam == 0)
        window->scroller->OnScroll(msg.msg, LOWORD(msg.wParam), HIWORD(msg.wParam));
    else if (SendMessageA(reinterpret_cast<HWND>(msg.lParam), QUERY_HSCROLL, 0, reinterpret_cast<LPARAM>(&msg)) == 0)
        msg.Answer();
}

void OnSetCursor(winscreen* window, WINMSG& msg)
{
    if (LOWORD(msg.lParam) != HTCLIENT)
        return;
    if (const HCURSOR cursor = window->CursorToShow(window->children.GraphicAtCursor())) {
        SetCursor(cursor);
        msg.Answer(TRUE);
    }
}

// A pop-up menu brings WM_ENTERMENULOOP with a nonzero wParam, which makes contextMenu;
// WM_INITMENUPOPUP then fills it, and WM_EXITMENULOOP resets it to null. The menu bar's loop has
// wParam 0 and leaves contextMenu alone, so its submenus go on to HandleMessage.
void HandleContextMenu(winscreen* window, WINMSG& msg)
{
    if (msg.msg == WM_INITMENUPOPUP) {
        if (!window->contextMenu)
            return window->HandleMessage(msg);
        window->contextMenu->InitPopup(reinterpret_cast<HMENU>(msg.wParam));
        msg.Answer();
    } else if (const bool isPopup = msg.wParam != 0; isPopup) {
        window->contextMenu =
            msg.msg == WM_ENTERMENULOOP && menuSupport ? menuSupport->MakeContextMenu(*window) : nullptr;
    }
}

} // namespace

void winscreen::ClientMessage(WINMSG& msg)
{
    if (msg.msg == QueryScreenMessage())
        return HandleMessage(msg);
    // The WM_CTLCOLOR messages are numbered consecutively, so one range test covers them all.
    if (msg.msg >= WM_CTLCOLORMSGBOX && msg.msg <= WM_CTLCOLORSTATIC) {
        const HBRUSH brush =
            CtlColorRelay(msg, colours.Entry(ColourTriple::Background), DefaultColour(ColourTriple::Background));
        return msg.Answer(reinterpret_cast<LRESULT>(brush));
    }

    switch (msg.msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND: HandlePaintMessage(msg); break;
    case WM_SETCURSOR: OnSetCursor(this, msg); break;
    case WM_PARENTNOTIFY: OnParentNotify(this, LOWORD(msg.wParam)); break;
    case WM_HSCROLL:
    case WM_VSCROLL: OnScroll(this, msg); break;
    case WM_WINDOWPOSCHANGED:
        // With SWP_NOSIZE set, cx and cy carry no new size, so clientSize must keep its old value.
        if (const auto& position = *reinterpret_cast<const WINDOWPOS*>(msg.lParam); !(position.flags & SWP_NOSIZE))
            clientSize = {position.cx, position.cy};
        break;
    case WM_SIZE:
        if (msg.wParam != SIZE_MINIMIZED && !IsIconic(hwnd))
            SizeChanged();
        break;
    // The client window hands the focus to the outer window, where OnSetFocus decides which
    // control gets it. A toolbox's client does not pass it on.
    case WM_SETFOCUS:
        if (!IsToolbox())
            SetFocus(hwnd);
        msg.Answer();
        break;
    case WM_NEXTDLGCTL:
        if (KeepFocusMoveUntilActivated(this, msg))
            msg.Answer();
        break;
    case WM_NOTIFY:
    // These share the outer window's handling. A button released over the client thus reaches
    // ReturnFocusFromToolbox too.
    case WM_LBUTTONUP:
    case WM_COMMAND:
    case WM_MENUCHAR:
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case QUERY_SELECTED:
    case QUERY_LOSEFOCUS:
    case QUERY_HELP:
    // The client window answers QUERY_DRAG for the window, so it is the drop window that hears the drag is over.
    case QUERY_DRAGOVER: HandleMessage(msg); break;
    case QUERY_FOLLOWSCROLL:
        scroller->FollowPutOff();
        msg.Answer();
        break;
    case WM_DROPFILES: dropTarget.DropFiles(msg, this); break;
    case QUERY_DRAG: dropTarget.QueryDrag(msg, this); break;
    case QUERY_DRAGSIG: dropTarget.TakeDropText(msg, this); break;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_INITMENUPOPUP: HandleContextMenu(this, msg); break;
    }
}
