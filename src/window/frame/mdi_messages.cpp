// The messages of an MDI window's outer and client windows.
#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/caption_icon.h"
#include "window/screens/placement.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"
#include "window/support/notices.h"
#include "window/support/window_objects.h"

#include <morvane/palette.h>
#include <morvane/winmsg.h>

namespace {

// How many of this thread's mouse hooks are in their call of the next hook. Each MDI window armed for the double click
// has a hook of its own, so a press goes through the hooks of every armed window of the thread; the one called first,
// which calls the others inside its call of the next one, alone acts on it.
thread_local int mouseHooksPassingOn = 0;

bool FrameUsable(const ApplicationFrame* frame)
{
    return frame && !frame->closing && IsWindow(systemSettings.mdiClientWindow);
}

} // namespace

void mdiscreen::HandleMessage(WINMSG& msg)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    switch (msg.msg) {
    case WM_CREATE:
        Relayout();
        GiveCaptionStandIn(*this);
        break;
    case WM_SETICON:
    case WM_GETICON: {
        // Also without a frame, where the other messages go to the system.
        const HICON kept = KeptCaptionIcon(hwnd);
        HandleCaptionIconMessage(*this, msg);
        // The frame's tab bar draws the icon from the copy on the handle, so a new one has it drawn again, as a new
        // title does; the frame is not waited for.
        if (KeptCaptionIcon(hwnd) != kept)
            NoticeWithoutWaiting(systemSettings.frameWindow, QUERY_TABBARCHANGE, TabBarChange::Changed, 0);
        if (msg.handled)
            return;
        break;
    }
    case WM_CHILDACTIVATE:
        if (!OnChildActivate(msg))
            return msg.Answer();
        break;
    case WM_MDIACTIVATE:
        // The client has made its choice whatever this window answers.
        activeChild = reinterpret_cast<HWND>(msg.lParam) == msg.hwnd;
        if (!OnMdiActivate(msg))
            return msg.Answer();
        break;
    case WM_ACTIVATE: {
        if (closing)
            return msg.Answer();
        const MdiLock lock{mdiActivationTry};
        if (!lock.Held())
            return msg.Answer();
        const MdiPass pass;
        winscreen::HandleMessage(msg);
        if (!msg.handled)
            DefaultMessage(msg);
        return;
    }
    case QUERY_SAFEMAXIMIZE:
        if (maxState == MaxState::Normal)
            SafeMaximize();
        return msg.Answer();
    case QUERY_SAFERESTORE:
        if (maxState != MaxState::Normal)
            SafeRestore();
        return msg.Answer();
    case WM_SIZE:
        if (!CheckSize(msg))
            return DefaultMessage(msg);
        break;
    case WM_WINDOWPOSCHANGING: OnWindowPosChanging(*reinterpret_cast<WINDOWPOS*>(msg.lParam)); break;
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(msg);
    case QUERY_MDIPREMAX:
        if (maxState == MaxState::Normal)
            SaveNormalRect();
        return msg.Answer(1);
    case QUERY_MDIMAXIMIZE: MaximizeRequest(true); return msg.Answer(1);
    case QUERY_MDIRESTORE: RestoreRequest(false); return msg.Answer(1);
    case QUERY_REPORTACTIVATION: ReportActivationAgain(static_cast<ActivationReport>(msg.wParam)); return msg.Answer();
    case QUERY_KEEPMAXBOX: KeepMaximizeBox(); return msg.Answer();
    case QUERY_MDIRESIZEMAX: {
        const auto* change = reinterpret_cast<const int*>(msg.lParam);
        if ((maxState == MaxState::SafeMaximized || maxState == MaxState::Maximized) && !minimizePending) {
            RECT rect;
            GetWindowRect(hwnd, &rect);
            const Raised moving{internalMove};
            SetWindowPos(hwnd, nullptr, 0, 0, Width(rect) + change[0], Height(rect) + change[1],
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return msg.Answer();
    }
    case WM_SYSCOMMAND: return OnSysCommand(msg);
    case WM_NEXTMENU: {
        auto* next = reinterpret_cast<MDINEXTMENU*>(msg.lParam);
        next->hmenuNext = next->hmenuIn;
        next->hwndNext = hwnd;
        return msg.Answer();
    }
    case WM_MOUSEACTIVATE: OnMouseActivate(msg); break;
    case WM_TIMER:
        if (msg.wParam == doubleClickTimerId) {
            ReleaseDoubleClick();
            return msg.Answer();
        }
        break;
    case WM_NCLBUTTONDOWN:
        if (doubleClickTimer && msg.wParam != HTSYSMENU)
            ReleaseDoubleClick();
        break;
    default: break;
    }
    if (!frame && !msg.handled)
        return DefaultMessage(msg);
    winscreen::HandleMessage(msg);
}

void mdiscreen::ClientMessage(WINMSG& msg)
{
    switch (msg.msg) {
    case WM_NEXTDLGCTL: {
        if (closing)
            return msg.Answer();
        const MdiLock lock{mdiActivationTry};
        if (!lock.Held()) {
            // The move waits for the holder to let go, which posts it back. The holder may have let go between the
            // try and the keeping, and found nothing kept: so the lock is tried once more, and its release posts it.
            KeepFocusMoveForLater(msg);
            const MdiLock again{0};
            return msg.Answer();
        }
        const MdiPass pass;
        return winscreen::ClientMessage(msg);
    }
    case WM_SYSCOMMAND: {
        const WPARAM command = msg.wParam & 0xFFF0;
        if (IsZoomed(hwnd) && command != SC_VSCROLL && command != SC_HSCROLL) {
            PostMessageA(systemSettings.frameWindow, msg.msg, msg.wParam, msg.lParam);
            return msg.Answer();
        }
        const Raised commands{systemCommandCount};
        return msg.Answer(DefDlgProcA(msg.hwnd, msg.msg, msg.wParam, msg.lParam));
    }
    default: winscreen::ClientMessage(msg);
    }
}

void mdiscreen::OnSysCommand(WINMSG& msg)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    switch (msg.wParam & 0xFFF0) {
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
        if (!frame)
            return winscreen::HandleMessage(msg);
        const Raised cycling{frame->cycling};
        return winscreen::HandleMessage(msg);
    }
    case SC_MINIMIZE: Minimize(); return msg.Answer();
    case SC_RESTORE: {
        restoring = true;
        const Finally restored{[this] { restoring = false; }};
        // The return of an icon goes through the frame: an MDI window opens only while a frame is published, and its
        // window procedure hands its messages to the system's own handling once none is.
        if (IsIconic(hwnd))
            RestoreIconized();
        else
            Restore(false);
        return msg.Answer();
    }
    case SC_MAXIMIZE: return msg.Answer(MaximizeChild(true));
    default: winscreen::HandleMessage(msg);
    }
}

