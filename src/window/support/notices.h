// Notices that a thread gives another thread's window without waiting for it.
#pragma once

#include <windows.h>

// Tells the window of a change without waiting, for a message whose receiver reads again the state that it tells of
// (the frame's layout, its tabs, the bars it shows), so that the notice serves as well when it comes late. Sent
// (SendNotifyMessageA), so that it keeps its place among the other messages that this thread sends the window's thread;
// when the system refuses to send it (a queue that is full), posted instead, for the receiver's loop to take. Dropped
// only when the post fails too, or the window has gone, and then written to the diagnostic log while the window is
// there. Answers whether the notice went.
bool NoticeWithoutWaiting(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
