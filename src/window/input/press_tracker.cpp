/*
 * Follows one held button from Begin, which takes the mouse capture, to End, which gives it back;
 * a repeat timer runs on the control's window meanwhile. Nothing is tracked unless the capture
 * succeeds.
 */
#include "window/input/press_tracker.h"

#include <morvane/control.h>

void PressTracker::Begin(control* owner, PressableItem* pressedItem)
{
    owner->setcapture();
    if (!owner->HasCapture(false))
        return;
    item = pressedItem;
    itemOwner = owner;
    pressed = true;
    StartTimer(owner, item->InitialDelay());
    item->PaintNow();
}

void PressTracker::End(control* owner)
{
    if (timer)
        KillTimer(owner->hwnd, std::exchange(timer, 0));
    owner->releasecapture();
    // Must come before the item is cleared, or the button would not be repainted as released.
    SetPressed(false);
    item = nullptr;
}

bool PressTracker::CheckCapture(control* owner)
{
    const bool holds = owner->HasCapture(false);
    if (!holds)
        End(owner);
    return holds;
}

void PressTracker::SetPressed(bool on)
{
    if (std::exchange(pressed, on) != on && item)
        item->PaintNow();
}

void PressTracker::StartTimer(control* owner, UINT milliseconds)
{
    timer = item && SetTimer(owner->hwnd, RepeatTimer, milliseconds, nullptr) ? RepeatTimer : 0;
}

void PressTracker::Forget(const InputTarget* gone)
{
    if (item && itemOwner == gone)
        *this = {};
}