void mdiscreen::OnMouseActivate(WINMSG& msg)
{
    if (HIWORD(msg.lParam) != WM_LBUTTONDOWN || LOWORD(msg.lParam) != HTSYSMENU)
        return;
    const DWORD position = GetMessagePos();
    click = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    doubleClickTimer = SetTimer(hwnd, doubleClickTimerId, GetDoubleClickTime(), nullptr);
    if (!hook)
        hook = SetWindowsHookExA(WH_MOUSE, MdiMouseHookProc, nullptr, GetCurrentThreadId());
}

// The first click on the icon opened the system menu, whose loop takes the second click as a plain press: one near the
// first becomes the double click that the loop closes the window on, in place of that press. The press is the
// window's under the mouse, a window of this thread: whichever window's hook is called, the press is taken for that
// window, if it is armed, and no hook keeps a window of its own that might have closed since.
LRESULT CALLBACK mdiscreen::MdiMouseHookProc(int code, WPARAM message, LPARAM lParam)
{
    LRESULT next = 0;
    {
        const Raised passing{mouseHooksPassingOn};
        next = CallNextHookEx(nullptr, code, message, lParam);
    }
    if (mouseHooksPassingOn != 0 || code < 0 || message != WM_LBUTTONDOWN)
        return next;
    const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    mdiscreen* window = MdiObject(mouse->hwnd);
    if (!window || !window->doubleClickTimer)
        return next;
    if (SendMessageA(window->hwnd, WM_NCHITTEST, 0, MAKELPARAM(mouse->pt.x, mouse->pt.y)) != HTSYSMENU) {
        window->ReleaseDoubleClick();
        return 1;
    }
    if (std::abs(mouse->pt.x - window->click.x) > GetSystemMetrics(SM_CXDOUBLECLK) ||
        std::abs(mouse->pt.y - window->click.y) > GetSystemMetrics(SM_CYDOUBLECLK)) {
        window->click = mouse->pt;
        window->doubleClickTimer = SetTimer(window->hwnd, doubleClickTimerId, GetDoubleClickTime(), nullptr);
        return 1;
    }
    window->ReleaseDoubleClick();
    window->ReplacePressByDoubleClick();
    return 1;
}

