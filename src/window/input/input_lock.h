// The lock around the input tracker's state.
#pragma once

#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"

#include <atomic>

// Its holder may take it again. A drag sends messages to other threads while it holds the lock, so whoever waits for
// it answers sent messages meanwhile, through the one wait, keeping the program's thread lock: the holder lets this
// lock go (Suspend) around the program's code that input runs. It has no rank (docs/threads.md says why).
class InputLock {
public:
    void Lock() { TryLock(INFINITE); }
    // Waits up to `milliseconds` for the lock: a try, which gives up rather than wait on, unless INFINITE. Fails once
    // the close-down has begun, which may have stopped the holder for good.
    bool TryLock(DWORD milliseconds);
    void Unlock();

    // Holds the lock for a scope.
    [[nodiscard]] auto Hold()
    {
        Lock();
        return Finally{[this] { Unlock(); }};
    }

    // Frees every level that the calling thread holds for a scope, in which the program's code may run.
    [[nodiscard]] auto Suspend()
    {
        return Finally{[this, levels = UnlockAll()] { Relock(levels); }};
    }

private:
    bool IsOwned() const { return owner == GetCurrentThreadId(); }
    bool TakeFree(DWORD thread);
    bool WaitForTurn(DWORD thread, DWORD milliseconds);
    void LetGo();
    int UnlockAll();
    void Relock(int levels);

    std::atomic<DWORD> owner = 0;
    int depth = 0; // changed only by the owner
    std::atomic<int> waiting = 0;
    WakeSignal freed;
};
