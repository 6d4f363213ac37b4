// Typing into an edit for the keystroke benchmarks: a character, then the key that takes it back, so that the text
// keeps its length, with a paint after each key.
#pragma once

#include <windows.h>

constexpr int Keystrokes = 400;

// The key'th keystroke of the pattern: even keys type a character, odd ones take it back.
inline void TypeKey(HWND edit, int key)
{
    const bool back = key % 2 != 0;
    const WPARAM virtualKey = back ? VK_BACK : 'A';
    SendMessageA(edit, WM_KEYDOWN, virtualKey, 1);
    SendMessageA(edit, WM_CHAR, back ? '\b' : 'a', 1);
    SendMessageA(edit, WM_KEYUP, virtualKey, 0xC0000001);
    UpdateWindow(edit);
}
