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

// HALT(code, message): ends the program with the exit code. A HaltHook is called with the code and finds the message on
// the value stack; otherwise the message, unless omitted, is shown first. Either way an entry is popped or left.
MOR_API void Mor$HALT(int exitCode, int messageOmitted);

// STOP(message): asks whether to end the program, "Exit?" when the message is omitted, and ends it with exit code 0 on
// Abort. A StopHook is called with the flag instead, and finds the message on the value stack.
MOR_API void Mor$STOP(int messageOmitted);

// A failed ASSERT of the procedure at that line of the file. The AssertHook is called with the line and finds the file
// name on the value stack; without it the run-time error dialog reports the place, and the user may go on.
MOR_API void Mor$AssertFailed(unsigned line, const char* file);

// The same, with the message popped from the value stack. For a message that is not blank the AssertHook2 comes
// first, and finds the message and then the file name on the value stack.
MOR_API void Mor$AssertFailedM(unsigned line, const char* file);

// The procedure that runs when the main thread closes.
MOR_API void Mor$SHUTDOWN(Procedure procedure);

MOR_API void Mor$SETEXITCODE(int code);
MOR_API int Mor$GETEXITCODE();

// Pops a text on to the clipboard; a blank one empties it.
MOR_API void Mor$SETCLIPBOARD();

// Pushes the clipboard's data in a format (0 for text): a bitmap or palette as its handle, else the bytes.
MOR_API void Mor$CLIPBOARD(unsigned format);

// POPUP(menu, x, y): pops the menu text and shows it; with `positioned`, at that place of the current window's client
// area in its units, where NotGiven for one coordinate leaves it to the mouse. Answers the number of the entry chosen,
// or 0.
MOR_API int Mor$POPUP(int x, int y, int positioned);

// HELP(file, keyword): pops the help file, then the keyword. A file that is not blank becomes the one for later
// requests; a keyword shows its topic, and with neither the contents are shown.
MOR_API void Mor$HELP(int keywordOmitted);

MOR_API void Mor$BEEP(int sound, int enable);
MOR_API void Mor$SET3DLOOK(int on);

// The first call in a process seeds RANDOM.
MOR_API void Mor$init();

// Does nothing: a place for a debugger's breakpoint.
MOR_API void Mor$DEBUGHOOK();
