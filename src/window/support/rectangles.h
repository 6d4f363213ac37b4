// The rectangles of windows.
#pragma once

#include <windows.h>

inline int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

inline int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// From the client coordinates of one window to those of another. Null stands for the screen.
inline RECT Mapped(RECT rect, HWND from, HWND to)
{
    MapWindowPoints(from, to, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Empty without a window.
inline RECT ClientRectOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

inline RECT Shifted(RECT rect, int dx, int dy)
{
    OffsetRect(&rect, dx, dy);
    return rect;
}

inline bool Meet(const RECT& first, const RECT& second)
{
    RECT common;
    return IntersectRect(&common, &first, &second);
}
