// The one way a thread waits for another: every wait for a handle, a lock or a condition that another thread
// changes goes through here, and answers the messages that other threads send to the waiting thread meanwhile, so
// that two threads that wait for each other while one sends to the other cannot hang. Posted messages stay queued.
// The few waits of the thread machinery that answer nothing, and why each may, are listed in docs/threads.md ("The
// one wait"). A halt of the waiting thread takes hold at once in every one of these waits (thread_life.h, the halt
// wake), but for the send's, which ends only with the system's send.
#pragma once

#include <windows.h>

class ThreadLockLetGo;

#include <functional>
#include <mutex>
#include <span>
#include <vector>

// What a wait may do besides waiting. A limit only ends the wait: the wait writes an error naming `waitingFor` to
// the diagnostic log and answers LimitReached, and the caller goes on as it would have without the thing it waited
// for. A limit never stands for an answer; give one only against a hang, and make it long (30 s or more).
struct WaitOptions {
    DWORD limit = INFINITE;
    const char* waitingFor = "another thread";
    // Off only for a try whose failing is itself an answer that the caller acts on, as a try-lock's is: the wait then
    // answers LimitReached without writing to the log.
    bool reportLimit = true;
    // Off only for a wait with no limit that follows a report of its own, naming what it waits for more closely: the
    // wait then writes nothing once it has lasted otherThreadHangBound.
    bool reportHang = true;
    // Lets other threads take the program's thread lock during the wait when this thread holds it, for a thread
    // that waits for one that may need it first. It is let go once, when the wait has to wait, and taken back at its
    // end, never at a wake in its middle.
    bool letThreadLockGo = false;
    // For a caller that waits several times for one thing: its own holder, which lets the lock go at the first of the
    // waits that has to wait and takes it back as the caller's scope ends. The waits inside take nothing back.
    ThreadLockLetGo* threadLockLetGo = nullptr;
};

// How long a wait for another thread lasts before it takes that thread to hang and says so in the diagnostic log. A
// thread that runs at all, on however busy a machine, answers well within it; what the waiter does then is its own.
constexpr DWORD otherThreadHangBound = 30000;

// Writes to the diagnostic log that `waiter` has waited otherThreadHangBound for `waitingFor` and waits on: the line
// that a wait with no end of its own writes, once, as it takes what it waits for to hang. A null `waiter` is the
// calling thread, named by its number.
void ReportWaitingOn(const char* waiter, const char* waitingFor);

enum class WaitEnd {
    Done,         // the handle was signalled, or the condition came true
    Abandoned,    // a mutex whose owner ended without releasing it: it is now this thread's
    LimitReached, // reported in the diagnostic log
    Failed,       // the handle is not one that can be waited for
};

// What a loop that waits for another thread does with a wait that answered Failed: the event it would sleep on could
// not be made, or cannot be waited for, so there is nothing to sleep on. The loop looks again once the other threads
// have had the processor, never goes on as though the wait had ended, and the first failure writes an error naming what
// it waits for to the diagnostic log, once for the loop. One for each loop, a local variable.
class FailedWaitFallback {
public:
    explicit FailedWaitFallback(const char* waitingFor) noexcept : waitingFor_{waitingFor} {}
    FailedWaitFallback(const FailedWaitFallback&) = delete;
    FailedWaitFallback& operator=(const FailedWaitFallback&) = delete;

    // For a wait that answered `end`: true, once this thread has reported and yielded, when that was Failed.
    bool YieldedAfter(WaitEnd end);

private:
    const char* waitingFor_;
    bool reported_ = false;
};

// Waits until the handle is signalled.
WaitEnd WaitAnsweringSentMessages(HANDLE handle, const WaitOptions& options = {});

// Waits until any of the handles is signalled; Done or Abandoned says nothing of which. At most MAXIMUM_WAIT_OBJECTS -
// 2 of them: more are refused at once, whether one of them is signalled or not, answering Failed with the error
// ERROR_INVALID_PARAMETER and an error in the diagnostic log naming `waitingFor`.
WaitEnd WaitAnsweringSentMessages(std::span<const HANDLE> handles, const WaitOptions& options = {});

// Wakes the threads that wait for a condition on it. The thread that changes what such a condition reads calls
// Notify after the change; a waiter looks at its condition after it has begun to listen, so no change is missed. It
// must outlive every wait on it.
class WakeSignal {
public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void Notify();

private:
    friend class ListeningWaiter;

    std::mutex lock_;
    std::vector<HANDLE> listeners_;
};

// Waits until `condition` answers true; it is asked first, after every Notify of the signal and after every message
// answered, always on the waiting thread.
WaitEnd WaitAnsweringSentMessages(WakeSignal& signal, const std::function<bool()>& condition,
                                  const WaitOptions& options = {});

// The one send that waits for another thread: sends the message to the window and answers what its procedure
// answered. To a window of the calling thread it is the plain send. To another thread's window it waits, as the
// system's send does, until that thread answers, answering what other threads send meanwhile; and it lets the
// program's thread lock go for the wait by the rule of the waits above, taking it back once, as it returns, since the
// owner may have to take that lock before it comes to the message. A caller that sends several times for one thing
// gives its own holder, which lets the lock go at the first send to another thread and takes it back as its scope ends.
// A plain SendMessageA serves only where the window is always the calling thread's: the thread's own windows and
// controls, the frame's MDI client and tab bar sent to from the frame's thread (its window procedures, and the calls
// and work handed to it), and the menus' hidden window from the thread that made it. A send from an MDI window's
// thread to the frame or its client, or to a window found through the process's records or another window's fields
// (a dropped list, a parent) goes through here. A lock held across it becomes one whose
// holder may let the thread lock go, which those who wait for it must let go too (docs/threads.md, "Locks and their
// ranks").
LRESULT SendAnsweringSentMessages(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  ThreadLockLetGo* threadLockLetGo = nullptr);
