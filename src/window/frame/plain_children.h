// MDI children that a program made itself, without the library's MDI window class.
#pragma once

#include <windows.h>

// A window goes only by its own thread, so the system's MDI client cannot destroy a plain child of another thread:
// that thread is asked to destroy it, through a procedure put in front of the program's. The window stays until the
// thread next takes its messages.
void DestroyOnItsOwnThread(HWND child);
// Asks the thread of a plain child of the client to close it, as the user's close would (WM_CLOSE), and tells the
// waits for windows to go once the program's procedure has answered. Each request is numbered, and carries its number
// in lParam: the program's procedure is handed lParam 0, as the user's close has it, but the thread's own loop, its
// hooks and a subclass put in front of the library's procedure see the number. A WM_CLOSE whose lParam is not the
// number of the frame's latest request reaches the program's procedure as it was sent.
void AskToCloseOnItsOwnThread(HWND child);
// Whether the window was still there once the program's procedure had answered the latest request of the frame's; the
// answer to a WM_CLOSE that the frame did not ask for never counts. It may yet go through the system's MDI code, as
// DefMDIChildProc's answer has it go.
bool RefusedToClose(HWND child);

// What the frame does for a plain child in the maximize protocol, in the place of the answers that a window of the
// library gives: the frame keeps the child's normal rectangle in the placement table and moves it.
enum class PlainStep : WPARAM {
    KeepNormal,   // keeps where it stands as its normal rectangle, unless it is minimized or maximized
    SafeMaximize, // fills the client, unless it is minimized or maximized
    SafeRestore,  // back to its normal rectangle, unless it is minimized
    Restore,      // back to its normal rectangle
    Grow,         // grows by the client's change, lParam's low and high word, unless it is minimized or maximized
};
// Carries the step out on the calling thread, which is the child's own (defined with the frame's MDI client).
void CarryOutPlainStep(HWND child, PlainStep step, LPARAM argument);
// Has the thread of a plain child of another thread carry the step out, through the procedure put in front of the
// program's, and does not wait for it: a thread that answers nothing for a while (in the program's hook for its thread
// lock, or suspended) holds no one up, and takes its steps when it reads again. It takes them in the order asked,
// among whatever else is sent to it, since they come as sent messages too, before any that is sent after them: the
// system's maximize or restore of the child, say. One that comes while the thread holds the MDI lock, which the
// placement table is never locked together with, waits in the window's queue until the thread reads it again, and the
// steps after it follow it there.
void AskItsThread(HWND child, PlainStep step, LPARAM argument = 0);
