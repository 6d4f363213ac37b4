#include "window/input/input_lock.h"

#include "foundation/process/close_down.h"
#include "foundation/threads/ranked_lock.h"

namespace {

constexpr char inputLockName[] = "the input lock";

} // namespace

bool InputLock::TakeFree(DWORD thread)
{
    DWORD nobody = 0;
    return owner.compare_exchange_strong(nobody, thread);
}

bool InputLock::TryLock(DWORD milliseconds)
{
    const DWORD self = GetCurrentThreadId();
    if (IsOwned()) {
        ++depth;
        return true;
    }
    // A try gives up rather than wait, and is held to no order.
    if (milliseconds == INFINITE)
        NoteLockTaking(this, LockRank::PlainData, inputLockName);
    if (!TakeFree(self) && !WaitForTurn(self, milliseconds))
        return false;
    ++depth;
    NoteLockTaken(this, LockRank::PlainData, inputLockName);
    return true;
}

// The waiter counts itself before it tries the lock, and the holder looks for waiters after it has let the lock go, so
// either the waiter finds the lock free or the holder wakes it. The close-down is looked at whenever the wait wakes.
bool InputLock::WaitForTurn(DWORD thread, DWORD milliseconds)
{
    ++waiting;
    const Finally counted{[this] { --waiting; }};
    bool taken = false;
    // Asked again after it has answered true, by which time this thread may hold the lock.
    const auto over = [&] { return (taken = taken || TakeFree(thread)) || IsClosing(); };
    // Without an event to wait on, the lock is looked at again once other threads have had the processor; a timed
    // try then gives up.
    FailedWaitFallback fallback{inputLockName};
    for (;;) {
        const WaitEnd end = WaitAnsweringSentMessages(
            freed, over, {.limit = milliseconds, .waitingFor = inputLockName, .reportLimit = false});
        if (milliseconds != INFINITE || !fallback.YieldedAfter(end))
            break;
    }
    return taken;
}

void InputLock::LetGo()
{
    NoteLockReleased(this);
    owner = 0;
    if (waiting > 0)
        freed.Notify();
}

void InputLock::Unlock()
{
    if (IsOwned() && --depth == 0)
        LetGo();
}

int InputLock::UnlockAll()
{
    if (!IsOwned())
        return 0;
    const int levels = std::exchange(depth, 0);
    LetGo();
    return levels;
}

void InputLock::Relock(int levels)
{
    if (levels > 0 && TryLock(INFINITE))
        depth += levels - 1;
}
