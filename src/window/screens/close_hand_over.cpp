// Handing a CLOSE or a free of another thread's window to that thread, and the close-down's waits for it.
#include "window/screens/close_hand_over.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"
#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/window_state.h"
#include "window/frame/mdi_lock.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/window_lifetime.h"

#include <morvane/diagnostics.h>
#include <morvane/events.h>
#include <morvane/open_close.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A free marked on a window let go by a thread that still pins the object (LetGo::FreeAsked), watched for that
// thread's end: one that ends before its last unpin never frees the object, and the program asks no second time. The
// watch is listed before the mark is set, so that the object going by that pin, which may come as soon as the mark
// is there, finds it and takes the window off it (ForgetWatchedFrees). Once the thread has ended, the system's wait
// takes the object over as a second free would (see HandToOwnThread) and frees it. A watch stays listed, its wait
// registered, also once its window has gone and once its callback has run: the library as it is let go
// (EndThreadEndWatches) cancels every listed wait, waiting for a callback still in the library's code to return, and
// so must find each that may be. A callback that begins takes the watches whose callbacks ran before it off the list,
// and cancels their waits in the same way before it returns; whoever takes a watch off the list deletes it.
struct WatchedFree {
    reportscreen* window; // null once the object has gone, or the mark was not set after all
    HANDLE thread;
    HANDLE wait = nullptr;
    bool ran = false; // its callback has begun its work, under the watches' lock
};

// The lock is held over the list and each watch's window alone; taken under WindowListMutex, never the other way round.
// Never destroyed: objects still go as the library ends, after the static objects.
struct WatchedFrees {
    PlainDataMutex lock{"the frees watched for a thread's end"};
    std::vector<WatchedFree*> list;
};

WatchedFrees& Watched()
{
    static WatchedFrees& watched = *new WatchedFrees;
    return watched;
}

// Set as the library is let go, before its watches are taken off the list: a callback that begins then leaves the
// watch, and everything else, to the library's end.
std::atomic<bool> watchesEnded = false;

void CALLBACK FreeOnThreadEnd(void* context, BOOLEAN)
{
    if (watchesEnded.load())
        return;
    auto* const watch = static_cast<WatchedFree*>(context);
    reportscreen* taken = nullptr;
    std::vector<WatchedFree*> ran;
    {
        const std::scoped_lock list{WindowListMutex()};
        reportscreen* window = nullptr;
        {
            const std::scoped_lock held{Watched().lock};
            // Taken off already by the library's end, which deletes it once this callback has returned.
            if (std::ranges::find(Watched().list, watch) == Watched().list.end())
                return;
            std::erase_if(Watched().list, [&ran](WatchedFree* other) {
                if (!other->ran)
                    return false;
                ran.push_back(other);
                return true;
            });
            watch->ran = true;
            window = std::exchange(watch->window, nullptr);
        }
        if (window) {
            // Opened again meanwhile, or let go again by another thread, it is not this watch's to free; one that
            // some other way already turned back to None is freed by that way. One inside an open that has not made
            // it its thread's yet has the ended thread's pins taken over, and is the open's to hand the free to the
            // new window, or, should the open fail, to free as it lets its pin go.
            if (!window->state && window->letGo.load() == reportscreen::LetGo::FreeAsked &&
                TakeOverPinsOfEndedThread(*window) && window->openingPins.empty()) {
                window->letGo = reportscreen::LetGo::None;
                taken = window;
            }
        }
    }
    Discard(std::exchange(watch->thread, nullptr));
    // Their waits were stored under WindowListMutex before this could take the lock; this holds no lock that their
    // callbacks wait for.
    for (WatchedFree* other : ran) {
        UnregisterWaitEx(other->wait, INVALID_HANDLE_VALUE);
        delete other;
    }
    if (taken && !KeepsObjectsToTheEnd()) {
        WindowState::ForgetTargetEverywhere(taken);
        delete taken;
    }
}

