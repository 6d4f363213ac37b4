// The turn to destroy windows, and the messages that wait for it to be free.
#include "window/screens/destroy_turn.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/close_down.h"
#include "foundation/support/owned.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/thread_lock.h"
#include "foundation/threads/ranked_lock.h"
#include "window/attachments/frame_calls.h"
#include "window/menus/menu_handle.h"

#include <atomic>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace {

// The holder and how often it holds the turn, read without a lock by the threads that ask for it. A thread that waits
// for the turn sleeps on an event that the holder sets when it lets the turn go while others wait.
std::atomic<DWORD> holder = 0;
thread_local int heldHere = 0;
std::atomic<int> waiters = 0;
// Whether letting the turn go tells WindowsMayHaveGone: after a waiting take, which is what every destroying makes, and
// after another thread's try found the turn taken and may be waiting for windows to go. A try's own letting go tells
// no one otherwise, or a thread that tries the turn inside such a wait would wake itself at once, again and again.
thread_local bool tellWhenLetGo = false;
std::atomic<bool> refusedMeanwhile = false;
// Raised while this thread runs a posted request whose caller waits for it (AnsweringPostedRequest).
thread_local int postedRequestsRunning = 0;
WakeSignal windowsMayHaveGone;

HANDLE TurnFreed()
{
    static const HANDLE freed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return freed;
}

bool TryTake()
{
    DWORD none = 0;
    return heldHere > 0 || holder.compare_exchange_strong(none, GetCurrentThreadId());
}

constexpr const char* turnName = "the turn to destroy windows";
// What the waits for windows of other threads to go wait for, as their reports name it.
constexpr const char* windowsToGoName = "windows of other threads to go";

// Whether the thread of the exit procedures, which end the process, finds the holder ended: killed by the program
// holding the turn, which it then never lets go. The wait then ends, as in a fatal close-down, since the process ends
// as soon as those procedures are over. `watched` is a handle on the holder last seen, opened again as the holder
// changes; its end wakes the wait. A holder that can no longer be opened has gone, if it is still the holder. The id
// opened is the killed holder's own: a thread that destroys windows has a thread record, which keeps a handle to the
// thread and is never let go once the thread was killed, and the system gives no new thread the id of one to which a
// handle is open.
bool ExitProceduresFindTheHolderEnded(DWORD& seen, Owned<HANDLE>& watched)
{
    if (!RunsEndingExitProcedures())
        return false;
    const DWORD now = holder.load();
    if (now != seen) {
        seen = now;
        watched.reset(now ? OpenThread(SYNCHRONIZE, FALSE, now) : nullptr);
    }
    const bool ended = now != 0 && (!watched || WaitForSingleObject(watched.get(), 0) == WAIT_OBJECT_0);
    // Only a holder still named once it has ended never lets go: one that let the turn go and then ended (and so could
    // not be opened) no longer holds it, and the turn may be another thread's by now.
    return ended && holder.load() == now;
}

// A halt or a fatal exit may have ended the holder, which then never lets the turn go: from then on nobody waits; nor
// does the thread of the exit procedures once the holder has ended (ExitProceduresFindTheHolderEnded).
// The program's thread lock is let go meanwhile, as in the run-time's other waits, when this thread holds it.
bool TakeWaiting()
{
    ++waiters;
    // The holder may be waiting for the frame to run a call of its own, which on the frame's thread runs in this wait.
    const bool frameWaits = BeginFrameTurnWait(systemSettings.frameWindow);
    const Finally counted{[frameWaits] {
        --waiters;
        if (frameWaits)
            EndFrameTurnWait();
    }};
    // The program's thread lock is let go for the whole wait, however often another thread takes the freed turn
    // first, and taken back once the turn is this thread's.
    ThreadLockLetGo letOthersIn;
    // The frame's thread also wakes for the holder's calls that the system refused to deliver, which lie in its queue,
    // and runs them here: the holder lets the turn go only once they have run.
    // Without an event to wait on, the turn is looked at again once other threads have had the processor.
    FailedWaitFallback fallback{turnName};
    DWORD seen = 0;
    Unwound<Owned<HANDLE>> watched;
    while (!TryTake()) {
        if (IsClosing() || ExitProceduresFindTheHolderEnded(seen, *watched))
            return false;
        if (frameWaits)
            RunRefusedCallsOfTurnHolder();
        HANDLE wakes[3] = {TurnFreed()};
        std::size_t count = 1;
        if (frameWaits)
            wakes[count++] = FrameTurnWaitWake();
        if (watched->get())
            wakes[count++] = watched->get();
        fallback.YieldedAfter(WaitAnsweringSentMessages(std::span{wakes, count},
                                                        {.waitingFor = turnName, .threadLockLetGo = &letOthersIn}));
    }
    return true;
}

