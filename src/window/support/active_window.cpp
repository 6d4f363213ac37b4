#include <morvane/window_utilities.h>

#include "window/activation/window_state.h"

#include <morvane/screen.h>
#include <morvane/system.h>

HWND Wsl$GetActiveWindow()
{
    if (const screen* current = ThreadActiveWindow())
        return current->hwnd;
    const HWND frame = Wsl$GetHFrame();
    return frame ? frame : GetActiveWindow();
}
