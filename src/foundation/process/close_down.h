// What the rest of the library may ask about the close-down.
#pragma once

#include <morvane/close_down.h>

// True once a fatal exit or a halt has begun. Other threads may then have died holding their locks.
bool IsClosing();

int StoredExitCode();

// Closes the help that the program left open; the help module installs it, and Wsl$CloseDown calls it.
inline void (*closeShownHelp)() = nullptr;
