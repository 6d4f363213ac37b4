// The program's thread lock around the run-time's own waits.
#pragma once

#include "foundation/errors/unwinding.h"

// Lets other threads take the program's thread lock (the LOCKTHREAD and UNLOCKTHREAD hooks) while this object lives.
// Without an is-locked hook the wait cannot tell whether the caller holds the lock, and releases it all the same: a
// thread that waits while holding it would keep every other thread out. Only an is-locked hook that answers "not
// held" leaves it alone. The waits run window procedures and the program's hooks, which may raise; the lock is taken
// back on unwinding too, for the code outside the wait goes on as its holder. It must be a local variable.
class ThreadLockReleased : ExceptionFrame {
public:
    ThreadLockReleased();
    ~ThreadLockReleased() { TakeBackOnce(); }
    ThreadLockReleased(const ThreadLockReleased&) = delete;
    ThreadLockReleased& operator=(const ThreadLockReleased&) = delete;

private:
    void TakeBackOnce();
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);

    bool released;
};
