// Reading the pixels of a window's client area.
#pragma once

#include "support/window/window_script.h"

#include <windows.h>

// The colour at a point of the client area, as the window shows it now.
inline COLORREF ClientPixel(HWND window, int x, int y)
{
    const HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

// The same once the library has taken what is pending for the window and the window has painted all of itself again.
inline COLORREF PixelAt(HWND window, int x, int y)
{
    Play({[] {}});
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return ClientPixel(window, x, y);
}
