// Zoom, pan, rotate and tap gestures.
#pragma once

#include "window/input/input_owner.h"

#include <morvane/winmsg.h>

#include <optional>

class InputState;

// Everything here runs with the input lock held.
class GestureTracker {
public:
    struct Gesture {
        HWND target = nullptr;
        DWORD id = 0;
        DWORD instance = 0;
        DWORD flags = 0;
        POINT location{};
        DWORD distance = 0;
        double angle = 0;
        POINT vector{-1, -1}; // The inertia of a pan, or the way to the second finger of a press-and-tap.
    };

    explicit GestureTracker(InputState& input) : input{input} {}

    // WM_GESTURENOTIFY: tells Windows which gestures the target wants.
    void Prepare(const WINMSG& message, const InputOwner& newOwner);

    // WM_GESTURE.
    bool Handle(const WINMSG& message, const InputOwner& messageOwner);

    void Forget(const InputOwner& gone);

private:
    void Reset();
    Gesture Read(const GESTUREINFO& info) const;
    bool Begin(const Gesture& gesture, const InputOwner& messageOwner);
    bool Dispatch(const Gesture& gesture);

    // These leave the code alone when there is nothing to deliver.
    void DescribeZoom(const Gesture& gesture, InputData& data) const;
    void DescribePan(const Gesture& gesture, InputData& data) const;

    InputState& input;
    InputOwner owner;
    Gesture notification;
    std::optional<Gesture> begun;
    Gesture dispatched;
};
