#include "foundation/process/close_down.h"

#include "foundation/errors/exception_report.h"
#include "foundation/errors/unwinding.h"
#include "foundation/os/heap_hold.h"
#include "foundation/os/text_layout_lock.h"
#include "foundation/os/system_code.h"
#include "foundation/os/system_function.h"
#include "foundation/process/library_init.h"
#include "foundation/process/module_registry.h"
#include "foundation/process/shared_block.h"
#include "foundation/stdlib/exit_list.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_lock.h"
#include "foundation/threads/thread_table.h"

#include <cstdint>
#include <mutex>
#include <utility>

namespace {

constexpr int haltExitCode = 255;

// Lets exactly one caller request a close-down, and exactly one finish it.
class StageGuard {
public:
    enum class Stage { Idle, Requested, Final, Ending };

    bool Request()
    {
        Stage idle = Stage::Idle;
        return stage.compare_exchange_strong(idle, Stage::Requested);
    }

    // The final stage of a close-down that ends the process once its exit procedures are over is marked so.
    bool EnterFinalStage(bool endsTheProcess = false, Stage* left = nullptr)
    {
        Stage seen = stage;
        do {
            if (seen == Stage::Final || seen == Stage::Ending)
                return false;
        } while (!stage.compare_exchange_weak(seen, endsTheProcess ? Stage::Ending : Stage::Final));
        if (left)
            *left = seen;
        return true;
    }

    // Back from the stage taken to the one before it, unless it has moved on since: for a request that nobody is left
    // to carry out.
    void TakeBack(Stage taken, Stage before) { stage.compare_exchange_strong(taken, before); }

    bool IsFinal() const
    {
        const Stage seen = stage;
        return seen == Stage::Final || seen == Stage::Ending;
    }

    bool EndsTheProcess() const { return stage == Stage::Ending; }

private:
    std::atomic<Stage> stage = Stage::Idle;
};

StageGuard closeDownGuard;
StageGuard exitJumpGuard;
// The close-down's stage before an exit jump's request entered its final one.
std::atomic<StageGuard::Stage> closeDownStageBeforeExitJump = StageGuard::Stage::Idle;
// The closing flag before the request of an exit or an exit jump that hands the close-down over.
std::atomic<bool> closingBeforeTheRequest = false;
std::atomic<int> storedExitCode = 0;
// The stored code before the request of an exit or an exit jump that hands the close-down over, and the code that the
// request stored: a request taken back counts as never made, and puts the one before back, unless the program has set
// another since.
std::atomic<int> exitCodeBeforeTheRequest = 0;
std::atomic<int> requestedExitCode = 0;
std::atomic<bool> closing = false;
// The thread that runs the exit procedures of a close-down that ends the process with them, once it runs them.
std::atomic<DWORD> exitProceduresThread = 0;
// The thread that handed such a close-down to the main thread and waits for the process's end.
std::atomic<DWORD> handingThread = 0;
// The same thread from the start of the hand-over, when it has a record of its own to make the hand-over's steps
// under their reports: it never goes back into the program from then on, unless the main thread cannot be stopped
// after all and the thread closes down itself.
std::atomic<DWORD> awaitingThread = 0;
// The same thread once the main thread has been made to stop and carries its close-down out.
std::atomic<DWORD> takenOverFrom = 0;
// What that thread makes the main thread carry out.
std::atomic<CloseDownMode> handedMode = CloseDownMode::Exit;

// Set by the next take-back of a hand-over's request (TakeBackTheRequest), for the threads whose own request came
// back while that hand-over was at work and that wait for it to be carried out or taken back. Each take-back sets the
// event and puts a fresh one in its place: a waiter that read the one set before still waits on it, and holds a use of
// it (TakeBackWakeUse), taken under `takeBackWakeLock` as it reads it; the take-back lets the use of the place go, and
// the last use closes the event. The lock is held over the place and the count alone, in a stretch that no stop may
// cut.
std::mutex takeBackWakeLock;
CountedEvent* takeBackWake = nullptr;

// Set, it stays set: it wakes every waiter that read it, however many, and those that come to it late.
CountedEvent* MakeTakeBackWake()
{
    return CountedEvent::Make(CountedEvent::Reset::Manual);
}

// The take-backs that wake those threads, counted as each begins, before the hand-over's mark is cleared: a thread
// whose request was refused and that then finds no hand-over at work tells one being taken back from none.
std::atomic<unsigned> takeBacksBegun = 0;
// The take-backs whose guards are let go again, counted just before each wakes those threads.
std::atomic<unsigned> takeBacksEnded = 0;

// What becomes of a hand-over that may be taken back, in one word that the hand-over's thread and the threads whose
// exit jumps it refused decide on: an exit jump of another thread's may not wait for it (the handing thread may wait
// for that thread's end), so it leaves its code to the hand-over and returns into the program, and the hand-over,
// should it be unwound, goes on with that exit jump instead of taking its request back and losing the exit jump with
// it. Whichever comes first decides: a take-back that came first has the exit jump wait for its end and be made again.
enum class HandOverEnd : std::uint32_t {
    // No hand-over that may be taken back is at work.
    Kept,
    Open,
    // An exit jump was left to the hand-over; the word holds its code.
    ExitJumpLeft,
    // Being taken back; the word holds the number of the take-back (takeBacksBegun, as it counts it).
    TakenBack,
};

constexpr std::uint64_t HandOverWord(HandOverEnd end, std::uint32_t value = 0)
{
    return static_cast<std::uint64_t>(end) << 32 | value;
}

constexpr HandOverEnd EndIn(std::uint64_t word)
{
    return static_cast<HandOverEnd>(word >> 32);
}

constexpr std::uint32_t ValueIn(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word);
}

