// What the window procedures tell the look-ups of window_utilities.h.
#pragma once

#include <windows.h>

// A control class's windows keep their control at this offset of their extra bytes. Known once the class has made a
// window, it lets the control be read from there without asking the system for a property or sending a message.
void RememberControlClass(ATOM atom, int objectSlot);
void ForgetControlClass(ATOM atom);
