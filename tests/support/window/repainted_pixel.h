// Reading a window's pixels once it has painted itself afresh.
#pragma once

#include "support/window/window_script.h"

#include <windows.h>

// The colour at a point of the window's client area, once the library has taken what is pending for it and the
// window has painted all of itself again.
inline COLORREF PixelAt(HWND window, int x, int y)
{
    Play({[] {}});
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}
