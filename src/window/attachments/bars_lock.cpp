#include "window/attachments/bars_lock.h"

#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"

#include <morvane/screen.h>

namespace {

// A mutex, so that a thread that the process ends while it holds the lock leaves it to the next.
HANDLE Mutex()
{
    static const Owned<HANDLE> mutex{CreateMutexA(nullptr, FALSE, nullptr)};
    return mutex.get();
}

thread_local int holds = 0;

// Waited for keeping the program's thread lock: no holder lets it go.
constinit ThreadLockKept kept;

} // namespace

BarsLock::BarsLock(bool needed) : held{needed}
{
    if (!held)
        return;
    const HANDLE mutex = Mutex();
    NoteLockTaking(mutex, LockRank::FrameBars, "the frame's bars", &kept);
    WaitAnsweringSentMessages(mutex, {.waitingFor = "the frame's bars"});
    NoteLockTaken(mutex, LockRank::FrameBars, "the frame's bars", &kept);
    ++holds;
}

BarsLock::~BarsLock()
{
    if (!held)
        return;
    const HANDLE mutex = Mutex();
    --holds;
    NoteLockReleased(mutex);
    ReleaseMutex(mutex);
}

int BarsLock::HeldHere()
{
    return holds;
}

bool BarsSharedWithFrame(const screen& window)
{
    return window.IsFrame() || window.IsMDIChild();
}
