// Saving what the screen shows of a window as a PNG file.
#pragma once

#include <windows.h>

#include <string>

// Answers whether the file was written.
bool SaveScreenshot(HWND window, const std::string& fileName);
