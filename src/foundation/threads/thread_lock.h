// The program's thread lock around the run-time's own waits.
#pragma once

#include "foundation/errors/unwinding.h"

// Lets other threads take the program's thread lock (the LOCKTHREAD and UNLOCKTHREAD hooks) while this object lives.
// Without an is-locked hook the wait cannot tell whether the caller holds the lock, and releases it all the same: a
// thread that waits while holding it would keep every other thread out. Only an is-locked hook that answers "not
// held" leaves it alone.
// The waits run window procedures and the program's handlers, which may raise. Unwinding runs no destructors, so a
// handler's hold on the lock is not undone either: the wait, left by unwinding, gives the code outside it the lock as
// it had it before the wait, whatever was taken or let go inside. It must be a local variable.
class ThreadLockReleased : ExceptionFrame {
public:
    ThreadLockReleased();
    ~ThreadLockReleased();
    ThreadLockReleased(const ThreadLockReleased&) = delete;
    ThreadLockReleased& operator=(const ThreadLockReleased&) = delete;

private:
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);
    void RestoreBalance();

    const int balanceBefore;
    bool released;
};
