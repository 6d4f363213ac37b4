// The lock around the input tracker's state.
#pragma once

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include <atomic>

// Its holder may take it again.
class InputLock : Pinned {
public:
    void Lock() { TryLock(INFINITE); }
    bool TryLock(DWORD milliseconds);
    void Unlock();

    // Takes the lock only when the calling thread lacks it, and answers whether it did.
    bool LockUnlessOwned();

    // Frees every level that the calling thread holds, for a call into the program; answers how many there were.
    int Suspend();
    void Resume(int levels);

private:
    bool IsOwned() const { return owner == GetCurrentThreadId(); }

    const Owned<HANDLE> mutex{CreateMutexA(nullptr, FALSE, nullptr)};
    std::atomic<DWORD> owner = 0;
    int depth = 0;
};
