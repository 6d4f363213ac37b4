#include "window/input/drag_state.h"

#include "foundation/errors/unwinding.h"
#include "window/input/input_state.h"

#include <cstdlib>

bool DragState::BeginCapture(screen* window, InputTarget* target)
{
    const auto held = input.lock.Hold();
    return Capture(window, target);
}

bool DragState::Capture(screen* window, InputTarget* target)
{
    const HWND holder = GetCapture();
    if (!holder)
        SetCapture(target->Handle());
    else if (holder != target->Handle())
        return false;
    captor = {window, target};
    ++captures;
    buttons = 0;
    phase = Phase::Captured;
    underCursor = nullptr;
    return true;
}

void DragState::ReleaseCapture(screen* window, InputTarget* target)
{
    HWND holder = nullptr;
    if (const auto held = input.lock.Hold(); IsCapturedBy(window, nullptr))
        holder = (target ? target : captor.target)->Handle();
    if (holder && GetCapture() == holder)
        ::ReleaseCapture();
}

void DragState::EndCaptureIfOwner(screen* window, InputTarget* target)
{
    if (!IsCapturedBy(window, target))
        return;
    if (phase == Phase::DragPending || phase == Phase::Dragging)
        follower->ResetDrop();
    captor = {};
    ++captures;
    buttons = 0;
    phase = Phase::Idle;
}

void DragState::ForgetDrop(screen* window, InputTarget* target)
{
    for (Dropping* dropping : droppings) {
        if (dropping->source.IsWithin({window, target}))
            dropping->gone = true;
    }
    if (follower)
        follower->ForgetDrop({window, target});
}

void DragState::SetButtons(unsigned pressed)
{
    if (buttons == 0)
        buttons = pressed ? pressed : MK_LBUTTON;
}

void DragState::ReleaseButtons(unsigned released)
{
    KeepButtons(~(released & InputFlag::AnyButton));
}

bool DragState::KeepButtons(unsigned keyState)
{
    const unsigned before = std::exchange(buttons, buttons & keyState);
    return before != 0 && buttons == 0 && EndCapture();
}

void DragState::BeginDrag(POINT point)
{
    if (phase != Phase::Captured)
        return;
    phase = Phase::Pressed;
    const unsigned capture = captures;
    InputTarget* const pressed = captor.target;
    bool starts = false;
    {
        // The press may move the focus, which other threads' windows hear of.
        const auto suspended = input.lock.Suspend();
        starts = pressed->StartDragging(point);
    }
    if (starts && captures == capture && phase == Phase::Pressed && captor.target->DragHost() && follower) {
        start = point;
        phase = Phase::DragPending;
        follower->ResetDrop();
    }
}

bool DragState::Move(POINT point)
{
    // DraggingStarted runs with the lock let go, and a capture that another thread begins or ends meanwhile is not the
    // one that this move follows.
    const unsigned capture = captures;
    if (phase == Phase::DragPending && (std::abs(point.x - start.x) > GetSystemMetrics(SM_CXDRAG) ||
                                        std::abs(point.y - start.y) > GetSystemMetrics(SM_CYDRAG))) {
        phase = Phase::Dragging;
        follower->DragBegan();
        NotifyInput(captor, InputCode::DraggingStarted, start);
    }
    if (phase == Phase::Idle || captures != capture)
        return false;
    const InputOwner source = captor;
    const bool dragging = phase == Phase::Dragging;
    DragFollower* const following = follower;
    HWND found = nullptr;
    {
        const auto suspended = input.lock.Suspend();
        found = following ? following->Follow(source, point, dragging, capture) : WindowFromPoint(point);
    }
    if (captures == capture)
        underCursor = found;
    return phase == Phase::Dragging;
}

bool DragState::EndCapture()
{
    if (phase == Phase::Idle)
        return false;
    // The follower lets the lock go for the drop's event and cursor, and meanwhile another thread's press may begin a
    // capture of its own: the drop and the end of the drag still go to the control that was dragged from. What this
    // thread answers while it takes the lock back may destroy that control, which the tracker forgets then: its end
    // of the drag is owed to nobody.
    const InputOwner source = captor;
    const HWND holder = source.target->Handle();
    const bool pressed = phase >= Phase::Pressed;
    if (phase >= Phase::Dragging) {
        Dropping dropping{source};
        if (source.target->DragHost()) {
            phase = Phase::Dropped;
            droppings.push_back(&dropping);
            const Finally noted{[&] { std::erase(droppings, &dropping); }};
            follower->Drop(source);
        }
        if (!dropping.gone) {
            POINT cursor{};
            GetCursorPos(&cursor);
            NotifyInput(source, InputCode::EndDragging, cursor);
        }
    }
    if (GetCapture() != holder)
        return false;
    if (pressed) {
        const auto suspended = input.lock.Suspend();
        ::ReleaseCapture();
    }
    return true;
}

void DragState::NotifyInput(const InputOwner& to, InputCode code, POINT point)
{
    if (!to.target)
        return;
    const InputPoint place = PointOn(*to.target, point);
    InputData data = to.MakeInput(code);
    data.point = &place;
    input.Dispatch(&data);
}
