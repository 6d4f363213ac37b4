// What the control does with the messages of its window and the notifications of the rich-edit window.
#include "controls/richtext/rich_edit_library.h"
#include "controls/richtext/rich_format.h"
#include "controls/richtext/rtf_control.h"
#include "controls/richtext/rtf_ole_callback.h"

#include "window/fields/std_listeners.h"

#include <morvane/events.h>
#include <morvane/fonts.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <uxtheme.h>
#include <vssym32.h>

namespace {

constexpr UINT OwnUndo = WM_UNDO;
// The lowest 32-bit value, stored when EM_SETMODIFY comes with a nonzero wParam. CountChange, the
// undo branch and EN_CHANGE leave the count alone while it holds this, so an undo cannot bring the
// document back to unchanged.
constexpr std::int32_t ModifiedForGood = static_cast<std::int32_t>(0x80000000);
// These bounds must stay in step with FirstCommand and ConvertCommand of RtfOleCallback, which
// hands out the numbers of the context menu.
constexpr int FirstMenuCommand = 0x8001;
constexpr int LastMenuCommand = 0xBFFF;

// Messages after which the document counts as changed once more, whatever the window makes of them.
bool CountsAsChange(UINT message)
{
    switch (message) {
    case EM_EMPTYUNDOBUFFER:
    case EM_SETBIDIOPTIONS:
    case EM_SETBKGNDCOLOR:
    case EM_SETEDITSTYLE:
    case EM_SETFONTSIZE:
    case EM_SETMARGINS:
    case EM_SETOLECALLBACK:
    case EM_SETOPTIONS:
    case EM_SETPALETTE:
    case EM_SETPASSWORDCHAR:
    case EM_SETPUNCTUATION:
    case EM_SETREADONLY:
    case EM_SETTABSTOPS:
    case EM_SETTARGETDEVICE:
    case EM_SETTEXTMODE:
    case EM_SETTYPOGRAPHYOPTIONS:
    case EM_SETWORDBREAKPROC:
    case EM_SETWORDBREAKPROCEX:
    case EM_SETWORDWRAPMODE: return true;
    default: return false;
    }
}

bool IsMenuCommand(int id)
{
    return id >= FirstMenuCommand && id <= LastMenuCommand;
}

} // namespace

bool RtfControl::CountChange(const WINMSG& event)
{
    // EM_SETMODIFY sets the count outright instead of stepping it, and is the one message here
    // that can lift ModifiedForGood: a zero wParam puts the count back to 0.
    if (event.msg == EM_SETMODIFY)
        changeCount = event.wParam ? ModifiedForGood : 0;
    else if (!CountsAsChange(event.msg))
        return false;
    else if (changeCount != ModifiedForGood)
        ++changeCount;
    return true;
}

void RtfControl::WindowProc(WINMSG& event)
{
    if (event.hwnd != hwnd)
        return;
    // Counted before the message is dispatched, but announced only afterwards.
    const bool counted = CountChange(event);
    OnMessage(event);
    // The listeners must see what the message did: an emptied undo buffer, a document made read-only.
    if (counted) {
        if (!event.handled)
            DefaultProc(event);
        NotifyListeners(nullptr);
    }
}

