#include "window/input/gesture_tracker.h"

#include "foundation/platform/optional_functions.h"
#include "window/input/input_state.h"

#include <morvane/scrolling.h>

#include <algorithm>
#include <cmath>

namespace {

using Gesture = GestureTracker::Gesture;

// What a gesture must exceed to count.
constexpr double leastZoom = 1.075;
constexpr double leastTurn = 0.034906584; // 2 degrees
constexpr double leastSlope = 0.17632698; // tan 10 degrees

constexpr DWORD singleFingerPan = GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY;
constexpr DWORD phaseFlags = GF_BEGIN | GF_INERTIA | GF_END;

POINT PointOf(POINTS point)
{
    return {point.x, point.y};
}

POINT UnpackPoint(DWORD packed)
{
    return PointOf(MAKEPOINTS(packed));
}

GESTURECONFIG Switched(DWORD id, bool wanted)
{
    return {id, wanted ? GC_ALLGESTURES : 0u, wanted ? 0u : GC_ALLGESTURES};
}

GESTURECONFIG PanConfiguration(InputTarget& target, POINT location)
{
    DWORD wanted = 0;
    DWORD blocked = 0;
    if (ScrollInterface* scrollable = target.Scrollable()) {
        for (const bool horizontal : {true, false}) {
            if (const ScrollAxis* axis = scrollable->FindAxis(&location, ScrollInput::Gesture, horizontal))
                wanted |= axis->PanGestureFlags();
        }
        // One finger is then needed for dragging.
        if (target.DragHost())
            blocked = singleFingerPan;
        else if (target.Moveable())
            wanted |= singleFingerPan;
    } else if (target.DragHost() || target.HasHotState()) {
        wanted = singleFingerPan;
    }
    wanted &= ~blocked;
    return wanted ? GESTURECONFIG{GID_PAN, wanted | GC_PAN, blocked} : GESTURECONFIG{GID_PAN, 0, blocked | GC_PAN};
}

bool DiffersEnough(const Gesture& now, const Gesture& before)
{
    return !SamePoint(now.location, before.location) || now.distance != before.distance ||
           !SamePoint(now.vector, before.vector) || std::abs(now.angle - before.angle) > leastTurn;
}

// A movement within 10 degrees of the other axis does not count for this one.
bool MovesAlong(int along, int across)
{
    return along != 0 && std::abs(along) >= leastSlope * std::abs(across);
}

} // namespace

void GestureTracker::Reset()
{
    owner = {};
    notification = dispatched = {};
    begun.reset();
}

void GestureTracker::Forget(const InputOwner& gone)
{
    if (owner.IsWithin(gone))
        Reset();
}

void GestureTracker::Prepare(const WINMSG& message, const InputOwner& newOwner)
{
    const auto* notice = reinterpret_cast<const GESTURENOTIFYSTRUCT*>(message.lParam);
    if (!notice || !Touch().SetGestureConfig)
        return;
    Reset();
    owner = newOwner;
    notification = {
        .target = notice->hwndTarget, .instance = notice->dwInstanceID, .location = PointOf(notice->ptsLocation)};

    InputTarget& target = *owner.target;
    for (GESTURECONFIG configuration :
         {Switched(GID_ROTATE, target.SupportsRotate()), Switched(GID_ZOOM, target.SupportsZoom()),
          PanConfiguration(target, notification.location)})
        Touch().SetGestureConfig(message.hwnd, 0, 1, &configuration, sizeof configuration);
}

bool GestureTracker::Handle(const WINMSG& message, const InputOwner& messageOwner)
{
    const auto handle = reinterpret_cast<HGESTUREINFO>(message.lParam);
    GESTUREINFO info{};
    info.cbSize = sizeof info;
    if (!Touch().GetGestureInfo || !Touch().GetGestureInfo(handle, &info) || info.dwID == GID_BEGIN ||
        info.dwID == GID_END)
        return false;

    const Gesture gesture = Read(info);
    if (gesture.flags & GF_BEGIN ? !Begin(gesture, messageOwner) : !begun)
        return false;
    const bool handled =
        ((gesture.flags & (GF_BEGIN | GF_END)) || DiffersEnough(gesture, dispatched)) && Dispatch(gesture);
    if (gesture.flags & GF_END)
        begun.reset();
    if (handled)
        Touch().CloseGestureInfoHandle(handle);
    return handled;
}