std::atomic<std::uint64_t> handOverEnd = HandOverWord(HandOverEnd::Kept);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the word is decided on in an unwinding, which takes no lock");

// The dialogs of the reports of the thread that handed the close-down over that are being shown, and whether the main
// thread has begun to end the process. Each side makes its mark before it reads the other's, so either the main thread
// sees the dialog and waits for its answer, or the dialog sees the end begun and is not shown.
std::atomic<int> handedDialogsShown = 0;
std::atomic<bool> handedCloseDownEnding = false;
// Set as the last of those dialogs is answered; made by the first, before it is counted.
std::atomic<HANDLE> handedDialogAnswered = nullptr;

// On the main thread that carried out a close-down handed to it, just before it ends the process: a dialog of the
// handing thread's reports that is shown is answered first, however long its user takes, unless that thread ends.
void AwaitTheHandingThreadsDialogs()
{
    const DWORD handing = takenOverFrom;
    if (!handing || handing == GetCurrentThreadId())
        return;
    handedCloseDownEnding = true;
    if (!handedDialogsShown)
        return;
    const Owned<HANDLE> thread{OpenThread(SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, handing)};
    const HANDLE answered = handedDialogAnswered;
    if (!answered)
        return;
    constexpr char waitingFor[] = "the answer to a dialog of the thread that handed the close-down over";
    FailedWaitFallback fallback{waitingFor};
    // A user's answer may take any time: no hang to report.
    const WaitOptions options{.waitingFor = waitingFor, .reportHang = false, .letThreadLockGo = true};
    while (handedDialogsShown) {
        const HANDLE handles[] = {answered, thread.get()};
        const std::span<const HANDLE> watched{handles, thread ? 2u : 1u};
        const WaitEnd end = WaitAnsweringSentMessages(watched, options);
        if (thread && WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0)
            return;
        fallback.YieldedAfter(end);
    }
}

// The system's word that the process is ending, found as the library starts: looking a module up takes the loader's
// lock, which a thread that holds one of the library's locks, or asks whether it may pass one by, may not wait for.
BOOLEAN(WINAPI* shutdownInProgress)() = nullptr;

void FindShutdownWord()
{
    FindFunction(shutdownInProgress, GetModuleHandleA("ntdll.dll"), "RtlDllShutdownInProgress");
}

const LibraryInit findShutdownWord{{.priority = InitPriority::Threads, .processInit = FindShutdownWord}};

// Made as the library starts, so that a waiter has it before any request can be taken back.
const LibraryInit makeTakeBackWake{
    {.priority = InitPriority::Threads, .processInit = [] { takeBackWake = MakeTakeBackWake(); }}};

void WakeTheWaitersForTheHandOver()
{
    CountedEvent* const fresh = MakeTakeBackWake();
    if (!fresh) {
        WslDebug$Diagnostic("Error: thread %lu cannot wake the threads whose end of the program came back for the "
                            "hand-over that it takes back (error %lu); they wait on\r\n",
                            GetCurrentThreadId(), GetLastError());
        return;
    }
    CountedEvent* taken = nullptr;
    {
        const StopProofStretch unstopped;
        const std::scoped_lock held{takeBackWakeLock};
        taken = std::exchange(takeBackWake, fresh);
    }
    if (taken) {
        SetEvent(taken->Event());
        taken->LetGo();
    }
}

// A hand-over that may still be taken back: that of a thread with no record of its own, before it has made the main
// thread stop. Seen only once the hand-over has begun: a request refused in the moment between another thread's
// request and the start of its hand-over is not told apart.
bool AHandOverMayBeTakenBack()
{
    return handingThread && !awaitingThread;
}

// What a request reads before it is made, for a thread whose request is refused to tell whether a take-back may have
// refused it: one that had not ended as the request looked, or that began since, so that the take-backs begun now
// outnumber those ended then. The count of a take-back that began before the look may still be to come then, but only
// while its hand-over's mark stands. The event is read first, so that a take-back that ends after the look sets that
// event or one that it replaced.
struct TakeBackSeen {
    const TakeBackWakeUse wake;
    const unsigned ended = takeBacksEnded;

    bool MayHaveBeenRefusedByATakeBack() const { return takeBacksBegun != ended; }
};

// For the main thread whose own end of the program came back for such a hand-over, or for one taken back since
// `seen`: it waits, answering what other threads send it, until the hand-over makes it stop, which ends the wait as a
// halt ends any (it then carries the close-down out), or is taken back, when it answers true and the caller asks
// again. Answers false at once for another thread, and for a request that came back for anything else.
bool AwaitedTheTakeBack(const TakeBackSeen& seen)
{
    const HANDLE wake = seen.wake.Event();
    // The hand-over's mark is read before the count: a take-back clears it only once counted.
    if (!wake || !OnTheMainThread() || (!AHandOverMayBeTakenBack() && !seen.MayHaveBeenRefusedByATakeBack()))
        return false;
    constexpr char waitingFor[] = "another thread's hand-over of the close-down to be carried out or taken back";
    FailedWaitFallback fallback{waitingFor};
    // The hand-over waits for what the program's code does in its wait: no hang to report.
    const WaitOptions options{.waitingFor = waitingFor, .reportHang = false, .letThreadLockGo = true};
    while (WaitForSingleObject(wake, 0) != WAIT_OBJECT_0)
        fallback.YieldedAfter(WaitAnsweringSentMessages(wake, options));
    return true;
}

