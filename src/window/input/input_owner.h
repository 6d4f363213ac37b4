#pragma once

#include <morvane/events.h>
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

inline bool IsOnCallingThread(const InputTarget& target)
{
    return GetWindowThreadProcessId(target.Handle(), nullptr) == GetCurrentThreadId();
}

// Tells another thread's window that the cursor has entered or left it, without waiting for that thread.
inline void NotifyHover(HWND window, bool enters)
{
    SendNotifyMessageA(window, enters ? UINT{QUERY_HOT} : WM_MOUSELEAVE, enters, 0);
}

inline InputPoint PointOn(InputTarget& target, POINT screenPoint)
{
    InputPoint point{screenPoint};
    point.ToClient(target);
    return point;
}

inline bool SamePoint(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// MK_SHIFT and MK_CONTROL, for input whose message does not carry them.
inline std::uint16_t KeysDownNow()
{
    return (GetAsyncKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) | (GetAsyncKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
}
