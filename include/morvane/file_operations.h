// The built-ins that work on files by name, and those that a companion serves.
#pragma once

#include <morvane/api.h>

#include <cstdint>

// These pop their names and set ERRORCODE 0, 2, 3 or 5, or 45 for a blank name.
MOR_API void Mor$RemoveFile();
// Takes DeleteOption values.
MOR_API void Mor$RemoveFileA(int options);
// The source is on top of the target, which may be a directory.
MOR_API void Mor$RenameFile();
MOR_API void Mor$CopyFile();

// Pops a name and answers 1 or 0. It leaves the error state alone.
MOR_API int Mor$FileExists();

// These pass their arguments on to the routines _Mor$CHANGE_FILE and _Mor$CHANGE_DRIVER of the program, or else of
// Mordf.dll. Without either they answer 0 and set FILEERRORCODE and FILEERRORMSG.
MOR_API std::uint8_t Mor$CHANGE_FILE(void* first, ...);
MOR_API int Mor$CHANGE_DRIVER(void* first, ...);
// 1 when both routines are known; a search that fails is reported and repeated the next time.
MOR_API int FindCompanion();
