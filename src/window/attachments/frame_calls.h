// Calls that a thread hands to the application frame's thread and waits for, and work that it sends there without
// waiting. The system draws the frame's menu bar, and tracks the menus that stand in it, on the frame's thread without
// holding anything of them, so whatever changes that bar or those menus, the system's MDI code among them, runs on the
// frame's thread too (see docs/threads.md).
#pragma once

#include <windows.h>

#include <functional>

enum class FrameCallEnd {
    Ran,       // on the frame's thread, which answered its result
    FrameGone, // no frame any more, so no thread draws its bar: the caller may do the work itself
};

struct FrameCall {
    FrameCallEnd end;
    LRESULT result = 0;

    explicit operator bool() const { return end == FrameCallEnd::Ran; }
    LRESULT operator*() const { return result; }
};

// Runs the call on the frame's thread, in order with the other calls handed to it, and answers once it has run there,
// answering what other threads send to this one meanwhile; the program's thread lock is let go during the wait, as in
// the run-time's other waits, since the frame's thread may need it before it comes to the call. On the frame's own
// thread the call runs at once. The frame's thread runs no call inside the system's walk of a menu (SystemMenuWalk):
// it comes to it once the walk is over; inside a call that it runs it begins another one only for a caller that the
// running call may be waiting for, one that was answering a message sent to it or that holds the turn to destroy
// windows while the frame's thread waits for the turn, after the work that this thread sent the frame before and that
// waits, and any other once the running call is over (see docs/threads.md, "Calls handed to the frame"). The call may
// refer to the caller's stack: the frame's thread runs it only while its caller waits, and a caller that is unwound
// out of its wait, by a message that it answered, lets the unwinding go on only once the call has either run or can
// no longer begin.
// The frame's thread runs a call as soon as it answers sent messages, so only a frame's thread that is stuck keeps a
// caller past otherThreadHangBound (foundation/threads/cross_thread_wait.h): the caller then reports it once in the
// diagnostic log and waits on. At that bound and at each one after it, the caller looks whether the frame's window is
// still there and hands a call that has not begun again, which the frame's thread decides on afresh, as it does every
// call handed again: the bound decides nothing of where or when it runs. Only a frame whose window has gone ends the
// wait.
// The call of a thread that holds the turn to destroy windows runs while the frame's thread waits for the turn, also
// inside a running call and inside a walk: the holder lets the turn go only once its calls have run. Any other time it
// waits for a walk to end like every other call, since the system's MDI code that it runs changes the frame's bar.
// Every call must run on the frame's thread or not at all, as the system's MDI code that takes a closing MDI window out
// of the client, which the caller would otherwise run on its own thread as it destroys the window: one that the system
// refuses to deliver while the frame's window is there is not dropped, but posted to the frame's queue as well, and
// handed again, until it has run or the frame has gone.
FrameCall HandToFrameThreadUntilRun(HWND frame, std::function<LRESULT()> call);
// The same, for the call that carries a change that this thread holds (NoteChangeHeld), as the change of a menu's
// entries that its MenuChange holds: while the frame's thread waits for that change (FrameWaitForChange) the call runs
// at once, also inside a running call, and before none of this thread's work held back there. A call handed with no
// change held is an ordinary one. While a thread holds a change it hands over no other call but from inside a message
// that it answers: a frame's thread that waits for the change would come to such a call only once the change is over,
// which waits for the call. The checked build stops a thread that does. A change that the system refuses to deliver
// while the frame's window is there is not dropped: it is posted to the frame's queue as well, and handed again, until
// it has run or the frame has gone.
FrameCall HandChangeToFrameThread(HWND frame, std::function<LRESULT()> call);
// Told by a change that other threads may wait for, as this thread begins it (`held`), with the window whose menu it
// is using (null for none), and as it ends it; changes nest, and each end ends the innermost. The calls that the
// thread hands over meanwhile with HandChangeToFrameThread carry every change that it holds.
void NoteChangeHeld(const void* change, bool held, HWND window = nullptr);
// Whether this thread holds a change (NoteChangeHeld), however deep.
bool HoldsChanges();
// Whether a change that this thread holds (NoteChangeHeld) is using the menu of that window: the window must not close
// until the change is over.
bool ChangeUsesMenuOf(HWND window);
// Whether the window must not close while this thread holds a change (NoteChangeHeld): the window whose menu the change
// is using, or an MDI window, whose closing waits for the frame's thread (WaitForWorkSentFor), which may be waiting for
// that change. Read from the handle, since a window noted earlier may have been freed since.
bool ClosingWaitsForChanges(HWND window);
// When this thread holds a change (NoteChangeHeld), notes the message, to be posted to the window, one of this
// thread's, as the outermost change ends, and answers true; a message noted already for the window is noted once, and
// every other is kept, however many, in the order in which they came. False when it holds none: the caller goes on at
// once. For what must not run in the change's waits, which answer sent messages, because it waits for the frame's
// thread (WaitForWorkSentFor) or takes away what the change is using, as the closing of a window does.
bool PutOffUntilChangesEnd(HWND window, UINT message);
// When this thread, another than the frame's, answers a message sent to it while the frame's thread runs a call (a
// handed one, or the system's MDI code for a request of the frame's own), notes the message, to be posted to the
// window, one of this thread's, as the frame's outermost running call ends, and answers true; a message noted already
// for the window is noted once. False otherwise: the caller goes on at once. For a destroying, which waits for the turn
// to destroy windows: the sender may be that call (the system's MDI code sizes the window whose maximize it carries
// out), and the turn's holder may be waiting for the frame to run a call of its own, which waits for the running one.
bool PutOffUntilFrameCallsEnd(HWND window, UINT message);
// On the frame's thread: posts the message to the window, one of the frame's thread's, as the frame's outermost running
// call ends, or at once when it runs none; a message noted already for the window with the same wParam is noted once.
// For what the frame's thread leaves undone inside a running call rather than wait there for another thread, which may
// itself be waiting for what the running call puts off.
void PostOnceFrameCallsEnd(HWND window, UINT message, WPARAM wParam);
// Whether a close that this thread asked for now would wait so (PutOffUntilFrameCallsEnd), without noting anything.
bool CloseWaitsForFrameCalls();

