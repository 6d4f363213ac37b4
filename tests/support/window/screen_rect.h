// Where a window lies on the screen.
#pragma once

#include <windows.h>

// The window's rectangle, its frame included, in screen coordinates.
inline RECT ScreenRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}
