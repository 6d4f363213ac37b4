// The language's key codes: a virtual key or a mouse button in the low byte, and the state of the shift keys above it.
#pragma once

#include <cstdint>

using KeyCode = std::uint32_t;

namespace Key {
enum : KeyCode {
    MouseLeft = 1,
    MouseRight = 2,
    MouseMiddle = 3,
    MouseLeftDouble = 5,
    MouseRightDouble = 6,
    MouseMiddleDouble = 7,
    MouseLeftUp = 0x81,
    MouseRightUp = 0x82,
    MouseMiddleUp = 0x83,
    BaseMask = 0xFF,

    // One of these keys pressed by itself has its bit and no base code.
    Shift = 0x100,
    Ctrl = 0x200,
    Alt = 0x400,
    ModifierMask = Shift | Ctrl | Alt,

    // What KEYCODE answers and what ALERT compares.
    CodeMask = BaseMask | ModifierMask,

    Extended = 0x800,
    CapsLock = 0x1000,
    NumLock = 0x2000,
    ScrollLock = 0x4000,
    Insert = 0x8000,
};
}
