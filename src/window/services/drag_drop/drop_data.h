// What a drag has found: the id that matched, the target and the text for it. Process-wide, under the input lock.
#pragma once

#include <windows.h>

#include <string>

class InputTarget;
class screen;

// What a target within the process answers to one of the follower's offers: the control or window that would take the
// drop. The target leaves it here and the follower alone writes it into the drop, once the target's answer is back and
// only while the drag and the drop are those it offered for, so that an answer to an offer of a drag that has ended
// or been forgotten meanwhile names no target in a later drop.
struct DropProposal {
    unsigned offer = 0;   // the number of the offer answered (DropData::offers)
    HWND asked = nullptr; // the window the offer was sent to
    screen* targetWindow = nullptr;
    InputTarget* targetOwner = nullptr;
};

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
        proposal = {};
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
    // The follower numbers each id it offers, before it sends the offer; a target answers in `proposal` with the
    // number that stands as it answers, and the follower takes only the proposal with its own number.
    unsigned offers = 0;
    DropProposal proposal;
};

DropData& CurrentDrop();

// The cookie of drops that come from outside the process.
constexpr unsigned kOutsideDrop = 1;
