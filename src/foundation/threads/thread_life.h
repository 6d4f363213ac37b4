// Starting, running and ending a language thread.
#pragma once

#include "foundation/support/owned.h"
#include "foundation/threads/thread_record.h"

#include <morvane/close_down.h>

#include <span>

// Makes a thread that waits for the start message, as a pending child of its creator. Null when that fails.
THREAD* CreateLanguageThread(THREAD& creator, Procedure procedure, int stackSize);

// Runs the record's procedure on the calling thread, under an exception report.
void RunThreadBody(THREAD& thread);

// Commits, terminates the program's THREAD data, closes the windows and gives up the thread's own use of its record.
// It runs once, on that thread; the main thread is closed down instead.
void EndThread(THREAD& thread);

// Under the thread table: whether a SUSPEND has marked the thread and not had the system stop it (it has still to stop
// it, or the thread has asked the stopper to stop it and waits for that), and makes one such SUSPEND leave the thread
// running, letting a thread that waits to be stopped go on (false when there is none). RESUME uses them for a thread
// that the system has not stopped.
bool IsSuspendInFlight(const THREAD& thread);
bool TakeBackSuspendInFlight(const THREAD& thread);

// Makes, once, the thread that stops a thread that suspends itself; START calls it before it makes a thread, since
// only a started thread can be suspended. Without it, such a SUSPEND answers 0.
void MakeSelfStopper();

// The calling thread's information block.
NT_TIB* ThreadInformationBlock();

// A handle of one's own to an object whose handle another thread may close.
Owned<HANDLE> DuplicateOf(HANDLE handle);

// For a halt, until one of the handles of the thread that it stopped (or of what tells that the thread left its body)
// is signalled. That thread comes back to its own code only as what it waits for ends, which may be the program's
// thread lock that the caller holds, so the lock is let go for the whole wait and taken back at its end. Past
// otherThreadHangBound the diagnostic log says so once, naming `waitingFor`, and the wait goes on.
void AwaitStoppedThread(std::span<const HANDLE> handles, const char* waitingFor);

// The stop of StopThreadSafely, of a thread other than the caller, without its wait: true once the thread has been
// made to leave its body as it next runs its own code, with the handles that tell that it has (`stopped`) or has
// ended. False when the thread cannot be stopped so, as StopThreadSafely answers 0.
bool MakeOtherThreadStop(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended);

// An event that a halt of the thread that made it sets, for a wait of that thread with no end of its own that a halt
// must end at once. A halt that catches a thread inside the system's wait makes it leave its body only as that wait
// returns, and the halter may be one that the wait is for. Waited for beside what the wait is for (and a wait that it
// ends looks again); it must be a local variable, and goes when the wait is left by unwinding too
// (Unwound<HaltWake>). Null when the system could not make it.
class HaltWake {
public:
    HaltWake();
    ~HaltWake();
    HaltWake(const HaltWake&) = delete;
    HaltWake& operator=(const HaltWake&) = delete;

    HANDLE Event() const { return event_.get(); }

private:
    Owned<HANDLE> event_;
};
