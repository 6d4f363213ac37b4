// Keeps the fields that have a standard action (STD) enabled only while that action makes sense.
#pragma once

#include <windows.h>

class StdActionListener;

// Both ignore a listener whose action is 0.
void AddListener(StdActionListener* listener);
void DropListenersOf(StdActionListener* listener);

// The focus has moved to the window or, with null, something else has changed: decides which listeners to enable or
// dim. The calling thread dims its own listeners at once; another thread's are dimmed by that thread when it takes
// QUERY_STDSTATES, so that nothing here waits for another thread. What the focused control of another thread can do
// is decided by that thread, asked the same way.
void NotifyListeners(HWND focused);
// QUERY_STDSTATES: makes the decision asked of this thread, and enables or dims the listeners of this thread that
// another thread has decided about, each to the latest state decided, if the listener is still there.
void ApplyListenerStates();
