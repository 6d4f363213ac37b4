// RUN, CHAIN and CALL: starting other programs and calling procedures of DLLs.
#pragma once

#include <morvane/api.h>

// Pops the command, taken whole, and starts its program, or hands a document to the shell's "open" verb. With `wait`
// it returns when the program has ended, keeping the thread's windows painted meanwhile. Clears ERRORCODE, or sets it
// to the system's error: 123 for a command that does not split (an open quote, a bad network name), 3 for a
// directory that does not exist, 2 for a missing program file.
MOR_API void Mor$RUN(int wait);
// The exit code of the last program that RUN waited for; 0 after a RUN without waiting; -4 when RUN failed.
MOR_API int Mor$RUNCODE();
// Pops the command, runs it without waiting and ends this program with exit code 0, as HALT does.
MOR_API void Mor$CHAIN();

// Pops the DLL's name and then the entry's name (an ordinal when it begins with a digit), and calls that procedure
// without arguments. With bit 0 of `flags` the DLL stays loaded until UNLOAD. Answers 0 when the procedure was
// called, -1 when the DLL lacks it, or the system's error of loading the DLL. Leaves ERRORCODE alone.
MOR_API int Mor$CALL(int flags);
// Pops the DLL's name and drops one use that CALL kept; the last frees the DLL. Other names are ignored.
MOR_API void Mor$UNLOAD();
