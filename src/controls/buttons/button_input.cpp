// How a button follows the mouse and the focus, and how a click becomes an event.
//
// On WM_LBUTTONUP the capture is released before the system class sees the message. The system class then lets the
// button up with BM_SETSTATE, and makes no click of its own; if the button was still down, that is the click.
#include "controls/buttons/button_base_control.h"
#include "window/activation/focus.h"
#include "window/events/event_posting.h"

#include <morvane/events.h>
#include <morvane/program_services.h>
#include <morvane/screen.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

#include <atomic>
#include <memory>

namespace {

// 16-bit programs numbered the button messages from WM_USER on.
constexpr UINT OldSetCheck = WM_USER + 1;
constexpr UINT OldSetState = WM_USER + 3;
constexpr UINT OldSetStyle = WM_USER + 4;

constexpr int SimpleBeep = -1;

bool IsLeftClick(UINT code)
{
    return code == BN_CLICKED || code == BN_DOUBLECLICKED || code == NM_CLICK || code == NM_DBLCLK;
}

// A question to another thread's window to keep the focus, numbered across the process in the order asked, so that a
// button that the system gave the handle of one gone takes no answer meant for that one.
struct FocusAsk {
    HWND button;
    unsigned number;
};

std::atomic<unsigned> lastFocusAsk = 0;

// Runs on the button's thread as it takes its messages, also inside the library's waits; the answer is posted to the
// button, which acts on it in the order of its other messages. The system runs it for every question sent, also for
// one that the asked thread never takes because the window or the thread went first (answered 0 then), and the button
// counts on that: a question left without it would hold the button's clicks for good.
void CALLBACK OnFocusKept(HWND, UINT, ULONG_PTR data, LRESULT)
{
    const std::unique_ptr<FocusAsk> ask{reinterpret_cast<FocusAsk*>(data)};
    PostMessageA(ask->button, QUERY_FOCUSKEPT, ask->number, 0);
}

} // namespace

void ButtonBaseControl::WindowProc(WINMSG& event)
{
    if (event.msg == OldSetCheck || event.msg == OldSetState || event.msg == OldSetStyle)
        event.msg += BM_SETCHECK - OldSetCheck;
    ButtonProc(event);
}

void ButtonBaseControl::ButtonProc(WINMSG& event)
{
    switch (event.msg) {
    case WM_SETTEXT:
        if (const auto* text = reinterpret_cast<const char*>(event.lParam); !text || !*text)
            event.lParam = reinterpret_cast<LPARAM>(" ");
        layout_.reset();
        DefaultProcUnseen(event);
        redraw();
        break;
    case BM_SETSTATE: OnSetState(event); break;
    case BM_SETSTYLE:
        DefaultProc(BM_SETSTYLE, AdjustStyle(event.wParam), FALSE);
        if (LOWORD(event.lParam))
            redraw();
        event.Answer();
        break;
    case WM_ENABLE: OnEnable(event); break;
    case WM_ERASEBKGND:
        if (DrawMode() != ButtonLook::SystemMark)
            event.Answer(TRUE);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnMouseDown(event); break;
    case WM_LBUTTONUP: OnMouseUp(event); break;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(event.lParam) != hwnd)
            mouseDown_ = false;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: OnFocusChange(event); break;
    case QUERY_HOT:
        if (!HasCapture(false))
            OnHot(event.wParam != 0);
        break;
    case QUERY_SETFOCUS:
        event.Answer();
        Mor$BEEP(SimpleBeep, TRUE);
        Screen()->SelectField(event.wParam, 0, 0, false);
        break;
    case QUERY_FOCUSKEPT:
        event.Answer();
        FocusKept(static_cast<unsigned>(event.wParam));
        break;
    }
}

void ButtonBaseControl::DefaultProcUnseen(WINMSG& event)
{
    // Switching drawing off forgets what was waiting to be painted.
    RECT waiting{};
    GetUpdateRect(hwnd, &waiting, FALSE);
    {
        const RedrawLock lock{*this};
        DefaultProc(event);
    }
    if (!IsRectEmpty(&waiting))
        InvalidateRect(hwnd, &waiting, TRUE);
}

void ButtonBaseControl::OnMouseDown(const WINMSG& event)
{
    const LifeWatch watch{*this};
    SetFocus(hwnd);
    if (!watch.alive())
        return;
    mouseDown_ = true;
    doubleClick_ = event.msg == WM_LBUTTONDBLCLK;
    if (doubleClick_ && HasFlag(Attr::Imm))
        SendMessageA(hwnd, BM_SETSTATE, TRUE, 0);
}

void ButtonBaseControl::OnMouseUp(WINMSG& event)
{
    PostLoseFocus();
    const LifeWatch watch{*this};
    mouseReleased_ = mouseDown_;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!watch.alive())
        return event.Answer();
    // Left set after a release outside, this would make the space key's next press count twice.
    mouseReleased_ = mouseDown_ = false;
    if (std::exchange(doubleClick_, false) && HasFlag(Attr::Imm))
        SendMessageA(hwnd, BM_SETSTATE, FALSE, 0);
}

void ButtonBaseControl::ReadPressState()
{
    POINT mouse{};
    GetCursorPos(&mouse);
    if (!IsWindowEnabled(hwnd))
        state.press = PressState::Disabled;
    else if (DefaultProc(BM_GETSTATE, 0, 0) & BST_PUSHED)
        state.press = PressState::Pressed;
    else
        state.press = WindowFromPoint(mouse) == hwnd ? PressState::Hot : PressState::Normal;
}