// For an exit jump of a thread other than the main one, refused for another thread's hand-over: left to that
// hand-over where it may still be taken back, which then goes on with it rather than take its request back
// (TakeBackFrame). The caller may not wait for that hand-over, since the handing thread may wait for the caller's end
// (the program's code in its stop's waits), and returns into the program, as for any hand-over at work. A take-back
// that began first has left those waits: the caller waits for its end, answering what other threads send it, and
// answers true to ask again; so too for one that refused the request and is over or past its word by now (another
// hand-over may have begun since). False otherwise.
bool AwaitedTheTakeBackOrLeftTheExitJump(int exitCode, const TakeBackSeen& looked)
{
    std::uint64_t seen = HandOverWord(HandOverEnd::Open);
    if (handOverEnd.compare_exchange_strong(
            seen, HandOverWord(HandOverEnd::ExitJumpLeft, static_cast<std::uint32_t>(exitCode))))
        return false;
    const bool takenBack = EndIn(seen) == HandOverEnd::TakenBack;
    if (!takenBack && (EndIn(seen) == HandOverEnd::ExitJumpLeft || !looked.MayHaveBeenRefusedByATakeBack()))
        return false;
    const unsigned number = takenBack ? ValueIn(seen) : takeBacksBegun.load();
    // The take-back counts itself ended before it sets the event in place: taken before that count is read, the use's
    // event is set by that take-back, or was by an earlier one.
    const TakeBackWakeUse wake;
    if (static_cast<int>(takeBacksEnded - number) >= 0)
        return true;
    if (!wake.Event())
        return false;
    constexpr char waitingFor[] = "another thread's take-back of its hand-over of the close-down";
    FailedWaitFallback fallback{waitingFor};
    const WaitOptions options{.waitingFor = waitingFor, .letThreadLockGo = true};
    while (WaitForSingleObject(wake.Event(), 0) != WAIT_OBJECT_0)
        fallback.YieldedAfter(WaitAnsweringSentMessages(wake.Event(), options));
    return true;
}

// For an exit jump refused for another thread's hand-over: true when it is to be asked again. One that may not be
// left to a hand-over returns into its caller, which waits for the take-back itself.
bool AskAgainAfterTheTakeBack(int exitCode, const TakeBackSeen& seen, bool leftToAHandOver)
{
    if (OnTheMainThread())
        return AwaitedTheTakeBack(seen);
    return leftToAHandOver && AwaitedTheTakeBackOrLeftTheExitJump(exitCode, seen);
}

// A started thread that has not ended yet. Those that are closing down themselves do not wait for each other. A thread
// that the language did not start is the program's, which may run as long as it likes: its handle only tells its end.
// The children that wait for their start of the caller, of the main thread and of the program's own threads are
// started first, under the table, where a START lists its child and gives the record its handle: a child that is found
// is started, and one not listed yet is not found (its creator lists it later, and the next look starts it). A thread
// of the program's own might never start its children, since it need not come back to the library; a started thread
// decides when its children start, and this wait waits for it, whose end starts them; the children of one that has
// ended without that end (killed from outside) are started as the main thread's are. A look that finds none is the
// last, and no thread of START's begins after it.
Owned<HANDLE> ThreadToWaitFor(const THREAD* caller)
{
    const bool callerIsStarted = caller && !caller->IsMain() && !caller->IsAttached();
    const auto locked = LockedThreadList();
    ThreadListIterator iterator;
    for (THREAD* creator = ThreadListFirst(&iterator); creator; creator = ThreadListNext(&iterator)) {
        if (creator == caller || creator->IsMain() || creator->IsAttached() ||
            (creator->handle && WaitForSingleObject(creator->handle, 0) != WAIT_TIMEOUT))
            ReleasePendingThreads(creator);
    }
    ThreadListFirst(&iterator);
    while (const THREAD* thread = ThreadListNext(&iterator)) {
        if (!thread->handle || thread->IsAttached() || (callerIsStarted && thread->isClosingDown))
            continue;
        if (WaitForSingleObject(thread->handle, 0) == WAIT_TIMEOUT)
            return DuplicateOf(thread->handle);
    }
    StopStartingThreads();
    return {};
}

// A started thread may need the program's thread lock to end (its body takes it as it begins, its code after an
// ACCEPT and its handlers run holding it) or send to the waiting thread, so the lock is let go for the whole wait,
// once, and taken back at its end, and the wait answers what other threads send meanwhile. A wait past
// otherThreadHangBound is reported in the diagnostic log once, naming the waiting thread (not the one it waits for),
// and goes on: only a hung thread takes so long. A started thread that ends the program halts the waiting thread,
// maybe in this wait, which the halt then ends at once, as it ends every wait for another thread.
void WaitForStartedThreads()
{
    THREAD* caller = ThreadSlot::Get();
    if (caller)
        caller->isClosingDown = true;
    constexpr char waitingFor[] = "a started thread to end";
    ThreadLockLetGo letOthersIn;
    FailedWaitFallback fallback{waitingFor};
    for (;;) {
        // Each pass, since the program code that the wait answers (a window procedure, a hook) may START a thread,
        // which waits for its start as this one's child, and so may the main thread when this one closes it down, or a
        // thread of the program's own: left unstarted, it would never end.
        const Owned<HANDLE> thread = ThreadToWaitFor(caller);
        if (!thread)
            break;
        const WaitOptions options{.waitingFor = waitingFor, .threadLockLetGo = &letOthersIn};
        fallback.YieldedAfter(WaitAnsweringSentMessages(thread.get(), options));
    }
}

