/*
 * Turns each mouse message into an input record, updates capture, drag and hover from it, and
 * offers the record to the program unless it repeats the last one. The hover changes on a move
 * without capture, on a request from a drag that entered another window, or when a timer finds the
 * cursor gone. Program code runs in the middle of these steps with the lock let go, so state is
 * stored before each call out and compared again after it.
 */
#include "window/input/mouse_tracker.h"

#include "window/input/input_state.h"

#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <optional>

namespace {

constexpr UINT_PTR hoverTimer = 0x527;

// Milliseconds.
constexpr UINT hoverInterval = 10;
constexpr DWORD hoverLockWait = 10; // a tick that cannot have the lock by then is left out
// How long a hover may go without a sign of the cursor before a tick looks for it. With contact at
// 1000, a tick at 1020 still does nothing and one at 1030 looks.
constexpr LONG hoverPatience = 20;
constexpr DWORD repeatWindow = 250;

struct MouseMessage {
    UINT id;
    InputCode code;
    std::uint16_t flags;
};

// Holds every id that IsMouseMessage accepts. The rows for the extra buttons name the first one,
// and Describe corrects that from the message.
constexpr MouseMessage mouseMessages[] = {
    {WM_MOUSEMOVE, InputCode::MouseMove, 0},
    {WM_NCMOUSEMOVE, InputCode::MouseMove, 0},
    {WM_LBUTTONDOWN, InputCode::MouseDown, InputFlag::LeftButton},
    {WM_RBUTTONDOWN, InputCode::MouseDown, InputFlag::RightButton},
    {WM_MBUTTONDOWN, InputCode::MouseDown, InputFlag::MiddleButton},
    {WM_XBUTTONDOWN, InputCode::MouseDown, InputFlag::FirstExtraButton},
    {WM_LBUTTONUP, InputCode::MouseUp, InputFlag::LeftButton},
    {WM_RBUTTONUP, InputCode::MouseUp, InputFlag::RightButton},
    {WM_MBUTTONUP, InputCode::MouseUp, InputFlag::MiddleButton},
    {WM_XBUTTONUP, InputCode::MouseUp, InputFlag::FirstExtraButton},
    {WM_LBUTTONDBLCLK, InputCode::MouseDblClick, InputFlag::LeftButton},
    {WM_RBUTTONDBLCLK, InputCode::MouseDblClick, InputFlag::RightButton},
    {WM_MBUTTONDBLCLK, InputCode::MouseDblClick, InputFlag::MiddleButton},
    {WM_XBUTTONDBLCLK, InputCode::MouseDblClick, InputFlag::FirstExtraButton},
    {WM_MOUSEWHEEL, InputCode::MouseWheel, InputFlag::Vertical},
    {WM_MOUSEHWHEEL, InputCode::MouseWheel, InputFlag::Horizontal},
};

InputData Describe(const WINMSG& message, const InputOwner& owner)
{
    // The result of the search is used unchecked, so an id without a row would read past the
    // table.
    const MouseMessage& kind = *std::ranges::find(mouseMessages, message.msg, &MouseMessage::id);
    InputData data = owner.MakeInput(kind.code);
    // In its place a non-client message has a hit-test code.
    data.keyState = message.msg == WM_NCMOUSEMOVE ? 0 : GET_KEYSTATE_WPARAM(message.wParam);
    data.flags = kind.flags;
    // Both extra buttons share their message ids, and the high word of wParam tells them apart:
    // XBUTTON2 is 2, which has no bit in common with XBUTTON1, so the flag becomes the second
    // button's.
    if (kind.flags == InputFlag::FirstExtraButton && !(GET_XBUTTON_WPARAM(message.wParam) & XBUTTON1))
        data.flags = InputFlag::SecondExtraButton;
    else if (kind.flags == InputFlag::Vertical)
        data.verticalAmount = GET_WHEEL_DELTA_WPARAM(message.wParam);
    else if (kind.flags == InputFlag::Horizontal)
        data.horizontalAmount = GET_WHEEL_DELTA_WPARAM(message.wParam);
    return data;
}

InputPoint PointOf(const WINMSG& message)
{
    InputPoint point{message.Point(), message.Point()};
    // Non-client moves and wheel messages carry screen coordinates, the others client coordinates.
    // Both points start as the message's own, and only the one in the other system is converted.
    if (message.msg == WM_NCMOUSEMOVE || message.msg == WM_MOUSEWHEEL || message.msg == WM_MOUSEHWHEEL)
        MapWindowPoints(HWND_DESKTOP, message.hwnd, &point.clientPoint, 1);
    else
        MapWindowPoints(message.hwnd, HWND_DESKTOP, &point.screenPoint, 1);
    return point;
}

void CALLBACK OnHoverTimer(HWND window, UINT, UINT_PTR timer, DWORD time)
{
    InputState& input = InputState::Instance();
    // Gives up when the lock stays taken, since the timer goes on and a later tick can do the same
    // check.
    if (timer != hoverTimer || !input.lock.TryLock(hoverLockWait))
        return;
    const Finally unlock{[&] { input.lock.Unlock(); }};
    input.mouse.CheckHover(window, time);
}

} // namespace

