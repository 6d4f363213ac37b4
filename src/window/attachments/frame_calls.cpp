#include "window/attachments/frame_calls.h"

#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_lock.h"
#include "window/menus/menu_handle.h"

#include <morvane/diagnostics.h>
#include <morvane/events.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace {

// The calls that threads hand to the frame's thread while they wait, by number. The frame's thread runs only a call
// that is still waiting; its thread takes it out when it stops waiting, which it does only when the call is not
// running.
enum class CallState { Waiting, Running, Done, NeverRun };

struct HandedCall {
    LPARAM number;
    std::function<LRESULT()> call;
    // Whether the caller was answering a message sent to it, which the frame's thread may be waiting for.
    bool answering = false;
    // Whether the caller holds the turn to destroy windows, which the frame's thread may be waiting for.
    bool holdsTurn = false;
    DWORD caller = 0;
    // The changes that the call carries (HandChangeToFrameThread): its caller held them as it handed the call over, and
    // lets them go only once the call has run.
    std::vector<const void*> changes;
    LRESULT result = 0;
    CallState state = CallState::Waiting;
    // Whether the system refused to deliver it and it was posted (HandToFrameThreadUntilRun): its message then comes
    // after the calls handed later, which take it in ahead of themselves (RunFrameCall), and a frame's thread that
    // waits for the turn to destroy windows, which its caller may hold, takes it from here
    // (RunRefusedCallsOfTurnHolder).
    bool refused = false;
};

// Held over the list alone, never over a call or a wait.
std::mutex handedLock;
std::list<HandedCall> handedCalls;
LPARAM lastHanded = 0;
// The frame whose window went, whose calls all stay unrun, until the system gives a new frame the same handle.
HWND endedFrame = nullptr;
// Told when a call has run or will never run, and when the frame's thread has left a walk or a call in which it put
// a call off.
WakeSignal handedChanged;
std::atomic<unsigned> walksEnded = 0;
// Set by the holder of the turn to destroy windows when the system refuses to deliver one of its calls or a reminder of
// its work; waited for by the frame's thread in its waits for the turn, which take nothing from its queue, where the
// refused message lies posted.
HANDLE TurnHolderCallRefused()
{
    static const HANDLE refused = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return refused;
}
// Set by the frame's thread when it puts a call off; only that thread reads it.
bool callPutOff = false;
// How deep the frame's thread is in running calls, handed ones and its own requests of the system's MDI code
// (RunAsFrameCall); only that thread uses it. `callsRunningSeen` below is the same depth for other threads, under the
// lock of the handed calls: both change together, in FrameCallBegins and FrameCallEnds alone.
int callsRunning = 0;
// Whether this thread holds the turn to destroy windows, and which thread does. The turn's own record of its holder
// is set first and cleared last, so this copy trails it: see NoteDestroyTurnHeld.
thread_local bool destroyTurnHeld = false;
std::atomic<DWORD> turnHolder = 0;
// A message put off until the outermost change of its window's thread ends (PutOffUntilChangesEnd), or until the
// frame's outermost running call ends (PutOffUntilFrameCallsEnd, PostOnceFrameCallsEnd).
struct PutOffMessage {
    HWND window;
    UINT message;
    WPARAM wParam = 0;

    bool operator==(const PutOffMessage&) const = default;
};
// The changes that this thread holds (NoteChangeHeld), outermost first, which the calls that carry them are marked
// with, and the windows whose menus they are using. Plain data: the compiler's emulated thread_local objects are not
// destroyed soundly on threads that the C run-time did not start, which most of the library's are. Changes nested
// deeper than `room` are counted but carried by no call, and may be using any window's menu.
struct ChangesHeld {
    static constexpr int room = 16;

