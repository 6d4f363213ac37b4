// What a drag has found: the id that matched, the target and the text for it. Process-wide, under the input lock.
#pragma once

#include <windows.h>

#include <string>

class InputTarget;
class screen;

struct DropData {
    // Forgets the target and the match; the foreign drop window stays until the next drag begins.
    void Reset()
    {
        dragId.clear();
        dropWindow = nullptr;
        targetWindow = nullptr;
        targetOwner = nullptr;
        cookie = 0;
        dropText.clear();
        ++resets;
    }

    std::string dragId;               // the matched id, empty for none
    HWND dropWindow = nullptr;        // the window that accepted the drag
    HWND foreignDropWindow = nullptr; // the same, when it belongs to another process
    screen* targetWindow = nullptr;   // the accepting control's or window's window object
    InputTarget* targetOwner = nullptr;
    std::string dropText;
    unsigned cookie = 0; // 0 within the process; 1 from another process and for files and text
    // How often the drop has been forgotten. A drag asks the windows under the cursor with the lock free, and keeps
    // the match it found only when no reset came meanwhile.
    unsigned resets = 0;
};

DropData& CurrentDrop();

// The cookie of drops that come from outside the process.
constexpr unsigned kOutsideDrop = 1;
