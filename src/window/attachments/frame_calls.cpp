#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_calls_shared.h"

#include "foundation/errors/unwinding.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/thread_lock.h"
#include "window/menus/menu_handle.h"

#include <morvane/diagnostics.h>
#include <morvane/events.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace frame_calls {

PlainDataMutex handedLock{"the calls handed to the frame"};
std::list<HandedCall> handedCalls;
HWND endedFrame = nullptr;

std::list<HandedCall>::iterator FindHanded(LPARAM number)
{
    return std::ranges::find(handedCalls, number, &HandedCall::number);
}

} // namespace frame_calls

using namespace frame_calls;

namespace {

LPARAM lastHanded = 0;
// Told when a call has run or will never run, and when the frame's thread has left a walk or a call in which it put
// a call off.
WakeSignal handedChanged;
std::atomic<unsigned> walksEnded = 0;
// Set by the frame's thread when it puts a call off; only that thread reads it.
bool callPutOff = false;
// How deep the frame's thread is in running calls, handed ones and its own requests of the system's MDI code
// (RunAsFrameCall); only that thread uses it. `callsRunningSeen` below is the same depth for other threads, under the
// lock of the handed calls: both change together, in FrameCallBegins and FrameCallEnds alone.
int callsRunning = 0;
// The frame's running calls as other threads see them, under the same lock: how deep the frame's thread is in them (as
// `callsRunning`), which thread that is, and the messages put off until the outermost ends (PutOffUntilFrameCallsEnd),
// each once, in the order in which they came.
int callsRunningSeen = 0;
DWORD callsThread = 0;
std::vector<PutOffMessage> putOffUntilCallsEnd;

CallState StateOf(LPARAM number)
{
    const std::scoped_lock held{handedLock};
    return FindHanded(number)->state;
}

// 0 when the frame's window has gone.
LPARAM EnterHanded(HWND frame, std::function<LRESULT()> call, bool carriesChanges)
{
    const bool answering = AnswersAnotherThread();
    std::vector<const void*> changes;
    if (carriesChanges)
        changes = CarriedChanges();
    const std::scoped_lock held{handedLock};
    if (frame == endedFrame)
        return 0;
    lastHanded = lastHanded == std::numeric_limits<LPARAM>::max() ? 1 : lastHanded + 1;
    handedCalls.push_back(
        {lastHanded, std::move(call), answering, HoldsDestroyTurn(), GetCurrentThreadId(), std::move(changes)});
    return lastHanded;
}

} // namespace

namespace frame_calls {

void PutOffEnded()
{
    if (!std::exchange(callPutOff, false))
        return;
    ++walksEnded;
    handedChanged.Notify();
}

} // namespace frame_calls