    const void* changes[room];
    HWND windows[room];
    int depth;
    // The messages put off until the outermost change ends (PutOffUntilChangesEnd), each once, in the order in which
    // they came. Made with the first and freed as the outermost change ends, which it does also when it is unwound, so
    // that nothing of it outlives the change, however many windows the thread has.
    std::vector<PutOffMessage>* putOff;
};
thread_local ChangesHeld changesHeld{};
// How many waits for the turn to destroy windows the frame's thread is in, and the changes that its waits wait for,
// innermost last; only that thread uses them.
int turnWaits = 0;
std::vector<const void*> changeWaits;

// Work that threads sent the frame's thread without waiting for it, by number, until it has run or never will. Under
// the same lock as the handed calls.
struct SentWork {
    LPARAM number;
    HWND frame;
    HWND window;
    std::function<void()> work;
    // Whether the sender was answering a message sent to it, which a call that the frame's thread runs may be waiting
    // for.
    bool answering = false;
    DWORD sender = 0;
    // Whether the frame's thread has taken it in (RunSentWork), to run now or put off: a piece is taken in once, by its
    // own message or ahead of a later piece of its sender's.
    bool taken = false;
    // Whether the system refused to send its message, which was posted instead and so comes after the sender's later
    // pieces and every reminder.
    bool posted = false;
};
std::list<SentWork> sentWork;
// The frame's running calls as other threads see them, under the same lock: how deep the frame's thread is in them (as
// `callsRunning`), which thread that is, and the messages put off until the outermost ends (PutOffUntilFrameCallsEnd),
// each once, in the order in which they came.
int callsRunningSeen = 0;
DWORD callsThread = 0;
std::vector<PutOffMessage> putOffUntilCallsEnd;
LPARAM lastSent = 0;
// Told when sent work has run or never will.
WakeSignal sentWorkDone;

// The frame's thread's own: the work that other threads sent it, put off until no walk of a menu runs on it, in the
// order in which it came. Work that the running calls do not wait for also waits until no call runs.
struct PutOffWork {
    std::function<void()> work;
    bool awaited;
    // The thread that sent it.
    DWORD sender;
    // The frame that it was sent to.
    HWND frame;
};
std::deque<PutOffWork> putOff;
bool runningPutOff = false;

std::list<HandedCall>::iterator FindHanded(LPARAM number)
{
    return std::ranges::find(handedCalls, number, &HandedCall::number);
}

CallState StateOf(LPARAM number)
{
    const std::scoped_lock held{handedLock};
    return FindHanded(number)->state;
}

// 0 when the frame's window has gone.
LPARAM EnterHanded(HWND frame, std::function<LRESULT()> call, bool carriesChanges)
{
    const bool answering = InSendMessage();
    std::vector<const void*> changes;
    if (carriesChanges)
        changes.assign(changesHeld.changes, changesHeld.changes + std::min(changesHeld.depth, ChangesHeld::room));
    const std::scoped_lock held{handedLock};
    if (frame == endedFrame)
        return 0;
    lastHanded = lastHanded == std::numeric_limits<LPARAM>::max() ? 1 : lastHanded + 1;
    handedCalls.push_back(
        {lastHanded, std::move(call), answering, destroyTurnHeld, GetCurrentThreadId(), std::move(changes)});
    return lastHanded;
}

// The frame's thread has left the walk or the call in which it put a call off: its caller hands it again.
void PutOffEnded()
{
    if (!std::exchange(callPutOff, false))
        return;
    ++walksEnded;
    handedChanged.Notify();
}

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
                                      .waitingFor = "a call handed to the frame's thread",
                                      .reportLimit = false,
                                      .letThreadLockGo = true,
                                      .threadLockLetGo = letOthersIn});
}

// Whether the frame's thread waits for the turn to destroy windows and the thread holds it: the holder may keep the
// turn until its calls and its work have run. The live holder is read, so the answer ends with its hold.
bool TurnAwaited(DWORD thread)
{
    return turnWaits > 0 && thread != 0 && thread == turnHolder.load();
}

// Under the lock of the handed calls: whether the frame's thread waits for a change that the call carries. A call that
// has not begun carries a change that lasts, since its caller lets the change go only once it has stopped waiting for
// the call, so no later call of that thread is taken for it.
bool ChangeAwaited(const HandedCall& handed)
{
    return std::ranges::any_of(
        handed.changes, [](const void* change) { return std::ranges::find(changeWaits, change) != changeWaits.end(); });
}

