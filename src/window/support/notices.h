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

// Posts the window a request that its thread carries out in its loop, in order with its other messages, and that reads
// again the state that it carries out (a window's count of modal windows above it). When the system refuses to post it
// (a queue that is full), sent without waiting instead, which the window's thread answers in its next wait: late or
// early, it leaves the window as that state says, where dropped it would leave the window as it was for good. Written
// to the diagnostic log when neither goes while the window is there. Answers whether the request went.
bool RequestWithoutWaiting(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Posts the window a request that its thread must take only in its loop, never in a wait that answers sent messages:
// one that it would otherwise carry out in the middle of what it is doing. Never sent instead; when the system refuses
// to post it, written to the diagnostic log while the window is there. Answers whether the request went.
bool PostWithoutSending(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