bool MouseTracker::Handle(WINMSG& message, const InputOwner& owner)
{
    messageTick = GetTickCount();
    control* subject = owner.target->Control();
    // The watch must start before tracking, because a change of hover already runs the program's
    // code.
    const LifeWatch life{subject};
    InputData data = Describe(message, owner);
    const InputPoint point = PointOf(message);

    // Tracking comes before delivery: it may turn a move into Dragging, and its result sets the
    // Captured flag that the repeat check compares.
    const bool captured = data.code == InputCode::MouseMove ? TrackMove(owner, data, point.screenPoint)
                                                            : TrackButton(owner, data, point.screenPoint);
    if (captured)
        data.flags |= InputFlag::Captured;
    const bool consumed = DeliverFiltered(data, point);

    // The program may have destroyed the control meanwhile, which must then see no more of the message.
    if (subject && !life.alive())
        return true;
    if (subject) {
        // The relay sends to the tip window, whose notices the control answers.
        const auto suspended = input.lock.Suspend();
        subject->RelayTipEvent(message);
    }
    return consumed;
}

bool MouseTracker::TrackMove(const InputOwner& owner, InputData& data, POINT point)
{
    const bool captured = input.drag.IsCapturedBy(owner.window, owner.target) && !input.drag.KeepButtons(data.keyState);
    if (captured && FollowDrag(point))
        data.code = InputCode::Dragging;
    else if (!captured && hover != owner)
        HoverChange(owner);
    // Follows HoverChange, which sets contactTick itself. Having moveTick equal to messageTick is
    // what makes DeliverFiltered drop an unchanged move however late it comes.
    contactTick = moveTick = messageTick;
    return captured;
}

bool MouseTracker::TrackButton(const InputOwner& owner, const InputData& data, POINT point)
{
    DragState& drag = input.drag;
    if (data.code == InputCode::MouseDown && drag.Capture(owner.window, owner.target)) {
        drag.SetButtons(data.flags);
        drag.BeginDrag(point);
        return true;
    }
    // Read before the buttons are released, so that the message which ends the capture still
    // counts as captured.
    const bool captured = drag.IsCapturedBy(owner.window, owner.target);
    if (captured && data.code == InputCode::MouseUp)
        drag.ReleaseButtons(data.flags);
    return captured;
}

bool MouseTracker::FollowDrag(POINT point)
{
    const HWND before = input.drag.WindowUnderCursor();
    const bool dragging = input.drag.Move(point);
    const HWND now = input.drag.WindowUnderCursor();
    // With no window known before the move there is nothing to compare, so nobody is told.
    // Otherwise a window of the library changes the hover itself when the posted message arrives.
    // Any other window would not, so the hover is ended here, provided that it was in the window
    // just left.
    if (before && now != before) {
        // The window that is entered gets no mouse messages during the capture, and may belong to another thread.
        if (IsMorClassWindow(now))
            PostMessageA(now, QUERY_HOVERCHANGE, 0, 0);
        else if (hover.target && hover.target->Handle() == before)
            EndHover();
    }
    return dragging;
}

