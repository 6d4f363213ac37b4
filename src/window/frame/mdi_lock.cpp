// The MDI lock, which serializes the group operations of MDI windows across their threads, and the passes of an MDI
// window that run under it, for which the frame's system commands wait.
#include "window/frame/mdi_lock.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/focus.h"
#include "window/frame/mdi_activation.h"

#include <atomic>
#include <utility>

namespace {

// The MDI lock's mutex, from the module's start to its end. A window that closes after the end (at the process's end
// the system destroys what is left after the library's end routines) finds none: its lock answers at once that it is
// not held, so a try gives up and a group operation runs without the lock. By then only the thread that lets the
// library go runs its code. A lock keeps the handle that it found as it was made and lets that go, so none may be held
// across the end: it would release a handle that the end has closed, and that the system may have given out again.
// None is: the thread that lets the library go does not do so from inside a group operation, and no other thread runs
// the library's code meanwhile.
std::atomic<HANDLE> mdiMutex = nullptr;
// How many of this thread's MdiLocks hold the lock, which is taken again by the thread that holds it.
thread_local int mdiLockDepth = 0;
// How many marks of making changes for the holder of the lock the thread is under.
thread_local int changesForTheHolder = 0;

} // namespace

void MakeMdiMutex()
{
    mdiMutex = Owned<HANDLE>{CreateMutexA(nullptr, FALSE, nullptr)}.release();
}

void ReleaseMdiMutex()
{
    const Owned<HANDLE> closed{mdiMutex.exchange(nullptr)};
}

// Other threads' MDI windows may send to this one meanwhile, and wait for it while they hold the lock. A try that does
// not get the lock in time is an answer, not an error. The holder lets the program's thread lock go while it waits for
// the frame's thread, and takes it back before it lets this lock go; so a thread that waits for this lock lets the
// thread lock go too, and takes it back only once it holds this one. A try keeps it: it cannot hang, and a taking back
// could.
MdiLock::MdiLock(DWORD wait) : ExceptionFrame{OnException}, mutex{mdiMutex.load()}
{
    if (!mutex)
        return;
    // A try cannot hang, and so is held to no order; what it takes is.
    const bool waits = wait == INFINITE;
#ifdef MORVANE_CHECKED
    if (waits && changesForTheHolder > 0 && mdiLockDepth == 0)
        StopForBrokenThreadRule(
            "the MDI lock is waited for by a thread that makes changes for the lock's holder, which "
            "waits for this thread to answer");
#endif
    if (waits)
        NoteLockTaking(mutex, LockRank::Mdi, "the MDI lock");
    // A wait that cannot be made is made again once other threads have had the processor: a waiting take never goes on
    // without the lock. A try that cannot be made gives up.
    FailedWaitFallback fallback{"the MDI lock"};
    WaitEnd end = WaitEnd::Failed;
    do {
        end = WaitAnsweringSentMessages(
            mutex, {.limit = wait, .waitingFor = "the MDI lock", .reportLimit = waits, .letThreadLockGo = waits});
    } while (waits && fallback.YieldedAfter(end) && (mutex = mdiMutex.load()) != nullptr);
    held = end == WaitEnd::Done || end == WaitEnd::Abandoned;
    if (held) {
        NoteLockTaken(mutex, LockRank::Mdi, "the MDI lock");
        ++mdiLockDepth;
    }
}

void BeginChangesForTheMdiLocksHolder()
{
    ++changesForTheHolder;
}

void EndChangesForTheMdiLocksHolder()
{
    --changesForTheHolder;
}

bool MdiLock::HeldByThisThread()
{
    return mdiLockDepth > 0;
}

// Only the outermost release lets the lock go: the activation and the moves of the focus kept for that moment are asked
// for then.
void MdiLock::Release()
{
    if (!std::exchange(held, false))
        return;
    NoteLockReleased(mutex);
    ReleaseMutex(mutex);
    if (--mdiLockDepth == 0) {
        MdiActivation::OnMdiLockReleased();
        PostKeptFocusMoves();
    }
}

EXCEPTION_DISPOSITION MdiLock::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<MdiLock*>(frame)->Release();
    return ExceptionContinueSearch;
}

namespace {

// The passes that run now. Changed only under the MDI lock; the frame waits for the event below, which the last sets,
// and reads the count itself only when it cannot wait for that event.
std::atomic<int> MdiBusyCount = 0;

// Set while no pass runs.
HANDLE NoPassRuns()
{
    static const HANDLE none = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    return none;
}

} // namespace

MdiPass::MdiPass() : ExceptionFrame{OnException}
{
    if (MdiBusyCount++ == 0)
        ResetEvent(NoPassRuns());
}

void MdiPass::End()
{
    if (std::exchange(running, false) && --MdiBusyCount == 0)
        SetEvent(NoPassRuns());
}

EXCEPTION_DISPOSITION MdiPass::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<MdiPass*>(frame)->End();
    return ExceptionContinueSearch;
}

// A pass ends only when its thread ends it, so no time ends the wait: a pass that lasts otherThreadHangBound is taken
// to hang, which is reported once, and the frame waits on. A pass runs under the MDI lock, whose holder may need the
// program's thread lock, so the frame lets it go for the whole wait, as every wait for that lock's holder does.
// Without the event to wait on, the count is looked at again once other threads have had the processor.
void MdiPass::WaitUntilNoneRuns()
{
    ThreadLockLetGo letOthersIn;
    FailedWaitFallback fallback{"an MDI window's pass under the MDI lock"};
    const auto waitFor = [&](const WaitOptions& options) {
        WaitEnd end = WaitEnd::Failed;
        while (fallback.YieldedAfter(end = WaitAnsweringSentMessages(NoPassRuns(), options))) {
            if (MdiBusyCount == 0)
                return WaitEnd::Done;
        }
        return end;
    };
    if (waitFor({.limit = otherThreadHangBound, .reportLimit = false, .threadLockLetGo = &letOthersIn}) !=
        WaitEnd::LimitReached)
        return;
    ReportWaitingOn("the frame", "an MDI window's pass under the MDI lock");
    waitFor({.reportHang = false, .threadLockLetGo = &letOthersIn});
}