void ButtonBaseControl::OnSetState(WINMSG& event)
{
    const bool released = !event.wParam && state.press == PressState::Pressed;
    DefaultProcUnseen(event);
    event.Answer();
    ReadPressState();
    StateChanged(released);
    if (released && !mouseDown_ && std::exchange(mouseReleased_, false))
        Click();
}

void ButtonBaseControl::Click()
{
    Press(false);
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
}

void ButtonBaseControl::Press(bool show)
{
    if (!show)
        return;
    const HWND self = hwnd;
    SendMessageA(self, BM_SETSTATE, TRUE, 0);
    SendMessageA(self, BM_SETSTATE, FALSE, 0);
}

void ButtonBaseControl::Fire()
{
    PostEvent(Event::Accepted, false);
}

void ButtonBaseControl::OnEnable(WINMSG& event)
{
    event.Answer();
    if (!event.wParam == (state.press == PressState::Disabled))
        return;
    DefaultProcUnseen(event);
    ReadPressState();
    drawnState = state;
    UpdateImageTarget();
    Repaint();
}

void ButtonBaseControl::OnFocusChange(WINMSG& event)
{
    const bool gained = event.msg == WM_SETFOCUS;
    // A button that was given SKIP while it had the focus must still lose its focus look.
    if (!RefusesFocus() || (state.focused && !gained)) {
        DefaultProcUnseen(event);
        state.focused = gained;
        drawnState = state;
        UpdateImageTarget();
        redraw();
    } else if (gained && state.press == PressState::Hot && !inReport) {
        WakeAcceptLoop(Screen());
    }
    event.Answer();
    if (gained)
        NotifyFocus();
}

void ButtonBaseControl::OnHot(bool over)
{
    // A button that is down comes up through BM_SETSTATE only, or its click would be lost.
    const PressState wanted = over ? PressState::Hot : PressState::Normal;
    if (state.press == wanted || state.press == PressState::Pressed || state.press == PressState::Disabled)
        return;
    drawnState.press = state.press = wanted;
    UpdateImageTarget();
    const ButtonLook look = DrawMode();
    if (look == ButtonLook::ThemedMark)
        redraw(Layout().picture);
    else if (look != ButtonLook::SystemMark)
        redraw();
}

bool ButtonBaseControl::NotificationPrehook(const NMHDR& header)
{
    if (inReport || !(IsLeftClick(header.code) || header.code == NM_RCLICK || header.code == NM_RDBLCLK ||
                      header.code == FromAccelerator))
        return false;
    const LifeWatch watch{*this};
    TakeFocus(static_cast<screen*>(window)->clientHwnd, nullptr);
    return watch.alive();
}

LRESULT ButtonBaseControl::notification(NMHDR* header, bool& mayHandle)
{
    const LifeWatch watch{*this};
    if (!NotificationPrehook(*header))
        return watch.alive() ? control::notification(header, mayHandle) : 0;
    const bool byKey = !header->hwndFrom;
    if (byKey)
        Press(true);
    if (!watch.alive() || !(byKey || IsLeftClick(header->code)))
        return 0;

    if (const int incomplete = required ? Screen()->FindIncomplete() : 0)
        PostMessageA(hwnd, QUERY_SETFOCUS, incomplete, 0);
    else if (HasFlag(Attr::Imm))
        return 0;
    else if (focusAsksOpen_ != 0)
        ++clicksHeld_;
    else
        Fire();
    return 0;
}

void ButtonBaseControl::TakeFocusOnClick(HWND dialog, HWND target)
{
    if (target || !RefusesFocus())
        FocusTo(dialog, target ? target : hwnd);
    else
        KeepFocusElsewhere();
}

void ButtonBaseControl::FocusTo(HWND dialog, HWND target)
{
    control::TakeFocus(dialog, target);
}

// The focus stays with the window that the button acts for, whose thread has its control store the value: the window
// of a toolbox or of the frame's toolbar may be another thread's. That one is asked without waiting, since its thread
// may be busy for as long as its program likes, and the button's event waits for its answer instead.
void ButtonBaseControl::KeepFocusElsewhere()
{
    screen* owner = static_cast<screen*>(window);
    if (InNoFocusState()) {
        const ActivationTargetFound target = FindActivationTarget(owner);
        if (target.otherThreads) {
            auto ask = std::make_unique<FocusAsk>(FocusAsk{.button = hwnd, .number = ++lastFocusAsk});
            const unsigned number = ask->number;
            if (SendMessageCallbackA(target.otherThreads, QUERY_KEEPFOCUS, 0, 0, &OnFocusKept,
                                     reinterpret_cast<ULONG_PTR>(ask.get()))) {
                ask.release();
                if (firstFocusAsk_ == 0)
                    firstFocusAsk_ = number;
                ++focusAsksOpen_;
            }
            return;
        }
        owner = target.own;
    }
    if (owner)
        KeepFocusForButton(owner);
}

// The questions may have gone to several windows, which answer in their own time: the clicks wait for every answer.
void ButtonBaseControl::FocusKept(unsigned ask)
{
    if (firstFocusAsk_ == 0 || ask < firstFocusAsk_ || focusAsksOpen_ == 0 || --focusAsksOpen_ != 0)
        return;
    const LifeWatch watch{*this};
    while (clicksHeld_ > 0 && watch.alive()) {
        --clicksHeld_;
        Fire();
    }
}