Gesture GestureTracker::Read(const GESTUREINFO& info) const
{
    Gesture gesture{info.hwndTarget, info.dwID, info.dwInstanceID, info.dwFlags, PointOf(info.ptsLocation)};
    const auto argument = static_cast<DWORD>(info.ullArguments);
    const bool begins = info.dwFlags & GF_BEGIN;
    if (info.dwID == GID_ROTATE)
        gesture.angle = begins ? 0 : GID_ROTATE_ANGLE_FROM_ARGUMENT(argument);
    else if (info.dwID == GID_PRESSANDTAP)
        gesture.vector = begins || !begun ? UnpackPoint(argument) : begun->vector;
    else
        gesture.distance = argument;
    if (info.dwID == GID_PAN && (info.dwFlags & GF_INERTIA))
        gesture.vector = UnpackPoint(info.ullArguments >> 32);
    return gesture;
}

bool GestureTracker::Begin(const Gesture& gesture, const InputOwner& messageOwner)
{
    if (!owner.target || gesture.target != notification.target || gesture.instance != notification.instance) {
        owner = messageOwner;
        notification = gesture;
    } else if (begun && begun->id == gesture.id && begun->flags == gesture.flags && !DiffersEnough(gesture, *begun)) {
        return false;
    }
    begun = dispatched = gesture;
    return true;
}

bool GestureTracker::Dispatch(const Gesture& gesture)
{
    const POINT at = gesture.location;
    InputData data = owner.MakeInput(InputCode::None);
    data.flags = (gesture.flags & phaseFlags) * InputFlag::Begin;
    data.keyState = KeysDownNow();
    InputPoint points[3];
    const auto place = [&](int index, POINT where) { return &(points[index] = PointOn(*owner.target, where)); };
    data.point = place(0, at);

    switch (gesture.id) {
    case GID_ZOOM: DescribeZoom(gesture, data); break;
    case GID_PAN:
        DescribePan(gesture, data);
        data.secondPoint = gesture.distance == 0 ? data.point : nullptr;
        data.thirdPoint = place(2, begun->location);
        break;
    case GID_ROTATE:
        data.code = InputCode::Rotate;
        data.argument = gesture.angle;
        break;
    case GID_TWOFINGERTAP:
        data.code = InputCode::Tap;
        data.flags |= InputFlag::TwoFingers;
        data.distance = gesture.distance;
        // The gesture lies midway between the fingers.
        data.secondPoint = place(1, notification.location);
        data.thirdPoint = place(2, {2 * at.x - notification.location.x, 2 * at.y - notification.location.y});
        break;
    case GID_PRESSANDTAP:
        if (gesture.flags & (GF_BEGIN | GF_END))
            data.code = InputCode::PressAndTap;
        data.secondPoint = data.point;
        data.thirdPoint = place(2, {at.x + gesture.vector.x, at.y + gesture.vector.y});
        break;
    }
    if (data.code == InputCode::None)
        return false;
    dispatched = gesture;
    return input.Dispatch(&data);
}

void GestureTracker::DescribeZoom(const Gesture& gesture, InputData& data) const
{
    if (gesture.flags & GF_BEGIN) {
        data.code = InputCode::ZoomIn;
        return;
    }
    const auto [smaller, larger] = std::minmax(gesture.distance, begun->distance);
    data.argument = smaller ? static_cast<double>(larger) / smaller : 0;
    if (data.argument > leastZoom)
        data.code = gesture.distance > begun->distance ? InputCode::ZoomIn : InputCode::ZoomOut;
}

void GestureTracker::DescribePan(const Gesture& gesture, InputData& data) const
{
    const int dx = gesture.location.x - begun->location.x;
    const int dy = gesture.location.y - begun->location.y;
    if (MovesAlong(dx, dy)) {
        data.flags |= InputFlag::Horizontal;
        data.horizontalAmount = gesture.location.x - dispatched.location.x;
    }
    if (MovesAlong(dy, dx)) {
        data.flags |= InputFlag::Vertical;
        data.verticalAmount = gesture.location.y - dispatched.location.y;
    }
    if (gesture.distance != 0)
        data.flags |= InputFlag::TwoFingers;
    data.distance = gesture.distance;
    data.inertiaX = gesture.vector.x;
    data.inertiaY = gesture.vector.y;
    if ((gesture.flags & GF_BEGIN) || data.horizontalAmount != 0 || data.verticalAmount != 0)
        data.code = InputCode::Pan;
}