// An undo counts once against the change that it takes back; its own change notification counts once more.
bool RtfControl::OnMessage(WINMSG& event)
{
    // True means that the message is dealt with here; false leaves the default handling still to
    // come.
    switch (event.msg) {
    case EM_UNDO:
    case OwnUndo: {
        // An answer of 0 from the program vetoes the undo, and the text and the count stay as they
        // are.
        if (QueryCallback(RtfQuery::Undo) == 0) {
            event.Answer(0);
            return true;
        }
        // Asked before the undo runs, because the undo itself changes what can be undone.
        const bool couldUndo = SendMessageA(hwnd, EM_CANUNDO, 0, 0) != 0;
        DefaultProc(event);
        // With a count of 3, the EN_CHANGE raised during the undo makes it 4 and this leaves 2,
        // one below the start. Without the test of couldUndo an undo with nothing to take back
        // would lower the count as well.
        if (couldUndo && event.result && changeCount != ModifiedForGood)
            changeCount -= 2;
        NotifyListeners(nullptr);
        return true;
    }
    case WM_DESTROY:
        // The save comes first, while the window and its text still exist and the OLE side has not
        // been let go.
        if (source)
            source->SaveIfModified();
        ReleaseOle();
        return false;
    case WM_SETFOCUS:
        DefaultProc(event);
        NotifyFocus();
        return true;
    case WM_KILLFOCUS: OnKillFocus(event); return true;
    case WM_GETDLGCODE:
        DefaultProc(event);
        // With this flag set, the dialog manager would select the whole text whenever the focus is
        // tabbed into the control.
        event.result &= ~DLGC_HASSETSEL;
        return true;
    case EM_SETTARGETDEVICE:
        RedrawIfTransparent();
        DefaultProc(event);
        WindowTookDevice(reinterpret_cast<HDC>(event.wParam));
        return true;
    case WM_SETTEXT:
    case EM_SETTEXTEX:
    case EM_SETMARGINS: RedrawIfTransparent(); return false;
    case WM_HSCROLL:
    case WM_VSCROLL:
        DefaultProc(event);
        // Redrawn while the thumb is dragged and once when the scrolling ends, not for each line
        // or page step in between.
        if (drawtransparent() && (LOWORD(event.wParam) == SB_ENDSCROLL || LOWORD(event.wParam) == SB_THUMBTRACK))
            redraw();
        return true;
    case WM_SETFONT:
        // The font is not passed on to the window's default handling; the message just refreshes
        // the character size and the margins that follow from it.
        if (FontInstance* font = Font())
            font->GetMetrics(&charWidth, &charHeight);
        ApplyMargins();
        event.Answer(0);
        return true;
    case WM_SETCURSOR: return OnSetCursor(event);
    case WM_NCPAINT: OnNcPaint(event); return true;
    case WM_STYLECHANGING: return OnStyleChanging(event);
    // OnStyleChanging reads this value to choose the edge for the control.
    case WM_THEMECHANGED: edgeExStyle = IsThemed() ? WS_EX_STATICEDGE : WS_EX_CLIENTEDGE; return false;
    case WM_PAINT: DefaultProc(event); return true;
    case WM_COMMAND:
        // A zero lParam and high word mark a menu choice, not a control's message. It is repacked
        // as a header with no window and code 0, the form that notification() recognises.
        if (event.lParam == 0 && HIWORD(event.wParam) == 0 && IsMenuCommand(LOWORD(event.wParam))) {
            NMHDR header{nullptr, LOWORD(event.wParam), 0};
            bool mayHandle = true;
            event.Answer(notification(&header, mayHandle));
            return true;
        }
        return false;
    default: return false;
    }
}

void RtfControl::OnKillFocus(WINMSG& event)
{
    DefaultProc(event);
    if (destroyRequested || !editor || !editor->IsModified() || !source)
        return;
    // wParam is the window that gains the focus. If that is a control that refuses focus, such as
    // one the user merely clicks on, nothing is saved yet.
    const control* next = WslObjectFromHwnd(reinterpret_cast<HWND>(event.wParam));
    if (next && next->RefusesFocus())
        return;
    if (source->SaveWithConsent())
        PostEvent(Event::Accepted, false);
}

bool RtfControl::OnSetCursor(WINMSG& event)
{
    if (LOWORD(event.lParam) != HTCLIENT)
        return false;
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(hwnd, &point);
    // The link range serves one cursor message only: it is reset here even if the pointer has left
    // the link, and OnLink must set it again on the next hover.
    const std::int32_t low = std::exchange(linkMin, -1);
    const std::int32_t high = std::exchange(linkMax, -1);
    if (low >= 0) {
        POINTL at{point.x, point.y};
        const LRESULT character = SendMessageA(hwnd, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at));
        // The range is half open: a link from 10 to 15 covers the characters 10 to 14.
        if (character >= low && character < high) {
            SetCursor(LinkCursor());
            event.Answer(TRUE);
            return true;
        }
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    // The strip at the left edge is as wide as the double-click tolerance; with a width of 4 it
    // covers x from 0 to 3.
    if (PtInRect(&client, point) && point.x < client.left + GetSystemMetrics(SM_CXDOUBLECLK)) {
        SetCursor(SelectionBarCursor());
        event.Answer(TRUE);
        return true;
    }
    return false;
}

