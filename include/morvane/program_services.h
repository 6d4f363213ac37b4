// Small built-ins that concern the thread or the whole program. None sets ERRORCODE.
#pragma once

#include <morvane/api.h>
#include <morvane/modules.h>

class reportscreen;

// Chooses what later statements work on: a window and one of its controls, or, with a null window, the current window
// of the thread with that number (0 for the calling one).
MOR_API void Mor$SETTARGET(reportscreen* window, int equateOrThread);

// Lets other threads run, and serves the timers that are due.
MOR_API void Mor$YIELD();
MOR_API void Mor$DELAY(unsigned milliseconds);

// Has the main thread run a procedure at that interval while it waits for events. Answers the previous one.
MOR_API Procedure Mor$IDLE(Procedure procedure, int seconds);

// The procedure that runs when the main thread closes.
MOR_API void Mor$SHUTDOWN(Procedure procedure);

MOR_API void Mor$SETEXITCODE(int code);
MOR_API int Mor$GETEXITCODE();

// Pops a text on to the clipboard; a blank one empties it.
MOR_API void Mor$SETCLIPBOARD();

// Pushes the clipboard's data in a format (0 for text): a bitmap or palette as its handle, else the bytes.
MOR_API void Mor$CLIPBOARD(unsigned format);

MOR_API void Mor$BEEP(int sound, int enable);
MOR_API void Mor$SET3DLOOK(int on);

// The first call in a process seeds RANDOM.
MOR_API void Mor$init();

// Does nothing: a place for a debugger's breakpoint.
MOR_API void Mor$DEBUGHOOK();
