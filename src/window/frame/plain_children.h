// MDI children that a program made itself, without the library's MDI window class.
#pragma once

#include <windows.h>

// A window goes only by its own thread, so the system's MDI client cannot destroy a plain child of another thread:
// that thread is asked to destroy it, through a procedure put in front of the program's. The window stays until the
// thread next takes its messages; if the request cannot be posted, or the program's code that answers WM_DESTROY
// unwinds the thread out of the destroying and the window stays, the thread has kept it.
void DestroyOnItsOwnThread(HWND child);
// Asks the thread of a plain child of the client to close it, as the user's close would (WM_CLOSE), and tells the
// waits for windows to go once the program's procedure has answered. Each request is numbered, and carries its number
// in lParam: the program's procedure is handed lParam 0, as the user's close has it, but the thread's own loop, its
// hooks and a subclass put in front of the library's procedure see the number. A WM_CLOSE whose lParam is not the
// number of the frame's latest request reaches the program's procedure as it was sent.
void AskToCloseOnItsOwnThread(HWND child);
// Whether the window was still there once the program's procedure had answered the latest request of the frame's; the
// answer to a WM_CLOSE that the frame did not ask for never counts, and neither does a window whose thread was asked to
// destroy it in that answer (DefMDIChildProc's answer has the closing client ask so): that one goes once its thread
// takes its messages again. A window that its thread then kept after all counts as kept at the latest request.
bool RefusedToClose(HWND child);
