#pragma once

#include <morvane/input.h>

// An input target together with the window it belongs to; both null for nobody.
struct InputOwner {
    bool operator==(const InputOwner&) const = default;

    // Whether this is `other`, or, when `other` names no target, anything in its window.
    bool IsWithin(const InputOwner& other) const
    {
        return window && window == other.window && (!other.target || target == other.target);
    }

    InputData MakeInput(InputCode code) const
    {
        InputData input;
        input.window = window;
        input.field = target->ID();
        input.code = code;
        return input;
    }

    screen* window = nullptr;
    InputTarget* target = nullptr;
};