// Whether the frame's thread, inside a running call, may run the piece: the call may be waiting for its sender, or
// the frame's thread for the turn to destroy windows, which the sender holds until its window's work has run.
bool RunsInsideACall(const PutOffWork& piece)
{
    return piece.awaited || TurnAwaited(piece.sender);
}

// Each piece in a walk of its own, which puts off what comes meanwhile behind the work that waits here already. While
// a call runs, only the work that it may be waiting for runs; the rest keeps its order until no call runs.
void RunPutOff()
{
    if (runningPutOff)
        return;
    runningPutOff = true;
    const Finally over{[] { runningPutOff = false; }};
    for (auto next = putOff.begin(); next != putOff.end();) {
        if (callsRunning > 0 && !RunsInsideACall(*next)) {
            ++next;
            continue;
        }
        const std::function<void()> work = std::move(next->work);
        putOff.erase(next);
        {
            const Unwound<SystemMenuWalk> walk;
            work();
        }
        next = putOff.begin();
    }
}

// Once the last running call is over, outside a walk: the work held back meanwhile runs.
void RunPutOffOnceNoCallRuns()
{
    if (callsRunning == 0 && !SystemMenuWalk::Active())
        RunPutOff();
}

// As the last running call is left, also by unwinding, which must run no such work: a reminder posted to the frame
// runs the work held back meanwhile from the frame's loop, since its senders may be waiting for it, a closing window
// with the turn to destroy windows held among them. It is posted at a normal end too, before the call's end runs that
// work at once; the frame's loop then finds nothing left.
void RemindOfPutOff()
{
    if (!putOff.empty())
        PostMessageA(putOff.front().frame, QUERY_MDIDEFAULT, 0, 0);
}

// Before a call of a thread whose earlier pieces of work are held back: they run first, since the thread sent them
// first. Answers whether they all ran.
bool RunEarlierWorkOf(DWORD caller)
{
    bool held = false;
    for (PutOffWork& earlier : putOff) {
        if (earlier.sender == caller) {
            earlier.awaited = true;
            held = true;
        }
    }
    if (!held)
        return true;
    RunPutOff();
    return std::ranges::none_of(putOff, [caller](const PutOffWork& earlier) { return earlier.sender == caller; });
}

// A thread's work runs in the order in which it was sent, since a later piece of a window's may undo an earlier one:
// work that a running call waits for takes the same thread's earlier pieces with it. The caller runs what may run once
// it has put off all that it takes in (RunPutOff).
void PutOff(std::function<void()> work, bool awaited, DWORD sender, HWND frame)
{
    if (awaited) {
        for (PutOffWork& earlier : putOff)
            earlier.awaited = earlier.awaited || earlier.sender == sender;
    }
    putOff.push_back({std::move(work), awaited, sender, frame});
}

} // namespace

