// Closing a window, after the windows of other threads that depend on it.
#include "foundation/errors/unwinding.h"
#include "foundation/process/close_down.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_life.h"
#include "window/activation/activation_sync.h"
#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/docking.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/events/accept_state.h"
#include "window/events/pending_event_queue.h"
#include "window/input/input_state.h"
#include "window/screens/close_hand_over.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/paint_buffer.h"
#include "window/screens/placement.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_module.h"

#include <morvane/diagnostics.h>
#include <morvane/palette.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The topmost window of the successor's thread that no modal window has disabled.
HWND TopEnabledWindow(const screen* successor, const screen* closing)
{
    const std::scoped_lock held{WindowListMutex()};
    const screen* window = successor->state ? successor->state->current : successor;
    while (window && window != successor && (window == closing || !IsWindowEnabled(window->hwnd)))
        window = window->below;
    return (window ? window : successor)->hwnd;
}

// The frame reads the closing window's bars, so this thread waits until it has: as a handed call's caller, answering
// what is sent to it and letting the program's thread lock go, which the frame's thread may need before it comes to
// the message. It holds the turn to destroy windows meanwhile, as it does for the destroying that follows. A refusal
// of the system's to hand the report over does not drop it: the frame would keep naming the window that goes as its
// active one and showing its bars, so the report is handed again until it has run or the frame has gone.
void TellFrameOfClose(screen* window, const screen* next)
{
    const HWND frame = systemSettings.frameWindow;
    if (!frame)
        return;
    const auto tell = [frame, window, successor = next ? next->hwnd : nullptr] {
        return SendMessageA(frame, QUERY_DESTROY, reinterpret_cast<WPARAM>(successor),
                            reinterpret_cast<LPARAM>(window));
    };
    HandToFrameThreadUntilRun(frame, tell);
}

// Activates another window in place of one that closes. Answers the one to raise afterwards, if any.
HWND PassActivationOn(screen* window)
{
    const auto [next, activate] =
        window->IsFrame() ? WinActivationSync::Successor{} : WinActivationSync::Instance().ChooseNext(window);
    if (window->IsMDIChild())
        TellFrameOfClose(window, next);
    // MDI windows that close with their frame leave the activation alone.
    const FrameScreen* frame = application.frame;
    if (!activate || (window->IsMDIChild() && frame && frame->closing))
        return nullptr;
    if (next->IsMDIChild()) {
        SetForegroundWindow(systemSettings.frameWindow);
        // A thread that holds the change of a menu hands the frame no call that does not carry it: a frame that waits
        // for the change would come to the call only after the change, which cannot end before the close returns. The
        // request is posted then, and the frame's loop carries it out after what it is doing now.
        if (HoldsChanges())
            mdiActivationRequests.askToActivate(next->hwnd);
        else
            mdiActivationRequests.activateNow(next->hwnd);
        return nullptr;
    }
    const HWND top = TopEnabledWindow(next, window);
    SetForegroundWindow(top);
    return window->IsMDIChild() && top == systemSettings.frameWindow ? nullptr : top;
}

// Brings the window that took the activation from a closed one to the top of the order, once the closed one's windows
// have gone: a window that has gone meanwhile is left alone. A close that finishes one unwound after the passing-on
// (`late`) comes to it only as its thread takes its messages again, and by then the user or the program may have
// activated another window: the raise, which activates the window it raises, is then left out, so that it takes
// nothing from that one. It is made only where the window still holds the activation. Where no window holds it, the
// system has handed the foreground to a thread that has yet to take it for its window, which may be another window's
// as well as this one's; a window that takes it is brought to the top by its own activation.
void RaiseSuccessor(screen* window, bool late)
{
    const HWND next = std::exchange(window->raisedAfterClose, nullptr);
    if (!next || !IsWindow(next))
        return;
    if (late && GetForegroundWindow() != next)
        return;
    WindowSetPos(next, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_ASYNCWINDOWPOS);
}

void ForgetInGlobals(screen* window)
{
    HeldActionTarget target;
    const HWND replacement = window->IsFrame() ? nullptr : systemSettings.frameWindow;
    target.Replace(window->hwnd, replacement);
    target.Replace(window->clientHwnd, replacement);
    application.activeWindow.compare_exchange_strong(window, application.frame);
}

