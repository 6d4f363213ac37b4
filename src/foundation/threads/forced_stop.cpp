// Making another thread abandon its body.
#include "foundation/errors/exception_report.h"
#include "foundation/errors/unwinding.h"
#include "foundation/os/heap_hold.h"
#include "foundation/os/system_code.h"
#include "foundation/os/text_layout_lock.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_local.h"
#include "foundation/threads/thread_lock.h"
#include "foundation/threads/thread_table.h"

#include <morvane/close_down.h>
#include <morvane/diagnostics.h>
#include <morvane/exceptions.h>
#include <morvane/windows_version.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace {

// How long a halt leaves a thread that it caught outside its own code before it looks again, answering what is sent to
// it meanwhile.
constexpr DWORD retryDelay = 30;

// The halt wakes that live, each with the thread that made it. The lock is held over the list alone, and only in a
// stretch that no stop may cut: the thread that holds it may be the one being halted (a thread making its wake, or
// a halter finding another's), and cut there it would keep the lock for ever, and every halt after it would hang on
// the lock.
//
// A wait takes its use of its thread's wake under the same lock, from the list: another thread that deletes the
// thread's THREAD variables takes the wake off the list under it before it lets their use go, so a wait either finds
// the wake with a use of its own or does not find it. Found through the THREAD variables instead, the wake, or the
// variables themselves, could be deleted between the look and the use.
struct HaltWakes {
    std::mutex lock;
    std::vector<std::pair<DWORD, CountedEvent*>> events;
};

HaltWakes& TheHaltWakes()
{
    static HaltWakes wakes;
    return wakes;
}

// A thread's halt wake, known to the list by the thread that made it, which may not be the one that deletes it (a
// library let go deletes the THREAD variables of the threads that run on). Deleted, it leaves the list at once, so
// that no halt sets it after, and lets its use of the event go: a wait of the thread that waits on it keeps it open.
class HaltWake {
public:
    HaltWake() : thread_{GetCurrentThreadId()}, event_{CountedEvent::Make(CountedEvent::Reset::Auto)}
    {
        if (!event_)
            return;
        HaltWakes& wakes = TheHaltWakes();
        const StopProofStretch unstopped;
        const std::scoped_lock held{wakes.lock};
        wakes.events.emplace_back(thread_, event_);
    }

    ~HaltWake()
    {
        if (!event_)
            return;
        HaltWakes& wakes = TheHaltWakes();
        {
            const StopProofStretch unstopped;
            const std::scoped_lock held{wakes.lock};
            std::erase(wakes.events, std::pair{thread_, event_});
        }
        event_->LetGo();
    }

    HaltWake(const HaltWake&) = delete;
    HaltWake& operator=(const HaltWake&) = delete;

    CountedEvent* Event() const { return event_; }

private:
    DWORD thread_;
    CountedEvent* event_;
};

const ThreadLocal<HaltWake> haltWake;

// The halt wake of the thread, null when it has none; the caller holds the list's lock. The last made is the live one;
// an earlier one with the same id was left by a thread that ended without deleting its THREAD variables.
CountedEvent* ListedHaltWakeOf(const HaltWakes& wakes, DWORD threadId)
{
    const auto found = std::find_if(wakes.events.rbegin(), wakes.events.rend(),
                                    [&](const auto& wake) { return wake.first == threadId; });
    return found != wakes.events.rend() ? found->second : nullptr;
}

bool IsInUserMode(const CONTEXT& context)
{
    constexpr DWORD userPrivilege = 3;
    return (context.SegCs & context.SegSs & userPrivilege) == userPrivilege;
}

// InsideACall: the thread stands inside a call that the system made into its code (IsInsideACallFromTheSystem), where
// it may stay long and need what the halter holds to leave; its halt is marked on its wake for it to make as it comes
// back to its wait (MarkHalt), and the halter may look again too.
enum class Attempt { Redirected, InLayout, TryAgain, InsideACall, Impossible };

// Whether a report lies wholly on the thread's stack, aligned, and further out than the one inside it.
bool FitsOutside(const NT_TIB& block, const ExceptionReport* candidate, const ExceptionReport* inner)
{
    const auto* const at = reinterpret_cast<const std::uint8_t*>(candidate);
    return candidate > inner && at >= static_cast<const std::uint8_t*>(block.StackLimit) &&
           static_cast<const std::uint8_t*>(block.StackBase) - at >= static_cast<std::ptrdiff_t>(sizeof *candidate) &&
           reinterpret_cast<std::uintptr_t>(candidate) % alignof(ExceptionReport) == 0;
}

