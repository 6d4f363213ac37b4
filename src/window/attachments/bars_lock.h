// The bars lock: which menu bar, toolbar and status bar the application frame shows, and everything of the frame's
// own bars and of its MDI windows' bars that a thread other than the bar's own reads or writes (see docs/threads.md,
// "The frame's shown bars"). There is one for the process, as there is one frame at a time.
#pragma once

#include <windows.h>

class screen;

// Holds the bars lock for a scope. A thread that waits for it answers the messages sent to it meanwhile. Under it a
// thread reads and writes the bars' own data and marks or draws into windows: it sends nothing that waits, waits for
// no other thread and runs no program code. A hold across a call that can raise is made through Unwound<>.
class BarsLock {
public:
    // Without `needed` it takes nothing: for the bars of a window that the frame never shows.
    explicit BarsLock(bool needed = true);
    ~BarsLock();
    BarsLock(const BarsLock&) = delete;
    BarsLock& operator=(const BarsLock&) = delete;

    // How many holds of the lock the calling thread has now: what a change leaves to be sent once the lock is let go
    // is sent by the outermost of them.
    static int HeldHere();

private:
    bool held = false;
};

// Whether another thread than the window's may reach its bars: those of the frame, which the frame's MDI windows and
// the frame's layout on their threads use, and those of an MDI window, which the frame shows. Their changes of
// pointers and contents are made under the bars lock.
bool BarsSharedWithFrame(const screen& window);