// Sends work for `window` to the frame's thread without waiting for it, for a caller that must not wait: a frame that
// is busy, or that waits for the program's thread lock which the caller holds, would otherwise hold it up. The work
// goes as a sent message (QUERY_MDIDEFAULT), so it keeps its place among the other reports that the caller's thread
// sends the frame, and the frame's thread runs it outside the system's walks of a menu, each piece inside a walk of its
// own (SystemMenuWalk), in order with the other work put off until then. Inside a call that the frame's thread runs it
// waits too, until no call runs, also when that call is left by unwinding, unless the caller is another thread
// answering a message sent to it, as the window that the running call restores or maximizes answers it, or holds the
// turn to destroy windows while the frame's thread waits for the turn. The work is copied and must refer to nothing on
// the caller's stack. Work whose message the system refuses to send is posted instead, and still runs before what the
// caller sends or hands the frame after it. False when the frame's window is gone, or the post failed too (an error in
// the diagnostic log): the work never runs.
bool SendToFrameThread(HWND frame, HWND window, std::function<void()> work);
// Waits, answering sent messages and letting the program's thread lock go, until the frame's thread has run all the
// work sent for the window, or can no longer run it. Past otherThreadHangBound it reports once in the diagnostic log
// and waits on; only a frame whose window has gone ends the wait.
// Never while the thread holds a change (NoteChangeHeld): a frame's thread that waits for the change inside a running
// call runs none of this thread's work held back there, so the wait would wait for the change, which waits for it. A
// thread that changes a menu answers messages in the change's waits, and one of them may be the QUERY_QUIT by which
// its owner's closing, or the frame's client, asks its MDI window to close, which a window outside its accept loop
// would do there and then: the MDI window puts that request off until the change is over (PutOffUntilChangesEnd), as
// the window whose menu the change is using does with any close. The checked build stops a thread that waits so,
// whether or not the frame waits for the change at that moment.
void WaitForWorkSentFor(HWND window);
// QUERY_MDIDEFAULT, on the frame's thread: runs the work numbered `number`, or with 0, the work that was held back and
// may run now.
void RunSentWork(LPARAM number);

