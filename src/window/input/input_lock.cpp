#include "window/input/input_lock.h"

#include "foundation/process/close_down.h"

bool InputLock::TryLock(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    while (!IsOwned()) {
        DWORD nobody = 0;
        if (owner.compare_exchange_strong(nobody, GetCurrentThreadId()))
            break;
        // The close-down may have stopped the holder for good.
        if (IsClosing() || (milliseconds != INFINITE && GetTickCount() - start >= milliseconds))
            return false;
        MSG unused;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE) == WAIT_OBJECT_0)
            PeekMessageA(&unused, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    ++depth;
    return true;
}

void InputLock::Unlock()
{
    if (IsOwned() && --depth == 0)
        owner = 0;
}

int InputLock::UnlockAll()
{
    if (!IsOwned())
        return 0;
    const int levels = std::exchange(depth, 0);
    owner = 0;
    return levels;
}

void InputLock::Relock(int levels)
{
    if (levels > 0 && TryLock(INFINITE))
        depth += levels - 1;
}
