#pragma once

#include <windows.h>

#include <vector>

// The children of a window, their children and so on, in Windows' order. None for a null window.
std::vector<HWND> DescendantWindows(HWND parent);
