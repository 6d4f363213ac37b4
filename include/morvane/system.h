// Process-wide values: instances, the application's windows and the default character set.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

MOR_API void Wsl$SetLibInstance(HINSTANCE instance);
MOR_API HINSTANCE Wsl$GetLibInstance();
MOR_API HINSTANCE Wsl$GetAppInstance();

// The APPLICATION's frame and its MDI client, or null.
MOR_API HWND Wsl$GetHFrame();
MOR_API HWND Wsl$GetHClient();

MOR_API int Wsl$GetLFNEnabled();
MOR_API std::uint8_t Wsl$GetDefaultCharSet();
