/*
 * Sorts the messages of the window procedures into mouse, gesture and pointer input and hands each
 * to its tracker with the lock held. The trackers come back through Dispatch, which lets the lock
 * go while the window's filter and then the target run. A lost capture or a dead target ends the
 * capture in the drag state instead, and such a message is left unanswered.
 */
#include "window/input/input_state.h"

#include <morvane/child_list.h>
#include <morvane/events.h>
#include <morvane/screen.h>
#include <morvane/windows_version.h>

namespace {

InputState inputState;

bool IsMouseMessage(UINT id)
{
    // The range covers the buttons, double clicks and both wheels. Every id let through here needs
    // a row in the table of the mouse tracker, whose lookup does not check for a miss.
    return id == WM_NCMOUSEMOVE || (id >= WM_MOUSEMOVE && id <= WM_MOUSEHWHEEL);
}

bool IsGestureMessage(UINT id)
{
    return (id == WM_GESTURE || id == WM_GESTURENOTIFY) && Wsl$GetWindowsVersion() >= WindowsVersion::Windows7;
}

bool IsPointerMessage(UINT id)
{
    // The range also holds ids that are no contact messages; the pointer tracker turns those away
    // itself.
    return id >= WM_NCPOINTERUPDATE && id <= WM_POINTERHWHEEL && Wsl$GetWindowsVersion() >= WindowsVersion::Windows8;
}

bool DeliverHover(InputTarget& target, bool enters)
{
    if (IsOnCallingThread(target))
        return enters ? target.Enter() : target.Leave();
    // A target on another thread is only notified, so its answer is unknown and the input counts
    // as not consumed.
    NotifyHover(target.Handle(), enters);
    return false;
}

} // namespace

void InputPoint::ToClient(InputTarget& target)
{
    clientPoint = screenPoint;
    MapWindowPoints(HWND_DESKTOP, target.Handle(), &clientPoint, 1);
}

InputState& InputState::Instance()
{
    return inputState;
}

bool InputState::HandleMessage(WINMSG& message, screen* window, InputTarget* target)
{
    if (!target)
        return false;
    if (message.msg == WM_CAPTURECHANGED || message.msg == WM_POINTERCAPTURECHANGED || !target->Alive()) {
        const auto held = lock.Hold();
        drag.EndCaptureIfOwner(window, target);
        return false;
    }
    const UINT id = message.msg;
    // Other messages leave before the lock is taken, so a window's ordinary traffic does not wait
    // for input on another thread.
    if (!IsMouseMessage(id) && id != QUERY_HOVERCHANGE && !IsGestureMessage(id) && !IsPointerMessage(id))
        return false;

    const auto held = lock.Hold();
    const bool consumed = Route(message, {window, target});
    if (consumed)
        message.Answer();
    return consumed;
}

bool InputState::Route(WINMSG& message, const InputOwner& owner)
{
    switch (message.msg) {
    case QUERY_HOVERCHANGE: mouse.HoverChange(owner); return true;
    // Returns false so that the window procedure goes on with the notification after the tracker
    // has prepared for the gesture.
    case WM_GESTURENOTIFY: gestures.Prepare(message, owner); return false;
    case WM_GESTURE: return gestures.Handle(message, owner);
    default: return IsMouseMessage(message.msg) ? mouse.Handle(message, owner) : pointers.Handle(message, owner);
    }
}

void InputState::ForgetWindow(screen* window, InputTarget* target)
{
    drag.ReleaseCapture(window, target);
    const auto held = lock.Hold();
    drag.EndCaptureIfOwner(window, target);
    drag.ForgetDrop(window, target);
    // With a null target this stands for the whole window, and IsWithin then matches any target in
    // it.
    const InputOwner gone{window, target};
    pointers.Forget(gone);
    gestures.Forget(gone);
    mouse.Forget(gone);
    press.Forget(target);
}

bool InputState::Dispatch(const InputData* input)
{
    WindowChildList* router = input && input->window ? input->window->InputRouter() : nullptr;
    if (!router)
        return false;
    // Filter and target are the program's code, which may block, send or bring in further input.
    // On return the caller holds the lock again at its former depth, but must check anew whatever
    // it had read from the trackers.
    const auto suspended = lock.Suspend();
    if (InputFilter* filter = router->GetFirst(); filter && filter->Filter(input))
        return true;
    return Deliver(router->ParentInterface(input->field), *input);
}

bool InputState::Deliver(InputTarget* target, const InputData& input)
{
    if (!target || !target->Alive())
        return false;
    switch (input.code) {
    case InputCode::Enter: return DeliverHover(*target, true);
    case InputCode::Leave: return DeliverHover(*target, false);
    // The two cases that pass a position read input.point without a check, so whoever makes such
    // an input must set it.
    case InputCode::DraggingStarted: target->DraggingStarted(input.point->screenPoint); return false;
    case InputCode::Dragging: target->Dragging(input.point->screenPoint); return false;
    case InputCode::EndDragging: target->EndDragging(); return false;
    case InputCode::MouseDown: return target->MouseDown(input);
    case InputCode::MouseUp: return target->MouseUp(input);
    case InputCode::MouseDblClick: return target->MouseDblClick(input);
    case InputCode::MouseMove: return target->MouseMove(input);
    case InputCode::MouseWheel: return target->MouseWheel(input);
    case InputCode::Pan: return target->Pan(input);
    case InputCode::Tap: return target->Tap(input);
    case InputCode::DoubleTap: return target->DoubleTap(input);
    case InputCode::PressAndTap: return target->PressAndTap(input);
    case InputCode::ZoomIn:
    case InputCode::ZoomOut: return target->Zoom(input);
    case InputCode::Rotate: return target->Rotate(input);
    default: return false;
    }
}
