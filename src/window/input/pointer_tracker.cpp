/*
 * Reads the details of a finger, pen or other pointer from the system, drops messages that change
 * nothing, and offers the rest to the window's pointer filter. The contacts in range are kept in a
 * list, which serves both to recognize repeats and to give the filter the earliest contact. A
 * message is offered before it is remembered, so the filter sees the list as it was before.
 */
#include "window/input/pointer_tracker.h"

#include "foundation/platform/optional_functions.h"
#include "window/input/input_state.h"

#include <morvane/child_list.h>
#include <morvane/screen.h>

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// Flags outside this mask and the next are dropped, so a change in them alone does not make a
// message news.
constexpr DWORD stateFlags = POINTER_FLAG_NEW | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_PRIMARY |
                             POINTER_FLAG_CANCELED | POINTER_FLAG_DOWN | POINTER_FLAG_UPDATE | POINTER_FLAG_UP |
                             POINTER_FLAG_WHEEL | POINTER_FLAG_HWHEEL;
constexpr DWORD buttonFlags = POINTER_FLAG_FIRSTBUTTON | POINTER_FLAG_SECONDBUTTON | POINTER_FLAG_THIRDBUTTON |
                              POINTER_FLAG_FOURTHBUTTON | POINTER_FLAG_FIFTHBUTTON;

ContactCode CodeOf(UINT message)
{
    switch (message) {
    case WM_NCPOINTERUPDATE:
    case WM_POINTERUPDATE: return ContactCode::Update;
    case WM_NCPOINTERDOWN:
    case WM_POINTERDOWN: return ContactCode::Down;
    case WM_NCPOINTERUP:
    case WM_POINTERUP: return ContactCode::Up;
    case WM_POINTERENTER: return ContactCode::Enter;
    case WM_POINTERLEAVE: return ContactCode::Leave;
    case WM_POINTERACTIVATE: return ContactCode::Activate;
    case WM_POINTERWHEEL:
    case WM_POINTERHWHEEL: return ContactCode::Wheel;
    default: return ContactCode::None;
    }
}

// Fills in what only fingers or pens have, and answers what every pointer has.
std::optional<POINTER_INFO> QueryPointer(PointerContact& contact)
{
    const TouchFunctions& system = Touch();
    if (contact.type == PT_TOUCH) {
        POINTER_TOUCH_INFO touch;
        // The function may be absent on this system, or the pointer already gone; either way the
        // message is passed over.
        if (!system.GetPointerTouchInfo || !system.GetPointerTouchInfo(contact.id, &touch))
            return std::nullopt;
        // The mask says which fields the device has filled in. The others become 0, so that stray
        // values neither reach the filter nor defeat the check for repeats.
        contact.pressure = touch.touchMask & TOUCH_MASK_PRESSURE ? touch.pressure : 0;
        contact.rotation = touch.touchMask & TOUCH_MASK_ORIENTATION ? touch.orientation : 0;
        return touch.pointerInfo;
    }
    if (contact.type == PT_PEN) {
        POINTER_PEN_INFO pen;
        if (!system.GetPointerPenInfo || !system.GetPointerPenInfo(contact.id, &pen))
            return std::nullopt;
        contact.pressure = pen.penMask & PEN_MASK_PRESSURE ? pen.pressure : 0;
        contact.rotation = pen.penMask & PEN_MASK_ROTATION ? pen.rotation : 0;
        contact.tiltX = pen.penMask & PEN_MASK_TILT_X ? pen.tiltX : 0;
        contact.tiltY = pen.penMask & PEN_MASK_TILT_Y ? pen.tiltY : 0;
        contact.extraFlags = pen.penFlags;
        return pen.pointerInfo;
    }
    POINTER_INFO info;
    return system.GetPointerInfo && system.GetPointerInfo(contact.id, &info) ? std::optional{info} : std::nullopt;
}

