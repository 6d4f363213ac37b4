// Activating windows, disabling them for modal ones, and holding actions back while windows are destroyed.
#include "foundation/errors/unwinding.h"
#include "foundation/threads/plain_data_mutex.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/input/input_state.h"
#include "window/screens/placement.h"
#include "window/screens/window_module.h"
#include "window/support/child_windows.h"
#include "window/support/notices.h"

#include <morvane/control.h>
#include <morvane/window_utilities.h>
#include <morvane/windows_version.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> forcingForeground = false;

// Both under WindowListMutex. Any number of windows, of any threads, may hold an action back while windows are
// destroyed; each is told once the last destroy is over. Kept by handle, so that a window that goes meanwhile by any
// way is never read: it is skipped.
int windowsBeingDestroyed = 0;
std::vector<HWND> waitingForClose;

// A request to activate a window, or to let its activation go, that waits until no thread destroys a window.
struct PutOffRequest {
    HWND window;
    bool activate;
    std::uint32_t number; // goes with QUERY_ACTIVATE
};

// All three under putOffLock, which is held across no other call that could wait.
PlainDataMutex putOffLock{"the activations put off"};
std::vector<PutOffRequest> putOffRequests;
std::uint32_t lastPutOffNumber = 0;

// A later request, from whatever thread, undoes a waiting one for the same window, and one that brings a window to the
// front undoes every waiting one that does so too: the last request wins, however late the waiting one would be done.
// A waiting request to let the activation go outlasts the activation of another window: either that takes the
// activation from its window, and letting go then does nothing, or it does not (the frame, for its MDI window), and the
// window hands the activation on as it would have done first. Letting another window's activation go undoes nothing.
// Requests for windows that have gone are dropped as well.
void ForgetOvertakenRequests(HWND window, bool activate)
{
    std::erase_if(putOffRequests, [&](const PutOffRequest& waiting) {
        return waiting.window == window || (activate && waiting.activate) || !IsWindow(waiting.window);
    });
}

} // namespace

