// Reading what other applications drop.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

// The text of a block up to its NUL, or to its end when it has none.
std::string BoundedGlobalText(HGLOBAL block);

// The full names of the dropped files, in the shell's order, joined by commas.
std::string JoinDroppedFiles(HDROP files);