// Told by the turn to destroy windows as the calling thread takes it first and lets it go last, just after it has
// taken it and just before it lets it go. A frame's thread that begins to wait for the turn in between does not see
// the new holder, and the work that the holder sent and that was held back does not run as the wait begins; it runs
// when the holder waits for it, since every such wait (WaitForWorkSentFor) first reminds the frame, after this note.
void NoteDestroyTurnHeld(bool held);

// On the frame's thread: runs the system's MDI code for a request of the frame's own as a handed call runs, so that
// the calls that other threads hand over meanwhile wait for it as they wait for a running one.
LRESULT RunAsFrameCall(const std::function<LRESULT()>& call);

// Around a wait of the frame's thread for a change that another thread holds (NoteChangeHeld), the change of a menu,
// whose holder may be waiting for the frame's thread to run the call that carries it (HandChangeToFrameThread). While
// the wait lasts, such a call runs at once, also inside a running call, and nothing else of its thread's does: its
// other calls, and the work that it sent and that was held back, wait for the running call as before. The calls put
// off before the wait began are handed again as it begins. Whether a call carries the change is asked as the call
// reaches the frame's thread, under the lock of the handed calls, from the call's own mark: a call that has not begun
// carries only a change that still lasts. Inside the system's walk of a menu it changes nothing: no call but the
// turn's holder's enters there (see RunFrameCall). On any other thread than the frame's it does nothing. Waits nest,
// innermost last: a wait that unwinding may leave must be held in an Unwound.
class FrameWaitForChange {
public:
    FrameWaitForChange(HWND frame, const void* change);
    FrameWaitForChange(const FrameWaitForChange&) = delete;
    FrameWaitForChange& operator=(const FrameWaitForChange&) = delete;
    ~FrameWaitForChange();

private:
    bool onFrame_;
};

// Around a wait for the turn to destroy windows, on any thread; only the frame's own counts, and then Begin answers
// true and End must follow, also when the wait is unwound. The turn's holder may be waiting for a call that it handed
// to the frame, or for work that it sent there, before it lets the turn go, so while the wait lasts the holder's calls
// and work run at once, also inside a running call; its work held back before runs as the wait begins, and the calls
// put off before are handed again. Who holds the turn is read live as each call reaches the frame's thread and at each
// pass over the work held back.
bool BeginFrameTurnWait(HWND frame);
void EndFrameTurnWait();
// The frame's thread's wait for the turn answers sent messages alone, and a call of the turn's holder that the system
// refused to deliver, or a reminder of the work that the holder waits for (WaitForWorkSentFor), lies posted in the
// frame's queue, while the holder keeps the turn until the call and the work have run. So the wait also waits for this
// event, which the holder sets as the system refuses such a message, and, as the wait begins and at each wake, runs the
// holder's refused calls that still wait and the work held back that may run (RunRefusedCallsOfTurnHolder): no bound
// decides when they run. On the frame's thread, between BeginFrameTurnWait and EndFrameTurnWait; elsewhere it does
// nothing.
HANDLE FrameTurnWaitWake();
void RunRefusedCallsOfTurnHolder();

// QUERY_FRAMECALL, on the frame's thread: runs the call numbered `number` if its thread still waits for it. Inside the
// system's walk of a menu on this thread it runs none but a holder's of the turn to destroy windows while this thread
// waits for the turn, and the waiting thread hands it again once the walk is over.
void RunFrameCall(LPARAM number);
// On the frame's thread: how many calls handed to it it is running, one inside another.
int FrameCallDepth();
// On the frame's thread, when a walk of a menu has ended: the calls that it put off are handed again at once, also
// inside a running call, which may be waiting for one of them (a caller that answers a message sent to it, or a call
// that carries a change that the frame's thread waits for, FrameWaitForChange); those that must wait for the running
// call are put off again, and handed again once it is over.
void FrameWalkEnded();
// On the frame's thread, when its window is being destroyed: the calls that have not begun never will, and calls and
// work handed to that frame are refused from then on.
void EndFrameCalls(HWND frame);
// On the frame's thread, as its window is made: the system may have given it the handle of a frame that went, and
// this frame takes calls.
void BeginFrameCalls(HWND frame);
