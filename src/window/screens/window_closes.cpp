// Closing and freeing windows, and the closes put off until the thread may carry them out.
#include "window/screens/window_closes.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/close_down.h"
#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/thread_lock.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/activation/window_state.h"
#include "window/attachments/menu_support.h"
#include "window/events/accept_state.h"
#include "window/screens/close_hand_over.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/report_statements.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_opens.h"

#include <morvane/events.h>
#include <morvane/open_close.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using WindowHook = void(reportscreen* window);

// A window as it was opened: the same object opened again later is another opening.
struct Opening {
    screen* window;
    HWND hwnd;

    bool operator==(const Opening&) const = default;
};

// Closes the window together with every window that its thread opened after it, or, given `only`, with those of them
// that it names and that are still open as they were.
void CloseWithThoseAbove(screen* window, const std::vector<Opening>* only = nullptr)
{
    const auto named = [&](screen* next) {
        return !only || std::ranges::find(*only, Opening{next, next->hwnd}) != only->end();
    };
    WindowState* state = window->state;
    // Each close may take others with it, so the chain is followed from the top every time, past the windows that
    // stay open until their loops end and those that the close leaves open.
    for (int waiting = 0; state && state->HasWindow(window);) {
        screen* next = state->current;
        for (int skipped = 0; next != window && (skipped < waiting || !named(next)); next = next->below)
            skipped += named(next);
        next->RequestClose();
        if (next == window)
            break;
        waiting += state->HasWindow(next);
    }
}

void PaintWhatWasUncovered()
{
    // A window that never validates itself would keep this going.
    constexpr int mostPaints = 1000;
    MSG message;
    for (int count = 0; count < mostPaints && PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++count) {
        if (message.message == WM_QUIT)
            return PostQuitMessage(static_cast<int>(message.wParam));
        DispatchMessageA(&message);
    }
}

// The CLOSE's own work, once the close hook has left it to the run-time.
void CloseNow(reportscreen* window)
{
    const WindowPin pin{window};
    const ThreadLockReleased letOthersIn;
    WindowLockStub();
    if (window->IsScreen()) {
        auto* closed = static_cast<screen*>(window);
        CloseWithThoseAbove(closed);
        if (!closed->IsToolbox())
            PaintWhatWasUncovered();
    } else {
        RunOwnReportStatement(window, [window] { window->Close(); });
    }
    WindowLockStub2();
}

// The windows that a CLOSE put off closes once it is carried out, by the window closed: those that it would have closed
// when it was asked, and no window opened since. Only the windows' own threads use them, each its own windows'.
PlainDataMutex putOffLock{"the CLOSEs put off"};
std::vector<std::pair<Opening, std::vector<Opening>>> putOffCloses;

// The windows that a CLOSE of the window closes now: the window and those above it.
std::vector<Opening> ClosedWith(screen* window)
{
    std::vector<Opening> closed;
    for (screen* next = window->state->current; next; next = next->below) {
        closed.push_back({next, next->hwnd});
        if (next == window)
            return closed;
    }
    return {{window, window->hwnd}};
}

// Whether one of those windows must not close while the thread holds a change of a menu (ClosingWaitsForChanges).
bool CloseWaitsForChanges(const std::vector<Opening>& closed)
{
    return std::ranges::any_of(closed, [](const Opening& opening) { return ClosingWaitsForChanges(opening.hwnd); });
}

// Notes a QUERY_CLOSE for the window, to be posted once the close may be carried out, when it may not be now: while the
// thread holds a change of a menu that one of the windows must not close under (PutOffUntilChangesEnd), or while it
// answers a message sent to it as the frame's thread runs a call, where destroying a window would wait for the turn to
// destroy windows, whose holder may wait for the frame (PutOffUntilFrameCallsEnd). True when it is put off so.
bool CloseMustWait(const std::vector<Opening>& closed, HWND window)
{
    return (CloseWaitsForChanges(closed) && PutOffUntilChangesEnd(window, QUERY_CLOSE)) ||
           PutOffUntilFrameCallsEnd(window, QUERY_CLOSE);
}

