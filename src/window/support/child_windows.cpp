// Walks the child windows of a parent, which stand in the tab order.
#include "window/support/child_windows.h"

#include <morvane/control.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <algorithm>

namespace {

bool HasStyle(HWND window, LONG bits)
{
    return (GetWindowLongA(window, GWL_STYLE) & bits) == bits;
}

// The first or last of the parent's own children that is eligible, stepping through them in Windows' order and
// stopping there: listing every descendant first would ask the system once for each of them.
template <typename Eligible>
HWND FindAtEnd(HWND parent, bool backward, Eligible eligible)
{
    HWND child = GetWindow(parent, GW_CHILD);
    if (child && backward)
        child = GetWindow(child, GW_HWNDLAST);
    for (; child; child = GetWindow(child, backward ? GW_HWNDPREV : GW_HWNDNEXT)) {
        if (GetParent(child) == parent && eligible(child))
            return child;
    }
    return nullptr;
}

template <typename Eligible>
HWND FindNext(HWND parent, HWND current, unsigned flags, Eligible eligible)
{
    if (!current && !(flags & TabSearch::Nested))
        return parent ? FindAtEnd(parent, flags & TabSearch::Backward, eligible) : nullptr;
    std::vector<HWND> children = DescendantWindows(parent);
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

std::vector<HWND> DescendantWindows(HWND parent)
{
    const auto add = [](HWND child, LPARAM found) WINAPI {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
        return TRUE;
    };
    std::vector<HWND> found;
    if (parent)
        EnumChildWindows(parent, add, reinterpret_cast<LPARAM>(&found));
    return found;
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
