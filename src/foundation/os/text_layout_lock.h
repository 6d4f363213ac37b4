// The system's layout of text, one thread at a time.
//
// The system lays text out through one cache for each font description, shared by all the process's threads, freed
// with the last layout that uses it, made again at the next and filled as text is laid out, with nothing to guard
// the filling or the freeing against other threads. A system edit lays its text out anew at each change and frees
// that layout after; text that the font cannot show gets a fallback font for its script, whose cache is made and freed
// inside the one layout; the drawing and placement functions lay out right-to-left and complex text the same way,
// and on some systems so do measuring text and playing a picture that holds text. Threads that do any of this in one
// font at once corrupt the heap.
//
// So every call into the system's layout functions from the library's own code, and from the system's modules that
// make, measure and draw the library's windows and pictures (user32, the common controls and dialogs, the shell, the
// rich edit, OLE and the others named in the source), runs under one lock: their imports of those functions are
// diverted through it when the library starts, and in any of those modules loaded later as soon as it is loaded. The
// lock is taken around the single call and nothing else; a layout function sends no message and waits for no other
// thread, so no lock is ever taken while it is held but one over plain data, whose holder takes nothing and waits for
// no one.
//
// One locked form does more than take the lock: an analysis of a string's glyphs in a device context whose font cannot
// be read, before the system lays the text out or once it has (a disabled DC, on which the system answers success with
// nothing laid out), or one that has left its window while the system laid the text out (disabled and handed out
// again meanwhile), is refused as invalid, so that no caller measures or draws it.
#pragma once

#include <windows.h>

struct THREAD;

// Whether the thread, which the caller has suspended and whose registers it has read, is taking a layout lock,
// holding it or letting it go, or is inside a stretch that no stop may cut (`StopProofStretch`). Made to leave its
// work there, it would leave the system's shared layout state, or the data that the stretch changes, half changed, or
// the lock held for ever.
bool IsInLayout(const THREAD& thread);

// Marks a short stretch of the calling thread's own code that no stop of it may cut: one that holds a lock over the
// library's shared data and changes that data. A stop made from another thread has the stopped thread raise where it
// stands, and the unwinding runs no destructor, so the lock would stay held and the data half changed; with the mark
// set the stop lets the thread run on, waits for the stretch's end as it waits for a layout's (the same mark in the
// thread's record, `THREAD::layouts`), and stops the thread after it. That wait answers nothing, so a stretch sends
// no message and waits for no other thread but one inside such a stretch or a layout: a stretch whose lock is held
// over anything else, the program's code among it, is not marked.
class StopProofStretch {
public:
    StopProofStretch();
    ~StopProofStretch();
    StopProofStretch(const StopProofStretch&) = delete;
    StopProofStretch& operator=(const StopProofStretch&) = delete;

private:
    THREAD* const record;
};

// For a stop that has suspended the thread and found it in a layout (IsInLayout), before it lets the thread run on:
// from now on the thread's leaving the lock is heard by AwaitLayoutLeft. The caller holds the thread table, which keeps
// two stops apart, until that wait is over.
void ListenForLayoutLeaving(const THREAD& thread);

// Waits, answering nothing, until the thread that the stop listens for has left the lock or ended; false when it ended
// or could not be waited for (the diagnostic log says so). Nothing keeps a thread at the lock but the layouts of those
// queued ahead of it, which send and wait for nothing. Past `otherThreadHangBound` the log says so and the wait answers
// true, so that the caller looks at the thread again: a thread at another copy's lock is not heard leaving.
bool AwaitLayoutLeft(const THREAD& thread);

enum class Stopping {
    Stopped,      // the system has the thread stopped
    NotStopped,   // left running, and no later try would do better
    InSystemCode, // left running inside the system's base module, at no system call: worth trying again later
};

// Suspends another thread of the run-time where it neither holds a layout lock nor waits for one: a thread stopped
// inside a layout would keep every other thread's layouts waiting until it was resumed, and one stopped in the lock's
// queue could keep those queued behind it waiting, or hang the next thread to let the lock go. A thread found at the
// lock runs on until it has left it, and is stopped then. Leaves the thread running, NotStopped, for a thread that has
// ended (or could not be waited for; the diagnostic log says so), whose registers cannot be read, or that has begun to
// end the process (EndsTheProcess); and InSystemCode for one found inside the system's base module other than at a
// system call (IsSafeToLeaveStoppedAt), which the caller may try again once it has let the thread table go for a
// while. The caller holds the thread table, which keeps two stops apart. The thread is stopped outside the C
// run-time's heap and the process's heap too, which the stop holds as it suspends it (see heap_hold.h); those and the
// lock's turn are held over one look at the thread and let go before the answer.
Stopping SuspendOutsideLayout(const THREAD& thread);

// The locked form of the system's layout function of that name, or null where the system has none.
FARPROC LockedLayoutFunction(const char* name);

// Sets the pointer to the locked form of the layout function, or to null; answers whether there is one.
template <class Function>
bool FindLockedLayoutFunction(Function*& function, const char* name)
{
    function = reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(LockedLayoutFunction(name)));
    return function != nullptr;
}