// Under WindowListMutex, before the mark: null when the thread cannot be watched, and the free then only marks.
WatchedFree* WatchForThreadEnd(reportscreen* window)
{
    HANDLE thread = nullptr;
    if (!window->lettingGoThread || !DuplicateHandle(GetCurrentProcess(), window->lettingGoThread, GetCurrentProcess(),
                                                     &thread, SYNCHRONIZE, FALSE, 0))
        return nullptr;
    auto* const watch = new WatchedFree{window, thread};
    {
        const std::scoped_lock held{Watched().lock};
        Watched().list.push_back(watch);
    }
    HANDLE wait = nullptr;
    if (!RegisterWaitForSingleObject(&wait, thread, &FreeOnThreadEnd, watch, INFINITE, WT_EXECUTEONLYONCE)) {
        {
            const std::scoped_lock held{Watched().lock};
            std::erase(Watched().list, watch);
        }
        Discard(thread);
        delete watch;
        WslDebug$Diagnostic("Error: the end of a thread that holds a freed window could not be watched\r\n");
        return nullptr;
    }
    watch->wait = wait;
    return watch;
}

// Under WindowListMutex, where the mark was not set: the watch goes as its callback runs.
void DropWatch(WatchedFree* watch)
{
    const std::scoped_lock held{Watched().lock};
    watch->window = nullptr;
}

// As the library is let go by FreeLibrary, while threads that it watches may live on: a wait left with the system
// would call into the library's code once it has gone. Each watch is taken off the list and its wait cancelled,
// waiting for a callback that has begun to return; the objects that they would have freed go with the library's
// memory. Not as the process ends, where the system has stopped every other thread and no callback runs again.
void EndThreadEndWatches()
{
    if (ProcessIsEnding())
        return;
    watchesEnded = true;
    std::vector<WatchedFree*> watches;
    {
        // Under the window list, where a watch's wait is stored as it is made.
        const std::scoped_lock list{WindowListMutex()};
        const std::scoped_lock held{Watched().lock};
        watches.swap(Watched().list);
    }
    for (WatchedFree* watch : watches) {
        UnregisterWaitEx(watch->wait, INVALID_HANDLE_VALUE);
        Discard(watch->thread);
        delete watch;
    }
}

const LibraryInit watchesEnd{{.priority = InitPriority::Default, .processTerm = EndThreadEndWatches}};

} // namespace

// A thread may have died holding its windows (the program may have killed it, and once a close-down has begun an exit
// jump, or the standard library's exit, ends the process with the other threads wherever they are): such a window is
// the caller's to close, in a close-down or outside one. A thread that runs still, or is suspended, takes the request
// as at any other time. So does one marked as ending,
// which runs on into the letting go of its window state and closes there, on itself, every window still in its list:
// only a signalled handle says that the thread has gone.
bool HasEnded(const THREAD& thread)
{
    return thread.handle && WaitForSingleObject(thread.handle, 0) == WAIT_OBJECT_0;
}

namespace {

constexpr const char* handedCloseName = "the thread of a window closed in a close-down to let it go";

// The requests sent to the thread that waits for the process's end, each with a ticket of its own (never 0), and the
// highest ticket of those that it answered, however they ended. That thread takes no loop and no posted message again,
// so a request that it has answered without letting its window go (a close hook that left the window open, a close
// that the program's code unwound, one put off and posted again) is over all the same: nothing more would come of it.
// Only the thread of the exit procedures sends them, one at a time; the ticket tells the request that was answered
// from another that the thread answers meanwhile (one it posted itself, or one that another thread posted to it
// earlier, taken in a modal loop of the close hook), and from one whose wait gave up before it was answered.
std::atomic<unsigned> lastTicket = 0;
std::atomic<unsigned> answeredTicket = 0;

unsigned NextTicket()
{
    const unsigned ticket = ++lastTicket;
    return ticket != 0 ? ticket : ++lastTicket;
}

} // namespace

