// The input tracker: the one object that turns mouse, gesture and pointer messages into calls of input targets.
#pragma once

#include "window/input/drag_state.h"
#include "window/input/gesture_tracker.h"
#include "window/input/input_lock.h"
#include "window/input/mouse_tracker.h"
#include "window/input/pointer_tracker.h"
#include "window/input/press_tracker.h"

#include <morvane/input.h>
#include <morvane/winmsg.h>

class InputState {
public:
    static InputState& Instance();

    // Window procedures call this first, for every message. True means that the message has been answered.
    bool HandleMessage(WINMSG& message, screen* window, InputTarget* target);

    // To be called before a target, or with a null target a whole window, goes away.
    void ForgetWindow(screen* window, InputTarget* target);

    // Hands the input to the window's filter and then to its target. The lock is free meanwhile.
    bool Dispatch(const InputData* input);
    static bool Deliver(InputTarget* target, const InputData& input);

    InputLock lock;
    DragState drag{*this};
    PressTracker press;
    MouseTracker mouse{*this};

private:
    bool Route(WINMSG& message, const InputOwner& owner);

    GestureTracker gestures{*this};
    PointerTracker pointers{*this};
};
