// The menu that the system shows as a popup window.
#pragma once

#include <windows.h>

// The shown popup menu of the system's menu class, or null while none shows.
inline HWND ShownMenu()
{
    const HWND menu = FindWindowA("#32768", nullptr);
    return IsWindowVisible(menu) ? menu : nullptr;
}