void CloseMainRecord(MainThread& main)
{
    if (InterlockedExchange(&main.closed, 1))
        return;
    if (main.shutdown)
        main.shutdown();
    CloseThreadObjects(main);
}

void ReleaseProgram()
{
    constexpr int withTheProcess = 1;
    SharedBlock$ReleaseMainWindowState(RtlState());
    if (ProgramModule())
        __systerm(ProgramInstance(), ProgramModule(), withTheProcess);
}

// Leaves out of the thread's chain of exception frames, for as long as it lives, every frame inside those that the
// system put there as it started the thread: what the frames made meanwhile let pass goes to the thread start's own,
// which hands it to the program's top-level filter and then to the system's last chance. A frame of the system's that
// it put for a call of the thread's code (a sent message handed to a window procedure of a thread that the program
// started itself) is left out too, though nothing of the library's lies outside it: it could take the exception and
// return from that call into the program.
class OuterFramesLeftOut {
public:
    OuterFramesLeftOut()
    {
        ExceptionFrame::SetInnermost(ExceptionFrame::InnermostOfOuterRun(IsInThreadStartCode, HoldsACallFromOtherCode));
    }
    OuterFramesLeftOut(const OuterFramesLeftOut&) = delete;
    ~OuterFramesLeftOut() { ExceptionFrame::SetInnermost(chain); }

private:
    ExceptionFrame* const chain = ExceptionFrame::Innermost();
};

// The frame inside those kept that no unwind passes. An unwind aimed at a frame of the program's left out (a jump of
// the program's code out of the step to a point that it set before the hand-over, an outer ACCEPT loop's end) would
// find its target gone and end the process in the system's unwinder: once every frame inside this one has cleaned up,
// it ends here instead, and the step is reported and made again. An exception that it passes on goes to the kept
// frames, whose handler may take it and unwind the thread to itself on its way to the end of the process: that unwind,
// the next to come once an exception was passed on, is let through.
struct UnwindStop : ExceptionFrame {
    UnwindStop() : ExceptionFrame{OnException} {}

    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
    {
        auto& stop = *static_cast<UnwindStop*>(frame);
        if (!IsUnwinding(*record)) {
            stop.passedOn = true;
            return ExceptionContinueSearch;
        }
        if (std::exchange(stop.passedOn, false))
            return ExceptionContinueSearch;
        __builtin_longjmp(stop.resume, 1);
    }

    bool passedOn = false;
    void* resume[5];
};

// Answers false when an unwind out of the call was stopped.
[[gnu::noinline]] bool RanToItsEnd(void (*call)(void*), void* argument)
{
    UnwindStop stop;
    if (__builtin_setjmp(stop.resume) == 0) {
        call(argument);
        return true;
    }
    // The unwinder called the frame's handler under a frame of its own.
    ExceptionFrame::SetInnermost(&stop);
    return false;
}

void SayTheUnwindWasStopped()
{
    WslDebug$Diagnostic("Error: thread %lu unwound its wait for the close-down that it asked for towards the program's "
                        "code that asked for it; the unwinding was stopped there, and it waits on\r\n",
                        GetCurrentThreadId());
}

// A guard of the library's that takes whatever the guards of the program would, for a thread that has no record:
// the raise is held there, and said in the log.
struct RaiseHeld final : CPPEH {
    explicit RaiseHeld(void (*body)(void*), void* argument) : CPPEH{catchAll}, body{body}, argument{argument} {}
    void MOR_CDECL Body() override { body(argument); }
    bool MOR_CDECL CatchAll() override
    {
        WslDebug$Diagnostic("Error: thread %lu, with no record of its own, raised exception %08lX in its wait for the "
                            "close-down that it handed to the main thread; it was held there, and it waits on\r\n",
                            GetCurrentThreadId(), exception->ExceptionRecord->ExceptionCode);
        return true;
    }

    void (*const body)(void*);
    void* const argument;
};

// The step of a thread with no record of its own, made until it is done, as below, each run under a guard that holds
// what the program's code raises there: unwound back into the program, the thread would run its code on while the
// main thread ends the process under it. What that guard lets pass goes past the thread start's frames, as below.
template <typename Step>
void HeldUntilDone(const Step& step)
{
    const OuterFramesLeftOut leftOut;
    struct Run {
        const Step& step;
        bool done = false;
    } run{step};
    while (!run.done) {
        if (RanToItsEnd(
                [](void* argument) {
                    RaiseHeld guard{[](void* argument) {
                                        auto& run = *static_cast<Run*>(argument);
                                        run.step();
                                        run.done = true;
                                    },
                                    argument};
                    _ProtectedRun(&guard);
                },
                &run))
            continue;
        SayTheUnwindWasStopped();
    }
}