bool MouseTracker::DeliverFiltered(InputData& data, const InputPoint& point)
{
    // Equal wheel messages are separate turns of the wheel and all count. For a button the time
    // runs from the last move: after a move at 1000 and a press at 1100, the same press again at
    // 1200 is dropped, and at 1300 it is delivered.
    const bool repeats = data.code != InputCode::MouseWheel && data.window == last.window && data.field == last.field &&
                         data.code == last.code && data.flags == last.flags && data.keyState == last.keyState &&
                         SamePoint(point.screenPoint, lastPoint);
    if (repeats && messageTick - moveTick <= repeatWindow)
        return false;
    // Stored before Dispatch lets the lock go, so that input arriving meanwhile is compared with
    // this one. It is also copied before the point is attached, and so keeps no pointer to the
    // caller's local.
    last = data;
    lastPoint = point.screenPoint;
    data.point = data.secondPoint = &point;
    return input.Dispatch(&data);
}

void MouseTracker::HoverChange(const InputOwner& owner)
{
    const control* entered = owner.target->Control();
    // A target that is no control is not hovered over; the old hover just ends.
    if (!entered)
        return EndHover();
    const LifeWatch life{*entered};
    // The new hover is in place before the old one is told: a leave on this thread runs the target's code with the
    // lock let go, and a hover that another thread begins meanwhile replaces this one rather than being overwritten.
    const InputOwner left = std::exchange(hover, owner);
    // Needs the old timerWindow, and so must come before the new one is stored.
    StopHoverTimer();
    contactTick = GetTickCount();
    timerWindow = owner.target->Handle();
    SetTimer(timerWindow, hoverTimer, hoverInterval, OnHoverTimer);
    TellLeft(left);
    // While the old target was being told, the new control may have been destroyed or another
    // hover begun. Enter would then go to the wrong place.
    if (!life.alive() || hover != owner)
        return;
    const InputData enter = owner.MakeInput(InputCode::Enter);
    input.Dispatch(&enter);
}

void MouseTracker::EndHover()
{
    const InputOwner left = std::exchange(hover, {});
    StopHoverTimer();
    TellLeft(left);
}

void MouseTracker::TellLeft(const InputOwner& left)
{
    if (!left.target)
        return;
    if (IsOnCallingThread(*left.target)) {
        const InputData leave = left.MakeInput(InputCode::Leave);
        input.Dispatch(&leave);
        return;
    }
    // Only the lock keeps another thread's window from closing, so the window is told under it: the notice waits for
    // no one.
    if (left.target->Alive())
        NotifyHover(left.target->Handle(), false);
}

void MouseTracker::StopHoverTimer()
{
    // Clearing the handle makes a second stop do nothing.
    if (timerWindow)
        KillTimer(std::exchange(timerWindow, nullptr), hoverTimer);
}

void MouseTracker::CheckHover(HWND window, DWORD time)
{
    // A tick can still come from a window that the hover has left. That window's timer is then
    // stopped here, and the present hover is not touched.
    if (!hover.target || hover.target->Handle() != window) {
        KillTimer(window, hoverTimer);
        return;
    }
    // The difference is signed because the tick may be older than the last contact: 990 against
    // 1000 gives -10, which is within the patience, where an unsigned difference would be huge and
    // look like a long absence.
    if (static_cast<LONG>(time - contactTick) <= hoverPatience || input.drag.IsCapturedBy(hover.window, hover.target))
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    if (hover.target->TestPosition(cursor))
        contactTick = time;
    else
        EndHover();
}

void MouseTracker::Forget(const InputOwner& gone)
{
    if (hover.IsWithin(gone)) {
        // No Leave is sent, as the target is going away.
        hover = {};
        StopHoverTimer();
    }
    // Compares the window alone, even when one target goes. Forgetting too much only lets one
    // repeat through.
    if (last.window == gone.window)
        last = {};
}