namespace {

constexpr const char* handedCallName = "a call handed to the frame's thread";

// Whether the call can no longer begin: it has run or never will. A call that is waiting is made one that never runs.
bool SettleHanded(LPARAM number)
{
    const std::scoped_lock held{handedLock};
    const auto found = FindHanded(number);
    if (found->state == CallState::Waiting)
        found->state = CallState::NeverRun;
    return found->state != CallState::Running;
}

void NoteRefused(LPARAM number)
{
    const std::scoped_lock held{handedLock};
    FindHanded(number)->refused = true;
}

void NoteSent(LPARAM number)
{
    const std::scoped_lock held{handedLock};
    FindHanded(number)->sent = true;
}

void LeaveHanded(LPARAM number)
{
    const std::scoped_lock held{handedLock};
    handedCalls.erase(FindHanded(number));
}

// Waits, answering sent messages, until the call is no longer in the state seen, or the frame's thread has ended a
// walk in which it put a call off. The program's thread lock is let go for the wait, or by the caller's holder for all
// of its waits.
WaitEnd WaitForFrame(LPARAM number, CallState seen, unsigned walksSeen, DWORD limit, ThreadLockLetGo* letOthersIn)
{
    return WaitAnsweringSentMessages(handedChanged,
                                     [=] { return StateOf(number) != seen || walksEnded.load() != walksSeen; },
                                     {.limit = limit,
                                      .waitingFor = handedCallName,
                                      .reportLimit = false,
                                      .letThreadLockGo = true,
                                      .threadLockLetGo = letOthersIn});
}

// Every call must run on the frame's thread or not at all, so a refusal of the system's does not end one while the
// frame's window is there.
FrameCall HandOver(HWND frame, std::function<LRESULT()> call, bool carriesChanges)
{
    if (GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId())
        return {FrameCallEnd::Ran, call()};
    CheckNoCallPastTheChange(carriesChanges, true,
                             "Frame call rule broken: a call handed to the frame's thread that does not carry the "
                             "change of a menu that its thread holds, outside a message that the thread answers; a "
                             "frame that waits for the change would come to the call only after it\r\n");
    const LPARAM number = EnterHanded(frame, std::move(call), carriesChanges);
    if (number == 0)
        return {FrameCallEnd::FrameGone};
    // The caller waits for the frame's thread, which may have to take the program's thread lock first. It is let go for
    // the whole hand-over, which wakes at every change of any call, and taken back once, at its end. When a message
    // answered in the wait unwinds this thread, that end comes only once the call has settled (`leave`): the call may
    // still be running, and need the lock or send to this thread, which would be waiting for the lock in the program's
    // hook, answering nothing.
    ThreadLockLetGo letOthersIn;
    // Also when a message answered in the wait unwinds this thread: the call must not run once its caller has gone.
    // The lock stays let go for that wait too; a handler that took it and unwound this thread left it held, and the
    // wait lets it go again, once for all its wakes.
    const Finally leave{[number] {
        ThreadLockLetGo settling;
        FailedWaitFallback fallback{handedCallName};
        while (!SettleHanded(number))
            fallback.YieldedAfter(WaitForFrame(number, CallState::Running, walksEnded.load(), INFINITE, &settling));
        LeaveHanded(number);
    }};
    const DWORD start = GetTickCount();
    bool reported = false;
    bool refusalReported = false;
    // A wait that cannot be made is made again once other threads have had the processor, rather than at once.
    FailedWaitFallback fallback{handedCallName};
    const auto waitForFrame = [&](CallState state, unsigned walksSeen, DWORD limit) {
        const WaitEnd end = WaitForFrame(number, state, walksSeen, limit, &letOthersIn);
        fallback.YieldedAfter(end);
        return end;
    };
    // After the bound, a frame's window that is still there has a thread that has not come to the call, whether it was
    // sent or posted: that is reported once, and the call waits on.
    const auto reportNotComeTo = [&] {
        if (!std::exchange(reported, true))
            WslDebug$Diagnostic("Error: the frame's thread has not come to a call in %lu ms; the call waits on\r\n",
                                GetTickCount() - start);
    };
    for (;;) {
        const unsigned walksSeen = walksEnded.load();
        const CallState state = StateOf(number);
        if (state == CallState::Done || state == CallState::NeverRun)
            break;
        // Delivered as a sent message, which the frame's thread answers in its waits as well as in its loops. A call
        // that the frame's thread put off inside a walk is handed again once the walk is over.
        const bool delivered = state != CallState::Waiting || SendNotifyMessageA(frame, QUERY_FRAMECALL, 0, number);
        if (state == CallState::Waiting && delivered)
            NoteSent(number);
        if (!delivered) {
            if (IsWindow(frame)) {
                // Such a call (the change of a menu that the frame shows, a report of an MDI window's close or
                // activation, a request of the system's MDI code, a property of the tab bar) is made on the frame's
                // thread or not at all, and one left out would leave a state wrong for good: the shown bar apart from
                // its model, the frame apart from its client, or the system's MDI code run on the caller's thread as
                // it destroys the window. So the call stays, and is also posted, for the frame's loop to run as it
                // takes its queue; it is handed again once the frame's thread has ended a walk or the bound has
                // passed, as every call is.
                if (!std::exchange(refusalReported, true))
                    WslDebug$Diagnostic("Error: a call that runs only on the frame's thread could not be handed to the "
                                        "frame's thread; it is handed again\r\n");
                NoteRefused(number);
                PostMessageA(frame, QUERY_FRAMECALL, 0, number);
                // A frame's thread that waits for the turn which this thread holds takes nothing from its queue, and
                // this thread lets the turn go only once the call has run: the frame's wait is woken to run it.
                if (HoldsDestroyTurn())
                    SetEvent(TurnHolderCallRefused());
                if (waitForFrame(state, walksSeen, otherThreadHangBound) != WaitEnd::LimitReached)
                    continue;
                if (!IsWindow(frame))
                    SettleHanded(number);
                else
                    reportNotComeTo();
                continue;
            }
            SettleHanded(number);
            continue;
        }
        // A call that runs is waited for to its end, however long: it may refer to this thread's stack. One that waits
        // for the frame's thread waits until that thread comes to it; the bound only makes this thread look whether the
        // frame's window is still there, report once that it is stuck, and hand the call again at the loop's top, which
        // the frame's thread decides on as on any call handed again, so that the bound changes nothing of where it
        // runs.
        if (state == CallState::Running) {
            waitForFrame(state, walksSeen, INFINITE);
            continue;
        }
        if (waitForFrame(state, walksSeen, otherThreadHangBound) != WaitEnd::LimitReached)
            continue;
        // A frame's thread that ended took its window with it, without the window hearing of it.
        if (!IsWindow(frame))
            SettleHanded(number);
        else
            reportNotComeTo();
    }
    const std::scoped_lock held{handedLock};
    const HandedCall& handed = *FindHanded(number);
    // A call is made one that never runs only once the frame's window has gone.
    if (handed.state == CallState::Done)
        return {FrameCallEnd::Ran, handed.result};
    return {FrameCallEnd::FrameGone};
}

} // namespace

