// Saving what the screen shows of a window as a PNG file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // red, green and blue, row by row from the top; empty if the copy failed

    bool operator==(const Pixels&) const = default;
};

Pixels Capture(HWND window);

// Answers whether the file was written.
bool SaveScreenshot(HWND window, const std::string& fileName);
