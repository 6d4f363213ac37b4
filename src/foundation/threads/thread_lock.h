// The program's thread lock around the run-time's own waits.
#pragma once

#include "foundation/errors/unwinding.h"

// Both helpers below let the program's thread lock go only when the thread holds it: as the is-locked hook answers,
// or, without that hook, as the library's own count of the takes and lets-go through LOCKTHREAD and UNLOCKTHREAD says
// (a started thread takes it as its body begins; any other thread is taken to run the program's code holding it).
// One piece of code decides for both, so a dialog and a wait for another thread never decide differently.

// That piece of code: whether this thread holds the program's thread lock.
bool HoldsProgramThreadLock();

// Lets other threads take the program's thread lock (the LOCKTHREAD and UNLOCKTHREAD hooks) while this object lives,
// when the thread holds it: a thread that waits while holding it would keep every other thread out.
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

// Lets the lock go for a wait, once, when asked to (LetGo) and the thread holds it, and takes it back when it goes: a
// wait that wakes and waits again, or a caller that waits several times for one thing, lets it go at the first of its
// waits that has to wait and takes it back at its end. Taken back at a wake in the middle, the lock would be waited for
// in the program's hook, where the thread answers nothing that other threads send it. Left by unwinding, it gives the
// code outside the lock as it had it before. It must be a local variable.
class ThreadLockLetGo : ExceptionFrame {
public:
    ThreadLockLetGo();
    ~ThreadLockLetGo();
    ThreadLockLetGo(const ThreadLockLetGo&) = delete;
    ThreadLockLetGo& operator=(const ThreadLockLetGo&) = delete;

    void LetGo();

private:
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);

    int balanceBefore = 0;
    bool asked = false;
    bool released = false;
};
