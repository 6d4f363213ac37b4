// What the keyboard's modules share.
#pragma once

#include "foundation/threads/thread_record.h"

#include <morvane/keyboard.h>

// A thread's last key.
struct KeyRecord : ThreadService, KeyState {
    static constexpr auto recordField = &THREAD::keyState;
};

// Those of the modifier keys. The right Ctrl and Alt keys are the extended forms of the left ones.
namespace ScanCode {
enum : BYTE { Ctrl = 0x1D, LeftShift = 0x2A, RightShift = 0x36, Alt = 0x38 };
}
