// What the controls that are built on the system's edit window do alike.
#pragma once

#include <windows.h>

#include <string>

class BorderedControl;
class control;

// An edit window reads from right to left without being mirrored.
inline constexpr DWORD EditLayoutStyles = WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR | WS_EX_RTLREADING | WS_EX_RIGHT;

// Positions between characters, from 0.
struct EditSelection {
    int start = 0;
    int end = 0;

    bool empty() const { return start == end; }
    bool operator==(const EditSelection&) const = default;
};

std::string EditText(HWND edit);
// Asks the system's procedure, so that the start is never after the end.
EditSelection SystemSelection(const control& edit);

// For control::SetLayoutStyles.
bool ApplyEditLayoutStyles(const control& edit);
// For control::enableSTD.
bool CanDoEditAction(const control& edit, int action);

// Gives the window the border that it wants, whatever it was thought to have.
void ResetBorder(BorderedControl& edit, bool repaint);
// Replaces the window by one with another style, and the same text, limit, selection, border and reading order.
void RebuildEditWindow(BorderedControl& edit, DWORD style);
