// What the rest of the library may ask about the close-down.
#pragma once

#include <morvane/close_down.h>

// True once a fatal exit or a halt has begun. The other threads run on until the process ends: a lock is still taken
// then (see OtherThreadsKilled).
bool IsClosing();

// True on the thread that runs an exit jump's exit procedures, once it runs them: the process ends, killing its other
// threads, as soon as they are over.
bool RunsExitJumpsExitProcedures();

// True once the process ends, which has killed its other threads wherever they were, one of them perhaps holding a
// lock of the library's: only from then on may a lock over the library's shared data be passed by. Never before, not
// even once a close-down has begun (IsClosing): an exit jump's exit procedures and a halt's last steps run while the
// other threads still make, use and drop what those locks guard.
bool OtherThreadsKilled();

int StoredExitCode();

// Closes the help that the program left open; the help module installs it, and Wsl$CloseDown calls it.
inline void (*closeShownHelp)() = nullptr;