// The system can give up part-way through destroying a window and leave it there: a hook may refuse, and under Wine a
// fault inside the system's own code ends the call with the fault's code as its answer. Nothing else destroys the
// window while its thread runs on, so one of this thread's that stays is reported.
void DestroyOwnWindow(HWND window)
{
    if (!IsWindow(window))
        return;
    const BOOL answer = DestroyWindow(window);
    if (IsWindow(window) && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        WslDebug$Diagnostic("Error: window %p stays after it was destroyed (the system answered %#lx)\r\n",
                            static_cast<void*>(window), static_cast<unsigned long>(answer));
}

// An MDI window's toolbar is a child of the frame's window, not of the MDI window's, and goes on its own, with its
// controls: under the turn to destroy windows, since the frame's thread lists the frame's descendants under it. The
// frame has forgotten it by then (mdiscreen::Close), and it is hidden without the frame's erase, which a destroying
// of a shown window would wait for. Its object finds its window gone as it is freed.
// Never the frame's toolbar, which a window shares until the frame forgets its bars.
bool HasOwnMdiToolbar(const screen* window)
{
    return window->IsMDIChild() && window->toolbar && window->toolbar->Object().window == window;
}

void DestroyMdiToolbar(const screen* window)
{
    if (!HasOwnMdiToolbar(window))
        return;
    window->toolbar->KeepHiddenForClose(true);
    DestroyOwnWindow(window->toolbar->ToolbarHwnd());
}

// The frame's pass lists the client's children, which it may do only while no thread destroys a window: it is asked
// for once none does, and then runs from the frame's loop. This thread cannot mark the frame's bar due for it, so the
// rebuild asked for is a forced one.
void AskFrameToPassOverItsBar()
{
    if (const HWND frame = systemSettings.frameWindow)
        PostWhenNoneDestroys(frame, QUERY_REFRESHMENU, TRUE, 0);
}

// What is left of the window's own windows goes where this thread may not wait for the turn, and they go under it all
// the same: another thread may be listing them now, the toolbar among the frame's descendants and the window among the
// client's children (the client having forgotten it takes it out of no list of the system's). They go hidden, without
// the frame's erase, from this thread's loop once no thread destroys windows, and no longer lead to the object, which
// is freed before then.
void LeaveOwnWindowsToTheTurn(const screen* window)
{
    if (HasOwnMdiToolbar(window)) {
        window->toolbar->KeepHiddenForClose(true);
        if (const HWND toolbar = window->toolbar->ToolbarHwnd(); IsWindow(toolbar))
            PostWhenNoneDestroys(toolbar, QUERY_DESTROYSELF, 0, 0);
    }
    const HWND hwnd = window->hwnd;
    ClearOwnClassObject(hwnd);
    if (!window->IsFrame())
        ClearExtraObject(window->clientHwnd);
    if (!IsWindow(hwnd) || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return;
    if (IsWindowVisible(hwnd))
        WindowSetPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window's client, and the rest of its descendants, go with it.
    PostWhenNoneDestroys(hwnd, QUERY_DESTROYSELF, 0, 0);
    // A maximized MDI window left so keeps its icon and buttons in the frame's bar, the system's MDI code having never
    // taken it out of the client: the frame's pass over its bar, which counts no window left by a close, takes them
    // out.
    if (window->IsMDIChild())
        AskFrameToPassOverItsBar();
}

// The window's own windows go; those of another thread survive, and must not lead to the object any more.
void DestroyOwnWindows(const screen* window)
{
    DestroyMdiToolbar(window);
    DestroyOwnWindow(window->hwnd);
    DestroyOwnWindow(window->clientHwnd);
    ClearOwnClassObject(window->hwnd);
    if (!window->IsFrame())
        ClearExtraObject(window->clientHwnd);
}

// The system's MDI code runs on the frame's thread, one request at a time (see docs/threads.md, "Calls handed to the
// frame"): its destroying of the maximized child restores it and changes the frame's bar in several steps, which
// another window's maximize or activation must not run between. This thread holds the turn to destroy windows while
// it waits, and the frame's thread, should it wait for the turn, runs the call in that wait. A refusal of the system's
// to hand the call over is no reason to run that code here instead, which would change the frame's bar off the frame's
// thread: the call is handed again until it has run or the frame has gone.
void DestroyInClient(HWND child)
{
    const HWND client = systemSettings.mdiClientWindow;
    const auto destroy = [client, child] {
        return SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    };
    const HWND frame = systemSettings.frameWindow;
    if (!frame) {
        destroy();
        return;
    }
    if (GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId()) {
        RunAsFrameCall(destroy);
        return;
    }
    // A frame that has gone took its client with it; the system forgets the child as the child goes.
    HandToFrameThreadUntilRun(frame, destroy);
}

void DestroyWindows(screen* window)
{
    const HWND hwnd = window->hwnd;
    // An MDI window hides without waiting for the frame's thread to erase its client (see WindowSetPos): this thread
    // may hold the turn to destroy windows here, which the frame's thread may be waiting for.
    if (window->IsMDIChild())
        WindowSetPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        ShowWindow(hwnd, SW_HIDE);
    HideMenuIfInvisible(window); // or Windows would destroy the menu too
    if (window->IsMDIChild()) {
        // The frame's part of what the window did before, its restore on the way out among them, comes first: the
        // system's MDI code must not take the window's buttons out of the frame's bar while the frame's thread is still
        // putting them there, nor leave them there for a window that is gone.
        WaitForWorkSentFor(hwnd);
    }
    // From here on the windows go, or have begun to go, however the program's code that answers their destroying leaves
    // it: the client forgets an MDI window before its thread destroys it.
    window->destroyBegun = true;
    if (window->IsMDIChild())
        DestroyInClient(hwnd);
    DestroyOwnWindows(window);
}

} // namespace

void DestroyLeftWindow(HWND window)
{
    const DestroyTurn turn{WaitUnlessAnswering()};
    if (!turn.Held()) {
        PostWhenNoneDestroys(window, QUERY_DESTROYSELF, 0, 0);
        return;
    }
    const bool mdiWindow = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
    DestroyOwnWindow(window);
    // What the system did to the frame's bar as the window went is tidied by the frame's next pass.
    if (mdiWindow)
        AskFrameToPassOverItsBar();
}

WindowCondition screen::CloseStatus() const
{
    if (closing)
        return WindowCondition::Closing;
    return closeState == CloseState::None ? WindowCondition::Open : WindowCondition::CloseRequested;
}

bool screen::Alive() const
{
    return !closing && systemSettings.active && IsWindow(hwnd);
}

void screen::RequestClose()
{
    // A thread that waits for the process's end never comes back to its loops, which lie below that wait on its
    // stack: a window closed there closes at once, as in a fatal close-down, or never. Nor does a thread that has
    // ended with the window open come back to the loop that it was in: its window, closed by another thread, closes
    // at once too.
    const bool noLoopComes = IsClosing() || AwaitsTheEndOfTheProcess(GetCurrentThreadId()) ||
                             (state && !state->IsCallingThread() && HasEnded(*state->thread));
    if (freeOnClose || noLoopComes || (!accept->IsActive() && IsThreadActiveWindow(this))) {
        // The object of a window being freed goes with its close, once nothing uses it. One whose free was put off
        // until a change of a menu was over (see PutOffClose) may close another way first, taking along the message
        // that would have freed it: this is where its object goes then.
        const WindowPin pin{this};
        WindowState* const thread = state;
        Close();
        freed = freed || freeOnClose;
        // A window without a loop has no other occasion for the CLOSE that had to wait for this one.
        screen* lower = thread ? thread->current : nullptr;
        if (lower && lower->deferredClose && !lower->accept->IsActive())
            lower->RequestClose();
        else if (lower && !lower->pendingEvents->IsEmpty())
            WakeAcceptLoop(lower);
        return;
    }
    EndLoopToClose();
}

void screen::EndLoopToClose()
{
    accept->Finish();
    deferredClose = true;
    WakeAcceptLoop(this);
}

void screen::AskDependentsToQuit()
{
    std::vector<HWND> windows;
    {
        const std::scoped_lock held{WindowListMutex()};
        closeState = CloseState::ClosingDependents;
        for (const screen* dependent : dependents)
            windows.push_back(dependent->hwnd);
    }
    for (; !windows.empty(); windows.pop_back())
        SendNotifyMessageA(windows.back(), QUERY_QUIT, 0, 0);
}

namespace {

// Under the window list: whether the dependent can still answer its QUERY_QUIT and go. Not so for one whose thread
// has ended, killed with it open or in the middle of its close, which takes no message any more, nor, once a
// close-down that ends the process has begun (KeepsObjectsToTheEnd), for one of the exit procedures' own thread whose
// loop lies below them on its stack, where its close is put off for a loop end that never comes: a wait for such a
// dependent would never end. The window of a killed thread is left to whoever closes it (see HandToOwnThread), its
// owner forgotten.
bool AnswersQuit(const screen& dependent)
{
    const WindowState* const state = dependent.state;
    // Let go, in the middle of its close: a thread killed before the close's last step never takes the window out of
    // the list.
    if (!state)
        return !dependent.lettingGoThread || WaitForSingleObject(dependent.lettingGoThread, 0) != WAIT_OBJECT_0;
    if (state->IsCallingThread())
        return !KeepsObjectsToTheEnd() || !RunsEndingExitProcedures() || !dependent.accept->IsActive();
    return !HasEnded(*state->thread);
}

} // namespace

// A dependent of this thread closes inside the wait too: QUERY_QUIT is sent, and the wait answers sent messages. A
// fatal close-down ends the wait, since the threads of the dependents may have died holding their windows; elsewhere,
// the exit procedures of an exit among them, only the dependents that can no longer go are not waited for
// (AnswersQuit). A dependent that is still there may then be docked, or leaving the dock site on its own thread: its
// bar reads the site and the site's lists lead to the bar, and the site's end would write to the bar and free what the
// bar reads. The site is then kept, never freed: the process is ending, or the dependent's thread was killed.
void screen::WaitForDependents()
{
    std::size_t left = 0;
    // The ends of the threads that close the dependents of other threads tell the wait too: one killed in the middle
    // of that close never takes its window out of the list, and tells nothing. Looked for at every look at the
    // dependents, not only as the wait begins: the window of a killed thread may be let go meanwhile by another thread
    // that closes it (see HandToOwnThread), and that thread be killed in turn. Each thread whose window it is is
    // watched once, and each letting go of a dependent (its count tells one from the next, whose thread may be
    // another).
    struct Watched {
        const screen* letGo;
        unsigned lettings;
        DWORD thread;
        bool operator==(const Watched&) const = default;
    };
    std::vector<Watched> watched;
    // The handles are kept for as long as their system waits.
    std::vector<Owned<HANDLE>> closers;
    std::vector<HANDLE> endWatches;
    const Finally unwatch{[&endWatches] { std::ranges::for_each(endWatches, &StopWatchingThreadEnd); }};
    {
        const std::scoped_lock held{WindowListMutex()};
        closeState = CloseState::ClosingDependents;
    }
    const auto dependentsLeft = [&] {
        const std::size_t known = closers.size();
        {
            const std::scoped_lock held{WindowListMutex()};
            left = 0;
            for (const screen* dependent : dependents) {
                if (!AnswersQuit(*dependent))
                    continue;
                ++left;
                const WindowState* const state = dependent->state;
                if (state && state->IsCallingThread())
                    continue;
                const Watched closer =
                    state ? Watched{nullptr, 0, state->thread->id} : Watched{dependent, dependent->lettings, 0};
                const HANDLE handle = state ? state->thread->handle : dependent->lettingGoThread;
                if (handle && std::ranges::find(watched, closer) == watched.end()) {
                    watched.push_back(closer);
                    closers.push_back(DuplicateOf(handle));
                }
            }
        }
        // A thread that has ended by now has its watch tell at once. The first look comes before the wait listens,
        // and a tell then is lost; the wait looks again once it listens, and that look sees the end (AnswersQuit).
        for (std::size_t index = known; index < closers.size(); ++index) {
            if (closers[index])
                endWatches.push_back(WatchThreadEnd(closers[index].get()));
        }
        return left == 0 || IsClosing();
    };
    WaitForWindowsToGo(dependentsLeft, [&] {
        WslDebug$Diagnostic("Error: %u windows that depend on a closing window have not closed in %lu ms; it "
                            "waits for them\r\n",
                            static_cast<unsigned>(left), otherThreadHangBound);
    });
    const std::scoped_lock held{WindowListMutex()};
    if (!dependents.empty())
        static_cast<void>(dockSite.release());
    for (screen* dependent : std::exchange(dependents, {}))
        dependent->owner = nullptr;
}

void screen::LeaveOwner()
{
    {
        const std::scoped_lock held{WindowListMutex()};
        if (!owner)
            return;
        std::erase(owner->dependents, this);
        CloseState waiting = CloseState::WaitingForDependent;
        if (owner->closeState.compare_exchange_strong(waiting, CloseState::Requested))
            PostMessageA(owner->hwnd, QUERY_WAKE, 0, 0);
        owner = nullptr;
    }
    WindowsMayHaveGone().Notify();
}

void screen::DestroyHwnd()
{
    CloseState before = CloseState::None;
    {
        const std::scoped_lock held{WindowListMutex()};
        closing = true;
        before = closeState;
    }
    destroyBegun = false;
    // Whether this close passed the activation on: one that did not finishes a close unwound after it did.
    bool passedOnHere = false;
    // The program's code that runs below may unwind the close (a message answered in a wait for the turn or for the
    // frame, a procedure of its own answering what the window's hide or destroying sends it). Unwound before the frame
    // and the activation are told that the window goes, the window is open still, and takes its events, property
    // changes, the activation and a later close as any open window does, in the close state that it had. From there on
    // the close has ended, however it is left: the frame lets the window go and another window is activated, told
    // again by the close that finishes this one when this one was unwound before it had told them to the end. One
    // unwound before the windows are destroyed stays closing (still shown where it was unwound before the hide), and
    // the window's thread hides and destroys them from its loop, running the close again, where no unwinding is under
    // way that the program's code answering the destroying could unwind once more. A close that ends has let the
    // window's handle go, and raised the window that took the activation where that one is to be raised.
    const Finally unwound{[this, before, &passedOnHere] {
        if (!hwnd)
            return;
        if (destroyBegun || !IsWindow(hwnd)) {
            // The system may have left them half destroyed: what is left goes as in a close that ends, under the turn
            // again, which the unwinding has let go (an MDI window's toolbar is among them, a child of the frame's
            // window, whose thread lists the frame's descendants under the turn). The wait is made in the unwinding
            // itself: the window's own loop has ended, and the thread may come to no other. Unwound out of an answer
            // to a message that another thread sent, which still waits for it, this thread may not wait for the turn:
            // the holder may be waiting for the sender, and what is left goes from the next loop of the thread's that
            // takes its messages, once no thread holds it.
            const DestroyTurn again{WaitUnlessAnswering()};
            if (again.Held())
                DestroyOwnWindows(this);
            else
                LeaveOwnWindowsToTheTurn(this);
            hwnd = clientHwnd = nullptr;
            RaiseSuccessor(this, !passedOnHere);
            return;
        }
        if (goneForOthers) {
            PostMessageA(hwnd, QUERY_DESTROYSELF, 0, 0);
            return;
        }
        const std::scoped_lock held{WindowListMutex()};
        closing = false;
        closeState = before;
        WinActivationSync::Instance().CloseUnwoundLocked(this);
    }};
    RefuseDockRequests(this);
    InputState::Instance().ForgetWindow(this, nullptr);
    if (hwnd) {
        ddeLinks.clear();
        ForgetInGlobals(this);
    }

    const DestroyTurn turn;
    AskDependentsToQuit();
    const bool exists = IsWindow(hwnd);
    // A close that runs again to finish one unwound past this point passes the activation on again unless that one
    // did so to the end: unwound in its wait for the frame's thread, the frame may never have come to the telling,
    // which the wait then settles as one that never runs, and the window to take this one's place was not activated.
    // Told twice, the frame and the activation end as told once: the frame moves its active window off this one only
    // where it still names it, and the activation asked last is the one carried out.
    if (exists && !activationPassedOn) {
        goneForOthers = true;
        passedOnHere = true;
        raisedAfterClose = PassActivationOn(this);
        activationPassedOn = true;
    }
    WinActivationSync::Instance().WindowGone(this);
    if (exists)
        DestroyWindows(this);
    else
        DestroyMdiToolbar(this);
    hwnd = clientHwnd = nullptr;
    windowClass.Unregister();
    largeIcon = smallIcon = givenSmallIcon = nullptr;
    // Also when the close that passed the activation on was unwound after it: this one finishes it.
    RaiseSuccessor(this, !passedOnHere);
}

bool screen::ReopenIfCloseUnwound(bool closingBefore)
{
    if (closingBefore || !hwnd || destroyBegun || goneForOthers || !IsWindow(hwnd))
        return false;
    const std::scoped_lock held{WindowListMutex()};
    closing = false;
    WinActivationSync::Instance().CloseUnwoundLocked(this);
    return true;
}

void screen::Close()
{
    if (!state)
        return;
    // The close goes on using the object after it has let the window go (reportscreen::Close): a free that another
    // thread asks for then is carried out as this pin, or one that the caller holds, is let go.
    const WindowPin pin{this};
    WaitForDependents();
    MoveNotifyEvents(this);
    WinActivationSync::Instance().WindowGone(this);
    state->UnregisterWindow(this);
    // Out of its thread's list, whose end no longer clears the window's state: the waits below (for the bars lock, and
    // those of the bars' destroying) answer sent messages, and the program's code that answers one may unwind the
    // close. The window is let go all the same as the unwinding passes, and the close's last steps follow it (an owner
    // that still listed the window among its dependents would wait for it, and read it once it has gone); a letting go
    // that was begun has let it go already, by its own unwinding too (see reportscreen::Close). The bars and the
    // drawing go first, in the same order as below, the bars lock waited for again where the unwinding came out of
    // that wait: nothing else frees them once the window has gone. A bar whose own destroying was unwound is left as
    // it stands, since destroying it again could free what it freed already.
    WindowMenuBar* ownMenuBar = nullptr;
    WindowToolbar* ownToolbar = nullptr;
    WindowStatusBar* ownStatusBar = nullptr;
    bool barsTaken = false;
    const auto releaseBars = [this, &ownMenuBar, &ownToolbar, &ownStatusBar, &barsTaken] {
        if (!barsTaken) {
            // The frame has forgotten them, but may still compare them with those it shows; and a dependent of another
            // thread that outlived the wait for it may still show a field's message in this window's status bar.
            const BarsLock held;
            ownMenuBar = std::exchange(menuBar, nullptr);
            ownToolbar = std::exchange(toolbar, nullptr);
            ownStatusBar = std::exchange(statusBar, nullptr);
            barsTaken = true;
        }
        if (WindowMenuBar* bar = std::exchange(ownMenuBar, nullptr))
            bar->Release();
        delete std::exchange(ownToolbar, nullptr);
        delete std::exchange(ownStatusBar, nullptr);
        scroller->FreeDrawing();
        palette.reset();
        wallpaper->Clear();
    };
    bool lettingGo = false;
    bool done = false;
    const Finally unwound{[this, &releaseBars, &lettingGo, &done] {
        if (done)
            return;
        // Waiting for the bars lock again, and destroying the bars, answer sent messages, where the program's code can
        // raise once more: the letting go and what the window leaves come all the same, or the window would keep naming
        // the state of a thread that ends, and its owner's list would keep naming it.
        const Finally leave{[this] { LeaveClosed(); }};
        if (!lettingGo) {
            const Finally letGo{[this] { reportscreen::Close(); }};
            releaseBars();
        }
    }};
    accept->Finish();
    if (accept->depth == 0)
        accept->ReleaseEvent();

    releaseBars();
    lettingGo = true;
    reportscreen::Close();
    LeaveClosed();
    done = true;
}

void screen::LeaveClosed()
{
    dockSite.reset();
    paintBuffer.reset();
    contextMenu.reset();
    LeaveOwner();
}