void RtfControl::OnNcPaint(WINMSG& event)
{
    if (!displayed()) {
        event.Answer(0);
        return;
    }
    // The default drawing, scroll bars included, comes first, and the themed border is painted
    // over it.
    DefaultProc(event);
    if (!IsThemed())
        return;
    // The order of the tests sets the precedence: a disabled field looks disabled even if it is
    // read-only, and a read-only one does not show the focus.
    int state = ETS_NORMAL;
    if (!IsWindowEnabled(hwnd))
        state = ETS_DISABLED;
    else if (GetWindowLongA(hwnd, GWL_STYLE) & ES_READONLY)
        state = ETS_READONLY;
    else if (GetFocus() == hwnd)
        state = ETS_FOCUSED;
    PaintThemedBorder(EP_EDITTEXT, state, reinterpret_cast<HRGN>(event.wParam), false);
}

bool RtfControl::OnStyleChanging(WINMSG& event)
{
    // Only a change of the extended style matters, and only while a theme has replaced the client
    // edge.
    if (static_cast<int>(event.wParam) != GWL_EXSTYLE || edgeExStyle == WS_EX_CLIENTEDGE)
        return false;
    auto* change = reinterpret_cast<STYLESTRUCT*>(event.lParam);
    if (!(change->styleNew & WS_EX_CLIENTEDGE))
        return false;
    // Windows applies styleNew as it stands after this message, so editing the structure is enough
    // to swap the edge.
    change->styleNew &= ~WS_EX_CLIENTEDGE;
    // Setting WS_BORDER sends this message again, but with GWL_STYLE in wParam, so the first test
    // ends the nested call.
    if (borderKind == Border::Edge)
        change->styleNew |= edgeExStyle;
    else if (borderKind == Border::Line)
        SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) | WS_BORDER);
    event.Answer(0);
    return true;
}

// ---- Notifications ----

LRESULT RtfControl::notification(NMHDR* header, bool& mayHandle)
{
    if (!header->hwndFrom && header->code == 0 && IsMenuCommand(static_cast<int>(header->idFrom))) {
        const int id = static_cast<int>(header->idFrom);
        // The callback turns down numbers below its own first item. Those belong to the program
        // and are passed on counted from 0: 0x8003 becomes 2.
        if (!oleCallback || !oleCallback->OnMenuCommand(id))
            CallbackCommand(id - FirstMenuCommand);
        return 0;
    }
    switch (header->code) {
    case EN_ALIGNLTR:
    case EN_ALIGNRTL:
        if (!loading) {
            ++changeCount;
            NotifyListeners(nullptr);
        }
        return 0;
    case EN_SELCHANGE:
        if (!loading)
            OnSelectionChange();
        return 0;
    case EN_CHANGE:
        if (!loading) {
            RedrawIfTransparent();
            // The undo branch of OnMessage relies on this step when it subtracts 2.
            if (changeCount != ModifiedForGood)
                ++changeCount;
            NotifyListeners(nullptr);
            NotifyChanged(RtfChange::Text);
        }
        return 0;
    case EN_MAXTEXT:
        if (editor && !editor->ScrollBar(true)->IsShown() && source)
            source->GrowTextLimit(4096);
        return 0;
    case EN_HSCROLL:
    case EN_VSCROLL: RedrawIfTransparent(); return 0;
    case EN_LINK: OnLink(*reinterpret_cast<const ENLINK*>(header)); return 0;
    default: return EditBaseControl::notification(header, mayHandle);
    }
}

void RtfControl::OnSelectionChange()
{
    // Both kinds of change are gathered into one code, so the program gets a single notification
    // for a move that alters selection and format together.
    std::uint32_t code = 0;
    if (editor && editor->Selection()->Changed()) {
        NotifyListeners(nullptr);
        code |= RtfChange::Selection;
    }
    if (editor && editor->CharFormat(false)->Changes() != 0)
        code |= RtfChange::CharFormat;
    if (code)
        NotifyChanged(code);
}

void RtfControl::OnLink(const ENLINK& link)
{
    // A link is followed on the press of the button; hovering merely records its range for
    // OnSetCursor.
    switch (link.msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: LinkClicked(link.chrg); break;
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
        linkMin = link.chrg.cpMin;
        linkMax = link.chrg.cpMax;
        break;
    default: break;
    }
}