std::optional<PointerContact> ReadContact(const WINMSG& message)
{
    PointerContact contact;
    contact.id = LOWORD(message.wParam);
    contact.code = CodeOf(message.msg);
    // CodeOf gives None for ids that lie in the accepted range but report no contact.
    if (contact.id == 0 || contact.code == ContactCode::None)
        return std::nullopt;
    POINTER_INPUT_TYPE type;
    // Without an answer about the type the pointer is treated as a general one, for which
    // QueryPointer asks only for the common data.
    contact.type = Touch().GetPointerType && Touch().GetPointerType(contact.id, &type) ? type : DWORD{PT_POINTER};
    const std::optional info = QueryPointer(contact);
    if (!info)
        return std::nullopt;

    contact.target = info->hwndTarget;
    contact.point.screenPoint = info->ptPixelLocation;
    contact.pointerFlags = info->pointerFlags & stateFlags;
    // The button flags start at 0x10, above MK_SHIFT (4) and MK_CONTROL (8), so both fit in one
    // value: the first button with Shift gives 0x14.
    contact.buttonsAndKeys = (info->pointerFlags & buttonFlags) | KeysDownNow();
    contact.wheelDelta = info->InputData;
    contact.lastTick = info->dwTime;
    // Added with OR, because for a pen the field already holds the pen's flags.
    if (contact.code == ContactCode::Wheel)
        contact.extraFlags |= message.msg == WM_POINTERHWHEEL ? InputFlag::Horizontal : InputFlag::Vertical;
    return contact;
}

// The times are left out on purpose of the comparison: the same state reported later is still a
// repeat. The tuple holds references, so the contact must outlive it.
auto StateOf(const PointerContact& contact)
{
    return std::tie(contact.id, contact.code, contact.target, contact.point.screenPoint.x, contact.point.screenPoint.y,
                    contact.pointerFlags, contact.buttonsAndKeys, contact.extraFlags, contact.wheelDelta,
                    contact.pressure, contact.rotation, contact.tiltX, contact.tiltY);
}

} // namespace

bool PointerTracker::Handle(const WINMSG& message, const InputOwner& messageOwner)
{
    std::optional contact = ReadContact(message);
    // Reads the contact without a check, which holds because the condition below tests for an
    // empty one first.
    const auto isRepeated = [&](const PointerContact& known) { return StateOf(known) == StateOf(*contact); };
    if (!contact || std::ranges::any_of(contacts, isRepeated))
        return false;
    // Stored before the offer, which takes window and target from here.
    owner = messageOwner;
    contact->point.ToClient(*owner.target);
    const bool consumed = Offer(*contact);
    Remember(*contact);
    return consumed;
}

bool PointerTracker::Offer(const PointerContact& contact)
{
    const WindowChildList* router = owner.window ? owner.window->InputRouter() : nullptr;
    PointerFilter* filter = router ? router->GetSecond() : nullptr;
    if (!filter)
        return false;
    // The list may change once the lock is free.
    const std::optional first = contacts.empty() ? std::nullopt : std::optional{contacts.front()};
    // The record points at the contact and at a local copy, so it is good only for the length of
    // the filter's call. Everything it needs from the tracker is read before the lock is let go.
    const PointerInput record{owner.window, owner.target->ID(), contact.lastTick, &contact, first ? &*first : nullptr};
    const auto suspended = input.lock.Suspend();
    return filter->Filter(&record);
}

void PointerTracker::Remember(PointerContact contact)
{
    const auto known = std::ranges::find(contacts, contact.id, &PointerContact::id);
    const bool isNew = known == contacts.end();
    // A contact that is cancelled or out of range leaves the list, though the filter has already
    // been offered this last message.
    if ((contact.pointerFlags & POINTER_FLAG_CANCELED) || !(contact.pointerFlags & POINTER_FLAG_INRANGE)) {
        if (!isNew)
            contacts.erase(known);
        return;
    }
    const bool moved = isNew || !SamePoint(known->point.screenPoint, contact.point.screenPoint);
    // Keeps the time of the last change of place: a contact that came at 1000 and reports new
    // pressure at 1050 on the same spot keeps 1000, and one that has moved by 1080 gets 1080.
    contact.moveTick = moved ? contact.lastTick : known->moveTick;
    if (contact.pointerFlags & POINTER_FLAG_DOWN)
        contact.downTick = !isNew && known->downTick ? known->downTick : contact.lastTick;
    // A known contact is replaced where it stands, which keeps the order of arrival and thus the
    // front element that Offer hands out.
    if (isNew)
        contacts.push_back(contact);
    else
        *known = contact;
}

void PointerTracker::Forget(const InputOwner& gone)
{
    // The list is dropped as a whole, judged by the owner of the latest message.
    if (owner.IsWithin(gone)) {
        owner = {};
        contacts.clear();
    }
}
