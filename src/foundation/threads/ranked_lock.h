// Locks with a rank. A thread takes locks in the order of their ranks: while it holds a lock, it takes only locks of
// a higher rank (or one it already holds, again), so that no two threads can each hold what the other waits for. The
// checked build holds every thread to that and stops the process at once, naming both locks, when one takes a lock
// out of order; the release build checks nothing.
#pragma once

#include <windows.h>

#include <atomic>

// The ranks, from the lock taken first to the one taken last. A lock held only over plain data, that takes nothing
// else and waits for no one, needs no rank.
enum class LockRank : int {
    BandRecording = 20,    // a report's band recorded: its controls run the program's code, which may open a window
    DescriptionImage = 25, // held across a whole open, which takes the others
    FieldNumbers = 50,     // the numbering of new fields, and DESTROY's walk of a range of them
    Mdi = 100,             // activation, maximize, restore and minimize of MDI children; they lay out windows
    DestroyTurn = 200,     // the turn to destroy windows, under which windows are listed
    MenuUse = 210,         // a use of a menu, each menu a lock of its own; measuring, drawing and passes run under it
    MdiTitles = 250,       // an MDI window's new title and the frame's late write of it, which draws the frame's bar
    MenuChange = 260,      // a change or a deletion of a menu as it begins and waits for the other threads' uses
    WindowList = 300,      // the list of open windows and their activation order
    FrameBars = 400,       // the bars that the frame shows
    MenuBarShowing = 450,  // a menu bar's passing from its window's thread to the frame's
    MenuRebuild = 500,     // the rebuilding of the menu style, which opens the menu's theme
    MenuOwnerWindow = 520, // the menu owner's hidden window and its themes, made and probed under it
    PlacementTable = 600,  // the normal rectangles of MDI children without an object
    Printer = 700,         // the process printer's settings, over the system's printer functions alone
    MenuStyle = 900,       // the menu style in force, copied or replaced under it
    ThreadTable = 950,     // the table of thread records, looked in from anywhere; SUSPEND suspends under it
    TextLayout = 1000,     // the system's text layout, around one call that takes no lock but one over plain data
    // A lock held only over plain data that the checked build watches: whoever holds it takes no other lock and waits
    // for no other thread (NoteWaitingForAnotherThread), so it comes after every other.
    PlainData = 2000,
};

// What the checked build keeps of a lock that is waited for keeping the program's thread lock, whose holder must
// therefore not let the thread lock go while it holds it: how many of the holder's waits that let the thread lock go
// (NoteThreadLockLetGo) began while it held the lock. A thread that is about to wait for the lock keeping the thread
// lock while that count is above 0 stops the process at once, naming the lock: the holder takes the thread lock back
// before it lets the lock go, so each would wait for the other. The release build counts nothing.
struct ThreadLockKept {
    std::atomic<int> heldAcrossLetGo = 0;
};

// A try, which gives up rather than wait for the holder (RankedLock::try_lock, the MDI lock's short try, a try of the
// turn to destroy windows), cannot hang, and so is held to no order: it may take a lock of a lower rank than one it
// holds. The lock it took is noted all the same, and whatever is taken under it is held to its rank.
//
// For a lock that is not a RankedLock (a mutex handle, a lock of the system's): notes each take and release, so that
// the checked build holds it to its rank too. NoteLockTaking comes before the wait, so that a take out of order fails
// before it can hang, and a try leaves it out; NoteLockTaken once the lock is held (a take that fails notes nothing).
// A lock that is waited for keeping the program's thread lock gives both the same ThreadLockKept, so that the checked
// build holds its holders to that too; a lock that is waited for with the thread lock let go gives none.
void NoteLockTaking(const void* lock, LockRank rank, const char* name, const ThreadLockKept* kept = nullptr);
// As NoteLockTaking, for a lock of a kind that one thread may hold several of at once, each taken under the others:
// the locks of its rank that the thread holds are no fault. Only for a lock waited for with the thread lock let go.
void NoteKindredLockTaking(const void* lock, LockRank rank, const char* name);
void NoteLockTaken(const void* lock, LockRank rank, const char* name, ThreadLockKept* kept = nullptr);
void NoteLockReleased(const void* lock);

// For the one wait and the one send to another thread (foundation/threads/cross_thread_wait.h), and a letting go of
// the program's thread lock, which is taken back at the end: that this thread is about to wait for another. The checked
// build stops the process at once, naming the lock, when the thread holds a lock of LockRank::PlainData. The release
// build checks nothing.
void NoteWaitingForAnotherThread(const char* waitingFor);

class RankedLock;
// For a lock that is never to be held together with the locks of another rank, in whichever order: the checked build
// stops the process, naming both, when the thread that is about to take it holds one of that rank.
void NoteLockKeptApart(LockRank apart, const RankedLock& lock);

// For ThreadLockLetGo (foundation/threads/thread_lock.h): that this thread has let the program's thread lock go for a
// wait, and that it has taken it back. The checked build marks the locks waited for keeping the thread lock that the
// thread holds meanwhile (every RankedLock of WaitersThreadLock::Kept, and the others noted with a ThreadLockKept), so
// that a thread that waits for one of them keeping the thread lock, which its holder will wait for before it lets the
// lock go, stops the process at once, naming the lock.
void NoteThreadLockLetGo();
void NoteThreadLockTakenBack();

// The checked build's stop for a thread that breaks a rule of the threading model that would let it hang with another
// (a lock taken out of order, a call handed to the frame that the frame cannot come to): writes the text to the
// diagnostic log, to the error output and to the debugger, then the stopping thread's call chain to the first two, and
// ends the process at once.
[[noreturn]] void StopForBrokenThreadRule(const char* text);

// What a thread that has to wait for a RankedLock does with the program's thread lock. A lock whose holder may let the
// thread lock go while it holds it, in a wait for another thread, and take it back before it lets the lock go, is
// waited for with the thread lock let go, which the waiter takes back only once it holds the lock: a waiter that kept
// it would wait for the holder while the holder waits for it. Any other lock is waited for keeping the thread lock.
enum class WaitersThreadLock { Kept, LetGo };

// A lock that one thread holds at a time, any number of times over. A thread that has to wait for it answers the
// messages sent to it meanwhile (foundation/threads/cross_thread_wait.h). Held across a call that can raise or that
// runs the program's code, it is held through Locked<> (foundation/sync/locked.h):  const Locked held{barsLock};
class RankedLock {
public:
    constexpr RankedLock(LockRank rank, const char* name, WaitersThreadLock waiters = WaitersThreadLock::Kept) noexcept
        : rank_{rank}, name_{name}, waiters_{waiters}
    {
    }
    ~RankedLock();
    RankedLock(const RankedLock&) = delete;
    RankedLock& operator=(const RankedLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    bool HeldHere() const { return owner_.load(std::memory_order_relaxed) == GetCurrentThreadId(); }
    LockRank Rank() const { return rank_; }
    const char* Name() const { return name_; }

private:
    bool TakeFree(DWORD thread);
    void WaitForTurn(DWORD thread);
    HANDLE WakeEvent();
    // Null for a lock that is waited for with the program's thread lock let go.
    ThreadLockKept* Kept() { return waiters_ == WaitersThreadLock::Kept ? &kept_ : nullptr; }

    const LockRank rank_;
    const char* const name_;
    const WaitersThreadLock waiters_;
    std::atomic<DWORD> owner_ = 0;
    int depth_ = 0; // changed only by the owner
    std::atomic<int> waiting_ = 0;
    std::atomic<HANDLE> wake_ = nullptr;
    ThreadLockKept kept_;
};
