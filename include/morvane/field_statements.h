// The statements and queries for the fields of an open window or report. They work on the target window, set no
// ERRORCODE, and do nothing, or answer 0, for a field or window that does not exist.
//
// A range includes both ends, in either order. A last of 0 means the first field alone, and a first of 0 all fields.
// What is done to the application frame's menus and toolbar reaches their copies in the MDI windows of every thread.
#pragma once

#include <morvane/api.h>

#include <cstdint>

class Ufo;
class reportscreen;

// ---- Queries ----

// The chosen entry of a control, or with 0 of the current event's.
MOR_API int Mor$CHOICE(int equate);
MOR_API int Mor$FOCUS();
MOR_API int Mor$FIRSTFIELD();
MOR_API int Mor$LASTFIELD();

// The field's label, valid while the field lives; null for none.
MOR_API const char* Mor$FIELDNAME(int equate);

// Pushes the value of the control's USE variable, or the empty text.
MOR_API void Mor$StackCONTENTS(int equate);

// Selects and answers the first required field that is empty.
MOR_API int Mor$INCOMPLETE();

// ---- The keyboard ----

// Gives the control the focus and selects a range in it. Equate 0 starts accept-all.
MOR_API void Mor$SELECT(int equate, int start, int end);

// Makes a range of keys post EVENT:AlertKey; 0 forgets them all.
MOR_API void Mor$ALERT(int firstKey, int lastKey);

// Passes the key of the current event on to a control.
MOR_API void Mor$FORWARDKEY(int equate);

// ---- Values ----

// Shows the USE variables, and the window itself if it has not been shown yet.
MOR_API void Mor$DISPLAY(int first, int last);
MOR_API void Mor$UPDATE(int first, int last);
MOR_API void Mor$ERASE(int first, int last);

// Pops a value into the control's USE variable and shows it.
MOR_API void Mor$CHANGE(int equate);

// ---- State and looks ----

MOR_API void Mor$HIDE(int first, int last);
MOR_API void Mor$UNHIDE(int first, int last);
MOR_API void Mor$DISABLE(int first, int last);
MOR_API void Mor$ENABLE(int first, int last);

// These pop the typeface. Equate 0 is the window; character set 1 is the default one.
MOR_API void Mor$SETFONT(int equate, int size, int colour, int style, std::uint8_t charSet);
MOR_API void Mor$SETFONTEX(reportscreen* window, int size, int colour, int style, std::uint8_t charSet);

// These assign to the variables that are not null.
MOR_API void Mor$GETFONT(int equate, Ufo* face, Ufo* size, Ufo* colour, Ufo* style);
MOR_API void Mor$GETFONTEX(int equate, Ufo* face, Ufo* size, Ufo* colour, Ufo* style, Ufo* charSet);

// In the window's units; the smallest LONG leaves a value as it is. Null pointers are skipped.
MOR_API void Mor$SETPOSITION(int equate, int x, int y, int width, int height);
MOR_API void Mor$GETPOSITION(int equate, int* x, int* y, int* width, int* height);
MOR_API void Mor$SETPOSITIONw(reportscreen* window, int x, int y, int width, int height);
MOR_API void Mor$GETPOSITIONw(reportscreen* window, int* x, int* y, int* width, int* height);

// Suspends the redrawing of a control or the menu bar, until UNFREEZE is given what FREEZE answered.
constexpr int MenuBarEquate = 0x10001;
MOR_API int Mor$FREEZEcontrol(int equate);
MOR_API void Mor$UNFREEZEcontrol(int equate, int state);

// For a window that is not open yet, this takes effect when it opens.
MOR_API void Mor$SETLAYOUT(reportscreen* window, std::uint8_t rightToLeft);

// ---- Making and removing fields ----

// Added to the type, this puts the control on the TOOLBAR.
constexpr int CreateOnToolbar = 0x80;

// Answer the new field's number, which 0 leaves to them to choose; 0 when nothing was made. The field starts hidden.
// While the system is modal, anything but a menu entry raises run-time error 541.
MOR_API int Mor$CREATE(int equate, int type, int parent, int position);
MOR_API int Mor$CLONE(int equate, int source, int parent, int position, reportscreen* sourceWindow);

MOR_API void Mor$DESTROY(int first, int last);
