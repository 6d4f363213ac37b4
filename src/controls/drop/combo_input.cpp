// Where the COMBO's button and list lie, how it paints the button, and how keys, clicks, the wheel and the focus
// are shared between its ENTRY and its list.
#include "controls/drop/combo_control.h"
#include "window/support/rectangles.h"

#include <morvane/events.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

bool IsDown(int key)
{
    return GetKeyState(key) < 0;
}

} // namespace

// ---- Geometry ----

int ComboControl::EntryLineHeight()
{
    RECT line{};
    EntryControl::SetDefaultHeight(line, nullptr);
    return Height(line);
}

void ComboControl::SetDefaultWidth(RECT& rect, const char* text)
{
    EntryControl::SetDefaultWidth(rect, text);
    rect.right += 3 * charWidth;
}

void ComboControl::SetDefaultHeight(RECT& rect, const char* text)
{
    EntryControl::SetDefaultHeight(rect, text);
    if (!(comboFlags & DropForm))
        rect.bottom += 5 * (std::max(charHeight, 1) + 1);
}

int ComboControl::DefaultMargin() const
{
    return IsThemed() ? BorderWidth() + EntryControl::DefaultMargin() : EntryControl::DefaultMargin();
}

void ComboControl::OnCalcSize(WINMSG& event)
{
    if (!event.wParam || creating || !(comboFlags & DropForm))
        return;
    RECT& proposed = reinterpret_cast<NCCALCSIZE_PARAMS*>(event.lParam)->rgrc[0];
    int button = Height(proposed);
    const BorderStyle kind = borderKind == Border::NotApplied ? WantedBorderKind() : borderKind;
    const DropControl* drop = Drop();
    if (kind != Border::Edge || (IsThemed() && drop && drop->HasIcon() && drop->ButtonStyle() != 2))
        button += 1;
    proposed.right = std::max(proposed.left, proposed.right - button);
    state.hasButton = true;
}

void ComboControl::CutClientToEntryLine()
{
    if (comboFlags & DropForm)
        return;
    clientRect = ClientRectOf(hwnd);
    clientRect.bottom = std::min<LONG>(clientRect.bottom, clientRect.top + EntryLineHeight());
}

