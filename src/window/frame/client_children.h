// The tests of the MDI client's children that the client's messages, the maximize protocol among the children
// (children_maximize.cpp) and the frame's close of them (children_close.cpp) share.
#pragma once

#include <windows.h>

// An MDI child that the program made itself, with a window class of its own: it does not answer the frame's messages
// of the maximize protocol, so the frame does for it what a window of the library does in its answer, keeping its
// normal rectangle in the placement table. A window of the library, of this copy's or another's, that no object leads
// to any more, left hidden by a close to be destroyed by its thread, is none: shown or restored, it would be in sight
// with nothing behind it.
bool IsPlainChild(HWND child);

// Whether the child is a window of another thread, which still runs.
bool IsOtherLiveThreadsChild(HWND child);