void mdiscreen::ReplacePressByDoubleClick()
{
    MSG pending;
    while (PeekMessageA(&pending, hwnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE | PM_NOYIELD)) {
        if (pending.hwnd == hwnd) {
            PostMessageA(hwnd, WM_LBUTTONDBLCLK, pending.wParam, pending.lParam);
            return;
        }
        if (!checkcontrolalrt(pending)) {
            TranslateMessage(&pending);
            DispatchMessageA(&pending);
        }
    }
}

// The program's HIDE counts as well as the frame's: the system's own restore and maximize of the window, which the
// library runs as the window gives the activation up or joins the maximized children, would show it again otherwise.
bool mdiscreen::KeptOutOfSight() const
{
    return frameHidden || !displayed || HasFlag(Attr::Hide) || HasExtendedFlag(WindowAttr::ToolBox);
}

void mdiscreen::OnWindowPosChanging(WINDOWPOS& position)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (closing) {
        position.flags |= SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW;
        return;
    }
    if (frame && internalMove == 0) {
        if (frame->moveFreeze != 0)
            position.flags |= SWP_NOSIZE | SWP_NOMOVE;
        else if (frame->resizeNesting != 0)
            position.flags |= SWP_NOSIZE;
    }
    if (!guard && frame && (frame->activationFreeze != 0 || safeSize != 0))
        position.flags |= SWP_NOZORDER | SWP_NOACTIVATE;
    if (KeptOutOfSight()) {
        position.flags &= ~SWP_SHOWWINDOW;
        position.flags |= SWP_NOACTIVATE;
    } else if (!IsWindowEnabled(hwnd)) {
        position.flags |= SWP_NOZORDER;
    }
}

void mdiscreen::OnWindowPosChanged(WINMSG& msg)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    auto& position = *reinterpret_cast<WINDOWPOS*>(msg.lParam);
    if (KeptOutOfSight()) {
        position.flags &= ~SWP_SHOWWINDOW;
        position.flags |= SWP_NOACTIVATE;
    }
    if (closing) {
        position.flags |= SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW;
        return DefaultMessage(msg);
    }
    if (frame && frame->ChildrenMaximized() && (StyleOf(hwnd) & WS_MAXIMIZEBOX)) {
        const Raised frozen{frame->moveFreeze};
        winscreen::HandleMessage(msg);
    } else {
        // The MDI client's scroll bars follow the children; the frame recomputes them.
        if ((position.flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE) && frame)
            PostMessageA(frame->hwnd, QUERY_DIRTYBARS, 0, 1);
        winscreen::HandleMessage(msg);
    }
    if (frame && (position.flags & SWP_HIDEWINDOW) && !closing && frame->ActiveChildHwnd() == hwnd)
        MdiActivation::Report(ActivationReport::Activated, nullptr);
}