bool Take(DestroyTurn::Wait wait)
{
    if (heldHere > 0) {
        tellWhenLetGo = tellWhenLetGo || wait == DestroyTurn::Wait::Yes;
        return true;
    }
    // A try cannot hang, and so is held to no order; what it takes is.
    if (wait == DestroyTurn::Wait::Yes)
        NoteLockTaking(&holder, LockRank::DestroyTurn, turnName);
    const bool taken = TryTake() || (wait == DestroyTurn::Wait::Yes && TakeWaiting());
    if (taken) {
        NoteLockTaken(&holder, LockRank::DestroyTurn, turnName);
        tellWhenLetGo = wait == DestroyTurn::Wait::Yes;
    } else {
        refusedMeanwhile = true;
        // The holder may have let the turn go before it could see the refusal; then it is told here.
        if (holder == 0 && refusedMeanwhile.exchange(false))
            windowsMayHaveGone.Notify();
    }
    return taken;
}

struct WaitingMessage {
    HWND window;
    UINT id;
    WPARAM wParam;
    LPARAM lParam;

    bool operator==(const WaitingMessage&) const = default;
};

PlainDataMutex waitingLock{"the messages put off until no window is destroyed"};
std::vector<WaitingMessage> waiting;

void PostWaitingMessages()
{
    std::vector<WaitingMessage> due;
    {
        const std::scoped_lock held{waitingLock};
        due = std::exchange(waiting, {});
    }
    for (const WaitingMessage& message : due)
        PostMessageA(message.window, message.id, message.wParam, message.lParam);
}

} // namespace

// The frame is linked before the wait, in which an unwinding may pass it: `held` is false until the turn is this
// thread's, so that such an unwinding lets nothing go.
DestroyTurn::DestroyTurn(Wait wait) : ExceptionFrame{OnException}
{
    held = Take(wait);
    if (held && ++heldHere == 1)
        NoteDestroyTurnHeld(true);
}

bool DestroyTurn::HeldHere()
{
    return heldHere > 0;
}

void DestroyTurn::LetGo()
{
    if (!std::exchange(held, false) || --heldHere != 0)
        return;
    NoteDestroyTurnHeld(false);
    holder = 0;
    NoteLockReleased(&holder);
    if (waiters > 0)
        SetEvent(TurnFreed());
    PostWaitingMessages();
    if (refusedMeanwhile.exchange(false) || std::exchange(tellWhenLetGo, false))
        windowsMayHaveGone.Notify();
}

EXCEPTION_DISPOSITION DestroyTurn::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<DestroyTurn*>(frame)->LetGo();
    return ExceptionContinueSearch;
}

AnsweringPostedRequest::AnsweringPostedRequest() : raised{postedRequestsRunning} {}

// Another thread's walk holds nothing back: the holder sends, and waits, only for the frame's thread.
DestroyTurn::Wait WaitUnlessAnswering()
{
    const bool frameWalks = SystemMenuWalk::Active() && systemSettings.frameWindow &&
                            GetWindowThreadProcessId(systemSettings.frameWindow, nullptr) == GetCurrentThreadId();
    return AnswersAnotherThread() || postedRequestsRunning != 0 || frameWalks ? DestroyTurn::Wait::No
                                                                              : DestroyTurn::Wait::Yes;
}

void PostWhenNoneDestroys(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    {
        const std::scoped_lock held{waitingLock};
        // A message asked for again goes once, after those asked for since: what is put off is done in the order in
        // which it was last asked for.
        const WaitingMessage message{window, id, wParam, lParam};
        std::erase(waiting, message);
        waiting.push_back(message);
    }
    // The holder may have let the turn go before the message was added; then taking the turn here posts it.
    const DestroyTurn look{DestroyTurn::Wait::No};
}

WakeSignal& WindowsMayHaveGone()
{
    return windowsMayHaveGone;
}

void WaitForWindowsToGo(const std::function<bool()>& gone, const std::function<void()>& report, DWORD bound)
{
    bool reported = false;
    ThreadLockLetGo letOthersIn;
    const WaitOptions options{
        .limit = bound, .waitingFor = windowsToGoName, .reportLimit = false, .threadLockLetGo = &letOthersIn};
    // A wait that cannot be made is made again once other threads have had the processor: it never ends as though the
    // windows had gone.
    FailedWaitFallback fallback{windowsToGoName};
    for (;;) {
        const WaitEnd end = WaitAnsweringSentMessages(windowsMayHaveGone, gone, options);
        if (end != WaitEnd::LimitReached) {
            if (fallback.YieldedAfter(end))
                continue;
            return;
        }
        if (!std::exchange(reported, true))
            report();
    }
}
