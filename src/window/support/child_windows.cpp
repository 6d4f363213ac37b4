// Walks the child windows of a parent, which stand in the tab order.
#include "window/support/child_windows.h"

#include "foundation/system/system_settings.h"
#include "window/docking/dock_window.h"
#include "window/screens/destroy_turn.h"
#include "window/support/window_objects.h"

#include <morvane/control.h>
#include <morvane/diagnostics.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <string_view>

namespace {

// The longest name that Windows lets a window class have, and its end.
constexpr int classNameRoom = 257;

bool HasStyle(HWND window, LONG bits)
{
    return (GetWindowLongA(window, GWL_STYLE) & bits) == bits;
}

// The windows that take in windows of other threads: the frame and its client, which hold the MDI windows and the
// TOOLBOX windows docked at the frame's edges; any other window that TOOLBOX windows dock into, once it has a dock
// site; and the dock bars and floating dock frames that hold such windows, docked or floating.
bool MayHoldOtherThreadsWindows(HWND window)
{
    if (window == systemSettings.frameWindow || window == systemSettings.mdiClientWindow)
        return true;
    char name[classNameRoom] = {};
    GetClassNameA(window, name, sizeof name);
    const std::string_view className{name};
    if (className == DockBarClass || className == MiniFrameClass)
        return true;
    // Only a screen's outer window keeps its object where OwnClassObject reads; a control's keeps something else there.
    const screen* object = className.starts_with(screenClassPrefix) ? OwnClassObject(window) : nullptr;
    return object && object->dockSite;
}

// Any other window of this thread's own holds only this thread's windows. A window of another thread comes below one
// of this thread only as an MDI window or as a docked or floating TOOLBOX, which stand in the windows above, and
// docking runs on the thread of the window docked into: what is asked here does not change while this thread lists.
bool HoldsOnlyOwnWindows(HWND parent)
{
    return GetWindowThreadProcessId(parent, nullptr) == GetCurrentThreadId() && !MayHoldOtherThreadsWindows(parent);
}

// Lists windows below the parent. A list made while another thread destroys one of the windows in it may never end,
// so a list that may hold another thread's windows is made under the turn to destroy windows (see DestroyTurn), which
// is let go before any of them is looked at; a thread that answers another thread's message cannot wait for the turn,
// and finds none. A list of windows that are all this thread's own needs no turn, since none of them is destroyed
// while this thread lists, and is made without it.
template <typename List>
std::vector<HWND> ListWhileNoneDestroys(HWND parent, List list)
{
    std::vector<HWND> found;
    if (HoldsOnlyOwnWindows(parent)) {
        list(found);
        return found;
    }
    const DestroyTurn turn{WaitUnlessAnswering()};
    if (turn.Held())
        list(found);
    return found;
}

// The parent's own children in Windows' order.
std::vector<HWND> ChildWindows(HWND parent)
{
    return ListWhileNoneDestroys(
        parent, [parent](std::vector<HWND>& found) { found = ChildrenInOrder(parent).value_or(std::vector<HWND>{}); });
}

// The child after `child` in the walk from one end of the children of a window that holds only this thread's own, or
// the one at that end for null. It needs no turn, as a list of those children does not.
HWND StepThroughChildren(HWND parent, HWND child, bool backward)
{
    if (child)
        return GetWindow(child, backward ? GW_HWNDPREV : GW_HWNDNEXT);
    const HWND first = GetWindow(parent, GW_CHILD);
    return backward && first ? GetWindow(first, GW_HWNDLAST) : first;
}

// The first or last of the parent's own children that is eligible: listing every descendant first would ask the
// system once for each of them. The children of a window of this thread's own are walked only as far as the one
// found, since the system answers one step a request; those of other windows are listed first, as above.
template <typename Eligible>
HWND FindAtEnd(HWND parent, bool backward, Eligible eligible)
{
    const auto fits = [&](HWND child) { return GetParent(child) == parent && eligible(child); };
    if (HoldsOnlyOwnWindows(parent)) {
        HWND child = StepThroughChildren(parent, nullptr, backward);
        while (child && !fits(child))
            child = StepThroughChildren(parent, child, backward);
        return child;
    }
    std::vector<HWND> children = ChildWindows(parent);
    if (backward)
        std::ranges::reverse(children);
    const auto found = std::ranges::find_if(children, fits);
    return found == children.end() ? nullptr : *found;
}

template <typename Eligible>
HWND FindNext(HWND parent, HWND current, unsigned flags, Eligible eligible)
{
    if (!current && !(flags & TabSearch::Nested))
        return parent ? FindAtEnd(parent, flags & TabSearch::Backward, eligible) : nullptr;
    // While they cannot be listed, no window is found.
    std::vector<HWND> children = DescendantWindows(parent).value_or(std::vector<HWND>{});
    if (flags & TabSearch::Backward)
        std::ranges::reverse(children);
    if (current) {
        const auto place = std::ranges::find(children, current);
        const auto next = place == children.end() ? place : place + 1;
        if (flags & TabSearch::NoWrap)
            children.erase(children.begin(), next);
        else
            std::ranges::rotate(children, next);
    }
    const auto found = std::ranges::find_if(children, [&](HWND child) {
        return ((flags & TabSearch::Nested) || GetParent(child) == parent) && eligible(child);
    });
    return found == children.end() ? nullptr : *found;
}

} // namespace

