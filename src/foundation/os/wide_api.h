// The wide-character Windows functions that the library calls. Windows 9x has them only in a separate library.
#pragma once

#include <windows.h>

#include <shellapi.h>

// An entry is null when that library lacks the function.
struct WideApiTable {
    HMODULE library = nullptr;
    decltype(&::GetWindowTextLengthW) GetWindowTextLengthW = nullptr;
    decltype(&::GetWindowTextW) GetWindowTextW = nullptr;
    decltype(&::GetStringTypeW) GetStringTypeW = nullptr;
    decltype(&::GetStringTypeExW) GetStringTypeExW = nullptr;
    decltype(&::GetCharacterPlacementW) GetCharacterPlacementW = nullptr;
    decltype(&::ExtTextOutW) ExtTextOutW = nullptr;
    decltype(&::CreateWindowExW) CreateWindowExW = nullptr;
    decltype(&::SendMessageW) SendMessageW = nullptr;
    decltype(&::ShellExecuteExW) ShellExecuteExW = nullptr;
};

// The process's table, filled on first use. A missing library is a run-time error, and leaves the table empty.
const WideApiTable& LoadUnicodeLayer();

// The table for a Windows version code; empty when that needs the library and there is none.
WideApiTable MakeWideApiTable(int windowsVersion);
