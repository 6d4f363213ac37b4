// Calls that a thread hands to the application frame's thread and waits for. The system draws the frame's menu bar,
// and tracks the menus that stand in it, on the frame's thread without holding anything of them, so whatever changes
// that bar or those menus, the system's MDI code among them, runs on the frame's thread too (see docs/threads.md).
#pragma once

#include <windows.h>

#include <functional>

// How long a caller that has another way to get its work done, by posting it to the frame, waits for the frame's
// thread to begin a call before it takes that way: a frame that is busy, or that waits for the program's thread lock
// which the caller holds, would otherwise hold up every resize of every MDI window. Either way the work runs on the
// frame's thread; the time decides only how soon.
constexpr DWORD frameAnswerLimit = 250;

enum class FrameCallEnd {
    Ran,       // on the frame's thread, which answered its result
    FrameGone, // no frame any more, so no thread draws its bar: the caller may do the work itself
    NotBegun,  // the frame's thread had not begun the call within the caller's patience, or the call could not be
               // handed to it; it never runs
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
// it comes to it once the walk is over. The call may refer to the caller's stack: the frame's thread runs it only
// while its caller waits, and a caller that is unwound out of its wait, by a message that it answered, lets the
// unwinding go on only once the call has either run or can no longer begin.
// The frame's thread runs a call as soon as it answers sent messages, so only a frame's thread that is stuck keeps a
// caller past otherThreadHangBound (foundation/threads/cross_thread_wait.h): the caller then reports it once in the
// diagnostic log and waits on. Only a frame whose window has gone ends the wait.
// With `patience`, a call that the frame's thread has not begun within that many milliseconds is not run, and that is
// no error: for a caller that posts its work to the frame instead.
FrameCall HandToFrameThread(HWND frame, std::function<LRESULT()> call, DWORD patience = INFINITE);

// QUERY_FRAMECALL, on the frame's thread: runs the call numbered `number` if its thread still waits for it. Inside the
// system's walk of a menu on this thread it runs none, and the waiting thread hands it again once the walk is over.
void RunFrameCall(LPARAM number);
// On the frame's thread, when a walk of a menu has ended in which it put off a call.
void FrameWalkEnded();
// On the frame's thread, when its window is being destroyed: the calls that have not begun never will.
void EndFrameCalls(HWND frame);