// Makes a step of a thread that hands the close-down over to the main thread, until the step is done: from the
// hand-over on, the thread never goes back into the program, which would run on while the main thread ends the process
// under it. The step's waits answer what other threads send it (the CLOSE or free of its window that an exit procedure
// hands it among them), and the program's code that runs there may raise: the raise is reported as one that ends the
// thread's body would be, and the step is made again. The frames of the program's code below it are left out of the
// chain meanwhile, so that what the report lets pass (the codes that no guard examines, Debug Break, a debugger
// invoked from its dialog) goes past the thread start's frames to the program's top-level filter and the system's last
// chance, the debugger or the end of the process, as it does past the body's report, where one of those frames could
// have taken it and unwound the thread back into the program.
// A thread with no record of its own has no report to make the step under. Its hand-over's stop is made once (a raise
// that the program's frames take unwinds it back into the program, and the request is taken back), unless `held`: the
// wait for the process's end, once the main thread carries the close-down out, where a raise is held instead, with a
// line in the log, and the step made again.
template <typename Step>
void MadeUntilDone(const Step& step, bool held = false)
{
    THREAD* const own = ThreadSlot::Get();
    if (!own)
        return held ? HeldUntilDone(step) : step();
    const OuterFramesLeftOut leftOut;
    struct Run {
        THREAD& own;
        const Step& step;
        bool done = false;
    } run{*own, step};
    // The step's report, unwound, leaves the thread with none: the one before it is its current one again.
    ExceptionReport* const outer = own->currentReport;
    while (!run.done) {
        const bool ended = RanToItsEnd(
            [](void* argument) {
                auto& run = *static_cast<Run*>(argument);
                RunReported(run.own, [&run] {
                    run.step();
                    run.done = true;
                });
            },
            &run);
        if (ended)
            continue;
        own->currentReport = outer;
        SayTheUnwindWasStopped();
    }
}

// The caller asked for the end of the process, which the main thread has taken over, and must not go on with the
// program meanwhile: it never comes back from here. The main thread's end is waited for, not its stop: it comes after
// it. A main thread whose handle cannot be waited for leaves nothing to wait on: the process ends here, and the log
// says so.
[[noreturn]] void AwaitTheEndOfTheProcess(MainThread& main)
{
    bool waited = false;
    MadeUntilDone(
        [&main, &waited] {
            waited = AwaitStoppedThread({&main.handle, 1}, "the main thread to close the program down");
        },
        true);
    if (!waited)
        WslDebug$Diagnostic(
            "Error: thread %lu ends the process with code %d, not waiting for the main thread's end\r\n",
            GetCurrentThreadId(), storedExitCode.load());
    EndProcess(storedExitCode);
}

// The guards as they were before the request of an exit or an exit jump that is given up; with `wake`, the requests
// that came back for its hand-over are made again.
void TakeBackTheRequest(CloseDownMode mode, bool wake)
{
    using Stage = StageGuard::Stage;
    if (mode != CloseDownMode::Exit && mode != CloseDownMode::ExitJump)
        return;
    // No fatal exit has begun after all, neither the request's own nor that of an exit jump that came back for this
    // hand-over: the program goes on, and its waits and threads' ends as before. Put back before the guards, which let
    // another exit jump through that sets it again.
    closing = closingBeforeTheRequest.load();
    int taken = requestedExitCode;
    storedExitCode.compare_exchange_strong(taken, exitCodeBeforeTheRequest.load());
    if (mode == CloseDownMode::Exit) {
        closeDownGuard.TakeBack(Stage::Requested, Stage::Idle);
    } else {
        closeDownGuard.TakeBack(Stage::Final, closeDownStageBeforeExitJump);
        exitJumpGuard.TakeBack(Stage::Requested, Stage::Idle);
    }
    // Once the guards let a request through again: the threads whose own came back for this hand-over ask again.
    if (!wake)
        return;
    const unsigned number = takeBacksBegun;
    takeBacksEnded = number;
    WakeTheWaitersForTheHandOver();
    // Unless another hand-over has begun since.
    std::uint64_t takenBack = HandOverWord(HandOverEnd::TakenBack, number);
    handOverEnd.compare_exchange_strong(takenBack, HandOverWord(HandOverEnd::Kept));
}

// For a request let through its guard, before it may be taken back.
void StoreTheRequestsExitCode(int exitCode)
{
    exitCodeBeforeTheRequest = storedExitCode.load();
    requestedExitCode = exitCode;
    storedExitCode = exitCode;
}

void FinishExitJump(MainThread* recordToClose);

// The frame of a hand-over's stop of the main thread, passed by an unwinding out of that stop. A thread with no record
// of its own has no report to make the stop under, and goes back into the program: it must not be taken for the thread
// that waits for the process's end then, and its request is taken back, since nobody else carries it out and a later
// one would be refused as made already; the requests that came back for its hand-over are made again. A thread with a
// record passes here too, when the unwind that UnwindStop lets through on the way to the process's end goes by: what is
// put back then does no harm, as the process ends, and nobody is woken. Should another thread's exit jump have been
// left to the hand-over of a thread with no record before its take-back begins, the unwinding stops here instead, once
// the frames inside have cleaned up, and the thread goes on with that exit jump.
struct TakeBackFrame : ExceptionFrame {
    explicit TakeBackFrame(CloseDownMode mode) : ExceptionFrame{OnException}, mode{mode} {}

    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
    {
        auto& takeBack = *static_cast<TakeBackFrame*>(frame);
        if (!IsUnwinding(*record) || std::exchange(takeBack.passed, true))
            return ExceptionContinueSearch;
        const bool wakes = awaitingThread != GetCurrentThreadId();
        if (wakes) {
            // Counted before the hand-over's mark is cleared (see TakeBackSeen); one take-back at a time.
            const unsigned number = takeBacksBegun + 1;
            std::uint64_t open = HandOverWord(HandOverEnd::Open);
            if (!handOverEnd.compare_exchange_strong(open, HandOverWord(HandOverEnd::TakenBack, number)) &&
                EndIn(open) == HandOverEnd::ExitJumpLeft) {
                takeBack.leftCode = static_cast<int>(ValueIn(open));
                __builtin_longjmp(takeBack.resume, 1);
            }
            takeBacksBegun = number;
        }
        handingThread = 0;
        TakeBackTheRequest(takeBack.mode, wakes);
        return ExceptionContinueSearch;
    }