std::optional<std::vector<HWND>> DescendantWindows(HWND parent)
{
    const auto add = [](HWND child, LPARAM found) WINAPI {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
        return TRUE;
    };
    std::vector<HWND> found;
    if (!parent)
        return found;
    // Made as ListWhileNoneDestroys makes its lists, but telling a list that could not be made from an empty one.
    if (HoldsOnlyOwnWindows(parent)) {
        EnumChildWindows(parent, add, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    const DestroyTurn turn{WaitUnlessAnswering()};
    if (!turn.Held())
        return std::nullopt;
    EnumChildWindows(parent, add, reinterpret_cast<LPARAM>(&found));
    return found;
}

namespace {

// How many children may go during one walk before it ends with what it has found. Each that goes has the walk take
// up again after the child before it; only a thread that destroys and opens children as fast as the system lets it
// keeps a walk going so long, and that walk ends all the same, with the children it found before.
constexpr int goneDuringWalkBound = 256;

} // namespace

// A child that its thread destroys is taken out of its parent's children before its last messages, and is no window
// after them; from then on the system answers no next window for it. A walk that comes to a child as it goes so ends
// at that child, which may still be a window, and leaves out every child after it. A child opened meanwhile is put
// after the last one, and only a child that goes leaves gaps in a walk, so where the walk ends decides:
// - at the parent's last child, or at a child that is still among the children, with children after it now: the walk
//   is over. Those after it were opened (or moved there) after the walk came to its end, and a walk made a moment
//   earlier would not have found them either. So no number of openings keeps a walk going.
// - at a child no longer among the children: the walk takes up again after the last child it found that still is one
//   (or at the first child, where none is), passing by those it found already, and leaves out those that went.
// Each going child takes a walk up again once; past goneDuringWalkBound of them the walk gives up, says so in the
// diagnostic log and answers no list: the children it found then are only some of those that stayed throughout, and a
// caller that took them for all (the frame's close, which waits until none of them is left) would leave the others out.
std::optional<std::vector<HWND>> ChildrenInOrder(HWND parent)
{
    std::vector<HWND> children;
    const auto found = [&children](HWND child) { return std::ranges::find(children, child) != children.end(); };
    // Whether the child is still one of the parent's: the last of them, or one that the system answers a next for.
    const auto among = [parent](HWND child) {
        if (GetWindow(child, GW_HWNDNEXT))
            return true;
        const HWND top = GetWindow(parent, GW_CHILD);
        return top && GetWindow(top, GW_HWNDLAST) == child;
    };
    int gone = 0;
    HWND next = GetWindow(parent, GW_CHILD);
    for (;;) {
        HWND end = nullptr;
        for (; next; next = GetWindow(next, GW_HWNDNEXT)) {
            end = next;
            if (!found(next))
                children.push_back(next);
        }
        if (!end || among(end))
            return children;
        // The walk ended at a child that went, and takes up again after the last of those found that has not.
        std::erase(children, end);
        HWND resumed = nullptr;
        while (!children.empty() && !resumed) {
            if (among(children.back()))
                resumed = children.back();
            else
                children.pop_back();
        }
        if (++gone > goneDuringWalkBound) {
            WslDebug$Diagnostic("Error: the children of window %p went as fast as they were walked; the walk ends "
                                "after %d of them went, with no list\r\n",
                                static_cast<void*>(parent), goneDuringWalkBound);
            return std::nullopt;
        }
        next = resumed ? GetWindow(resumed, GW_HWNDNEXT) : GetWindow(parent, GW_CHILD);
    }
}

std::optional<std::vector<HWND>> SiblingsFrom(HWND window, UINT step, DestroyTurn::Wait wait)
{
    const DestroyTurn turn{wait};
    if (!turn.Held())
        return std::nullopt;
    std::vector<HWND> siblings;
    for (HWND next = GetWindow(window, step); next; next = GetWindow(next, step))
        siblings.push_back(next);
    return siblings;
}

bool IsTabStopChild(HWND window, bool consultObject)
{
    if (IsWindowEnabled(window) && HasStyle(window, WS_VISIBLE | WS_TABSTOP))
        return true;
    const control* object = consultObject ? WslObjectFromHwnd(window) : nullptr;
    return object && object->HasMode(Mode::KeyboardInput);
}

HWND NextTabStopChild(HWND parent, HWND current, unsigned flags)
{
    return FindNext(parent, current, flags, [](HWND child) { return IsTabStopChild(child, false); });
}

HWND PrevTabStopChild(HWND parent, HWND current)
{
    return NextTabStopChild(parent, current, TabSearch::Backward);
}

HWND NextFocusChild(HWND parent, screen* window)
{
    const control* focused = AsControl(window->focusedField);
    return FindNext(parent, focused ? focused->hwnd : nullptr, 0, [](HWND child) {
        if (!IsWindowEnabled(child) || !HasStyle(child, WS_VISIBLE))
            return false;
        const control* object = WslObjectFromHwnd(child);
        return object ? object->HasMode(Mode::KeyboardInput) : HasStyle(child, WS_TABSTOP);
    });
}
