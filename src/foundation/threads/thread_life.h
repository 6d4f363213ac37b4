// Starting, running and ending a language thread.
#pragma once

#include "foundation/support/owned.h"
#include "foundation/threads/counted_event.h"
#include "foundation/threads/thread_record.h"

#include <morvane/close_down.h>

#include <functional>
#include <span>

// Makes a thread that waits for the start message, as a pending child of its creator, and answers its number; 0 when
// that fails. `prepare` is given the new record before the thread is listed as pending, the last moment at which the
// creator may read or change it: once listed, a close-down on another thread may start the thread, which may then end
// and its record go. A call that does not list the thread, cut short or refused (0, after StopStartingThreads, also
// once `prepare` has run), lets it end without its body, and its record goes with it.
int CreateLanguageThread(THREAD& creator, Procedure procedure, int stackSize,
                         const std::function<void(THREAD&)>& prepare);

// Under the thread table, at a close-down's last look for started threads to wait for, which has started every thread
// listed by then: from then on no thread of START's begins its body, through whichever copy of the library in the
// process it is started. CreateLanguageThread refuses to list one.
void StopStartingThreads();

// Runs the record's procedure on the calling thread, under an exception report.
void RunThreadBody(THREAD& thread);

// Commits, terminates the program's THREAD data, closes the windows and gives up the thread's own use of its record.
// It runs once, on that thread; the main thread is closed down instead. Nothing of the record is read after it but
// through another use: a started thread's routine holds one of its own across the body and this end.
void EndThread(THREAD& thread);

// Under the thread table: whether a SUSPEND has marked the thread and not had the system stop it (it has still to stop
// it, or the thread has asked the stopper to stop it and waits for that), and makes one such SUSPEND leave the thread
// running, letting a thread that waits to be stopped go on (false when there is none). RESUME uses them for a thread
// that the system has not stopped.
bool IsSuspendInFlight(const THREAD& thread);
bool TakeBackSuspendInFlight(const THREAD& thread);

// On a thread that has begun to end: waits, answering sent messages, until no SUSPEND is asking or telling its windows,
// which it may then let go.
void AwaitSuspendsOfWindows(const THREAD& thread);

// For a RESUME that has let the thread numbered so go on, outside the thread table: tells its windows
// (ThreadWindows::Resumed), unless the thread has begun to end.
void TellWindowsOfResume(int threadNumber);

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
// otherThreadHangBound the diagnostic log says so once, naming `waitingFor`, and the wait goes on. Answers false, with
// an error in the log, when the handles cannot be waited for (one is null or closed): no look again could wait then.
bool AwaitStoppedThread(std::span<const HANDLE> handles, const char* waitingFor);

// The stop of StopThreadSafely, of a thread other than the caller, without its wait: true once the thread has been
// made to leave its body as it next runs its own code (or, for a caller that holds the thread table, to leave it at its
// next wait outside the window procedure that the system called, where the stop found it), with the handles that tell
// that it has (`stopped`) or has ended. False when the thread cannot be stopped so, as StopThreadSafely answers 0.
bool MakeOtherThreadStop(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended);

// A halt that catches a thread inside the system's wait makes it leave its body only as that wait returns, and the
// halter may be the very thread that the wait is for, so the one wait (cross_thread_wait.h) waits for the thread's
// halt wake too, an event that a halt of the thread sets once it has redirected it. The wait that it ends never comes
// back to its caller; found set by a wait of a thread that was not halted inside one (its unwinding, or a halt that
// came between two waits), it wakes that wait once, which looks again. One for each thread, made as the thread first
// runs inside a protected frame, where a halt may take it, and gone with its THREAD variables.
void PrepareHaltWake();

// A use of the calling thread's halt wake for one wait, which the wait lets go as it ends (also when it is unwound);
// null when the thread has none (it has not been inside a protected frame, its THREAD variables are gone, or the system
// could not make the event). The wake's event resets itself and has a use for the thread's THREAD variables, which
// hold it, one for each wait of the thread that waits on it, and one for each halter of the thread (UseHaltWakeOf).
// Those variables may be deleted by another thread while the thread waits (a library let go while the thread runs on
// deletes them from the thread that lets it go): that takes only their own use. Found by the thread's id and taken
// under the lock of the list of wakes, which another thread that deletes the THREAD variables takes the wake off first.
CountedEvent* UseHaltWakeOfThisThread();
// The same for the halt wake of another thread, for a halt of it.
CountedEvent* UseHaltWakeOf(DWORD threadId);

// A halt left to the thread to make itself, with the mode it carries, kept in the note of its halt wake
// (CountedEvent::Note): one that found the thread inside a call that the system made into its code
// (MakeOtherThreadStop). The thread's first wait of the one wait that it makes, or comes back to, outside such a call,
// and that has to wait, raises it (MakeMarkedHalt); a halter that stops the thread in its own code meanwhile takes the
// mark and makes the halt itself. Whoever takes the mark makes the halt, so it is made once.
//
// Several halters may mark the same halt, each waiting for it: the note counts them above the mode of the first, plus
// one, in its low byte. A halter that gives up takes back its own share alone (GiveUpMarkedHalt), and the mark goes
// with the last, so a halt that another halter still waits for is not lost.
constexpr int noHalt = -1;
constexpr int haltModeMask = 0xFF;
constexpr int oneHalterMarks = haltModeMask + 1;
inline void MarkHalt(CountedEvent& wake, int mode)
{
    std::atomic<int>& note = wake.Note();
    int seen = note.load(std::memory_order_relaxed);
    while (!note.compare_exchange_weak(seen, seen ? seen + oneHalterMarks : oneHalterMarks | (mode + 1),
                                       std::memory_order_acq_rel, std::memory_order_relaxed))
        continue;
}
inline bool IsHaltMarked(CountedEvent& wake)
{
    return wake.Note().load(std::memory_order_acquire) != 0;
}
// The mode of the marked halt, taken for every halter that marked it; noHalt when none is marked.
inline int TakeMarkedHalt(CountedEvent& wake)
{
    return (wake.Note().exchange(0, std::memory_order_acq_rel) & haltModeMask) - 1;
}
// What a halter that marked a halt and gives up on it left: the halt taken already by whoever makes it, the mark taken
// back (by the last halter that marked it, which sets the thread's stop event again), or the mark kept for the other
// halters that marked it and still wait.
enum class MarkGivenUp { Made, TakenBack, KeptForOthers };
inline MarkGivenUp GiveUpMarkedHalt(CountedEvent& wake)
{
    std::atomic<int>& note = wake.Note();
    int seen = note.load(std::memory_order_acquire);
    for (;;) {
        if (seen == 0)
            return MarkGivenUp::Made;
        const int left = seen - oneHalterMarks < oneHalterMarks ? 0 : seen - oneHalterMarks;
        if (note.compare_exchange_weak(seen, left, std::memory_order_acq_rel, std::memory_order_acquire))
            return left == 0 ? MarkGivenUp::TakenBack : MarkGivenUp::KeptForOthers;
    }
}

// In a wait of the one wait, on the thread that holds the use of its wake: raises the halt marked on it (RaiseAbort,
// with the mode marked) unless the thread stands inside a call that the system made into its code, which would end the
// raise and go on; the wait there leaves the mark to the wait that the thread comes back to.
void MakeMarkedHalt(CountedEvent& wake);
