// The record in which a window message travels along a chain of handlers.
#pragma once

#include <morvane/api.h>

#include <windows.h>

// A handler that processes the message answers it. One that does not passes the record on as it leaves it: the next
// handler, and the default window procedure at the end of the chain, get its wParam and lParam, so a handler that does
// not answer changes them only to change what those get.
struct MOR_CLASS WINMSG {
    WINMSG(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    void Answer(LRESULT value = 0)
    {
        result = value;
        handled = TRUE;
    }

    // The signed coordinates that mouse messages pack into lParam.
    POINT Point() const { return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    BOOL handled = FALSE;
};
static_assert(sizeof(WINMSG) == 24);
