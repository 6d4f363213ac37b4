#include "window/attachments/bars_lock.h"

#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"

#include <morvane/screen.h>

#include <atomic>

namespace {

constexpr const char* barsLockName = "the frame's bars";

// A mutex, so that a thread that the process ends while it holds the lock leaves it to the next. Made as the lock is
// first taken, and at a later take again for as long as the system could not make it.
class BarsMutex {
public:
    ~BarsMutex() { Discard(handle_.load()); }

    // Null while it cannot be made.
    HANDLE Get()
    {
        if (const HANDLE made = handle_.load())
            return made;
        Owned<HANDLE> made{CreateMutexA(nullptr, FALSE, nullptr)};
        HANDLE expected = nullptr;
        if (!made || !handle_.compare_exchange_strong(expected, made.get()))
            return expected;
        return made.release();
    }

private:
    std::atomic<HANDLE> handle_ = nullptr;
};

BarsMutex mutex;

thread_local int holds = 0;

// Waited for keeping the program's thread lock: no holder lets it go.
constinit ThreadLockKept kept;

} // namespace

// A wait that cannot be made is made again once other threads have had the processor: the lock is never taken to be
// held without its mutex.
BarsLock::BarsLock(bool needed) : held{needed}
{
    if (!held)
        return;
    NoteLockTaking(&mutex, LockRank::FrameBars, barsLockName, &kept);
    FailedWaitFallback fallback{barsLockName};
    for (;;) {
        const HANDLE handle = mutex.Get();
        if (!fallback.YieldedAfter(handle ? WaitAnsweringSentMessages(handle, {.waitingFor = barsLockName})
                                          : WaitEnd::Failed))
            break;
    }
    NoteLockTaken(&mutex, LockRank::FrameBars, barsLockName, &kept);
    ++holds;
}

BarsLock::~BarsLock()
{
    if (!held)
        return;
    --holds;
    NoteLockReleased(&mutex);
    ReleaseMutex(mutex.Get());
}

int BarsLock::HeldHere()
{
    return holds;
}

bool BarsSharedWithFrame(const screen& window)
{
    return window.IsFrame() || window.IsMDIChild();
}
