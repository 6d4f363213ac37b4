// The lock around the input tracker's state.
#pragma once

#include "foundation/errors/unwinding.h"

#include <atomic>

// Its holder may take it again. A drag sends messages to other threads while it holds the lock, so whoever waits for
// it answers sent messages meanwhile.
class InputLock {
public:
    void Lock() { TryLock(INFINITE); }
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
    int UnlockAll();
    void Relock(int levels);

    std::atomic<DWORD> owner = 0;
    int depth = 0;
};
