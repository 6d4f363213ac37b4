// Walks the child windows of a parent, which stand in the tab order.
#include "window/support/child_windows.h"

#include "foundation/system/system_settings.h"
#include "window/screens/destroy_turn.h"

#include <morvane/control.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <algorithm>

namespace {

bool HasStyle(HWND window, LONG bits)
{
    return (GetWindowLongA(window, GWL_STYLE) & bits) == bits;
}

// The frame's windows hold those of other threads: the MDI windows in its client, the windows docked at its edges.
bool IsFrameWindow(HWND window)
{
    return window == systemSettings.frameWindow || window == systemSettings.mdiClientWindow;
}

// A window of this thread's own outside the frame holds only this thread's windows.
bool HoldsOnlyOwnWindows(HWND parent)
{
    return GetWindowThreadProcessId(parent, nullptr) == GetCurrentThreadId() && !IsFrameWindow(parent);
}

// Lists windows below the parent. Windows of other threads may be among them, and a list made while another thread
// destroys one of them may never end, so the list is made under the turn to destroy windows (see DestroyTurn), which
// is let go before any of them is looked at. A thread that answers another thread's message cannot wait for the turn,
// and finds none. The children of a window of this thread's own outside the frame are listed without the turn: no
// other thread destroys any of them. Waiting for it there, a thread that opens a window, and lists the new window's
// controls holding the description image, would wait for a holder whose own window's procedure, answering a message
// of its destroying, opens a window too and waits for that image.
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
    return ListWhileNoneDestroys(parent, [parent](std::vector<HWND>& found) {
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            found.push_back(child);
    });
}

// The child after `child` in the walk from one end of the children of a window of this thread's own outside the frame,
// or the one at that end for null. It needs no turn, as a list of those children does not.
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
