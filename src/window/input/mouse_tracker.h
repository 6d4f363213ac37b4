// Mouse messages, and which control the cursor is over.
#pragma once

#include "window/input/input_owner.h"

#include <morvane/winmsg.h>

class InputState;

// Everything here runs with the input lock held.
class MouseTracker {
public:
    explicit MouseTracker(InputState& input) : input{input} {}

    bool Handle(WINMSG& message, const InputOwner& owner);

    // The control that was hovered over gets Leave. The new owner gets Enter when it is a control.
    void HoverChange(const InputOwner& owner);

    // No message tells a control that the cursor has gone to another program, so a timer looks.
    void CheckHover(HWND window, DWORD time);

    void Forget(const InputOwner& gone);

private:
    bool TrackMove(const InputOwner& owner, InputData& data, POINT point);
    bool TrackButton(const InputOwner& owner, const InputData& data, POINT point);
    bool FollowDrag(POINT point);
    bool DeliverFiltered(InputData& data, const InputPoint& point);
    void EndHover();
    // Gives Leave to a hover that has already been replaced.
    void TellLeft(const InputOwner& left);
    void StopHoverTimer();

    InputState& input;
    InputOwner hover;
    HWND timerWindow = nullptr;
    DWORD contactTick = 0;
    DWORD messageTick = 0;
    DWORD moveTick = 0;
    InputData last;
    POINT lastPoint{};
};
