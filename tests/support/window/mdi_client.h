// A frame's MDI client window: where it is, which child it holds as active and where a window lies in it.
#pragma once

#include <morvane/system.h>

#include <windows.h>

// The frame's MDI client window.
inline HWND MdiClientOf(HWND frame)
{
    return FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
}

// The child that the client holds as its active one, or null.
inline HWND ActiveChild(HWND client)
{
    return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
}

// Where a window lies in the APPLICATION's MDI client, in the client's coordinates.
inline RECT InClient(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, Wsl$GetHClient(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
