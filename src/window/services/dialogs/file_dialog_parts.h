// The pieces of FILEDIALOG: its texts, and the two ways of choosing a directory.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The filter as the system wants it: each "|" a NUL, and a NUL more at the end. The empty text gives all files.
std::string FilterList(std::string_view filter);

// The extension of the first pattern of the filter with the index (from 1), in NUL-separated form; empty when the
// pattern has no extension or wildcards in it.
std::string DefaultExtensionOf(const std::string& filterList, int index);

// Several names as the explorer dialog leaves them: the directory, NUL, each name, NUL, and a second NUL. They become
// one text joined by "|".
void JoinSelection(std::string& names);

// The shell's folder browser, starting in the name's folder, which it replaces. Answers 1 when the user chose one.
int BrowseForFolder(std::string& name, const std::string& title, bool changeDirectory);

// The hook of the "CHOOSEDIR" template.
UINT_PTR CALLBACK ChooseDirHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
