// Keeps track of the one windowless button that is being held down, and runs the timer of its auto-repeat.
#pragma once

#include <windows.h>

class InputTarget;
class control;

// A button that lives inside a control's window.
class PressableItem {
public:
    // Shows whether it is pressed.
    virtual void PaintNow() = 0;

    // Milliseconds until the first repeat.
    virtual UINT InitialDelay() = 0;

protected:
    ~PressableItem() = default;
};

class PressTracker {
public:
    // The id of the WM_TIMER that the control's window gets.
    static constexpr UINT_PTR RepeatTimer = 0x123;

    // Does nothing when the control cannot capture the mouse.
    void Begin(control* owner, PressableItem* pressedItem);
    void End(control* owner);

    // Ends the tracking when the control has lost the capture.
    bool CheckCapture(control* owner);

    // Whether the cursor is on the tracked item.
    void SetPressed(bool on);

    // With `any`, whether the item is tracked at all.
    bool IsPressed(const PressableItem* candidate, bool any) const { return candidate == item && (any || pressed); }

    void StartTimer(control* owner, UINT milliseconds);

    // The target is being destroyed, and its items with it.
    void Forget(const InputTarget* gone);

private:
    const InputTarget* itemOwner = nullptr;
    PressableItem* item = nullptr;
    UINT_PTR timer = 0;
    bool pressed = false;
};
