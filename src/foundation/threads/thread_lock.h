// The program's thread lock around the run-time's own waits.
#pragma once

// Lets other threads take the program's thread lock (the LOCKTHREAD and UNLOCKTHREAD hooks) while this object lives.
// Without an is-locked hook the wait cannot tell whether the caller holds the lock, and releases it all the same: a
// thread that waits while holding it would keep every other thread out. Only an is-locked hook that answers "not
// held" leaves it alone.
class ThreadLockReleased {
public:
    ThreadLockReleased();
    ~ThreadLockReleased();
    ThreadLockReleased(const ThreadLockReleased&) = delete;
    ThreadLockReleased& operator=(const ThreadLockReleased&) = delete;

private:
    bool released;
};