FrameCall HandToFrameThreadUntilRun(HWND frame, std::function<LRESULT()> call)
{
    return HandOver(frame, std::move(call), false);
}

FrameCall HandChangeToFrameThread(HWND frame, std::function<LRESULT()> call)
{
    return HandOver(frame, std::move(call), true);
}

namespace {

// On the frame's thread, as a running call begins and as it ends (also by unwinding): the outermost end posts the
// messages put off until then.
void FrameCallBegins()
{
    ++callsRunning;
    const std::scoped_lock held{handedLock};
    ++callsRunningSeen;
    callsThread = GetCurrentThreadId();
}

void FrameCallEnds()
{
    --callsRunning;
    std::vector<PutOffMessage> due;
    {
        const std::scoped_lock held{handedLock};
        if (--callsRunningSeen == 0)
            due = std::exchange(putOffUntilCallsEnd, {});
    }
    for (const PutOffMessage& message : due)
        PostMessageA(message.window, message.message, message.wParam, 0);
}

} // namespace

namespace {

// Under the lock of the handed calls, for a thread that answers a message sent to it: whether the frame's thread, not
// this one, runs a call.
bool FrameCallRunsElsewhere()
{
    return callsRunningSeen > 0 && callsThread != GetCurrentThreadId();
}

} // namespace

bool CloseWaitsForFrameCalls()
{
    if (!AnswersAnotherThread())
        return false;
    const std::scoped_lock held{handedLock};
    return FrameCallRunsElsewhere();
}

bool PutOffUntilFrameCallsEnd(HWND window, UINT message)
{
    if (!AnswersAnotherThread())
        return false;
    const PutOffMessage putOff{window, message};
    const std::scoped_lock held{handedLock};
    if (!FrameCallRunsElsewhere())
        return false;
    // Kept, never posted now: a loop that takes posted messages inside the answer, a modal one of the program's, would
    // take it and put it off again, over and over, for as long as the call runs.
    if (std::ranges::find(putOffUntilCallsEnd, putOff) == putOffUntilCallsEnd.end())
        putOffUntilCallsEnd.push_back(putOff);
    return true;
}

namespace {

// Before a call, the calls handed before it whose delivery the system refused, and that were posted, are decided in the
// order in which they were handed, as they would have been had they come in that order: posted, they come after every
// sent call, and run after them, a report of an activation asked before another's undoing that later one. So are those
// that the system has not taken yet: their callers may be between the system's refusal and the note of it, which
// another thread's later call can pass. Each is decided as any call that comes in: it may run, or be put off again
// where it must wait; a call run so ahead of its own message finds it later and leaves it.
void DecideEarlierRefused(LPARAM number)
{
    std::vector<LPARAM> earlier;
    {
        const std::scoped_lock held{handedLock};
        const auto found = FindHanded(number);
        if (found == handedCalls.end())
            return;
        for (auto call = handedCalls.begin(); call != found; ++call) {
            if ((call->refused || !call->sent) && call->state == CallState::Waiting)
                earlier.push_back(call->number);
        }
    }
    for (const LPARAM refused : earlier)
        RunFrameCall(refused);
}

} // namespace

void PostOnceFrameCallsEnd(HWND window, UINT message, WPARAM wParam)
{
    const PutOffMessage putOff{window, message, wParam};
    {
        const std::scoped_lock held{handedLock};
        if (callsRunningSeen > 0 && callsThread == GetCurrentThreadId()) {
            if (std::ranges::find(putOffUntilCallsEnd, putOff) == putOffUntilCallsEnd.end())
                putOffUntilCallsEnd.push_back(putOff);
            return;
        }
    }
    PostMessageA(window, message, wParam, 0);
}