// Keeps the highest ticket answered: the thread may answer a later request nested inside an earlier one's tail (the
// exit procedure's wait for the earlier one has ended as the window was let go), and the earlier one's end, coming
// last, must not hide the later one's. Tickets only grow and one request is outstanding at a time, so a request is
// over once the ticket answered has come to its own.
void StoreAnsweredTicket(unsigned ticket)
{
    unsigned answered = answeredTicket.load();
    while (answered < ticket && !answeredTicket.compare_exchange_weak(answered, ticket)) {
    }
}

namespace {

// Once a close-down has begun, the process ends as soon as the exit procedures are over, killing the other threads
// wherever they are: a CLOSE or free that an exit procedure hands to a window's thread would be lost with it, and with
// it the window's close and the program's code that runs there. So the caller waits, answering sent messages and with
// the program's thread lock let go, until the thread has let the window go (`lettings` has moved on from what it was as
// the request was handed over) or has ended. The object is freed by no one while the process closes down, so it is read
// here still. Only the thread of the exit procedures waits, so that no two waits of this kind can wait for each other:
// another thread's CLOSE in the close-down goes on at once, as at any other time, and that thread is killed with the
// request. A request handed to the thread that waits for the process's end is over once that thread has answered it
// (`answeredTicket` has come to the request's `ticket`), whether or not it let the window go. The wait is bounded
// against a thread that never comes to the request (busy in its own code, suspended, or with a close hook that leaves
// the window open): past otherThreadHangBound it writes an error to the diagnostic log and the caller goes on as
// before. A caller that holds a lock which the window's close may wait for (the window list, the turn to destroy
// windows, the MDI lock) does not wait at all, since the window's thread would wait for the caller while the caller
// waits for it: the main thread may be taken into the close-down anywhere in its code, but never holding the thread
// table (see docs/threads.md).
//
// The wait for another thread's claim on the close of an ended thread's windows is made the same way, by any thread in
// a close-down (see HandToOwnThread).
//
// The bound counts from `began`, so that a caller that waits again for the same request waits only for what is left.
// True once `over` has answered true; false when the wait gave up: at its bound, or at once for a caller that holds
// one of those locks. A wait that cannot be made looks again once other threads have had the processor, until the
// bound.
bool AwaitInCloseDown(const char* waitingFor, const std::function<bool()>& over, DWORD began = GetTickCount())
{
    if (WindowListMutex().HeldHere() || DestroyTurn::HeldHere() || MdiLock::HeldByThisThread()) {
        WslDebug$Diagnostic("Error: a CLOSE of a window of another thread, made holding a lock that the "
                            "close needs, does not wait for it\r\n");
        return false;
    }
    ThreadLockLetGo letOthersIn;
    FailedWaitFallback fallback{waitingFor};
    for (;;) {
        const DWORD spent = GetTickCount() - began;
        if (spent >= otherThreadHangBound) {
            WslDebug$Diagnostic("Error: thread %lu has waited %lu ms for %s; it goes on\r\n", GetCurrentThreadId(),
                                otherThreadHangBound, waitingFor);
            return false;
        }
        const WaitOptions options{
            .limit = otherThreadHangBound - spent, .waitingFor = waitingFor, .threadLockLetGo = &letOthersIn};
        const WaitEnd end = WaitAnsweringSentMessages(WindowsMayHaveGone(), over, options);
        if (end == WaitEnd::Done)
            return true;
        if (!fallback.YieldedAfter(end))
            return false;
    }
}

void AwaitHandedClose(const reportscreen& window, unsigned lettings, HANDLE thread, unsigned ticket)
{
    // The thread's end tells the wait too: one killed with the window open never lets it go.
    const HANDLE endWatch = thread ? WatchThreadEnd(thread) : nullptr;
    const Finally unwatch{[endWatch] { StopWatchingThreadEnd(endWatch); }};
    AwaitInCloseDown(handedCloseName, [&] {
        if (thread && WaitForSingleObject(thread, 0) == WAIT_OBJECT_0)
            return true;
        if (ticket && answeredTicket.load() >= ticket)
            return true;
        const std::scoped_lock held{WindowListMutex()};
        return window.lettings != lettings;
    });
}
constexpr const char* claimedCloseName = "another thread's close of the windows of a thread that has ended";

} // namespace