void ComboControl::OnPlaced()
{
    if (comboFlags & DropForm) {
        DropControl* drop = Drop();
        if (!drop || (comboFlags & ButtonSuspended))
            return;
        RECT frame{};
        GetWindowRect(hwnd, &frame);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&frame), 2);
        UnAdjustForBorder(frame, borderKind);
        clientRect = ClientRectOf(hwnd);
        frame.left = clientRect.right;
        buttonRect = frame;
        ::SetWindowPos(drop->hwnd, nullptr, frame.left, frame.top, Width(frame), Height(frame),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (!list_ || !list_->hwnd)
        return;
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    const int bx = BorderWidth();
    const int by = BorderHeight();
    const int line = EntryLineHeight();
    // Inside the frames that the COMBO paints around the entry line and the list; the client area clips the list's
    // right and bottom edges to them.
    ::SetWindowPos(list_->hwnd, nullptr, bx + SimpleListIndent, line + by, Width(frame) - 2 * bx - SimpleListIndent,
                   Height(frame) - 2 * by - line, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- The button ----

void ComboControl::PaintButton(HDC dc)
{
    if (DropControl* drop = Drop())
        drop->PaintButton(dc, state.buttonHot);
}

void ComboControl::SetButtonHot(bool on)
{
    if (comboFlags & DropForm)
        EntryControl::SetButtonHot(on);
}

void ComboControl::ButtonClick(WINMSG& event)
{
    DropControl* drop = Drop();
    if (!drop || event.msg != WM_NCLBUTTONDOWN || event.wParam != HTVSCROLL)
        return;
    POINT point{static_cast<short>(LOWORD(event.lParam)), static_cast<short>(HIWORD(event.lParam))};
    ScreenToClient(drop->hwnd, &point);
    SendMessageA(drop->hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(point.x, point.y));
    event.Answer();
}

// ---- Keys ----

void ComboControl::CloseAndCommit()
{
    if (comboFlags & NotAuto)
        return;
    switch (CommitTypedText()) {
    case 1:
        PostLoseFocus();
        PostEvent(Event::Accepted, false);
        state.modified = false;
        SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
        break;
    case 0: SendMessageA(hwnd, QUERY_NEWSELECTION, 1, 0); break;
    default:
        // The picture cannot read the text: nothing is accepted, and leaving the field rejects it.
        break;
    }
}

bool ComboControl::OnKey(WINMSG& event)
{
    if (event.msg != WM_KEYDOWN || !dropControl_)
        return false;
    const bool open = IsDropped();
    switch (event.wParam) {
    case VK_F2:
        comboFlags ^= KeysToEntry;
        event.Answer(0);
        return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: event.Answer(SendMessageA(DropWindow(), WM_KEYDOWN, event.wParam, event.lParam)); return true;
    case VK_RETURN:
        if (open) {
            SendMessageA(DropWindow(), CB_SHOWDROPDOWN, FALSE, 0);
            CloseAndCommit();
        }
        return false;
    case VK_ESCAPE:
        if (!open)
            return false;
        SendMessageA(DropWindow(), CB_SHOWDROPDOWN, FALSE, 0);
        event.Answer(0);
        return true;
    case VK_TAB:
        if (open) {
            SendMessageA(DropWindow(), CB_SHOWDROPDOWN, FALSE, 0);
            CloseAndCommit();
            if (!RefusesFocus())
                PostMessageA(GetParent(hwnd), WM_NEXTDLGCTL, IsDown(VK_SHIFT), 0);
            event.Answer(0);
            return true;
        }
        return false;
    default:
        if (comboFlags & KeysToEntry)
            return false;
        if (list_)
            SendMessageA(list_->hwnd, event.msg, event.wParam, event.lParam);
        event.Answer(0);
        return true;
    }
}

bool ComboControl::TranslateAccel(MSG& input)
{
    const bool closing = input.wParam == VK_RETURN || input.wParam == VK_ESCAPE || input.wParam == VK_TAB;
    if (IsDropped() && input.hwnd == hwnd && input.message == WM_KEYDOWN && closing) {
        WINMSG event{input.hwnd, input.message, input.wParam, input.lParam};
        if (!OnKey(event))
            EntryControl::WindowProc(event);
        return true;
    }
    return EntryControl::TranslateAccel(input);
}

// ---- The wheel ----

ScrollInterface* ComboControl::Scrollable()
{
    return list_ ? &scroller_ : nullptr;
}

ScrollAxis* ComboControl::Scroller::FindAxis(const POINT* point, ScrollInput input, bool horizontal)
{
    ComboControl& combo = combo_;
    if (!combo.list_)
        return nullptr;
    if (!(combo.comboFlags & DropForm) || combo.IsDropped()) {
        ScrollInterface* own = combo.list_->Scrollable();
        return own ? own->FindAxis(point, input, horizontal) : nullptr;
    }
    if (horizontal || input != ScrollInput::Wheel)
        return nullptr;
    return this;
}

void ComboControl::Scroller::Scroll(ScrollAxis* axis, int delta, ScrollMode mode)
{
    if (!axis)
        return;
    ScrollInterface* own = axis != this && combo_.list_ ? combo_.list_->Scrollable() : nullptr;
    if (own)
        own->Scroll(axis, delta, mode);
    else
        axis->ScrollBy(delta, mode);
}

int ComboControl::Scroller::ScrollBy(int delta, ScrollMode mode)
{
    if (!CanScroll(mode) || !combo_.list_)
        return NoScrollPosition;
    if (delta != 0)
        combo_.list_->KeyDown(delta < 0 ? VK_DOWN : VK_UP);
    return delta;
}

// ---- Messages ----

void ComboControl::FontChanged()
{
    EntryControl::FontChanged();
    if (list_ && list_->hwnd) {
        const WPARAM mine = SendMessageA(hwnd, WM_GETFONT, 0, 0);
        if (SendMessageA(list_->hwnd, WM_GETFONT, 0, 0) != static_cast<LRESULT>(mine)) {
            SendMessageA(list_->hwnd, WM_SETFONT, mine, TRUE);
            list_->FontChanged();
        }
    }
}

// The size the program gave the drop form, with its list, before the window is cut to the entry line.
void ComboControl::OnWindowPosChanging(const WINDOWPOS& place)
{
    if (list_ && dropControl_ && !(place.flags & SWP_NOSIZE)) {
        fullWidth_ = place.cx;
        fullHeight_ = place.cy;
    }
}

// Over the list of the simple form the pointer is an arrow; true when it was set.
bool ComboControl::OnSetCursor()
{
    if (comboFlags & DropForm)
        return false;
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    if (PtInRect(&clientRect, cursor))
        return false;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return true;
}

// The list shows the focus leaving, and an open drop-down list closes.
void ComboControl::OnFocusLost()
{
    if (list_)
        list_->FocusChanged(false);
    if (DropControl* drop = Drop(); drop && drop->IsOpen())
        SendMessageA(drop->hwnd, CB_SHOWDROPDOWN, FALSE, 0);
}

void ComboControl::WindowProc(WINMSG& event)
{
    if (event.hwnd != hwnd)
        return;
    switch (event.msg) {
    case WM_WINDOWPOSCHANGING: OnWindowPosChanging(*reinterpret_cast<const WINDOWPOS*>(event.lParam)); break;
    case WM_NCCALCSIZE:
        EntryControl::WindowProc(event);
        if (!event.handled)
            DefaultProc(event);
        OnCalcSize(event);
        return;
    case WM_WINDOWPOSCHANGED:
        EntryControl::WindowProc(event);
        OnPlaced();
        CutClientToEntryLine();
        return;
    case WM_SIZE:
        EntryControl::WindowProc(event);
        CutClientToEntryLine();
        return;
    case WM_SETFONT:
        if (list_ && DropWindow() && (comboFlags & DropForm))
            SendMessageA(DropWindow(), WM_SETFONT, event.wParam, event.lParam);
        EntryControl::WindowProc(event);
        CutClientToEntryLine();
        OnPlaced();
        return;
    case WM_NCHITTEST:
        DefaultProc(event);
        if (event.result == HTNOWHERE)
            event.result = HTVSCROLL;
        return;
    case WM_SETCURSOR:
        if (OnSetCursor()) {
            event.Answer(TRUE);
            return;
        }
        break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: event.Answer(SendMessageA(GetParent(hwnd), event.msg, event.wParam, event.lParam)); return;
    case WM_KEYDOWN:
        if (OnKey(event))
            return;
        break;
    case WM_CHAR:
        if (IsDropped() && list_)
            SendMessageA(list_->hwnd, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        break;
    case QUERY_LOCATE:
    case QUERY_FINDINLIST:
        if (list_ && list_->hwnd && (event.msg == QUERY_FINDINLIST || (comboFlags & LocateAsTyped))) {
            SendMessageA(list_->hwnd, event.msg, event.wParam, event.lParam);
            event.Answer(0);
            return;
        }
        break;
    case QUERY_NEWSELECTION:
        if (list_) {
            OnNewSelection(event.wParam);
            event.Answer(0);
            return;
        }
        break;
    case QUERY_SETFOCUS:
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        event.Answer(0);
        return;
    case WM_SETFOCUS:
        if (list_)
            list_->FocusChanged(true);
        break;
    case WM_KILLFOCUS: OnFocusLost(); break;
    case WM_GETDLGCODE:
        event.Answer(RefusesFocus() || IsDropped()
                         ? DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTALLKEYS | DLGC_WANTARROWS
                         : DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
        return;
    default: break;
    }
    EntryControl::WindowProc(event);
}