// While the thread changes a menu, neither an MDI window nor the window whose menu the change is using closes: the
// change's waits answer messages sent to the thread, and the program's code that runs in them may close such a window,
// or one below it, which takes it too. Such a close is carried out once the outermost change is over, when the window
// takes the message posted to it then (QUERY_CLOSE), or at an OPEN on the thread before then where it may run
// (CarryOutPutOffCloses), as a CLOSE or a free of the windows that it would have closed now; true when it is put off
// so. No window closes either while the thread answers a message sent to it as the frame's thread runs a call (the
// program's own procedure answering the size that the frame's maximize of its window gives it): that close is carried
// out so once the frame's outermost call is over. The loops of those windows end at once all the same, as they do for
// any close: that code may have opened the window and run its loop, which must return before the change can end. The
// CLOSE that each loop's end then makes comes here in its turn: put off where it would close a window of those kinds,
// which stays open, its object kept, until it is carried out; a window of another kind whose loop it ended closes at
// once. Any other close runs at once.
bool PutOffClose(reportscreen* object)
{
    if (!object->IsScreen() || !object->hwnd || !object->state || !object->state->IsCallingThread())
        return false;
    auto* window = static_cast<screen*>(object);
    std::vector<Opening> closed = ClosedWith(window);
    if (!CloseMustWait(closed, window->hwnd))
        return false;
    for (const Opening& opening : closed) {
        if (opening.window->accept->IsActive())
            opening.window->EndLoopToClose();
    }
    const Opening asked{window, window->hwnd};
    const std::scoped_lock held{putOffLock};
    // Records of windows that have closed since are of no use: their messages went with them.
    std::erase_if(putOffCloses, [](const auto& putOff) { return !IsWindow(putOff.first.hwnd); });
    const auto found = std::ranges::find(putOffCloses, asked, &std::pair<Opening, std::vector<Opening>>::first);
    if (found == putOffCloses.end()) {
        putOffCloses.emplace_back(asked, std::move(closed));
        return true;
    }
    for (const Opening& opening : closed)
        if (std::ranges::find(found->second, opening) == found->second.end())
            found->second.push_back(opening);
    return true;
}

// The windows that the put-off CLOSE of the window closes, as recorded; the window alone when none was recorded.
std::vector<Opening> TakePutOffClose(screen* window)
{
    const Opening asked{window, window->hwnd};
    const std::scoped_lock held{putOffLock};
    const auto found = std::ranges::find(putOffCloses, asked, &std::pair<Opening, std::vector<Opening>>::first);
    if (found == putOffCloses.end())
        return {asked};
    std::vector<Opening> closed = std::move(found->second);
    putOffCloses.erase(found);
    return closed;
}

// The window whose put-off CLOSE this thread may carry out here: one of the thread's own, outside every change that
// one of the windows that it closes must wait for, and outside a message sent to the thread while the frame's thread
// runs a call. Null for none.
screen* PutOffCloseToCarryOut()
{
    if (CloseWaitsForFrameCalls())
        return nullptr;
    const DWORD self = GetCurrentThreadId();
    const std::scoped_lock held{putOffLock};
    std::erase_if(putOffCloses, [](const auto& putOff) { return !IsWindow(putOff.first.hwnd); });
    for (const auto& [asked, closed] : putOffCloses) {
        if (GetWindowThreadProcessId(asked.hwnd, nullptr) == self && !(HoldsChanges() && CloseWaitsForChanges(closed)))
            return asked.window;
    }
    return nullptr;
}

} // namespace

// An OPEN on a thread with a put-off CLOSE that the window's message has yet to carry out: the program closed a window
// before it opens this one, and expects to find it closed. The CLOSE was put off under a change of a menu, or inside a
// message sent to the thread while the frame's thread ran a call. Once what it waited for is over, its message may
// still wait in the thread's queue (for the frame's call, it may not even be posted yet), and the thread may be inside
// an outer change, or one begun since, that uses none of the windows' menus: the CLOSE is carried out first, here, for
// the windows that it would have closed when it was asked, as the message would have carried it out, and the message,
// which goes to the old window, goes with it. An OPEN of one of those windows so makes a new window, and a window that
// opens above them no longer keeps them open below it until it closes itself. Inside a change that the CLOSE must wait
// for, or inside a message sent while the frame's thread still runs a call, it may not run, for the reasons that put
// it off, and the windows are still open. An OPEN of a window freed already carries nothing out: its object goes as
// the close is carried out.
void CarryOutPutOffCloses(screen* opened)
{
    if (opened->freeOnClose || opened->freed)
        return;
    // Each close carried out takes its record; the bound holds should one be put off again all the same.
    std::size_t records = 0;
    {
        const std::scoped_lock held{putOffLock};
        records = putOffCloses.size();
    }
    for (; records > 0; --records) {
        screen* const asked = PutOffCloseToCarryOut();
        if (!asked)
            return;
        CarryOutPutOffClose(asked);
    }
}

bool TakeOverPinsOfEndedThread(reportscreen& window)
{
    if (window.letGo.load() == reportscreen::LetGo::None || !window.lettingGoThread ||
        WaitForSingleObject(window.lettingGoThread, 0) != WAIT_OBJECT_0)
        return false;
    window.pins = static_cast<int>(window.openingPins.size());
    Discard(std::exchange(window.lettingGoThread, nullptr));
    // A thread that ended in the last steps of the close, in its wait to leave its owner's dependents, left the
    // object there: the owner's close would wait for it, and read it once freed. Leaving takes only the lock held here.
    if (window.IsScreen())
        static_cast<screen&>(window).LeaveOwner();
    return true;
}

// The thread's last pin on a window that it let go ends its use of the object: a free asked for meanwhile is carried
// out here, and from here on the object is the one's who frees it, on whichever thread (see HandToOwnThread).
//
// The decision takes no lock and waits for nothing: a wait that answers sent messages could run the program's code
// there, which may unwind out of it or OPEN the object again. A window open again is the open window's, its pins its
// thread's; the exchange back to None is the last the thread reads or writes of an object that it has let go, since
// from then on the object may be the one's who frees it.
void WindowPin::Unpin::operator()() const
{
    EndPinnedUse(window, --window->pins);
}