bool mdiscreen::CheckSize(WINMSG& msg)
{
    if (msg.wParam == SIZE_MAXIMIZED) {
        maxState = MaxState::Maximized;
        return true;
    }
    if (msg.wParam != SIZE_MINIMIZED || minimizePending)
        return true;
    if (maxState == MaxState::SafeMaximized || maxState == MaxState::Maximized) {
        const SIZE largest = MaximumSize();
        msg.wParam = SIZE_MAXIMIZED;
        msg.lParam = MAKELPARAM(largest.cx, largest.cy);
    } else {
        msg.wParam = SIZE_RESTORED;
        msg.lParam = 0;
    }
    return false;
}

bool mdiscreen::OnMdiActivate(WINMSG& msg)
{
    const ApplicationFrame* frame = ApplicationFrame::Current();
    if (!FrameUsable(frame))
        return false;
    const HWND activated = reinterpret_cast<HWND>(msg.lParam);
    if (activated != hwnd) {
        Deactivate(activated);
        msg.Answer(1);
        return true;
    }
    if (!IsWindowVisible(hwnd))
        return false;
    Activate();
    msg.Answer(1);
    return true;
}

void mdiscreen::Deactivate(HWND next)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    WINMSG deactivation{hwnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(next)};
    if (closing)
        return DefaultMessage(deactivation);
    bool raiseResize = true;
    bool quiet = false;
    const bool maximized = maxState == MaxState::SafeMaximized || maxState == MaxState::Maximized;
    if (maximized && frame->ChildrenMaximized() && (StyleOf(hwnd) & WS_MAXIMIZEBOX)) {
        if (next && !(StyleOf(next) & WS_MAXIMIZEBOX)) {
            // The new child cannot take the maximize over, so this one goes back to where it was, now and with the
            // frame's activations frozen. Left maximized, it would be restored by the system's switch to the new
            // child, on that child's thread and with activation, and would ask for the activation back (see
            // docs/threads.md, "MDI activation").
            raiseResize = false;
            const bool otherThread = GetWindowThreadProcessId(next, nullptr) != GetCurrentThreadId();
            const Raised moving{internalMove};
            const Raised frozen{frame->activationFreeze};
            if (otherThread)
                LockRedraw();
            const Finally unlock{[this, otherThread] {
                if (otherThread)
                    UnlockRedraw();
            }};
            DefaultChild(WM_SYSCOMMAND, SC_RESTORE, 0);
        } else if (!minimizePending) {
            quiet = true;
        }
    }
    const auto deactivate = [&] {
        if (quiet)
            QuietRestore();
        const Raised moving{internalMove};
        DefaultMessage(deactivation);
    };
    if (raiseResize) {
        const Raised resizing{resizeDepth};
        deactivate();
    } else {
        deactivate();
    }
    // The frame's site may be gone or another by the time this window is activated again: it asks the one it told.
    if (EmbeddedSite* site = frame->embeddedSite) {
        rememberedSite = site;
        site->Activate(false);
    }
    WinActivationSync::Instance().WindowDeactivated(this);
}