// Who holds a claim on the close of an ended thread's windows: the claiming thread's id and a handle that tells its
// end. Made once for each thread that claims or waits for a claim, only once a thread has ended with windows open,
// and kept to the process's end, so that a thread that finds a claim may still read its holder after the holder has
// given it up, ended or been killed.
struct EndedThreadCloser {
    DWORD id = GetCurrentThreadId();
    Owned<HANDLE> thread = DuplicateOf(GetCurrentThread());
    // The state whose claim the thread waits for now, set under WindowListMutex as the wait begins.
    mutable std::atomic<const WindowState*> awaited = nullptr;

    // A holder killed inside its close never gives its claim up: the claim is then free.
    bool Ended() const { return thread && WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0; }
};

namespace {

// The windows of ended threads that this thread has claimed the close of and waits, through the one wait, to close
// (HandToOwnThread, below): innermost first, each on the stack of its own CLOSE or free. `closeLeft` tells that a
// CLOSE of the same window made inside the wait was left to the claimer.
struct WaitingToClose {
    const reportscreen* window;
    WaitingToClose* outer;
    bool closeLeft = false;
};
thread_local WaitingToClose* waitingToClose = nullptr;

WaitingToClose* WaitsToClose(const reportscreen* window)
{
    for (WaitingToClose* each = waitingToClose; each; each = each->outer) {
        if (each->window == window)
            return each;
    }
    return nullptr;
}

const EndedThreadCloser* OwnCloser()
{
    thread_local const EndedThreadCloser* const own = new EndedThreadCloser;
    return own;
}

// A CLOSE or free of an ended thread's window left to the thread that holds the claim on that thread's windows (see
// HandToOwnThread), which carries it out before it gives the claim up (EndedThreadClaim::CarryOutLeftCloses). Listed
// and taken under WindowListMutex, with the list's lock inside it; the object going takes its entry off under the
// list's lock alone (ForgetLeftCloses), so an entry still listed names an object that is there. Never destroyed:
// objects still go as the library ends, after the static objects.
struct LeftClose {
    const WindowState* state;
    reportscreen* window;
    CloseRequest request;
    // A CLOSE that another thread left, which the claimer's own close never stands for (TakeBackLeftClose).
    bool othersClose = false;
};

struct LeftCloses {
    PlainDataMutex lock{"the closes left to the claimer of an ended thread's windows"};
    std::vector<LeftClose> list;
};

LeftCloses& Left()
{
    static LeftCloses& left = *new LeftCloses;
    return left;
}

// Under WindowListMutex, where the claim on the state is held by a thread, `byClaimer` when that is the caller. A free
// asked for a window whose CLOSE was left already takes that CLOSE's place. An entry left for the claim of another
// state names a window that was closed since, by that claimer's close, and opened again on a thread that ended too:
// that claimer only takes it off, so the entry is this claim's now, listed last. A free is marked on the object too, so
// that a close of the claimer's that takes the window along frees it.
void LeaveToClaimer(const WindowState& state, reportscreen* window, CloseRequest request, bool byClaimer)
{
    const bool othersClose = request == CloseRequest::Close && !byClaimer;
    {
        const std::scoped_lock held{Left().lock};
        const auto listed = std::ranges::find(Left().list, window, &LeftClose::window);
        if (listed == Left().list.end()) {
            Left().list.push_back({&state, window, request, othersClose});
        } else if (listed->state != &state) {
            // Taken behind what was left before it, as the claimer carries the list out in order: the requests of
            // one thread keep their order.
            Left().list.erase(listed);
            Left().list.push_back({&state, window, request, othersClose});
        } else {
            if (request == CloseRequest::Free)
                listed->request = request;
            listed->othersClose = listed->othersClose || othersClose;
        }
    }
    if (request == CloseRequest::Free)
        window->letGo = reportscreen::LetGo::FreeAsked;
}

// As the claimer's own close of the window begins, the CLOSE of it that the claimer itself left meanwhile: that close
// is its. A free left stays, and so does another thread's CLOSE, which comes after the claimer's close as a CLOSE
// posted to the window's thread would.
void TakeBackLeftClose(const reportscreen* window)
{
    const std::scoped_lock held{WindowListMutex()};
    const std::scoped_lock listHeld{Left().lock};
    std::erase_if(Left().list, [window](const LeftClose& left) {
        return left.window == window && left.request == CloseRequest::Close && !left.othersClose;
    });
}

// Under WindowListMutex: whether the holder waits, itself or through the live holders that it waits for, for a claim
// that `self` holds. A thread waits for one claim at a time (a wait made inside another, as it answers a sent message,
// holds the outer one up until it is over), so the chain has no branches; a chain longer than the threads that could
// make it is a ring that does not come back to `self`.
bool WaitsForAClaimOf(const EndedThreadCloser* holder, const EndedThreadCloser* self)
{
    constexpr int longestChain = 1024;
    for (int step = 0; holder && step < longestChain; ++step) {
        const WindowState* const awaited = holder->awaited.load();
        if (!awaited)
            return false;
        holder = awaited->endedThreadCloser.load();
        if (holder == self)
            return true;
        // A holder killed inside its close holds its claim no more (see Take): a wait for it ends with it, and the
        // name of the claim that it waited for itself, which it never put back, is no wait.
        if (holder && holder->Ended())
            return false;
    }
    return false;
}

} // namespace