void EndPinnedUse(reportscreen* window, int left)
{
    if (left != 0 || window->state)
        return;
    const bool freed = window->freed;
    const bool asked = window->letGo.exchange(reportscreen::LetGo::None) == reportscreen::LetGo::FreeAsked;
    if (!(freed || asked) || KeepsObjectsToTheEnd())
        return;
    // A SETTARGET given the window after its close, which it keeps as open on no thread, names no freed object. The
    // wait for the window list there answers sent messages, and the program's code that answers one may unwind out of
    // it: the mark is taken, so nobody else frees the object, and it goes all the same as that unwinding passes, by the
    // same wait made once again there. Program code that unwinds that one too leaves the object as before.
    bool forgotten = false;
    const Finally unwound{[window, &forgotten] {
        if (forgotten)
            return;
        WindowState::ForgetTargetEverywhere(window);
        delete window;
    }};
    WindowState::ForgetTargetEverywhere(window);
    forgotten = true;
    delete window;
}

namespace {

void CloseOwnWindow(reportscreen* window)
{
    if (!window->hwnd)
        return;
    const Hook which = window->IsReport() ? Hook::CloseReport : Hook::CloseWindow;
    if (WindowHook* hook = systemSettings.HookAs<WindowHook>(which))
        return hook(window);
    if (!PutOffClose(window))
        CloseNow(window);
}

void FreeOwnWindow(reportscreen* window)
{
    const WindowPin pin{window};
    window->freeOnClose = true;
    Mor$CLOSEwindow(window);
    // Whatever a close hook has done, the object cannot go while its window is open; one whose close is put off goes
    // when the close is carried out. Without a hook the CLOSE above has put it off already, and asking again finds that
    // record and ends the same loops again, which changes nothing; this asks for a close hook that left it open.
    if (window->state && PutOffClose(window))
        return;
    if (window->state && window->IsReport())
        RunOwnReportStatement(window, [window] { window->Close(); });
    else if (window->state)
        window->Close();
    // Any thread's SETTARGET of the object goes with it, under the window list, where the target is set.
    WindowState::ForgetTargetEverywhere(window);
    window->freed = true;
}

} // namespace

void Mor$CLOSEwindow(reportscreen* window)
{
    // Another thread's report is closed by its thread, as its thread prints it; there, once what it prints is done.
    if (window && window->IsReport() &&
        (HandReportToItsThread(window, HandedReport::Close, [](reportscreen* own) { Mor$CLOSEwindow(own); }) ||
         PutOffUntilStatementEnds(window, false)))
        return;
    EndedThreadClaim claim;
    if (!window || HandToOwnThread(window, CloseRequest::Close, claim))
        return;
    CloseOwnWindow(window);
}

void Mor$freewindow(reportscreen* window)
{
    if (window && window->IsReport() &&
        (HandReportToItsThread(window, HandedReport::Free, [](reportscreen* own) { Mor$freewindow(own); }) ||
         PutOffUntilStatementEnds(window, true)))
        return;
    EndedThreadClaim claim;
    if (!window || HandToOwnThread(window, CloseRequest::Free, claim))
        return;
    FreeOwnWindow(window);
}

void CarryOutCloseRequest(screen* window, WPARAM request, LPARAM ticket)
{
    // Told as the request is over, by unwinding too, to an exit procedure that waits for it (see AwaitHandedClose).
    const Finally answered{[ticket] {
        if (!ticket)
            return;
        StoreAnsweredTicket(static_cast<unsigned>(ticket));
        WindowsMayHaveGone().Notify();
    }};
    switch (static_cast<CloseRequest>(request)) {
    case CloseRequest::Close: return Mor$CLOSEwindow(window);
    case CloseRequest::Free: return Mor$freewindow(window);
    case CloseRequest::FreeIfAsked: return HandOverFreeAskedInOpen(window);
    case CloseRequest::PutOff: break;
    }
    CarryOutPutOffClose(window);
}

void CarryOutPutOffClose(screen* window)
{
    if (!window->hwnd || !window->state)
        return;
    const std::vector<Opening> closed = TakePutOffClose(window);
    // Inside another change, where one of them must not close, it waits for that one to end; inside a message that
    // another of the frame's calls sent, for that call.
    if (CloseMustWait(closed, window->hwnd)) {
        const std::scoped_lock held{putOffLock};
        putOffCloses.emplace_back(Opening{window, window->hwnd}, closed);
        return;
    }
    const WindowPin pin{window};
    {
        const ThreadLockReleased letOthersIn;
        WindowLockStub();
        CloseWithThoseAbove(window, &closed);
        if (!window->IsToolbox())
            PaintWhatWasUncovered();
        WindowLockStub2();
    }
    if (!window->freeOnClose)
        return;
    if (window->state)
        window->Close();
    // Any thread's SETTARGET of the object goes with it, under the window list, where the target is set.
    WindowState::ForgetTargetEverywhere(window);
    window->freed = true;
}
