// What a frame's MDI client window holds, asked of the client itself.
#pragma once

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