void mdiscreen::Activate()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (closing)
        return;
    guard = true;
    const Finally unguard{[this] { guard = false; }};
    const bool maximized = maxState == MaxState::SafeMaximized || maxState == MaxState::Maximized;
    if ((maximized || (frame->ChildrenMaximized() && (StyleOf(hwnd) & WS_MAXIMIZEBOX))) && IsWindowEnabled(hwnd) &&
        (frame->cycling != 0 || !minimizePending)) {
        {
            const Raised moving{internalMove};
            const Raised resizing{resizeDepth};
            const Raised frozen{frame->activationFreeze};
            ShowWindow(hwnd, SW_MAXIMIZE);
        }
        BOOL reported = FALSE;
        const HWND active = reinterpret_cast<HWND>(SendAnsweringSentMessages(
            systemSettings.mdiClientWindow, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&reported)));
        if (active == hwnd && !reported) {
            const SIZE largest = MaximumSize();
            DefaultChild(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(largest.cx, largest.cy));
        }
        // A window that filled the client alone while it could not be activated is now the maximized child.
        if (IsZoomed(hwnd))
            NoteMaximizedByActivation();
        minimizePending = false;
    }
    // Maximized before its activation, the window may have left the caption naming the child active then.
    if (IsZoomed(hwnd))
        WriteFramesCaptionAgain(hwnd);
    WINMSG activation{hwnd, WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(hwnd)};
    if (minimizePending) {
        DefaultMessage(activation);
    } else {
        const Raised moving{internalMove};
        DefaultMessage(activation);
    }
    if (!applicationPalette && palette)
        palette->OnPaletteMessage(systemSettings.frameWindow, this);
    if (EmbeddedSite* site = std::exchange(rememberedSite, nullptr))
        site->Activate(true);
    if (const HKL wanted = keyboardLayout; wanted && wanted != GetKeyboardLayout(0))
        ActivateKeyboardLayout(wanted, 0);
}

// The children-maximized byte is the frame's: a child's thread sets it only while it holds the MDI lock (its own
// activation, taken under the lock). An activation that the frame's thread carries out without the lock, sending this
// window its WM_MDIACTIVATE, gets the note there as work sent in order after the frame's part of the window's new
// size; since this thread answers the frame's message as it sends it, the frame runs it at once, inside a running call
// too. A window restored meanwhile is no maximized child any more.
void mdiscreen::NoteMaximizedByActivation()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (MdiLock::HeldByThisThread()) {
        frame->NoteChildrenMaximized();
        return;
    }
    const HWND window = hwnd;
    SendToFrameThread(frame->hwnd, window, [window] {
        if (ApplicationFrame* current = ApplicationFrame::Current(); current && IsZoomed(window))
            current->NoteChildrenMaximized();
    });
}

void mdiscreen::ReportActivationAgain(ActivationReport report)
{
    if (closing)
        return;
    const ApplicationFrame* frame = ApplicationFrame::Current();
    const bool active =
        FrameUsable(frame) &&
        reinterpret_cast<HWND>(SendAnsweringSentMessages(systemSettings.mdiClientWindow, WM_MDIGETACTIVE)) == hwnd;
    if (active && report == ActivationReport::Activated)
        Activated();
    else if (active)
        MdiActivation::Report(report, hwnd);
    else if (report == ActivationReport::Activated)
        screen::Activated(); // another child has taken the activation since: this one no longer waits for it
}

bool mdiscreen::OnChildActivate(WINMSG& msg)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (safeSize != 0 || closing || guard || activationGuard)
        return false;
    if (!FrameUsable(frame))
        return false;
    const MdiLock lock{mdiActivationTry};
    if (!lock.Held()) {
        // Another thread holds the lock; the activation that this asks for must not be lost, and is asked for again
        // as the holder lets go.
        MdiActivation::ActivateLater(hwnd);
        return false;
    }
    const MenuFreeze frozen = frame->FreezeMenu();
    bool activated = false;
    MdiActivation::TakenByChild(hwnd, [&] {
        const Finally unguard{[this] { guard = false; }};
        guard = true;
        if (!IsWindowVisible(frame->hwnd)) {
            DefaultMessage(msg);
        } else {
            if (frame->ChildrenMaximized() && !(StyleOf(hwnd) & WS_MAXIMIZEBOX)) {
                const Raised frozenMoves{frame->moveFreeze};
                DefaultMessage(msg);
            } else {
                DefaultMessage(msg);
            }
            if (!IsIconic(hwnd)) {
                WinActivationSync::Instance().WindowActivated(this);
                MdiActivation::Report(ActivationReport::BarsChanged, hwnd);
                activated = true;
            }
        }
    });
    frame->UnfreezeMenu(frozen, activated);
    return true;
}
