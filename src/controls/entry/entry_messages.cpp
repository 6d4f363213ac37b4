// The window messages of an ENTRY, other than those of keys and mouse, and its selection.
#include "controls/entry/entry_control.h"

#include "window/attachments/menu_support.h"
#include "window/fields/std_listeners.h"
#include "window/support/rectangles.h"

#include <morvane/events.h>
#include <morvane/fonts.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

constexpr UINT EM_SETTEXTEX = WM_USER + 97;
// Themed menus announce themselves so, with a pointer to their handle.
constexpr UINT WM_UAHINITMENU = 0x93;

// What the system's window answers, or does for a field that paints itself, without moving its caret. Any other
// message may have it move the caret, whether the field or the system handles it.
bool LeavesCaretInPlace(UINT message)
{
    constexpr UINT Leaving[] = {WM_PAINT,     WM_ERASEBKGND,      WM_NCPAINT,    WM_KEYUP,
                                WM_NCHITTEST, WM_SETCURSOR,       WM_GETTEXT,    WM_GETTEXTLENGTH,
                                EM_GETSEL,    EM_GETPASSWORDCHAR, EM_GETMARGINS, EM_POSFROMCHAR};
    return std::ranges::find(Leaving, message) != std::end(Leaving);
}

} // namespace

EntryControl::Updating::Updating(EntryControl& entry) : entry_(entry), watch_(entry)
{
    // A caret that still waits for a paint is hidden already.
    if (entry.updates_++ == 0 && entry.state.focused && !entry.caretHidden_)
        entry.caretHidden_ = HideCaret(entry.hwnd);
    wasOn_ = entry.DisableRedraw();
}

EntryControl::Updating::~Updating()
{
    if (!watch_.alive())
        return;
    entry_.EnableRedraw(wasOn_);
    if (--entry_.updates_ > 0)
        return;
    entry_.redraw();
    entry_.ShowCaret();
}

void EntryControl::WindowProc(WINMSG& event)
{
    // A window that is being replaced has no more to do with the control.
    if (event.hwnd != hwnd)
        return;
    const bool leavesCaret = LeavesCaretInPlace(event.msg);
    if (!leavesCaret)
        caretPlaced_.reset();
    OnInputMessage(event) || OnMouseMessage(event) || OnWindowMessage(event) || OnEditMessage(event) ||
        OnMenuMessage(event);
    // What the control leaves unanswered goes on to the system's window.
    if (!leavesCaret && !event.handled)
        caretPlaced_.reset();
}

// The system's window would draw the text in its own way, and put the caret where that has it.
void EntryControl::PassToSystem(WINMSG& event)
{
    const Updating updating{*this};
    DefaultProc(event);
    SyncSelection();
}

bool EntryControl::OnWindowMessage(WINMSG& event)
{
    switch (event.msg) {
    case WM_SETFOCUS: OnSetFocus(event); break;
    case WM_KILLFOCUS: OnKillFocus(event); break;
    case WM_SETFONT: OnFontMessage(event); break;
    case WM_STYLECHANGED: OnLayoutStyles(event); break;
    case WM_ERASEBKGND: event.Answer(TRUE); break;
    case WM_PAINT:
        OnPaint(event, false);
        CaretAfterPaint();
        break;
    case WM_SETREDRAW:
        if (IsRedrawLocked())
            event.Answer();
        break;
    case WM_SIZE: clientRect = ClientRectOf(hwnd); [[fallthrough]];
    case WM_ENABLE:
    case WM_HSCROLL:
    case EM_LINESCROLL:
    case EM_SCROLLCARET:
    case EM_SETMARGINS:
    case EM_SETPASSWORDCHAR:
        DefaultProc(event);
        lineValid_ = false;
        redraw();
        break;
    case WM_NCCALCSIZE:
        DefaultProc(event);
        if (HasMode(Mode::EditsInList) && event.wParam && IsThemed()) {
            const int edge = GetSystemMetrics(SM_CXEDGE);
            InflateRect(reinterpret_cast<RECT*>(event.lParam), edge, edge);
        }
        break;
    case WM_GETDLGCODE: {
        const bool allKeys = HasMode(Mode::EditsInList) || (RefusesFocus() && !HasFlag(Attr::Skip));
        event.Answer(DLGC_WANTCHARS | DLGC_WANTARROWS | (allKeys ? DLGC_WANTALLKEYS : 0));
        break;
    }
    default: return false;
    }
    return true;
}

bool EntryControl::OnEditMessage(WINMSG& event)
{
    switch (event.msg) {
    case WM_SETTEXT:
    case EM_SETTEXTEX: {
        const Updating updating{*this};
        DefaultProc(event);
        ReadScreenText();
        SyncSelection();
        break;
    }
    case EM_SETSEL: PassToSystem(event); break;
    case EM_SETMODIFY:
        state.modified = event.wParam;
        state.touched &= state.modified;
        event.Answer();
        break;
    case EM_GETMODIFY: event.Answer(state.modified || state.touched); break;
    case EM_LIMITTEXT: maxLength = event.wParam = std::max<WPARAM>(event.wParam, screenText.size()); break;
    default: return false;
    }
    return true;
}

