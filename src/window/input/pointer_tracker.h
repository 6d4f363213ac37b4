// Single fingers and pens, for programs that install a pointer filter.
#pragma once

#include "window/input/input_owner.h"

#include <morvane/winmsg.h>

#include <vector>

class InputState;

// Everything here runs with the input lock held.
class PointerTracker {
public:
    explicit PointerTracker(InputState& input) : input{input} {}

    bool Handle(const WINMSG& message, const InputOwner& messageOwner);
    void Forget(const InputOwner& gone);

private:
    bool Offer(const PointerContact& contact);
    void Remember(PointerContact contact);

    InputState& input;
    InputOwner owner;
    std::vector<PointerContact> contacts; // In the order in which they came into range.
};