// The outermost report of the thread, whose body the halt ends: the current one, or the one that the current one runs
// inside, and so on out. A report run inside the body (RunReported in a window procedure) would otherwise hide the
// frames between it and the body's report. Only a report that lies on the thread's stack, aligned and further out than
// the one inside it, is followed: the thread stands still wherever it was, and only such a report can be read safely.
const std::uint8_t* OutermostReport(const NT_TIB& block, const ExceptionReport* report)
{
    if (!FitsOutside(block, report, nullptr))
        return reinterpret_cast<const std::uint8_t*>(report);
    for (const ExceptionReport* outer = report->Outer(); outer && FitsOutside(block, outer, report);
         outer = report->Outer())
        report = outer;
    return reinterpret_cast<const std::uint8_t*>(report);
}

// Whether the frame is the one that the dispatcher laid for the filter of one of the thread's reports, which runs
// now: the code inside it is the thread's own, run on its way through its own reports, and a raise there reaches them.
// The reports are followed as OutermostReport follows them.
bool IsDispatchFrameOfOwnFilter(const NT_TIB& block, const ExceptionReport* report,
                                const EXCEPTION_REGISTRATION_RECORD* frame)
{
    for (const ExceptionReport* inner = nullptr; report && FitsOutside(block, report, inner);
         inner = report, report = report->Outer())
        if (report->DispatchFrame() == frame)
            return true;
    return false;
}

// Whether the thread is leaving a body for a halt that one of its reports took already, maybe running the main
// thread's close-down from there under a report inside it: a halt made again would end that close-down half-way and
// run it a second time. Read from another thread while this one is stopped, or by the thread itself.
bool IsLeavingForAHalt(const THREAD& record)
{
    const auto* block = static_cast<const NT_TIB*>(record.informationBlock);
    const ExceptionReport* report = record.currentReport;
    if (!block || !report || !FitsOutside(*block, report, nullptr))
        return false;
    for (;;) {
        if (report->TookAHalt())
            return true;
        const ExceptionReport* const outer = report->Outer();
        if (!outer || !FitsOutside(*block, outer, report))
            return false;
        report = outer;
    }
}

// Whether the thread stands inside a call that the system made into its code within its body: a window procedure
// handed a message that another thread sent, as the thread waited. The system ends an exception raised there with its
// own call of that procedure and goes on, so the thread, redirected there, would never leave its body, and its halter
// would wait for it for good. Such a call leaves a frame of the system's in the chain below the body's report, whose
// own frames lie further out on the stack. The frame that the dispatcher lays for a filter of the thread's own reports
// is the system's too, but what runs inside it is not such a call. Read from another thread while this one is stopped,
// or by the thread itself.
bool IsInsideACallFromTheSystem(const THREAD& record)
{
    const auto* block = static_cast<const NT_TIB*>(record.informationBlock);
    if (!block || !record.currentReport)
        return false;
    const auto* const report = OutermostReport(*block, record.currentReport);
    const auto* const chainEnd = reinterpret_cast<const EXCEPTION_REGISTRATION_RECORD*>(-1);
    const auto* const stackLimit = static_cast<const std::uint8_t*>(block->StackLimit);
    const EXCEPTION_REGISTRATION_RECORD* previous = nullptr;
    for (const EXCEPTION_REGISTRATION_RECORD* frame = block->ExceptionList;
         frame && frame != chainEnd && reinterpret_cast<const std::uint8_t*>(frame) < report; frame = frame->Next) {
        // A chain that does not go outwards is not one to follow, nor one with a frame that is not wholly on the
        // thread's stack below the report, or not aligned as the system lays frames: it is read from a thread that
        // stands still wherever it was, and only such a frame can be read safely.
        const auto* const at = reinterpret_cast<const std::uint8_t*>(frame);
        if (frame <= previous || at < stackLimit || report - at < static_cast<std::ptrdiff_t>(sizeof *frame) ||
            reinterpret_cast<std::uintptr_t>(frame) % alignof(DWORD) != 0)
            return false;
        if (IsInThreadStartCode(reinterpret_cast<const void*>(frame->Handler)) &&
            !IsDispatchFrameOfOwnFilter(*block, record.currentReport, frame))
            return true;
        previous = frame;
    }
    return false;
}