// For a window of its own on the screen. An MDI window is never forced forward: it is activated through the frame's
// client, and the frame is what comes to the front (a child window cannot be made topmost or the foreground window,
// and each placement would reach the child's thread from the frame's and meet there whatever that thread painted).
void ForceForeground(HWND window)
{
    if (!IsWindowVisible(window) || systemSettings.hide || (StyleOf(window) & WS_CHILD) ||
        forcingForeground.exchange(true))
        return;
    const Finally done{[] { forcingForeground = false; }};

    BringWindowToTop(window);
    const int version = Wsl$GetWindowsVersion();
    if (version == WindowsVersion::WindowsNT35 || version == WindowsVersion::WindowsNT4)
        SetFocus(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
}

bool IsClientsActiveChild(const screen* window)
{
    const FrameScreen* frame = application.frame;
    if (!frame || !window->hwnd)
        return false;
    if (GetWindowThreadProcessId(window->hwnd, nullptr) == GetCurrentThreadId())
        return window->activeChild;
    return frame->ActiveChild() == window;
}

bool IsActiveInForeground(const screen* window)
{
    HWND active = GetForegroundWindow();
    if (!IsOwnProcessWindow(active))
        active = systemSettings.frameWindow;
    if (const FrameScreen* frame = application.frame; frame && window->IsMDIChild() && active == frame->hwnd)
        return IsClientsActiveChild(window);
    return active && window->hwnd && (active == window->hwnd || IsChild(window->hwnd, active));
}

bool ActivateNextWindow(HWND leaving, DestroyTurn::Wait wait)
{
    if (systemSettings.hide || !IsWindowEnabled(leaving))
        return true;
    const auto below = SiblingsFrom(leaving, GW_HWNDNEXT, wait);
    if (!below)
        return false;
    const auto found =
        std::ranges::find_if(*below, [](HWND next) { return IsWindowEnabled(next) && IsWindowVisible(next); });
    if (found == below->end())
        return true;
    const HWND next = *found;
    // An MDI window is activated by the frame's client on the frame's thread, never placed from here. Another window
    // may be another thread's, or another program's, and that thread may answer nothing for a while (suspended, or
    // waiting for the program's thread lock that this thread holds): its own thread brings it to the top and
    // activates it, as it would have been here, without this one waiting for it.
    if (const HWND client = systemSettings.mdiClientWindow; client && GetParent(next) == client)
        mdiActivationRequests.askToActivate(next);
    else
        WindowSetPos(next, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
    return true;
}

void ActivateWindow(screen* window, bool activate)
{
    if (systemSettings.hide || !IsWindowEnabled(window->hwnd))
        return;
    {
        const std::scoped_lock held{putOffLock};
        ForgetOvertakenRequests(window->hwnd, activate);
    }
    if (activate)
        window->BringToFront();
    else if (IsActiveInForeground(window) && !ActivateNextWindow(window->hwnd, WaitUnlessAnswering()))
        PutOffActivation(window->hwnd, false);
}

void PutOffActivation(HWND window, bool activate)
{
    std::uint32_t number = 0;
    {
        const std::scoped_lock held{putOffLock};
        ForgetOvertakenRequests(window, activate);
        number = ++lastPutOffNumber;
        putOffRequests.push_back({window, activate, number});
    }
    PostWhenNoneDestroys(window, QUERY_ACTIVATE, activate, static_cast<LPARAM>(number));
}

void ActivateIfNotOvertaken(screen* window, WPARAM activate, LPARAM number)
{
    {
        const std::scoped_lock held{putOffLock};
        const auto found =
            std::ranges::find(putOffRequests, static_cast<std::uint32_t>(number), &PutOffRequest::number);
        if (found == putOffRequests.end())
            return;
        putOffRequests.erase(found);
    }
    if (!window->closing)
        ActivateWindow(window, activate != 0);
}

namespace {

// The enabled state that the window's count of modal windows above it gives it now, and the rest of the change: an MDI
// window enabled again as its thread's active window is activated again, and the frame's bars are refreshed otherwise.
void ApplyModalState(screen* window, bool enable, bool noActivate)
{
    EnableWindow(window->hwnd, enable && !systemSettings.hide);

    const FrameScreen* frame = application.frame;
    if (!window->IsMDIChild() || !frame)
        return;
    if (enable && !noActivate && IsThreadActiveWindow(window) && frame->closeState != CloseState::WaitingForDependent)
        ActivateWindow(window, true);
    else
        PostMessageA(frame->hwnd, QUERY_DIRTYBARS, TRUE, 0);
}

} // namespace

void ModalDisable(screen* window, bool enable, bool noActivate)
{
    {
        const std::scoped_lock held{WindowListMutex()};
        if (window->closing || (enable && window->modalDisables == 0))
            return;
        window->modalDisables += enable ? -1 : 1;
        if (window->modalDisables != (enable ? 0 : 1))
            return;
    }
    const FrameScreen* frame = application.frame;
    if (window == frame) {
        // The frame may be another thread's, and that thread may answer nothing for a while (suspended, or waiting for
        // the program's thread lock that this thread holds): its own thread enables or disables it, as every change of
        // the frame that another thread makes, while this one waits answering sent messages and letting the thread
        // lock go, so the frame is disabled before the modal window takes input and enabled before the one below it
        // is activated. The frame's thread applies the state that the count gives as it comes to the call, not the
        // state that this change would give: calls of several threads, or of this one from inside a message that it
        // answers in the wait, may reach it in another order than the changes of the count they follow, and the last
        // to run must leave the frame as the count says. A call that never runs, because a message answered in the
        // wait unwound this thread, is made up for by QUERY_MODALSTATE, which the frame's loop takes in its turn:
        // nothing else would ever change the frame again. It is posted and never sent: sent, the frame's thread would
        // answer it in any wait, inside a running call of the system's MDI code too, and change the frame there. One
        // that the system refuses to post is dropped, and the count waits for the next change to be applied.
        const HWND hwnd = window->hwnd;
        bool ran = false;
        const Finally madeUpFor{[hwnd, noActivate, &ran] {
            if (!ran)
                PostWithoutSending(hwnd, QUERY_MODALSTATE, noActivate, 0);
        }};
        ran = HandToFrameThreadUntilRun(hwnd, [window, noActivate] {
                  ApplyPostedModalState(window, noActivate);
                  return LRESULT{0};
              }).end == FrameCallEnd::Ran;
        return;
    }
    if (const HWND hwnd = window->hwnd; hwnd && GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) {
        // Any other window of another thread is changed by its own thread, in order with its other messages, without
        // this one waiting for it: EnableWindow would send it its cancel and its WM_ENABLE and wait for a thread that
        // may answer nothing for a while. That thread applies the state that the count gives as it takes the request,
        // so requests that cross with each other, or with its own changes, leave the window as the count says, and so
        // does one sent where the system refuses to post it.
        RequestWithoutWaiting(hwnd, QUERY_MODALSTATE, noActivate, 0);
        return;
    }
    ApplyModalState(window, enable, noActivate);
}

void ApplyPostedModalState(screen* window, bool noActivate)
{
    bool enable = false;
    {
        const std::scoped_lock held{WindowListMutex()};
        if (window->closing)
            return;
        enable = window->modalDisables == 0;
    }
    // A change that this thread made itself since, or a later request, has given the window that state already.
    if ((IsWindowEnabled(window->hwnd) != FALSE) == (enable && !systemSettings.hide))
        return;
    ApplyModalState(window, enable, noActivate);
}

void ReleaseCaptureOnFocusLoss(screen* window, HWND newFocus)
{
    InputState& input = InputState::Instance();
    InputOwner captor;
    {
        const auto held = input.lock.Hold();
        captor = input.drag.Captor();
    }
    if (captor.window != window || !captor.target || captor.target->Handle() == newFocus)
        return;
    if (control* holder = captor.target->Control())
        holder->releasecapture();
}

screen* screen::ActivationTarget()
{
    screen* target = IsToolbox() ? owner : this;
    if (!target || target->closing)
        target = application.frame;
    if (target && target->IsFrame())
        target = application.activeWindow;
    return target && !target->closing ? target : nullptr;
}

ActivationTargetFound FindActivationTarget(screen* window)
{
    const std::scoped_lock held{WindowListMutex()};
    screen* target = window->ActivationTarget();
    if (!target || !target->state)
        return {};
    if (target->state->IsCallingThread())
        return {.own = target};
    return {.otherThreads = target->hwnd};
}

void KeepFocusForButton(screen* window)
{
    control* keeper = !window->closing ? window->ChooseFocusControl(nullptr) : nullptr;
    if (!keeper || keeper->RefusesFocus())
        return;
    window->focusedField = keeper;
    if (GetFocus() == keeper->hwnd && keeper->type != ObjectType::RichText)
        keeper->update();
}

void CloseGuardEnter(screen* window)
{
    const std::scoped_lock held{WindowListMutex()};
    std::erase(waitingForClose, window->hwnd);
    ++windowsBeingDestroyed;
}

void CloseGuardLeave()
{
    std::vector<HWND> waiting;
    {
        const std::scoped_lock held{WindowListMutex()};
        if (windowsBeingDestroyed == 0 || --windowsBeingDestroyed != 0)
            return;
        waiting = std::exchange(waitingForClose, {});
    }
    // Told without waiting: each window's thread may answer nothing for a while.
    for (const HWND window : waiting) {
        if (IsWindow(window))
            SendNotifyMessageA(window, QUERY_CLOSEDONE, 0, 0);
    }
}

bool screen::MayActNow(control* actor)
{
    const std::scoped_lock held{WindowListMutex()};
    if (closing)
        return false;
    const bool allowed = windowsBeingDestroyed == 0;
    hotControl = allowed ? nullptr : actor;
    if (!allowed && hwnd && std::ranges::find(waitingForClose, hwnd) == waitingForClose.end())
        waitingForClose.push_back(hwnd);
    return allowed;
}

void screen::ForgetHotControl(const field* leaving)
{
    if (hotControl == leaving)
        hotControl = nullptr;
}
