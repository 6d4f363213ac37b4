// What the window procedures tell the look-ups of window_utilities.h, and the library's own look-up of a control.
#pragma once

#include <windows.h>

// A control class's windows keep their control at this offset of their extra bytes. Known once the class has made a
// window, it lets the control be read from there without asking the system for a property or sending a message.
void RememberControlClass(ATOM atom, int objectSlot);
void ForgetControlClass(ATOM atom);

class control;

// The control of a window that this thread owns, or null: another thread's control may be freed while it is read.
control* OwnThreadControl(HWND window);
