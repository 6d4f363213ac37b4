// The MDI lock, which serializes the group operations of the MDI windows of every thread, and the passes of an MDI
// window that run under it.
#pragma once

#include "foundation/errors/unwinding.h"

#include <windows.h>

// How long the activation paths of an MDI window try the MDI lock, in milliseconds. The language's rules fix this try:
// an activation that finds another child holding the lock does not wait for it but answers its message without the
// default processing, so that two children's threads never wait for each other (see docs/threads.md for the one that
// asks again later).
constexpr DWORD mdiActivationTry = 1;

// Serializes the group operations of MDI windows across their threads. The program's code runs under it (a maximize's
// EVENT:Maximize, what the window answers meanwhile), so it is let go also when that code unwinds the holder, and it
// must be a local variable. It is also held across a wait for the frame's thread: an MDI window's maximize or restore
// is a call handed to the frame (MdiActivation::AskClientNow), which waits until the frame's running call of another
// thread, or the system's walk of a menu on the frame's thread, is over; so whatever those wait for comes before it.
// And it is held while sending to the frame's thread and to other children's threads: the system's MDI code does, and
// a child's own activation asks the client which child is active. The holder lets the program's thread lock go while
// it waits for the frame, so a thread waits for this lock with the thread lock let go too, and takes it back once it
// holds this one.
class MdiLock : ExceptionFrame {
public:
    // With a time-out the lock may not be taken; see Held.
    explicit MdiLock(DWORD wait = INFINITE);
    ~MdiLock() { Release(); }
    MdiLock(const MdiLock&) = delete;

    bool Held() const { return held; }
    // Whether one of this thread's MdiLocks holds the lock.
    static bool HeldByThisThread();

private:
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);
    void Release();

    HANDLE mutex = nullptr; // the one of the module's start, or none after its end; a lock is never held across the end
    bool held = false;
};

// Mark the calling thread, from the begin to the end, as making changes for a thread that holds the MDI lock and waits
// for this one to answer: a wait for the lock there would never end, and the checked build stops a thread that begins
// one. The end is for a Finally, so that changes that unwind end the mark too.
void BeginChangesForTheMdiLocksHolder();
void EndChangesForTheMdiLocksHolder();

// A pass of an MDI window that runs under the lock: its WM_ACTIVATE, or its client's WM_NEXTDLGCTL. A pass may send to
// the frame, whose system commands wait, answering sent messages, until none runs. A pass that the program's code
// unwinds ends all the same; it must be a local variable.
class MdiPass : ExceptionFrame {
public:
    MdiPass();
    ~MdiPass() { End(); }
    MdiPass(const MdiPass&) = delete;

    // On the frame's thread. Waits for as long as a pass runs; one that runs past the bound against a hang is
    // reported in the diagnostic log.
    static void WaitUntilNoneRuns();

private:
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);
    void End();

    bool running = true;
};

// The start and end of the lock's mutex, with those of the MDI windows' procedures: the lock exists from the module's
// start to its end.
void MakeMdiMutex();
void ReleaseMdiMutex();