// The thread goes on as if it had called RaiseAbort(mode) at the interrupted instruction, if it may be redirected
// where it stands (asked once its registers have been read, when it has surely stopped). Not inside the system's base
// module other than at a system call: it may hold a spin lock there, which it would never let go. Nor once it has
// begun to end the process: it may hold the loader's lock and the process block's lock, which it would take along out
// of its end and never let go, and no other thread could end the process after it; it is let end the process, which
// ends the thread too.
Attempt RedirectToAbort(const THREAD& record, HANDLE thread, CloseDownMode mode)
{
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread, &context) || !IsInUserMode(context) || !IsSafeToLeaveStoppedAt(context.Eip))
        return Attempt::TryAgain;
    if (IsInsideACallFromTheSystem(record))
        return Attempt::InsideACall;
    if (EndsTheProcess(record.id))
        return Attempt::Impossible;
    if (IsInLayout(record)) {
        // Heard from before the thread runs on, so that its leaving cannot come first.
        ListenForLayoutLeaving(record);
        return Attempt::InLayout;
    }
    const DWORD call[] = {context.Eip, static_cast<DWORD>(mode)};
    context.Esp -= sizeof call;
    context.Eip = reinterpret_cast<DWORD>(&RaiseAbort);
    const bool redirected =
        WriteProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(context.Esp), call, sizeof call, nullptr) &&
        SetThreadContext(thread, &context);
    return redirected ? Attempt::Redirected : Attempt::TryAgain;
}

// One try, holding the heaps while the thread stands still, so that it is not stopped half-way through changing one:
// it would keep that heap's lock held, and whatever its unwinding and close-down, or any other thread, then allocated
// there would find the heap half changed or wait for it for ever.
//
// The halt wake is set before the thread runs again: a suspended thread takes nothing that it waits for, and once it
// runs the wake comes first of its handles. Set after, a mutex that came free meanwhile would be the one its wait took,
// and the thread would take it along out of its body.
//
// A thread found inside a call from the system has its halt marked on its wake, once, and the wake set, which ends the
// wait it comes back to. The mark is taken by whoever makes the halt, under the thread's stop here or on the thread in
// its wait, so it is made once: a try that finds the mark gone has the thread leaving its body already, and one that
// redirects the thread takes the mark back first.
Attempt TryOnce(THREAD& thread, CloseDownMode mode, HANDLE stopped, HANDLE ended, CountedEvent* wake, bool& marked)
{
    const HeapsHeld heaps;
    if (!stopped || !ended || SuspendThread(ended) == static_cast<DWORD>(-1))
        return Attempt::Impossible;
    const Finally resume{[&] { ResumeThread(ended); }};
    if (marked && !IsHaltMarked(*wake))
        return Attempt::Redirected;
    // Already leaving its body for a halt, the thread is not made to leave it again; a share of a mark that this halter
    // left on its wake before is taken back, so that no wait of its close-down raises it either.
    if (IsLeavingForAHalt(thread)) {
        if (std::exchange(marked, false) && GiveUpMarkedHalt(*wake) == MarkGivenUp::TakenBack)
            SetEvent(stopped);
        return Attempt::Redirected;
    }
    const Attempt attempt = thread.currentReport ? RedirectToAbort(thread, ended, mode) : Attempt::Impossible;
    if (attempt == Attempt::Redirected) {
        if (wake) {
            TakeMarkedHalt(*wake);
            SetEvent(wake->Event());
        }
        ResetEvent(stopped);
    } else if (attempt == Attempt::InsideACall && wake && !marked) {
        marked = true;
        MarkHalt(*wake, static_cast<int>(mode));
        ResetEvent(stopped);
        SetEvent(wake->Event());
    }
    return attempt;
}

// The lock of the thread table keeps two stops apart, and the thread from being caught with that lock. A thread in
// the system's text layout, or in a stretch that no stop may cut, is let run on until it has left the layout lock or
// the stretch, which tells of it, and tried again then, still under the table: stopped there, it would leave the lock
// held for ever. One caught outside its own code
// (in the system's, or where its registers cannot be read) is tried again later.
// The wake is set still under the table: a thread halted in its wait for the table wakes for the halt, not with the
// table, which it would keep as it left its body.
Attempt TryToStop(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended, CountedEvent* wake,
                  bool& marked)
{
    const auto lockedList = LockedThreadList();
    if (!thread.event)
        ThreadSetup(&thread); // a close-down has closed the event already
    stopped = DuplicateOf(thread.event);
    ended = DuplicateOf(thread.handle);
    for (;;) {
        const Attempt attempt = TryOnce(thread, mode, stopped.get(), ended.get(), wake, marked);
        if (attempt != Attempt::InLayout)
            return attempt;
        // The heap is let go: the thread may need it to finish its layout.
        if (!AwaitLayoutLeft(thread))
            return Attempt::Impossible;
    }
}

} // namespace

