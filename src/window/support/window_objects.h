// What the window procedures tell the look-ups of window_utilities.h, and the library's own look-up of a control.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

// A control class's windows keep their control at this offset of their extra bytes. Known once the class has made a
// window, it lets the control be read from there without asking the system for a property or sending a message.
void RememberControlClass(ATOM atom, int objectSlot);
void ForgetControlClass(ATOM atom);

class control;

// A screen's window keeps two values in its extra bytes: its object (OwnClassObject), and a copy of the small icon that
// it answers to WM_GETICON (screen::CaptionIcon), which its thread keeps there whenever that icon changes. Any thread
// reads the copy from the handle without a message, which a thread that may not let other threads in needs.
constexpr int screenWindowExtraBytes = 2 * sizeof(void*);
// The start of the names of the screens' window classes, which no control class's name starts with.
inline constexpr char screenClassPrefix[] = "MorWin";
// Room for the start of a screen class's name up to its serial number: the prefix, the instance in the language's
// hexadecimal form, and "_".
inline constexpr std::size_t screenClassStemSize = 24;
// Notes the start of the names of the screen classes that this copy registers from now on (the prefix, the instance
// and "_"), before it registers the first of them. A window leads to this copy's object (OwnClassObject) only when its
// class's name starts so: another copy of the library in the process names its classes after its own instance and keeps
// its own objects in the same place of its windows.
void RememberScreenClassStem(std::string_view stem);
// Whether the window is an MDI window of this copy of the library: not the system's icon title of a minimized child, a
// plain MDI child of a class that the program registered, nor a window of another copy's classes. Read from the handle
// alone, so another thread's window that is closing, whose thread is suspended or ending, or that has left its thread's
// list of windows, counts as long as it is there.
bool IsLibraryMdiWindow(HWND window);
// Whether the window is an MDI window of a screen class of any copy of the library in this process, this one's or
// another's, live or left by a close; read from the handle alone, as IsLibraryMdiWindow is.
bool IsMdiWindowOfAnyCopy(HWND window);
// Whether the window is an MDI window of any copy of the library's that a close left hidden, with no object behind it,
// for its thread to destroy. Every copy keeps a screen's object at the same place of its window's extra bytes, and a
// close clears it there as it leaves the window; read from the handle alone, as IsLibraryMdiWindow is.
bool IsMdiWindowLeftByAClose(HWND window);
void KeepCaptionIcon(HWND window, HICON icon);
// Null for a window of another kind and for one that is gone.
HICON KeptCaptionIcon(HWND window);

class reportscreen;
// A report's hidden window leads to its report while the report is open, so that another thread's access to the report
// is handed to the report's thread by the handle, as a screen's is. Null for a window of another kind, and once the
// report has let its window go (set with null).
void SetReportOfWindow(HWND window, reportscreen* report);
reportscreen* ReportOfWindow(HWND window);

// The control of a window that this thread owns, or null: another thread's control may be freed while it is read.
control* OwnThreadControl(HWND window);