namespace {

// A frame's thread that waits for a change that this thread holds runs only those of this thread's calls that carry
// the change and those handed from inside a message that this thread answers: any other would wait for the change to
// end, and the change for the call. The work that this thread sent there and that was held back waits as long, also
// when this thread now answers a message: most of it was sent outside one. The checked build stops the thread that
// hands such a call over, or that waits for its work (`answeringExempts` false), naming the rule in `broken`.
void CheckNoCallPastTheChange([[maybe_unused]] bool carriesChanges, [[maybe_unused]] bool answeringExempts,
                              [[maybe_unused]] const char* broken)
{
#ifdef MORVANE_CHECKED
    if (changesHeld.depth > 0 && !carriesChanges && !(answeringExempts && InSendMessage()))
        StopForBrokenThreadRule(broken);
#endif
}

// `keptOnRefusal`: a call that must run on the frame's thread or not at all, which a refusal of the system's does not
// end while the frame's window is there.
FrameCall HandOver(HWND frame, std::function<LRESULT()> call, bool carriesChanges, bool keptOnRefusal)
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
        while (!SettleHanded(number))
            WaitForFrame(number, CallState::Running, walksEnded.load(), INFINITE, &settling);
        LeaveHanded(number);
    }};
    const DWORD start = GetTickCount();
    bool reported = false;
    bool refusalReported = false;
    for (;;) {
        const unsigned walksSeen = walksEnded.load();
        const CallState state = StateOf(number);
        if (state == CallState::Done || state == CallState::NeverRun)
            break;
        // Delivered as a sent message, which the frame's thread answers in its waits as well as in its loops. A call
        // that the frame's thread put off inside a walk is handed again once the walk is over.
        if (state == CallState::Waiting && !SendNotifyMessageA(frame, QUERY_FRAMECALL, 0, number)) {
            if (keptOnRefusal && IsWindow(frame)) {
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
                if (destroyTurnHeld)
                    SetEvent(TurnHolderCallRefused());
                if (WaitForFrame(number, state, walksSeen, otherThreadHangBound, &letOthersIn) ==
                        WaitEnd::LimitReached &&
                    !IsWindow(frame))
                    SettleHanded(number);
                continue;
            }
            if (IsWindow(frame))
                WslDebug$Diagnostic("Error: a call could not be handed to the frame's thread\r\n");
            SettleHanded(number);
            continue;
        }
        // A call that runs is waited for to its end, however long: it may refer to this thread's stack. One that waits
        // for the frame's thread waits until that thread comes to it; the bound only makes this thread look whether the
        // frame's window is still there, report once that it is stuck, and hand the call again at the loop's top, which
        // the frame's thread decides on as on any call handed again, so that the bound changes nothing of where it
        // runs.
        if (state == CallState::Running) {
            WaitForFrame(number, state, walksSeen, INFINITE, &letOthersIn);
            continue;
        }
        if (WaitForFrame(number, state, walksSeen, otherThreadHangBound, &letOthersIn) != WaitEnd::LimitReached)
            continue;
        // A frame's thread that ended took its window with it, without the window hearing of it.
        if (!IsWindow(frame))
            SettleHanded(number);
        else if (!std::exchange(reported, true))
            WslDebug$Diagnostic("Error: the frame's thread has not come to a call in %lu ms; the call waits on\r\n",
                                GetTickCount() - start);
    }
    const std::scoped_lock held{handedLock};
    const HandedCall& handed = *FindHanded(number);
    if (handed.state == CallState::Done)
        return {FrameCallEnd::Ran, handed.result};
    if (!IsWindow(frame) || frame == endedFrame)
        return {FrameCallEnd::FrameGone};
    return {FrameCallEnd::NotBegun};
}

} // namespace

FrameCall HandToFrameThread(HWND frame, std::function<LRESULT()> call)
{
    return HandOver(frame, std::move(call), false, false);
}

FrameCall HandToFrameThreadUntilRun(HWND frame, std::function<LRESULT()> call)
{
    return HandOver(frame, std::move(call), false, true);
}

FrameCall HandChangeToFrameThread(HWND frame, std::function<LRESULT()> call)
{
    return HandOver(frame, std::move(call), true, true);
}

void NoteChangeHeld(const void* change, bool held, HWND window)
{
    if (!held) {
        changesHeld.depth = std::max(changesHeld.depth - 1, 0);
        // Posted, not run: the change's holder goes on from here, with whatever the change belongs to still in use.
        if (changesHeld.depth == 0 && changesHeld.putOff) {
            const std::unique_ptr<std::vector<PutOffMessage>> putOff{std::exchange(changesHeld.putOff, nullptr)};
            for (const PutOffMessage& due : *putOff)
                PostMessageA(due.window, due.message, due.wParam, 0);
        }
        return;
    }
    if (changesHeld.depth < ChangesHeld::room) {
        changesHeld.changes[changesHeld.depth] = change;
        changesHeld.windows[changesHeld.depth] = window;
    }
    ++changesHeld.depth;
}