bool EntryControl::OnMenuMessage(WINMSG& event)
{
    if (event.msg == WM_CONTEXTMENU) {
        OnContextMenu(event);
        return true;
    }
    if (!contextMenu)
        return false;
    switch (event.msg) {
    case WM_INITMENUPOPUP: contextMenu->InitPopup(reinterpret_cast<HMENU>(event.wParam)); break;
    case WM_UAHINITMENU: contextMenu->InitPopup(*reinterpret_cast<const HMENU*>(event.lParam)); break;
    case WM_MEASUREITEM:
    case WM_DRAWITEM: contextMenu->HandleItemMessage(event); break;
    default: return false;
    }
    return true;
}

// The menu is the system window's own, drawn like the program's menus.
void EntryControl::OnContextMenu(WINMSG& event)
{
    constexpr LPARAM FromKeyboard = -1;
    if (event.lParam == FromKeyboard) {
        const RECT client = Mapped(clientRect, hwnd, nullptr);
        event.lParam = MAKELPARAM(client.left + Width(client) / 2, client.top + Height(client) / 2);
    }
    if (menuSupport && !inReport)
        contextMenu = menuSupport->MakeContextMenu(*Screen());
    const LifeWatch watch{*this};
    DefaultProc(event);
    if (!watch.alive())
        return;
    contextMenu.reset();
    const Updating updating{*this};
    SyncSelection();
}

void EntryControl::OnFontMessage(WINMSG& event)
{
    {
        const Updating updating{*this};
        DefaultProc(event);
        Font()->GetMetrics(&charWidth, &charHeight);
        ApplyMargins();
        fontRange_.reset();
    }
    if (!creating)
        resize();
}

void EntryControl::OnLayoutStyles(WINMSG& event)
{
    constexpr DWORD RightToLeftStyles = WS_EX_LAYOUTRTL | WS_EX_RTLREADING;
    const auto& styles = *reinterpret_cast<const STYLESTRUCT*>(event.lParam);
    if (static_cast<int>(event.wParam) != GWL_EXSTYLE || !((styles.styleOld ^ styles.styleNew) & RightToLeftStyles))
        return;
    if (!creating)
        layout = styles.styleNew & RightToLeftStyles ? ReadingOrder::RightToLeft : ReadingOrder::LeftToRight;
    DefaultProc(event);
    lineValid_ = false;
    redraw();
}

// ---- Text and selection ----

void EntryControl::SetScreenText(const char* text)
{
    const Updating updating{*this};
    DefaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    screenText = text;
    lineValid_ = false;
}

void EntryControl::ReadScreenText()
{
    screenText = EditText(hwnd);
    lineValid_ = false;
}

LRESULT EntryControl::LocateInList(HWND list) const
{
    const std::string text = screenText; // the list may answer by changing it
    return SendMessageA(list, QUERY_LOCATE, text.size(), reinterpret_cast<LPARAM>(text.c_str()));
}

void EntryControl::SetSelection(int start, int end)
{
    if (end == anchor)
        std::swap(start, end);
    const Updating updating{*this};
    DefaultProc(EM_SETSEL, start, end);
}

void EntryControl::SyncSelection(bool quiet)
{
    EditSelection now = SystemSelection(*this);
    if (now.end == anchor)
        std::swap(now.start, now.end);
    if (state.templateShown)
        PushSelection(now);
    if (now == selection)
        return;
    selection = now;
    state.allSelected = false;
    redraw();
    if (!quiet && HasFlag(Attr::Imm) && !inReport)
        PostEvent(Event::NewSelection, false);
    if (!quiet && (HasMode(Mode::EditsInList) || HasFlag(Attr::Scroll)))
        SendMessageA(GetParent(hwnd), QUERY_NEWSELECTION, reinterpret_cast<WPARAM>(hwnd),
                     reinterpret_cast<LPARAM>(this));
    NotifyListeners(nullptr);
}

void EntryControl::SelectQuietly(EditSelection wanted)
{
    const Updating updating{*this};
    anchor.reset();
    SetSelection(wanted.start, wanted.end);
    SyncSelection(true);
    state.allSelected = false;
}

void EntryControl::SelectAll(bool quiet)
{
    const Updating updating{*this};
    anchor.reset();
    SetSelection(0, -1);
    SyncSelection(quiet);
    state.allSelected = true;
}

void EntryControl::select(unsigned start, unsigned end)
{
    const int first = start ? start - 1 : 0;
    if (start == 0 && end == 0)
        SelectAll(true);
    else
        SelectQuietly({first, end ? static_cast<int>(end) : first});
}