bool EndedThreadClaim::Take(WindowState& state, const EndedThreadCloser*& holder)
{
    const EndedThreadCloser* const self = OwnCloser();
    holder = state.endedThreadCloser.load();
    for (;;) {
        if (holder == self)
            return true;
        if (holder && !holder->Ended())
            return false;
        if (state.endedThreadCloser.compare_exchange_strong(holder, self)) {
            claimed = &state;
            return true;
        }
    }
}

void EndedThreadClaim::CarryOutLeftCloses()
{
    if (!claimed)
        return;
    // A close below that the program's code unwinds gives the claim up as it passes, what is still listed left to the
    // next CLOSE or free that takes the claim.
    const Finally unwound{[this] { Release(); }};
    for (;;) {
        LeftClose next{};
        {
            const std::scoped_lock held{WindowListMutex()};
            const std::scoped_lock listHeld{Left().lock};
            const auto left = std::ranges::find(Left().list, claimed, &LeftClose::state);
            if (left == Left().list.end()) {
                // Given up in the same hold in which the list was seen empty: a caller that finds the claim held here
                // lists its close before this, and one that comes after takes the claim itself.
                const EndedThreadCloser* self = OwnCloser();
                claimed->endedThreadCloser.compare_exchange_strong(self, nullptr);
                claimed = nullptr;
                break;
            }
            // Closed meanwhile by this claimer's own close, or closed and opened again elsewhere: nothing is left to do
            // but what that close did with a free marked on the object.
            if (left->window->state == claimed)
                next = *left;
            Left().list.erase(left);
        }
        // Still open on the ended thread, which never runs again, and the claim this thread's: nobody else closes or
        // frees it meanwhile.
        if (!next.window)
            continue;
        if (next.request == CloseRequest::Free)
            Mor$freewindow(next.window);
        else
            Mor$CLOSEwindow(next.window);
    }
    WindowsMayHaveGone().Notify();
}