void RunFrameCall(LPARAM number)
{
    DecideEarlierRefused(number);
    HandedCall* handed = nullptr;
    DWORD caller = 0;
    bool earlierWorkFirst = false;
    {
        const std::scoped_lock held{handedLock};
        const auto found = FindHanded(number);
        const bool known = found != handedCalls.end();
        // Inside a walk, of a menu by the system or of a piece of work sent to the frame (the system's MDI code), the
        // holder of the turn to destroy windows runs its call only while the frame's thread waits for the turn, which
        // the holder lets go only once its calls have run: nothing else that the frame's thread waits for inside a
        // walk can wait for the holder. Any other time the call waits for the walk to end like every other: it runs the
        // system's MDI code (the taking out of an MDI window, the activation of the next one), which changes the
        // frame's bar while the system goes on walking it as it found it.
        const bool holderEnters = known && found->holdsTurn && TurnAwaited(found->caller);
        if (SystemMenuWalk::Active() && !holderEnters) {
            callPutOff = true;
            return;
        }
        if (!known || found->state != CallState::Waiting)
            return;
        // A call runs inside another one only for a caller that the running one may be waiting for, as a window whose
        // size the system's MDI code changes while it maximizes another. Any other caller's call waits until the
        // running one is over: the system's MDI code, for one, keeps the state of the maximized window and the
        // frame's menu bar in several steps, and a second window's maximize or restore run between them would add a
        // second icon and set of buttons to the bar, or take away one of the frame's own menus.
        // The holder of the turn to destroy windows lets it go only once its calls have run, so while the frame's
        // thread waits for the turn, they run at once. A thread that changes a menu that the frame's thread waits to
        // use lets the change go only once the call that carries it has run: that call alone runs at once, and the
        // rest of the thread's calls and work waits.
        const bool withItsWork = found->answering || TurnAwaited(found->caller);
        if (callsRunning > 0 && !withItsWork && !ChangeAwaited(*found)) {
            callPutOff = true;
            return;
        }
        caller = found->caller;
        earlierWorkFirst = callsRunning > 0 && withItsWork && !SystemMenuWalk::Active();
    }
    // Its thread's reports keep their order: a call that runs at once inside another one, for a caller that the call
    // waits for, comes after the work that its thread sent before it and that was held back. Inside a walk, where only
    // the turn's holder enters, while the frame's thread waits for the turn, that work cannot run, and the call does
    // not wait for it: the holder may keep the turn until the call has run. The change of a menu is no report of the
    // system's MDI code: it reads the positions in the Windows menu as it runs, and the work held back waits for the
    // running call as it would have without it. The work of the caller's that the system refused to send, and that was
    // posted, comes before the call too, taken in with the rest.
    if (TakeInPosted(caller) && !earlierWorkFirst && callsRunning == 0 && !SystemMenuWalk::Active())
        RunPutOff();
    if (earlierWorkFirst && !RunEarlierWorkOf(caller)) {
        callPutOff = true;
        return;
    }
    {
        const std::scoped_lock held{handedLock};
        const auto found = FindHanded(number);
        // The caller may have stopped waiting while its earlier work ran.
        if (found == handedCalls.end() || found->state != CallState::Waiting)
            return;
        found->state = CallState::Running;
        handed = &*found;
    }
    {
        FrameCallBegins();
        // Also when the call is left by unwinding: its thread waits for the outcome, and the entry stays in the list,
        // where nobody else takes it out, while it runs.
        LRESULT result = 0;
        const Finally finished{[handed, &result] {
            {
                const std::scoped_lock held{handedLock};
                handed->result = result;
                handed->state = CallState::Done;
            }
            handedChanged.Notify();
            FrameCallEnds();
            if (callsRunning == 0 && !SystemMenuWalk::Active()) {
                PutOffEnded();
                RemindOfPutOff();
            }
        }};
        result = handed->call();
    }
    RunPutOffOnceNoCallRuns();
}

LRESULT RunAsFrameCall(const std::function<LRESULT()>& call)
{
    LRESULT result = 0;
    {
        FrameCallBegins();
        const Finally finished{[] {
            FrameCallEnds();
            if (callsRunning == 0 && !SystemMenuWalk::Active()) {
                PutOffEnded();
                RemindOfPutOff();
            }
        }};
        result = call();
    }
    RunPutOffOnceNoCallRuns();
    return result;
}

int FrameCallDepth()
{
    return callsRunning;
}

void FrameWalkEnded()
{
    // Also inside a running call: a call put off in the walk may be one that the running call waits for, of a caller
    // that answers a message sent to it or one that carries a change that the frame's thread waits for, whose caller
    // would otherwise hand it again only once the running call is over, which waits for it. Handed again, each call is
    // decided afresh (RunFrameCall), and one that must wait for the running call is put off again until it ends.
    PutOffEnded();
    RunPutOff();
}

void EndFrameCalls(HWND frame)
{
    {
        const std::scoped_lock held{handedLock};
        endedFrame = frame;
        for (HandedCall& handed : handedCalls) {
            if (handed.state == CallState::Waiting)
                handed.state = CallState::NeverRun;
        }
        sentWork.clear();
    }
    // The pieces held back for this frame have nothing left to run; left in the list, they would have the reminders of
    // a frame made later posted to this one's window.
    std::erase_if(putOff, [frame](const PutOffWork& piece) { return piece.frame == frame; });
    handedChanged.Notify();
    sentWorkDone.Notify();
}

void BeginFrameCalls(HWND frame)
{
    const std::scoped_lock held{handedLock};
    if (endedFrame == frame)
        endedFrame = nullptr;
}
