// DRAGID, DROPID, SETDROPID and SETCURSOR. Both optional arguments of DRAGID and DROPID may be null.
#pragma once

#include <morvane/api.h>

class Ufo;

// Pushes the id that matched in the drag, or the empty text. `thread` and `control` receive the THREAD() number and
// the field number of the source while the drag lasts, else 0.
MOR_API void Mor$DRAGID(Ufo* thread, Ufo* control);
// Pushes the text that the source set with SETDROPID, else the id that matched; for files and text from other
// applications, the file names joined by commas or the text. `thread` and `control` receive the target's.
MOR_API void Mor$DROPID(Ufo* thread, Ufo* control);
// Pops the text for the target's DROPID(). A target in another program gets at most 255 characters.
MOR_API void Mor$SETDROPID();
// Pops the name of a cursor (259 characters at most) that every window then shows; with `omitted`, the windows show
// their own again. Nothing happens while a menu is open.
MOR_API void Mor$SETCURSOR(int omitted);