bool HoldsChanges()
{
    return changesHeld.depth > 0;
}

bool ChangeUsesMenuOf(HWND window)
{
    if (changesHeld.depth > ChangesHeld::room)
        return true;
    const std::span windows{changesHeld.windows, static_cast<std::size_t>(changesHeld.depth)};
    return window && std::ranges::find(windows, window) != windows.end();
}

bool ClosingWaitsForChanges(HWND window)
{
    return ChangeUsesMenuOf(window) || (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
}

bool PutOffUntilChangesEnd(HWND window, UINT message)
{
    if (changesHeld.depth == 0)
        return false;
    if (!changesHeld.putOff)
        changesHeld.putOff = new std::vector<PutOffMessage>;
    const PutOffMessage putOff{window, message};
    // Kept, never posted now: a loop that takes posted messages inside the change, a modal one that the program's code
    // runs in one of its waits, would take it and put it off again, over and over.
    if (std::ranges::find(*changesHeld.putOff, putOff) == changesHeld.putOff->end())
        changesHeld.putOff->push_back(putOff);
    return true;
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
    if (!InSendMessage())
        return false;
    const std::scoped_lock held{handedLock};
    return FrameCallRunsElsewhere();
}

bool PutOffUntilFrameCallsEnd(HWND window, UINT message)
{
    if (!InSendMessage())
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

// Runs the piece numbered so, once, and takes it out of the list, also when it is left by unwinding: its window's
// thread may wait for it.
std::function<void()> SentPiece(LPARAM number)
{
    return [number] {
        std::function<void()> work;
        {
            const std::scoped_lock held{handedLock};
            const auto found = std::ranges::find(sentWork, number, &SentWork::number);
            if (found == sentWork.end())
                return;
            work = std::move(found->work);
        }
        const Finally done{[number] {
            {
                const std::scoped_lock held{handedLock};
                std::erase_if(sentWork, [number](const SentWork& sent) { return sent.number == number; });
            }
            sentWorkDone.Notify();
        }};
        work();
    };
}

// A piece taken in, as the frame's thread puts it off, copied under the lock of the handed calls.
struct TakenPiece {
    LPARAM number;
    bool answering;
    DWORD sender;
    HWND frame;
};

// Under the lock of the handed calls: notes the piece taken in, for the frame's thread to put it off behind the others
// or run it.
void TakeIn(SentWork& sent, std::vector<TakenPiece>& taking)
{
    sent.taken = true;
    taking.push_back({sent.number, sent.answering, sent.sender, sent.frame});
}

// Puts off the pieces taken in, in order, before any of them runs: a piece that runs answers sent messages, and a
// later piece that comes in there must come behind all of them. Like a call handed over, a piece runs inside a running
// call only for a sender that the call may wait for: it is the system's MDI code, which must not run in the middle of
// another window's.
void PutOffTaken(const std::vector<TakenPiece>& taking)
{
    for (const TakenPiece& piece : taking)
        PutOff(SentPiece(piece.number), piece.answering, piece.sender, piece.frame);
}

// The pieces that the system refused to send and that were posted, of one sender or of all (0), not taken in yet.
// Answers whether it took any.
bool TakeInPosted(DWORD sender)
{
    std::vector<TakenPiece> taking;
    {
        const std::scoped_lock held{handedLock};
        for (SentWork& sent : sentWork) {
            if (sent.posted && !sent.taken && (sender == 0 || sent.sender == sender))
                TakeIn(sent, taking);
        }
    }
    PutOffTaken(taking);
    return !taking.empty();
}

} // namespace

namespace {

// Before a call, the calls handed before it whose delivery the system refused, and that were posted, are decided in the
// order in which they were handed, as they would have been had they come in that order: posted, they come after every
// sent call, and run after them, a report of an activation asked before another's undoing that later one. Each is
// decided as any call that comes in: it may run, or be put off again where it must wait.
void DecideEarlierRefused(LPARAM number)
{
    std::vector<LPARAM> earlier;
    {
        const std::scoped_lock held{handedLock};
        const auto found = FindHanded(number);
        if (found == handedCalls.end())
            return;
        for (auto call = handedCalls.begin(); call != found; ++call) {
            if (call->refused && call->state == CallState::Waiting)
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

namespace {

// On the frame's thread, as a wait for the turn to destroy windows begins: a holder whose call was put off before
// hands it again now, and it runs; its work held back before runs here.
void LookForTurnHolder()
{
    PutOffEnded();
    if (!SystemMenuWalk::Active())
        RunPutOff();
}

} // namespace

FrameWaitForChange::FrameWaitForChange(HWND frame, const void* change)
    : onFrame_{frame && GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId()}
{
    if (!onFrame_)
        return;
    changeWaits.push_back(change);
    // The call that carries the change may have been put off before: its caller hands it again now.
    PutOffEnded();
}

FrameWaitForChange::~FrameWaitForChange()
{
    if (onFrame_)
        changeWaits.pop_back();
}

bool BeginFrameTurnWait(HWND frame)
{
    if (!frame || GetWindowThreadProcessId(frame, nullptr) != GetCurrentThreadId())
        return false;
    ++turnWaits;
    LookForTurnHolder();
    return true;
}

void EndFrameTurnWait()
{
    --turnWaits;
}

HANDLE FrameTurnWaitWake()
{
    return TurnHolderCallRefused();
}

void RunRefusedCallsOfTurnHolder()
{
    if (turnWaits == 0)
        return;
    std::vector<LPARAM> refused;
    {
        const std::scoped_lock held{handedLock};
        for (const HandedCall& handed : handedCalls) {
            if (handed.refused && handed.state == CallState::Waiting && handed.holdsTurn && TurnAwaited(handed.caller))
                refused.push_back(handed.number);
        }
    }
    // Each as if the system had delivered it now; RunFrameCall decides on it afresh, and its caller may have stopped
    // waiting for it meanwhile.
    for (const LPARAM number : refused)
        RunFrameCall(number);
    // And the work held back, with the posted pieces, as a reminder of it would: the holder's refused reminder wakes
    // the wait too.
    TakeInPosted(0);
    if (!SystemMenuWalk::Active())
        RunPutOff();
}

void NoteDestroyTurnHeld(bool held)
{
    destroyTurnHeld = held;
    turnHolder = held ? GetCurrentThreadId() : 0;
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

bool SendToFrameThread(HWND frame, HWND window, std::function<void()> work)
{
    const bool answering = InSendMessage();
    LPARAM number = 0;
    {
        const std::scoped_lock held{handedLock};
        if (frame == endedFrame)
            return false;
        lastSent = lastSent == std::numeric_limits<LPARAM>::max() ? 1 : lastSent + 1;
        number = lastSent;
        sentWork.push_back({number, frame, window, std::move(work), answering, GetCurrentThreadId()});
    }
    if (SendNotifyMessageA(frame, QUERY_MDIDEFAULT, 0, number))
        return true;
    // Refused, as with the frame's queue full, while the frame's window is there: dropped, the piece would leave the
    // frame's bar, its caption or its note of maximized children apart from the window for good. So it stays and goes
    // posted. Posted, its message comes after the later pieces that this thread sends; each of those takes it in ahead
    // of itself (RunSentWork), and so does a later call of this thread's, so it keeps its place among them.
    if (IsWindow(frame)) {
        {
            const std::scoped_lock held{handedLock};
            if (const auto found = std::ranges::find(sentWork, number, &SentWork::number); found != sentWork.end())
                found->posted = true;
        }
        WslDebug$Diagnostic("Error: work for an MDI window could not be sent to the frame's thread; it is posted\r\n");
        if (PostMessageA(frame, QUERY_MDIDEFAULT, 0, number))
            return true;
    }
    {
        const std::scoped_lock held{handedLock};
        const auto found = std::ranges::find(sentWork, number, &SentWork::number);
        // Taken in meanwhile by the frame's thread, ahead of another's piece or at a reminder: it runs.
        if (found != sentWork.end() && found->taken)
            return true;
        if (found != sentWork.end())
            sentWork.erase(found);
    }
    sentWorkDone.Notify();
    if (IsWindow(frame))
        WslDebug$Diagnostic("Error: work for an MDI window could not be posted to the frame's thread either; it is "
                            "dropped\r\n");
    return false;
}

void RunSentWork(LPARAM number)
{
    // A reminder: the work held back may run now, and with it the posted pieces, whose senders may be waiting for them
    // (WaitForWorkSentFor) where the frame's thread takes nothing from its queue.
    if (number == 0) {
        TakeInPosted(0);
        if (!SystemMenuWalk::Active())
            RunPutOff();
        return;
    }
    std::vector<TakenPiece> taking;
    {
        const std::scoped_lock held{handedLock};
        const auto found = std::ranges::find(sentWork, number, &SentWork::number);
        // Gone with the frame's window (EndFrameCalls), which the frame's thread may be answering messages in as it
        // goes: nothing is left to run, and its number never comes back. Or taken in already, ahead of a later piece.
        if (found == sentWork.end() || found->taken)
            return;
        // The sender's earlier pieces for this frame that have not come in yet were posted, and come before it: the
        // list holds the pieces in the order in which they were sent.
        for (auto earlier = sentWork.begin(); earlier != found; ++earlier) {
            if (!earlier->taken && earlier->sender == found->sender && earlier->frame == found->frame)
                TakeIn(*earlier, taking);
        }
        TakeIn(*found, taking);
    }
    PutOffTaken(taking);
    if (!SystemMenuWalk::Active())
        RunPutOff();
}

void WaitForWorkSentFor(HWND window)
{
#ifdef MORVANE_CHECKED
    // Only another thread's frame runs the work; the frame's own thread sends it none.
    if (GetWindowThreadProcessId(GetAncestor(window, GA_ROOT), nullptr) != GetCurrentThreadId())
        CheckNoCallPastTheChange(false, false,
                                 "Frame call rule broken: a wait for the work sent to the frame's thread while the "
                                 "thread holds the change of a menu; a frame that waits for the change would run that "
                                 "work only after it\r\n");
#endif
    // The frame's thread may be waiting for the turn to destroy windows, which this thread may hold, and not run the
    // work until it is reminded: the work of the turn's holder runs in that wait.
    std::vector<HWND> frames;
    {
        const std::scoped_lock held{handedLock};
        for (const SentWork& sent : sentWork) {
            if (sent.window == window && std::ranges::find(frames, sent.frame) == frames.end())
                frames.push_back(sent.frame);
        }
    }
    // A reminder that the system refuses is posted for the frame's loop, and a frame's thread that waits for the turn,
    // which takes nothing from its queue, is woken to run the work held back, as it runs the turn holder's refused
    // calls.
    for (const HWND frame : frames) {
        if (SendNotifyMessageA(frame, QUERY_MDIDEFAULT, 0, 0) || !IsWindow(frame))
            continue;
        PostMessageA(frame, QUERY_MDIDEFAULT, 0, 0);
        if (destroyTurnHeld)
            SetEvent(TurnHolderCallRefused());
    }
    // A frame's thread that ended took its window with it, without the window hearing of it: its work never runs.
    const auto allRun = [window] {
        const std::scoped_lock held{handedLock};
        return std::ranges::none_of(
            sentWork, [window](const SentWork& sent) { return sent.window == window && IsWindow(sent.frame); });
    };
    const DWORD start = GetTickCount();
    bool reported = false;
    ThreadLockLetGo letOthersIn;
    const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false, .threadLockLetGo = &letOthersIn};
    while (WaitAnsweringSentMessages(sentWorkDone, allRun, options) == WaitEnd::LimitReached) {
        if (!std::exchange(reported, true))
            WslDebug$Diagnostic(
                "Error: the frame's thread has not run what window %p sent it in %lu ms; it waits on\r\n",
                static_cast<void*>(window), GetTickCount() - start);
    }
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
