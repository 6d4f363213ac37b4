// The ways in which a program ends.
//
// While the main procedure runs, a request from any thread makes the main thread abandon it and finish the close-down.
#pragma once

#include <morvane/api.h>
#include <morvane/modules.h>

struct THREAD;

// The abort exception's parameter.
enum class CloseDownMode : int { StopThread, ExitJump, CloseDown, Exit };

// Closes the windows, waits for the started threads and runs SHUTDOWN, the exit procedures and the EXE's
// termination. The process itself goes on.
MOR_API void RTLCloseDown(int exitCode);

// The standard library's exit: runs the exit procedures and the EXE's termination and ends the process.
MOR_API void RTLExit(int exitCode);

// Ends the process after a fatal error: runs the exit procedures but terminates no module. Returns only to a caller
// that finds another call still at work.
MOR_API void RTLExitJump(int exitCode);

// Ends the process with exit code 255 without any close-down.
MOR_API void Standard$HALT();

MOR_API void THREAD$SetExitCode(int exitCode);

// Closes the main thread's record: its windows, the wait for the started threads, and SHUTDOWN.
MOR_API void THREAD$CloseDown(THREAD* mainThread);

// Ends the posting of events and the making of error states.
MOR_API void Wsl$CloseDown();

// Makes a thread raise the abort exception and answers 1 once it has, or once it has been made to and its handles
// cannot be waited for (the diagnostic log says so). A caller that holds the thread table, which a thread inside a
// window procedure that the system called may need to leave it, has 1 at once for such a thread: the thread raises it
// at its next wait outside that procedure. Answers 0 for a thread that is not inside one of the run-time's protected
// frames.
MOR_API int StopThreadSafely(THREAD* thread, CloseDownMode mode);

// The last stage of a close-down, which runs once.
MOR_API void CloseDownFinal(CloseDownMode mode);

// Adds a procedure to a list of at most 10, or answers 1. Null runs the list, newest first; -1 empties it.
MOR_API int atOleExit(Procedure procedure);
