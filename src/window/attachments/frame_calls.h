// Calls that a thread hands to the application frame's thread and waits for. The system draws the frame's menu bar,
// and tracks the menus that stand in it, on the frame's thread without holding anything of them, so whatever changes
// that bar or those menus, the system's MDI code among them, runs on the frame's thread too.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

// How long a thread waits for the frame's thread to begin a call that it hands over. A frame that is busy, or that
// waits for the program's thread lock which the waiting thread holds, would otherwise hold up every resize of every MDI
// window and every change of the bar it shows.
constexpr DWORD frameAnswerLimit = 250;
// How long a thread goes on asking a frame whose thread answers from inside the system's walk of a menu, where it runs
// no call, to change a menu that the frame may show: made on the asking thread instead, the change would alter the
// entries that the system is walking.
constexpr DWORD frameWalkLimit = 15000;

// Runs the call on the frame's thread, and answers its result once it has run there, answering what other threads send
// to this one meanwhile; the program's thread lock is let go during the wait, as in the run-time's other waits, since
// the frame's thread may need it before it comes to the call. On the frame's own thread the call runs at once. Nothing,
// and the call never runs, when the frame's thread does not answer within `limit` milliseconds (a frame that is busy,
// or is gone), or when it has answered only from inside the system's walk of a menu, where it runs no call, until
// `limit` or `walkLimit` milliseconds have passed in all, whichever is longer (an error once past `walkLimit`). A frame
// that did not answer in time is taken to be away from its messages for a while (up to 2 s, or until it comes back to
// them): calls handed over meanwhile answer nothing at once. The call itself is kept by value, for a thread that
// unwinds from its wait to leave it whole to the frame's thread; what it refers to on that thread's stack is not.
std::optional<LRESULT> HandToFrameThread(HWND frame, std::function<LRESULT()> call, DWORD limit, DWORD walkLimit);

// QUERY_FRAMECALL, on the frame's thread: runs the call numbered `number` if its thread still waits for it (0 numbers
// none: the frame is back at its messages). Inside the system's walk of a menu on this thread it runs none, and the
// waiting thread asks again.
void RunFrameCall(LPARAM number);
