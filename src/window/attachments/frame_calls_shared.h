// What the parts of the frame's calls share among themselves: the calls handed to the frame's thread
// (frame_calls.cpp), the work sent there (frame_sent_work.cpp), the work that the frame's thread puts off and the turn
// holder's refused calls (frame_put_off.cpp), and the changes that threads hold (frame_changes_held.cpp). Nothing
// outside this folder includes it: the rest of the library uses frame_calls.h (see docs/threads.md, "Calls handed to
// the frame" and "Work sent to the frame").
#pragma once

#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/plain_data_mutex.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

namespace frame_calls {

// The calls that threads hand to the frame's thread while they wait, by number. The frame's thread runs only a call
// that is still waiting; its thread takes it out when it stops waiting, which it does only when the call is not
// running.
enum class CallState { Waiting, Running, Done, NeverRun };

struct HandedCall {
    LPARAM number;
    std::function<LRESULT()> call;
    // Whether the caller was answering a message sent to it, which the frame's thread may be waiting for.
    bool answering = false;
    // Whether the caller holds the turn to destroy windows, which the frame's thread may be waiting for.
    bool holdsTurn = false;
    DWORD caller = 0;
    // The changes that the call carries (HandChangeToFrameThread): its caller held them as it handed the call over, and
    // lets them go only once the call has run.
    std::vector<const void*> changes;
    LRESULT result = 0;
    CallState state = CallState::Waiting;
    // Whether the system refused to deliver it and it was posted (HandToFrameThreadUntilRun): its message then comes
    // after the calls handed later, which take it in ahead of themselves (RunFrameCall), and a frame's thread that
    // waits for the turn to destroy windows, which its caller may hold, takes it from here
    // (RunRefusedCallsOfTurnHolder).
    bool refused = false;
    // Whether the system has taken its message as a sent one, which the frame's thread takes in the order sent. Until
    // then its caller may still be handing it over, and the system may yet refuse it: a call handed later that comes in
    // meanwhile takes it in ahead of itself too, as it does a refused one.
    bool sent = false;
};

// Held over the list alone, never over a call or a wait.
extern PlainDataMutex handedLock;
extern std::list<HandedCall> handedCalls;
// The frame whose window went, whose calls all stay unrun, until the system gives a new frame the same handle.
extern HWND endedFrame;

// Under the lock of the handed calls: the call numbered so, or the list's end when its thread has stopped waiting.
std::list<HandedCall>::iterator FindHanded(LPARAM number);

// A message put off until the outermost change of its window's thread ends (PutOffUntilChangesEnd), or until the
// frame's outermost running call ends (PutOffUntilFrameCallsEnd, PostOnceFrameCallsEnd).
struct PutOffMessage {
    HWND window;
    UINT message;
    WPARAM wParam = 0;

    bool operator==(const PutOffMessage&) const = default;
};

// Work that threads sent the frame's thread without waiting for it, by number, until it has run or never will. Under
// the same lock as the handed calls.
struct SentWork {
    LPARAM number;
    HWND frame;
    HWND window;
    std::function<void()> work;
    // Whether the sender was answering a message sent to it, which a call that the frame's thread runs may be waiting
    // for.
    bool answering = false;
    DWORD sender = 0;
    // Whether the frame's thread has taken it in (RunSentWork), to run now or put off: a piece is taken in once, by its
    // own message or ahead of a later piece of its sender's.
    bool taken = false;
    // Whether the system refused to send its message, which was posted instead and so comes after the sender's later
    // pieces and every reminder.
    bool posted = false;
};
extern std::list<SentWork> sentWork;
// Told when sent work has run or never will.
extern WakeSignal sentWorkDone;

// The frame's thread's own: the work that other threads sent it, put off until no walk of a menu runs on it, in the
// order in which it came. Work that the running calls do not wait for also waits until no call runs.
struct PutOffWork {
    std::function<void()> work;
    bool awaited;
    // The thread that sent it.
    DWORD sender;
    // The frame that it was sent to.
    HWND frame;
};
extern std::deque<PutOffWork> putOff;

// The frame's thread has left the walk or the call in which it put a call off: its caller hands it again.
void PutOffEnded();

// Whether the calling thread holds the turn to destroy windows (NoteDestroyTurnHeld).
bool HoldsDestroyTurn();
// Set by the holder of the turn to destroy windows when the system refuses to deliver one of its calls or a reminder of
// its work; waited for by the frame's thread in its waits for the turn, which take nothing from its queue, where the
// refused message lies posted.
HANDLE TurnHolderCallRefused();
// Whether the frame's thread waits for the turn to destroy windows and the thread holds it: the holder may keep the
// turn until its calls and its work have run. The live holder is read, so the answer ends with its hold.
bool TurnAwaited(DWORD thread);

// Each piece in a walk of its own, which puts off what comes meanwhile behind the work that waits here already. While
// a call runs, only the work that it may be waiting for runs; the rest keeps its order until no call runs.
void RunPutOff();
// Once the last running call is over, outside a walk: the work held back meanwhile runs.
void RunPutOffOnceNoCallRuns();
// As the last running call is left, also by unwinding, which must run no such work: a reminder posted to the frame
// runs the work held back meanwhile from the frame's loop, since its senders may be waiting for it, a closing window
// with the turn to destroy windows held among them. It is posted at a normal end too, before the call's end runs that
// work at once; the frame's loop then finds nothing left.
void RemindOfPutOff();
// Before a call of a thread whose earlier pieces of work are held back: they run first, since the thread sent them
// first. Answers whether they all ran.
bool RunEarlierWorkOf(DWORD caller);
// A thread's work runs in the order in which it was sent, since a later piece of a window's may undo an earlier one:
// work that a running call waits for takes the same thread's earlier pieces with it. The caller runs what may run once
// it has put off all that it takes in (RunPutOff).
void PutOff(std::function<void()> work, bool awaited, DWORD sender, HWND frame);

// The pieces that the system refused to send and that were posted, of one sender or of all (0), not taken in yet.
// Answers whether it took any.
bool TakeInPosted(DWORD sender);

// The changes that this thread holds (NoteChangeHeld), outermost first, as far as a call can carry them.
std::vector<const void*> CarriedChanges();
// Under the lock of the handed calls: whether the frame's thread waits for a change that the call carries. A call that
// has not begun carries a change that lasts, since its caller lets the change go only once it has stopped waiting for
// the call, so no later call of that thread is taken for it.
bool ChangeAwaited(const HandedCall& handed);
// A frame's thread that waits for a change that this thread holds runs only those of this thread's calls that carry
// the change and those handed from inside a message that this thread answers: any other would wait for the change to
// end, and the change for the call. The work that this thread sent there and that was held back waits as long, also
// when this thread now answers a message: most of it was sent outside one. The checked build stops the thread that
// hands such a call over, or that waits for its work (`answeringExempts` false), naming the rule in `broken`.
void CheckNoCallPastTheChange(bool carriesChanges, bool answeringExempts, const char* broken);

} // namespace frame_calls
