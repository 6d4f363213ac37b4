// The lock around the input tracker's state: the capture and the drag with what it has found, the hover, the gestures
// and the pointers.
#pragma once

#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"

#include <atomic>

// One for the process, held over plain data only: its holder reads or changes the tracker's state and copies what it
// needs, and nothing more. It sends to no other thread's window, lists no windows, takes no other lock of the library
// and waits for no other thread while it holds the lock; it lets the lock go (Suspend) around whatever does, and
// around the program's code that input runs, and looks again afterwards whether what it decided still holds. The
// checked build stops a holder that takes another lock with a rank, waits or sends through the one wait or send, or
// lets the program's thread lock go; a plain send and a lock without a rank it does not see. Its holder may take it
// again, and whoever waits for it answers sent messages meanwhile, through the one wait, keeping the program's thread
// lock.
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
