// What the tests of the lock that MDI windows on several threads share use: a thread that holds it, and a wait for
// what an MDI window's thread has posted.
#pragma once

#include "window/frame/frame_support.h"

#include "window/frame/mdi_lock.h"

#include "support/test_thread.h"

#include <windows.h>

// A thread that takes the lock at once, or waits for it, holds it until told to let go, and then stays alive, so that a
// lock it kept would not be released by its end.
class LockingThread {
public:
    LockingThread()
        : thread{[this] {
              {
                  const MdiLock lock;
                  SetEvent(taken);
                  WaitForSingleObject(release, INFINITE);
              }
              SetEvent(released);
              WaitForSingleObject(end, INFINITE);
          }}
    {
    }

    ~LockingThread() { SetEvent(end); }

    bool Took() const { return WaitForSingleObject(taken, hangBound) == WAIT_OBJECT_0; }
    // A pause, since no event shows that the lock is not taken: a busy machine can only make the check weaker.
    bool TookAtOnce() const { return WaitForSingleObject(taken, 200) == WAIT_OBJECT_0; }

    bool Release() const
    {
        SetEvent(release);
        return WaitForSingleObject(released, hangBound) == WAIT_OBJECT_0;
    }

private:
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE end = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    TestThread thread;
};

// Whatever the child's thread had to post before this is posted, without dispatching anything posted here meanwhile.
bool RoundTrip(MdiThread& child);