void PrepareHaltWake()
{
    if (ThreadSlot::Get() && !haltWake.Find())
        static_cast<void>(haltWake->Event());
}

// Only a wait that has to wait comes here, on its way to the system's wait, and the list's lock is held over a look
// along a few entries; the plain look of a wait whose object is free takes nothing.
CountedEvent* UseHaltWakeOfThisThread()
{
    return UseHaltWakeOf(GetCurrentThreadId());
}

CountedEvent* UseHaltWakeOf(DWORD threadId)
{
    HaltWakes& wakes = TheHaltWakes();
    const StopProofStretch unstopped;
    const std::scoped_lock held{wakes.lock};
    CountedEvent* const wake = ListedHaltWakeOf(wakes, threadId);
    if (wake)
        wake->TakeUse();
    return wake;
}

void MakeMarkedHalt(CountedEvent& wake)
{
    if (!IsHaltMarked(wake))
        return;
    const THREAD* const thread = ThreadSlot::Get();
    if (!thread || IsInsideACallFromTheSystem(*thread))
        return;
    const int mode = TakeMarkedHalt(wake);
    // A thread that is leaving its body for a halt already has made the marked one too.
    if (IsLeavingForAHalt(*thread)) {
        if (mode != noHalt && thread->event)
            SetEvent(thread->event);
        return;
    }
    if (mode != noHalt)
        RaiseAbort(mode);
}

bool AwaitStoppedThread(std::span<const HANDLE> handles, const char* waitingFor)
{
    ThreadLockLetGo letOthersIn;
    const WaitOptions options{
        .limit = otherThreadHangBound, .waitingFor = waitingFor, .reportLimit = false, .threadLockLetGo = &letOthersIn};
    bool reported = false;
    for (;;) {
        const WaitEnd end = WaitAnsweringSentMessages(handles, options);
        // The wait looks at nothing but these handles, which a look again would find as unfit: there is nothing to
        // wait on.
        if (end == WaitEnd::Failed) {
            WslDebug$Diagnostic("Error: thread %lu cannot wait for %s (error %lu); it waits no more\r\n",
                                GetCurrentThreadId(), waitingFor, GetLastError());
            return false;
        }
        if (end != WaitEnd::LimitReached)
            return true;
        if (!std::exchange(reported, true))
            ReportWaitingOn(nullptr, waitingFor);
    }
}