    const CloseDownMode mode;
    bool passed = false;
    int leftCode = 0;
    void* resume[5];
};

// Runs the hand-over's stop of the main thread under that frame; answers false when the unwinding out of it stopped
// there for an exit jump left to the hand-over, whose code is then `leftCode`.
[[gnu::noinline]] bool StopMadeOrTakenBack(CloseDownMode mode, void (*stop)(void*), void* argument, int& leftCode)
{
    TakeBackFrame frame{mode};
    if (__builtin_setjmp(frame.resume) == 0) {
        stop(argument);
        return true;
    }
    // The unwinder called the frame's handler under a frame of its own.
    ExceptionFrame::SetInnermost(&frame);
    leftCode = frame.leftCode;
    return false;
}

// For the thread with no record whose hand-over was unwound once another thread had left its exit jump to it: that
// exit jump is made instead of the take-back, with its code, as it would have made it itself, and the thread's own
// request counts as never made, as a take-back would have it. The thread never goes back into the program: it makes
// the main thread stop and carry the exit jump out, and waits for the process's end; should the main thread not be
// stopped, it carries the exit jump out itself.
[[noreturn]] void GoOnWithTheExitJumpLeft(MainThread& main, CloseDownMode mode, int exitCode)
{
    closing = true;
    storedExitCode = exitCode;
    // The exit's request holds the close-down's guard, an exit jump's its own and the close-down's last stage already.
    if (mode == CloseDownMode::Exit) {
        closeDownGuard.EnterFinalStage();
        exitJumpGuard.Request();
    }
    handedMode = CloseDownMode::ExitJump;
    Owned<HANDLE> stopped;
    Owned<HANDLE> ended;
    bool madeToStop = false;
    MadeUntilDone([&] { madeToStop = MakeOtherThreadStop(main, CloseDownMode::ExitJump, stopped, ended); }, true);
    const DWORD self = GetCurrentThreadId();
    if (madeToStop) {
        awaitingThread = self;
        takenOverFrom = self;
        AwaitTheEndOfTheProcess(main);
    }
    handingThread = 0;
    FinishExitJump(nullptr);
    EndProcess(exitCode);
}

// Answers true when the main thread has taken the close-down over.
bool HandOverToMainThread(CloseDownMode mode)
{
    MainThread* main = MainThreadRecord();
    const DWORD self = GetCurrentThreadId();
    if (!main || mode == CloseDownMode::CloseDown || main->id == self)
        return main && StopThreadSafely(main, mode);
    // Known before the main thread can run the exit procedures, and from here on the thread does not go back into the
    // program: its wait for the thread table, as the stop begins, answers sent messages, and the stop is made again
    // should the program's code that runs there raise (MadeUntilDone). A thread with no record of its own may still
    // take the request back (TakeBackFrame).
    const bool hasRecord = ThreadSlot::Get() != nullptr;
    handedMode = mode;
    handOverEnd = HandOverWord(hasRecord ? HandOverEnd::Kept : HandOverEnd::Open);
    handingThread = self;
    awaitingThread = hasRecord ? self : 0;
    struct Stop {
        MainThread& main;
        CloseDownMode mode;
        Owned<HANDLE> stopped;
        Owned<HANDLE> ended;
        bool madeToStop = false;
    } stop{*main, mode, {}, {}};
    int leftCode = 0;
    const bool ranToItsEnd = StopMadeOrTakenBack(
        mode,
        [](void* argument) {
            auto& stop = *static_cast<Stop*>(argument);
            MadeUntilDone(
                [&stop] { stop.madeToStop = MakeOtherThreadStop(stop.main, stop.mode, stop.stopped, stop.ended); });
        },
        &stop, leftCode);
    if (!ranToItsEnd)
        GoOnWithTheExitJumpLeft(*main, mode, leftCode);
    // Taken back no more: an exit jump left to it from now on returns as for any hand-over that ends the process.
    handOverEnd = HandOverWord(HandOverEnd::Kept);
    if (!stop.madeToStop) {
        handingThread = 0;
        awaitingThread = 0;
        return false;
    }
    awaitingThread = self;
    takenOverFrom = self;
    AwaitTheEndOfTheProcess(*main);
}

void RequestCloseDown(int exitCode, CloseDownMode mode)
{
    for (;;) {
        const TakeBackSeen seen;
        if (closeDownGuard.Request())
            break;
        // Refused for a hand-over that may be taken back, or is being: the main thread waits for it to stop the main
        // thread, or for its take-back, and then asks again, rather than go on with the program as if it had ended it
        // and have its end lost. Another thread returns as before: the thread that hands over may wait for it.
        if (mode == CloseDownMode::CloseDown || !AwaitedTheTakeBack(seen))
            return;
    }
    closingBeforeTheRequest = closing.load();
    StoreTheRequestsExitCode(exitCode);
    if (!HandOverToMainThread(mode))
        CloseDownFinal(mode);
}

