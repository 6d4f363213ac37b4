// Keeps the fields that have a standard action (STD) enabled only while that action makes sense.
#pragma once

#include <windows.h>

class StdActionListener;

// Both ignore a listener whose action is 0.
void AddListener(StdActionListener* listener);
void DropListenersOf(StdActionListener* listener);

// The focus has moved to the window or, with null, something else has changed: enables or dims every listener.
void NotifyListeners(HWND focused);