namespace {

enum class StopMade {
    No,     // the thread cannot be stopped so
    Made,   // it leaves its body as it next runs its own code, or has begun to
    Marked, // it makes its halt itself as it comes back to its wait from a call of the system's
};

// No event tells when a thread comes back from the system's code to its own, so this looks again after a while,
// waiting through the one wait meanwhile, for the thread's end or, once its halt is marked, its leaving its body: it
// answers what is sent to it (the thread, inside a window procedure that answers another thread, may send to this one),
// and lets the program's thread lock go (the thread may need it to leave that procedure), taking it back at the end.
// The thread table is let go between the looks.
//
// A halter that holds the table itself cannot let it go, and the thread may need it to leave such a call: it looks no
// more once it has marked the halt, and the thread makes it as it comes back to its wait; nor does it let the program's
// thread lock go, for the table is waited for keeping that lock.
//
// A thread may stay long inside a call from the system (a modal loop in a window procedure answering a sent message):
// past the bound against a hang the log says so, once, and this looks on.
StopMade LookUntilMade(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended,
                       CountedEvent* wake, bool& marked)
{
    const bool holdsTheTable = ThreadListHeldHere();
    ThreadLockLetGo letOthersIn;
    FailedWaitFallback fallback{"a thread to halt to come back to its own code"};
    const DWORD start = GetTickCount();
    bool reported = false;
    for (;;) {
        // The thread may have made its marked halt and ended since the last look.
        if (marked && !IsHaltMarked(*wake))
            return StopMade::Made;
        const Attempt attempt = TryToStop(thread, mode, stopped, ended, wake, marked);
        if (attempt == Attempt::Impossible)
            return StopMade::No;
        if (attempt != Attempt::TryAgain && attempt != Attempt::InsideACall)
            return StopMade::Made;
        if (holdsTheTable && attempt == Attempt::InsideACall) {
            if (marked)
                return StopMade::Marked;
            WslDebug$Diagnostic("Error: thread %lu cannot halt thread %lu, which is inside a window procedure that the "
                                "system called, while it holds the thread table\r\n",
                                GetCurrentThreadId(), thread.id);
            return StopMade::No;
        }
        if (!reported && GetTickCount() - start >= otherThreadHangBound) {
            reported = true;
            ReportWaitingOn(nullptr, "a thread to halt to come back to its own code");
        }
        const HANDLE handles[] = {ended.get(), stopped.get()};
        fallback.YieldedAfter(WaitAnsweringSentMessages(std::span<const HANDLE>{handles, marked ? 2u : 1u},
                                                        {.limit = retryDelay,
                                                         .waitingFor = "a thread to halt to come back to its own code",
                                                         .reportLimit = false,
                                                         .reportHang = false,
                                                         .threadLockLetGo = holdsTheTable ? nullptr : &letOthersIn}));
    }
}

// The halt's use of the thread's wake is taken before the heaps are held (a thread that makes its wake allocates under
// the list's lock) and let go once they are not, also when the looks are unwound by the program's code that a message
// answered there runs. This halter's share of a halt marked and not made, by the thread or by this one, is taken back
// then, as it is when the halt cannot be made at all; the last share takes the mark, and the thread's stop event is set
// again, while a mark that another halter still waits for is left to be made.
StopMade MakeStop(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended)
{
    if (!thread.currentReport || Wsl$GetWindowsVersion() < WindowsVersion::WindowsNT4)
        return StopMade::No;
    CountedEvent* const wake = UseHaltWakeOf(thread.id);
    bool marked = false;
    const Finally letGo{[&] {
        if (marked && GiveUpMarkedHalt(*wake) == MarkGivenUp::TakenBack)
            SetEvent(stopped.get());
        if (wake)
            wake->LetGo();
    }};
    StopMade made = LookUntilMade(thread, mode, stopped, ended, wake, marked);
    if (made == StopMade::No && std::exchange(marked, false)) {
        switch (GiveUpMarkedHalt(*wake)) {
        case MarkGivenUp::Made: made = StopMade::Made; break; // taken by the thread already, it is made there
        case MarkGivenUp::TakenBack: SetEvent(stopped.get()); break;
        case MarkGivenUp::KeptForOthers: break;
        }
    }
    if (made != StopMade::No)
        marked = false;
    return made;
}

} // namespace

bool MakeOtherThreadStop(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended)
{
    const DWORD id = thread.id;
    if (MakeStop(thread, mode, stopped, ended) == StopMade::No)
        return false;
    // A thread that waits for messages must come back to notice; the one wait has woken for its halt already.
    PostThreadMessageA(id, WM_NULL, 0, 0);
    return true;
}

int StopThreadSafely(THREAD* thread, CloseDownMode mode)
{
    if (!thread || !thread->currentReport)
        return 0;
    if (thread->id == GetCurrentThreadId())
        RaiseAbort(static_cast<int>(mode));
    // Closed also when the looks of the stop are unwound by the program's code that a message answered there runs.
    Unwound<Owned<HANDLE>> stopped;
    Unwound<Owned<HANDLE>> ended;
    const DWORD id = thread->id;
    const StopMade made = MakeStop(*thread, mode, *stopped, *ended);
    if (made == StopMade::No)
        return 0;
    PostThreadMessageA(id, WM_NULL, 0, 0);
    // A halt left marked for a thread that this one keeps from leaving the call it is in is not waited for.
    if (made == StopMade::Marked)
        return 1;
    // The thread comes back to its own code, where it leaves its body, only as what it waits for ends: that may be the
    // answer of this thread to a message it sent, or of a thread that waits for this one.
    // Made to leave its body, it does, whether that can be waited for or not.
    const HANDLE handles[] = {stopped->get(), ended->get()};
    AwaitStoppedThread(handles, "a halted thread to leave its body");
    return 1;
}