void EndedThreadClaim::Release()
{
    if (WindowState* const state = std::exchange(claimed, nullptr)) {
        const EndedThreadCloser* self = OwnCloser();
        state->endedThreadCloser.compare_exchange_strong(self, nullptr);
        WindowsMayHaveGone().Notify();
    }
}

void EndedThreadClaim::GiveUp::operator()() const
{
    // As the CLOSE or free that took the claim returns, and as the program's code unwinds it too: what was left to it
    // is carried out all the same.
    claim->CarryOutLeftCloses();
}

// A CLOSE or a free of a window that another thread opened is that thread's to carry out: its window's close, destroy,
// controls and bars are its own, and the system destroys no window for another thread. The request goes to the window
// as a posted QUERY_CLOSE (CloseRequest), taken in order with what the program posted it before, and the caller goes
// on at once without touching the object again, which the window's thread may free from then on; an exit procedure
// waits first for the thread to carry the request out (AwaitHandedClose). Not so for a window whose thread has ended
// (killed by the program), which takes no request any more and may have died holding the window: the caller claims
// the close of that thread's windows (`claim`) and closes it itself. Another caller meanwhile, in a close-down, where
// no object is freed, waits for the claim to go, and looks at the window again then: closed by the claimer, or left
// open by it (its close hook left it so, or it closed other windows of the thread) and so its own to close. Outside a
// close-down, and where the wait would close a ring of such waits (the claimer waits, itself or through others, for a
// claim of the caller's), the caller leaves the close to the claimer instead, which carries it out before it gives the
// claim up (EndedThreadClaim::CarryOutLeftCloses). True when it is handed over.
//
// Which thread has the window is read under the window list, where its thread lets it go (reportscreen::Close): a
// window whose handle has gone is still its thread's until then, in the middle of its close. A free is also marked on
// the object there, so that it is carried out wherever that thread's close ends, by a CLOSE handed to it before, its
// own code or its loop, not only by the message, which goes with the window. A window let go is still its thread's
// while that thread is in the last steps of the close, up to its last pin on the object (reportscreen::letGo): a
// free is marked then too, and carried out by that thread as it lets the pin go. Only a window that its thread has let
// go and is done with (closed already, or its thread has ended) is the caller's to free; the caller then pins it on
// its own thread, which no other thread does any more. A thread that ended before its last pin on a window it let go
// left the object so too, its pins let go here. A window inside another thread's OPEN, pinned by it before it is that
// thread's (reportscreen::openingPins), is the open's: a free only marks it, and the open carries the mark out.
bool HandToOwnThread(reportscreen* window, CloseRequest request, EndedThreadClaim& claim)
{
    if (!window->IsScreen())
        return false;
    using LetGo = reportscreen::LetGo;
    HWND hwnd = nullptr;
    unsigned lettings = 0;
    Owned<HANDLE> thread;
    const bool awaits = RunsEndingExitProcedures();
    bool toWaitingThread = false;
    // The waits for a claim below, however often the window is looked at again, share one bound.
    const DWORD began = GetTickCount();
    for (;;) {
        WindowState* claimedElsewhere = nullptr;
        const WindowState* awaitedBefore = nullptr;
        const EndedThreadCloser* holder = nullptr;
        bool ownClaim = false;
        {
            const std::scoped_lock held{WindowListMutex()};
            WindowState* const state = window->state;
            if (!state) {
                // Inside another thread's OPEN, before the window is that thread's: the open pins the object, and the
                // free is handed to it (see Open). Pins left by a thread that ended are taken over all the same. A free
                // that the program's code makes inside the thread's own open is the thread's to carry out, as before
                // it.
                const bool opening = std::ranges::any_of(
                    window->openingPins, [self = GetCurrentThreadId()](DWORD thread) { return thread != self; });
                if (TakeOverPinsOfEndedThread(*window) && !opening) {
                    // Its thread ended before its last unpin: the object is the caller's now, as that of a window whose
                    // thread is done with it.
                    window->letGo = LetGo::None;
                    return false;
                }
                // Let go: still the thread's until its last pin goes, which frees the object should the mark come
                // first. Once the mark is set, the object is no longer read here: that pin may free it at once.
                if (request == CloseRequest::Close)
                    return opening || window->letGo.load() != LetGo::None;
                WatchedFree* const watch =
                    window->letGo.load() == LetGo::LettingGo ? WatchForThreadEnd(window) : nullptr;
                if (opening) {
                    // No last unpin comes while the open holds its pin, which it lets go only once its entry has gone
                    // under this lock: the mark is the open's to carry out, whether it succeeds or fails.
                    window->letGo = LetGo::FreeAsked;
                    return true;
                }
                LetGo seen = LetGo::LettingGo;
                const bool marked = window->letGo.compare_exchange_strong(seen, LetGo::FreeAsked);
                if (!marked && watch)
                    DropWatch(watch);
                return marked || seen != LetGo::None;
            }
            if (state->IsCallingThread())
                return false;
            if (!HasEnded(*state->thread)) {
                hwnd = window->hwnd;
                lettings = window->lettings;
                if (awaits && state->thread->handle)
                    thread = DuplicateOf(state->thread->handle);
                toWaitingThread = awaits && AwaitsTheEndOfTheProcess(state->thread->id);
                if (request == CloseRequest::Free)
                    window->letGo = LetGo::FreeAsked;
                break;
            }
            // The ended thread may have been killed while it lent a field of the window to another thread's copy,
            // which reads it still: the caller closes the window, and frees its fields, only once that copy has
            // ended (below, with the list let go).
            ownClaim = claim.Take(*state, holder);
            // A CLOSE or free of the same window that the program's code makes in a message answered in the wait below
            // finds the claim its own: the window is then one that its caller is closing already, and the object is
            // that caller's until its close has ended. The request is left to the claimer, which carries it out as it
            // gives the claim up, as the outer call returns or is unwound, should the window be open then; a free so
            // frees the window whether the outer close closed it or not. A CLOSE is taken back once the outer close
            // begins, as a second CLOSE of a closing window does nothing, and stays only where the wait is unwound.
            if (WaitingToClose* const outer = ownClaim ? WaitsToClose(window) : nullptr) {
                LeaveToClaimer(*state, window, request, true);
                outer->closeLeft = outer->closeLeft || request == CloseRequest::Close;
                return true;
            }
            if (!ownClaim) {
                // Outside a close-down the claimer may free the object while the caller waits, and the caller could not
                // look at it again; a wait for a claimer that waits, itself or through others, for a claim of the
                // caller's would close a ring of waits that only the bound ends. Either way the close is left to the
                // claimer, which carries it out before it gives the claim up, wherever its own close came.
                const bool kept = KeepsObjectsToTheEnd();
                if (!kept || WaitsForAClaimOf(holder, OwnCloser())) {
                    if (kept)
                        WslDebug$Diagnostic("A CLOSE of a window of an ended thread is left to thread %lu, which waits "
                                            "for a close of this thread's\r\n",
                                            holder->id);
                    LeaveToClaimer(*state, window, request, false);
                    return true;
                }
                claimedElsewhere = state;
                awaitedBefore = OwnCloser()->awaited.exchange(state);
            }
        }
        // The wait answers sent messages; nothing of the ended thread's changes meanwhile, and the claim keeps every
        // other thread's CLOSE and free of its windows away, and the same thread's of this window (above).
        if (ownClaim) {
            WaitingToClose waiting{window, waitingToClose};
            waitingToClose = &waiting;
            const Finally waited{[&waiting] { waitingToClose = waiting.outer; }};
            WaitForLentFields(window);
            if (waiting.closeLeft)
                TakeBackLeftClose(window);
            return false;
        }
        // A wait for a claim answers sent messages, whose answer may CLOSE another such window and wait again, inside
        // this wait: once that inner wait is over, the thread waits for this claim again.
        const Finally awaitedNoMore{[awaitedBefore] { OwnCloser()->awaited = awaitedBefore; }};
        // The holder's end tells the wait too: one killed inside its close never gives the claim up.
        const HANDLE endWatch = holder->thread ? WatchThreadEnd(holder->thread.get()) : nullptr;
        const Finally unwatch{[endWatch] { StopWatchingThreadEnd(endWatch); }};
        const bool over = AwaitInCloseDown(
            claimedCloseName,
            [claimedElsewhere, holder] {
                return claimedElsewhere->endedThreadCloser.load() != holder || holder->Ended();
            },
            began);
        // Past the bound, or unable to wait, the close is left to the claimer all the same, listed for it as above: a
        // claimer that is only slow carries it out as its close ends, one suspended for good never does, and the error
        // is in the diagnostic log. A claim given up or changed meanwhile has the window looked at again, waiting for
        // no more than what is left of the bound.
        if (!over) {
            const std::scoped_lock held{WindowListMutex()};
            if (window->state == claimedElsewhere && claimedElsewhere->endedThreadCloser.load() == holder &&
                !holder->Ended()) {
                LeaveToClaimer(*claimedElsewhere, window, request, false);
                return true;
            }
        }
    }
    // A window in the middle of its open or its close has nothing to ask yet or any more: a successful open hands the
    // mark to its new window (see Open), and the end of a close frees the object by it. A handle destroyed already,
    // whose thread clears it only after the destroy, is one in the middle of its close.
    const auto asked = static_cast<WPARAM>(request);
    // A queue that is full takes the request among the messages sent to the thread instead; so does a thread that
    // waits for the process's end, which answers only those, with the ticket that tells its answer.
    const unsigned ticket = toWaitingThread ? NextTicket() : 0;
    const auto handed = [&] {
        return (!toWaitingThread && PostMessageA(hwnd, QUERY_CLOSE, asked, 0)) ||
               SendNotifyMessageA(hwnd, QUERY_CLOSE, asked, static_cast<LPARAM>(ticket));
    };
    if (hwnd && IsWindow(hwnd) && !handed() && IsWindow(hwnd)) {
        WslDebug$Diagnostic("Error: the close of a window of another thread could not be handed to it\r\n");
        return true;
    }
    // Nothing carries out a CLOSE of a window with no handle, nor, on a thread that waits for the process's end, the
    // mark of a free, which only the end of the window's open or close there would: waiting would wait out the bound.
    if (awaits && (hwnd || (request == CloseRequest::Free && !toWaitingThread)))
        AwaitHandedClose(*window, lettings, thread.get(), ticket);
    return true;
}

namespace {

void CALLBACK TellThreadEnded(void*, BOOLEAN)
{
    WindowsMayHaveGone().Notify();
}

} // namespace

HANDLE WatchThreadEnd(HANDLE thread)
{
    HANDLE watch = nullptr;
    if (!RegisterWaitForSingleObject(&watch, thread, &TellThreadEnded, nullptr, INFINITE,
                                     WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD))
        return nullptr;
    return watch;
}

void StopWatchingThreadEnd(HANDLE watch)
{
    if (watch)
        UnregisterWaitEx(watch, INVALID_HANDLE_VALUE);
}

void ForgetLeftCloses(const reportscreen* window)
{
    const std::scoped_lock held{Left().lock};
    std::erase_if(Left().list, [window](const LeftClose& left) { return left.window == window; });
}

void ForgetWatchedFrees(const reportscreen* window)
{
    const std::scoped_lock held{Watched().lock};
    for (WatchedFree* watch : Watched().list) {
        if (watch->window == window)
            watch->window = nullptr;
    }
}