void FinishExitJump(MainThread* recordToClose)
{
    if (!exitJumpGuard.EnterFinalStage())
        return;
    Wsl$CloseDown();
    if (recordToClose)
        CloseMainRecord(*recordToClose);
    exitProceduresThread = GetCurrentThreadId();
    RunExitProcedures();
    AwaitTheHandingThreadsDialogs();
    EndProcess(storedExitCode);
}

} // namespace

bool IsClosing()
{
    return closing;
}

bool KeepsObjectsToTheEnd()
{
    return closing || exitProceduresThread != 0;
}

bool RunsEndingExitProcedures()
{
    return exitProceduresThread == GetCurrentThreadId();
}

bool AwaitsTheEndOfTheProcess(DWORD threadId)
{
    return threadId && handingThread == threadId;
}

bool HasHandedTheCloseDownOver(DWORD threadId)
{
    return threadId && awaitingThread == threadId;
}

void AwaitTheHandedCloseDown()
{
    if (MainThread* main = MainThreadRecord())
        AwaitTheEndOfTheProcess(*main);
    EndProcess(storedExitCode);
}

void AwaitTheHandOverBelow()
{
    // The main thread's end takes the loader's lock in EndProcess: a thread that holds it may not wait for that end,
    // and ends the process itself, cutting the exit procedures short, as one does that waits for a close-down at work.
    if (HoldsTheLoadersLock())
        EndProcess(storedExitCode);
    const DWORD self = GetCurrentThreadId();
    MainThread* const main = MainThreadRecord();
    if (main && handingThread == self && takenOverFrom != self) {
        // Made here as the stop below would make it: that stop is never gone back to.
        Owned<HANDLE> stopped;
        Owned<HANDLE> ended;
        if (MakeOtherThreadStop(*main, handedMode, stopped, ended)) {
            awaitingThread = self;
            takenOverFrom = self;
            AwaitTheEndOfTheProcess(*main);
        }
    }
    // Nobody else carries the close-down out, and this thread may not: its stop of the main thread is unfinished
    // further down its stack.
    if (main)
        WslDebug$Diagnostic("Error: thread %lu ends the process with code %d, since the main thread could not be made "
                            "to stop and take over the close-down that it was handing over\r\n",
                            self, storedExitCode.load());
    else
        WslDebug$Diagnostic("Error: thread %lu ends the process with code %d, since the main thread's record is gone "
                            "and nobody can take over the close-down that it was handing over\r\n",
                            self, storedExitCode.load());
    EndProcess(storedExitCode);
}

TakeBackWakeUse::TakeBackWakeUse() : TakeBackWakeUse{StopProofStretch{}} {}

CountedEvent* TakeBackWakeUse::Take()
{
    const std::scoped_lock held{takeBackWakeLock};
    CountedEvent* const event = takeBackWake;
    if (event)
        event->TakeUse();
    return event;
}

HANDLE TakeBackWakeUse::Event() const
{
    return event_ ? event_->Event() : nullptr;
}

void AwaitTheCloseDownAtWork(int exitCode)
{
    AwaitTheCloseDownAtWorkOrItsTakeBack(exitCode, nullptr);
    EndProcess(exitCode);
}

void AwaitTheCloseDownAtWorkOrItsTakeBack(int exitCode, HANDLE wake)
{
    // Two threads may not wait, as the end would never come: the one that runs the exit procedures of the close-down
    // at work, which ends the process itself once they are over, should they ask for the end again (an exit jump's
    // own exit procedures, whose exit jumps come back, choosing Close Application among them); and one that holds the
    // loader's lock, which the ending thread takes, in the entry point of the library or of another module. Each ends
    // the process at once: the first, as the exit procedures' end would, once a dialog of the thread that handed the
    // close-down over to it has been answered.
    if (RunsEndingExitProcedures()) {
        AwaitTheHandingThreadsDialogs();
        EndProcess(exitCode);
    }
    if (HoldsTheLoadersLock())
        EndProcess(exitCode);
    // The process's own handle is signalled only as it ends, which this thread never sees: the wait is for messages
    // that other threads send meanwhile, the CLOSE of a window of this thread's that an exit procedure hands it among
    // them, for a halt or a stop of this thread, which end it, and for the take-back of the hand-over at work.
    constexpr char waitingFor[] = "the end of the process that another thread closes down";
    FailedWaitFallback fallback{waitingFor};
    // The exit procedures may take any time, a user's answer among them: no hang to report.
    const WaitOptions options{.waitingFor = waitingFor, .reportHang = false, .letThreadLockGo = true};
    for (;;) {
        if (wake && WaitForSingleObject(wake, 0) == WAIT_OBJECT_0)
            return;
        const HANDLE handles[] = {GetCurrentProcess(), wake};
        fallback.YieldedAfter(WaitAnsweringSentMessages({handles, wake ? 2u : 1u}, options));
    }
}

bool OtherThreadsKilled()
{
    return ProcessIsEnding() || (shutdownInProgress && shutdownInProgress());
}

int StoredExitCode()
{
    return storedExitCode;
}

void THREAD$SetExitCode(int exitCode)
{
    storedExitCode = exitCode;
}

void Wsl$CloseDown()
{
    systemSettings.active = false;
    if (closeShownHelp)
        closeShownHelp();
}

void THREAD$CloseDown(THREAD* mainThread)
{
    if (!mainThread || !mainThread->IsMain())
        return;
    mainThread->state = ThreadState::Ending;
    if (ThreadWindows* windows = mainThread->Windows())
        windows->CloseWindows();
    ReleasePendingThreads(mainThread);
    WaitForStartedThreads();
    Wsl$CloseDown();
    CloseMainRecord(static_cast<MainThread&>(*mainThread));
}

