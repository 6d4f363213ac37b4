// Making another thread abandon its body.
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
#include <utility>
#include <vector>

namespace {

// How long a halt leaves a thread that it caught outside its own code before it looks again.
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

// A handle of its own to the halt wake of the thread, null when it has none. Taken before the heaps are held: a thread
// that makes its wake allocates under the list's lock.
Owned<HANDLE> HaltWakeOf(DWORD threadId)
{
    HaltWakes& wakes = TheHaltWakes();
    const StopProofStretch unstopped;
    const std::scoped_lock held{wakes.lock};
    const CountedEvent* const wake = ListedHaltWakeOf(wakes, threadId);
    return wake ? DuplicateOf(wake->Event()) : Owned<HANDLE>{};
}

bool IsInUserMode(const CONTEXT& context)
{
    constexpr DWORD userPrivilege = 3;
    return (context.SegCs & context.SegSs & userPrivilege) == userPrivilege;
}

enum class Attempt { Redirected, InLayout, TryAgain, Impossible };

// Whether the stopped thread stands inside a call that the system made into its code within its report's body: a
// window procedure handed a message that another thread sent, as the thread waited. The system ends an exception raised
// there with its own call of that procedure and goes on, so the thread, redirected there, would never leave its body,
// and its halter would wait for it for good. Such a call leaves a frame of the system's in the chain below the report,
// whose own frames lie further out on the stack.
bool IsInsideACallFromTheSystem(const THREAD& record)
{
    const auto* block = static_cast<const NT_TIB*>(record.informationBlock);
    if (!block || !record.currentReport)
        return false;
    const auto* const report = reinterpret_cast<const std::uint8_t*>(record.currentReport);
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
        if (IsInThreadStartCode(reinterpret_cast<const void*>(frame->Handler)))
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
    if (!GetThreadContext(thread, &context) || !IsInUserMode(context) || !IsSafeToLeaveStoppedAt(context.Eip) ||
        IsInsideACallFromTheSystem(record))
        return Attempt::TryAgain;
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
Attempt TryOnce(THREAD& thread, CloseDownMode mode, HANDLE stopped, HANDLE ended, HANDLE wake)
{
    const HeapsHeld heaps;
    if (!stopped || !ended || SuspendThread(ended) == static_cast<DWORD>(-1))
        return Attempt::Impossible;
    const Finally resume{[&] { ResumeThread(ended); }};
    if (!thread.currentReport)
        return Attempt::Impossible;
    const Attempt attempt = RedirectToAbort(thread, ended, mode);
    if (attempt == Attempt::Redirected) {
        ResetEvent(stopped);
        if (wake)
            SetEvent(wake);
    }
    return attempt;
}

// The lock of the thread table keeps two stops apart, and the thread from being caught with that lock. A thread in
// the system's text layout, or in a stretch that no stop may cut, is let run on until it has left the layout lock or
// the stretch, which tells of it, and tried again then, still under the table: stopped there, it would leave the lock
// held for ever. One caught outside its own code
// (in the system's, or where its registers cannot be read) is tried again later.
Attempt TryToStop(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended)
{
    const auto lockedList = LockedThreadList();
    if (!thread.event)
        ThreadSetup(&thread); // a close-down has closed the event already
    stopped = DuplicateOf(thread.event);
    ended = DuplicateOf(thread.handle);
    // Set still under the table: a thread halted in its wait for the table wakes for the halt, not with the table,
    // which it would keep as it left its body.
    const Owned<HANDLE> wake = HaltWakeOf(thread.id);
    for (;;) {
        const Attempt attempt = TryOnce(thread, mode, stopped.get(), ended.get(), wake.get());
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
    HaltWakes& wakes = TheHaltWakes();
    const StopProofStretch unstopped;
    const std::scoped_lock held{wakes.lock};
    CountedEvent* const wake = ListedHaltWakeOf(wakes, GetCurrentThreadId());
    if (wake)
        wake->TakeUse();
    return wake;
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

bool MakeOtherThreadStop(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended)
{
    if (!thread.currentReport || Wsl$GetWindowsVersion() < WindowsVersion::WindowsNT4)
        return false;
    // Read first: once the thread has been made to leave its body it may end, and its record go with it.
    const DWORD id = thread.id;
    Attempt attempt;
    // No event tells when a thread comes back from the system's code to its own, so this looks again after a while;
    // the thread table is let go meanwhile. A thread may stay long inside a call from the system (a modal loop in a
    // window procedure answering a sent message): past the bound against a hang the log says so, once, and this
    // looks on.
    const DWORD start = GetTickCount();
    bool reported = false;
    while ((attempt = TryToStop(thread, mode, stopped, ended)) == Attempt::TryAgain) {
        if (!reported && GetTickCount() - start >= otherThreadHangBound) {
            reported = true;
            ReportWaitingOn(nullptr, "a thread to halt to come back to its own code");
        }
        Sleep(retryDelay);
    }
    if (attempt == Attempt::Impossible)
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
    Owned<HANDLE> stopped;
    Owned<HANDLE> ended;
    if (!MakeOtherThreadStop(*thread, mode, stopped, ended))
        return 0;
    // The thread comes back to its own code, where it leaves its body, only as what it waits for ends: that may be the
    // answer of this thread to a message it sent, or of a thread that waits for this one.
    // Made to leave its body, it does, whether that can be waited for or not.
    const HANDLE handles[] = {stopped.get(), ended.get()};
    AwaitStoppedThread(handles, "a halted thread to leave its body");
    return 1;
}
