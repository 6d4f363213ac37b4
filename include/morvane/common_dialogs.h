// FILEDIALOG, FONTDIALOG, COLORDIALOG and PRINTERDIALOG. Each answers non-zero when the user confirmed, and then
// stores the choice in the variables; after a Cancel they are unchanged. None touches ERRORCODE. A program's
// replacement in SYSTEM (FileDialogHook and the others) takes every call, with the same arguments and the texts still
// on the value stack.
#pragma once

#include <morvane/api.h>

class Ufo;
class reportscreen;

// Flags of FILEDIALOG.
namespace FileDialogFlag {
constexpr unsigned Save = 0x01;
constexpr unsigned KeepDirectory = 0x02;
constexpr unsigned NoChecks = 0x04;
constexpr unsigned MultiSelect = 0x08;
constexpr unsigned Explorer = 0x10; // with Directory: the shell's folder browser
constexpr unsigned Directory = 0x20;
constexpr unsigned CreatePrompt = 0x40;
constexpr unsigned DefaultExtension = 0x80; // from the pattern of the chosen filter
} // namespace FileDialogFlag

// Pops the title (79 characters at most) and then the filter: pairs of a description and a pattern, all separated by
// "|"; the empty filter is "All Files (*.*)|*.*". The file variable gives the first name and gets the chosen one, a
// directory ending in "\", or for several files the directory and the names joined by "|". `index`, unless null,
// gives and gets the number of the chosen filter, from 1.
MOR_API int Mor$FILEDIALOGA(Ufo* file, unsigned flags, int* index);
MOR_API int Mor$FILEDIALOG(Ufo* file, unsigned flags);

// Pops the title. Any variable may be null. A colour is -1 for none, 0x80000000 | n for the system's colour n, or RGB
// in the low 24 bits. The style holds the weight in its low 11 bits, 0x1000 italic, 0x2000 underline and 0x4000
// strikeout. Flags: bits 0-1 screen (0, 3), printer (1) or both (2); 0x04 TrueType only; 0x08 fixed pitch only; 0x1000
// no effects without a colour variable.
MOR_API int Mor$FONTDIALOGA(unsigned char noTitle, Ufo* typeface, Ufo* size, Ufo* colour, int flags, Ufo* charSet,
                            Ufo* style);
MOR_API int Mor$FONTDIALOG(unsigned char noTitle, Ufo* typeface, Ufo* size, Ufo* colour, int flags, Ufo* style);

// Pops the title. With bit 0 of `flags` the system's plain dialog, which always gives an RGB colour; else the list of
// the system's colours lets the user choose one of them by name.
MOR_API int Mor$COLORDIALOG(unsigned char noTitle, Ufo* colour, int flags);

// Pops the title, which the dialog shows unless `noTitle`. Mode 0 print, 1 print setup, 2 page setup; other modes
// answer 0 without a dialog.
MOR_API int Mor$PRINTERDIALOG(unsigned char noTitle, int mode);
// The same over the report's own printer, while the report is open and the mode is not 2.
MOR_API int Mor$PRINTERDIALOGA(unsigned char noTitle, int mode, reportscreen* report);