void RTLCloseDown(int exitCode)
{
    if (MainThread* main = MainThreadRecord())
        THREAD$CloseDown(main);
    else
        Wsl$CloseDown();
    RequestCloseDown(exitCode, CloseDownMode::CloseDown);
}

void RTLExit(int exitCode)
{
    RequestCloseDown(exitCode, CloseDownMode::Exit);
}

void RTLExitJump(int exitCode)
{
    ExitJump(exitCode, true);
}

void ExitJump(int exitCode, bool leftToAHandOver)
{
    // Read before anything that a take-back could come after.
    const TakeBackSeen seen;
    // A fatal exit has begun, whichever close-down carries it out: set before every return below.
    const bool wasClosing = closing.exchange(true);
    // The program's code that runs as the thread that hands a close-down over makes no hand-over of its own: the
    // first request's code stands. Once the main thread has taken the close-down over, it carries it out, exit
    // procedures and the end of the process included, and the thread waits on for it, rather than stop the main thread
    // in the middle of it once more. Before that, the thread is still making the main thread's stop, below this call,
    // and returns into it: that stop goes on, or the thread closes down itself should it prove impossible.
    if (const DWORD handing = handingThread; handing && handing == GetCurrentThreadId()) {
        if (takenOverFrom == handing)
            AwaitTheHandedCloseDown();
        return;
    }
    // Another thread's hand-over is at work, and the main thread has not begun the close-down's last stage: one more
    // would stop the main thread again in the middle of it. The caller finds that call at work, and returns.
    if (handingThread && !closeDownGuard.IsFinal()) {
        // The main thread waits instead where that hand-over may be taken back, and asks again once it has been (see
        // RequestCloseDown); the hand-over's stop of the main thread ends that wait otherwise. Another thread leaves
        // its exit jump to such a hand-over.
        if (AskAgainAfterTheTakeBack(exitCode, seen, leftToAHandOver))
            return ExitJump(exitCode, leftToAHandOver);
        return;
    }
    // An exit that another thread carries out ends the process once its exit procedures are over, not under them: the
    // thread waits for that end, and the exit procedures' own exit jumps end the process at once. Looked at before the
    // exit-jump guard, which a thread that waits here would otherwise keep from those exit jumps: they would come back
    // into the exit procedures, and a Close Application there would wait too, with nobody left to end the process.
    if (closeDownGuard.EndsTheProcess())
        AwaitTheCloseDownAtWork(exitCode);
    const bool isFirst = exitJumpGuard.Request();
    // Refused for a hand-over of an exit jump whose take-back began since the look above: asked again once it is over.
    if (!isFirst) {
        if (AskAgainAfterTheTakeBack(exitCode, seen, leftToAHandOver))
            return ExitJump(exitCode, leftToAHandOver);
        return;
    }
    StageGuard::Stage left = StageGuard::Stage::Idle;
    if (!closeDownGuard.EnterFinalStage(false, &left)) {
        // The exit began its last stage since the look above: the guard is kept here, and the exit procedures' thread,
        // which never looks at it once the stage is marked, ends the process as above.
        if (closeDownGuard.EndsTheProcess())
            AwaitTheCloseDownAtWork(exitCode);
        EndProcess(exitCode);
    }
    closeDownStageBeforeExitJump = left;
    closingBeforeTheRequest = wasClosing;
    StoreTheRequestsExitCode(exitCode);
    if (!HandOverToMainThread(CloseDownMode::ExitJump))
        FinishExitJump(nullptr);
}

void Standard$HALT()
{
    closing = true;
    EndProcess(haltExitCode);
}

void CloseDownFinal(CloseDownMode mode)
{
    if (mode == CloseDownMode::ExitJump)
        return FinishExitJump(MainThreadRecord());
    if ((mode != CloseDownMode::CloseDown && mode != CloseDownMode::Exit) ||
        !closeDownGuard.EnterFinalStage(mode == CloseDownMode::Exit))
        return;
    Wsl$CloseDown();
    if (mode == CloseDownMode::Exit)
        exitProceduresThread = GetCurrentThreadId();
    RunExitProcedures();
    ReleaseProgram();
    if (mode != CloseDownMode::Exit)
        return;
    AwaitTheHandingThreadsDialogs();
    EndProcess(storedExitCode);
}

HandedCloseDownDialog::HandedCloseDownDialog()
{
    if (!handedDialogAnswered) {
        Owned<HANDLE> made{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
        HANDLE none = nullptr;
        // Kept until the process ends, once made.
        if (made && handedDialogAnswered.compare_exchange_strong(none, made.get()))
            static_cast<void>(made.release());
    }
    // Without the event the main thread could not wait for the answer and would end the process under the dialog: it
    // is not shown, and the thread waits for the end instead.
    if (!handedDialogAnswered) {
        WslDebug$Diagnostic("Error: thread %lu does not show the dialog of its report, since no event could be made "
                            "for its answer (error %lu); it waits for the process's end\r\n",
                            GetCurrentThreadId(), GetLastError());
        return;
    }
    ++handedDialogsShown;
    kept = !handedCloseDownEnding;
    if (!kept)
        --handedDialogsShown;
}

HandedCloseDownDialog::~HandedCloseDownDialog()
{
    if (kept && --handedDialogsShown == 0)
        SetEvent(handedDialogAnswered);
}
