#include <morvane/window_utilities.h>

#include "window/activation/window_state.h"
#include "window/screens/window_module.h"

#include <morvane/screen.h>

HWND Wsl$GetActiveWindow()
{
    if (const screen* current = ThreadActiveWindow())
        return current->hwnd;
    const HWND frame = application.frameHwnd;
    return frame ? frame : GetActiveWindow();
}
