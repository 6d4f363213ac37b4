// The Windows styles and states of a window, and the place of its client window.
#include "foundation/system/system_settings.h"
#include "foundation/support/owned.h"
#include "foundation/threads/thread_lock.h"
#include "window/attachments/window_services.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/placement.h"
#include "window/support/child_windows.h"

#include <morvane/control.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

namespace {

constexpr DWORD attributeStyles =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME;

DWORD FrameStyle(const screen* window, bool hasBoxes)
{
    switch (window->extendedFlags & WindowAttr::Frame) {
    case WindowAttr::Resize: return WS_THICKFRAME | WS_CAPTION;
    case WindowAttr::Double:
        return !hasBoxes && (window->IsMDIChild() || !window->menuBar) ? WS_BORDER | DS_MODALFRAME : WS_BORDER;
    case WindowAttr::NoFrame: return 0;
    default: return WS_BORDER;
    }
}

void RestoreNormalPlacement(screen* window, DWORD style)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window->hwnd, &placement);
    SetWindowLongA(window->hwnd, GWL_STYLE, style);
    const RECT& normal = placement.rcNormalPosition;
    WindowSetPos(window->hwnd, nullptr, normal.left, normal.top, Width(normal), Height(normal),
                 ParentErasedAsItPaints(window, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED));
}

// Takes one of the two states away; when the window also has the other, it is brought into that.
void LeaveState(screen* window, DWORD state, DWORD otherState, WPARAM otherCommand)
{
    const DWORD style = StyleOf(window->hwnd);
    if (!(style & state))
        return;
    if (!(style & otherState))
        return RestoreNormalPlacement(window, style & ~state);
    SendMessageA(window->hwnd, WM_SYSCOMMAND, otherCommand, 0);
    SetWindowLongA(window->hwnd, GWL_STYLE, StyleOf(window->hwnd) & ~state);
}

// The state bits that the window has on the screen, as they are kept in its flags.
std::uint32_t ReachedState(const screen* window)
{
    if (!window->hwnd)
        return 0;
    return (IsZoomed(window->hwnd) ? WindowAttr::Maximized : 0u) | (IsIconic(window->hwnd) ? WindowAttr::Iconized : 0u);
}

} // namespace

DWORD WindowStyleFromFlags(screen* window)
{
    // Only a state still to be reached is the program's doing; one that the user brought about earlier is not, or
    // changing the frame of a maximized window would report it maximized again.
    window->programSetState =
        window->extendedFlags & (WindowAttr::Maximized | WindowAttr::Iconized) & ~ReachedState(window);

    DWORD style = 0;
    if (window->HasExtendedFlag(WindowAttr::System))
        style |= WS_SYSMENU;
    if (!window->iconName.empty())
        style |= WS_SYSMENU | WS_MINIMIZEBOX;
    if (window->HasExtendedFlag(WindowAttr::Max))
        style |= WS_SYSMENU | WS_MAXIMIZEBOX;
    if (window->HasExtendedFlag(WindowAttr::Iconized))
        style |= WS_MINIMIZE;
    return style | FrameStyle(window, style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
}

void ApplyWindowStyle(screen* window)
{
    const DWORD old = StyleOf(window->hwnd);
    DWORD style = (old & ~attributeStyles) | WindowStyleFromFlags(window);
    if (GetWindowTextLengthA(window->hwnd) != 0)
        style |= WS_CAPTION;
    SetStyleAndFrame(window, old, style);
}

void SetStyleAndFrame(screen* window, DWORD oldStyle, DWORD newStyle)
{
    if (oldStyle == newStyle)
        return;
    SetWindowLongA(window->hwnd, GWL_STYLE, newStyle);
    RedrawFrame(window, false);
    WindowSetPos(
        window->hwnd, nullptr, 0, 0, 0, 0,
        ParentErasedAsItPaints(window, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED));
}

void RedrawFrame(screen* window, bool keepCaption)
{
    RECT outer{};
    RECT inner{};
    if (!GetWindowRect(window->hwnd, &outer) || !GetClientRect(window->hwnd, &inner))
        return;
    outer = Mapped(outer, nullptr, window->hwnd);
    if (!window->IsMDIChild() && !keepCaption)
        inner.top += GetSystemMetrics(SM_CYCAPTION);
    inner.bottom -= window->StatusBarHeight();

    const Owned<HRGN> frame{CreateRectRgnIndirect(&outer)};
    const Owned<HRGN> contents{CreateRectRgnIndirect(&inner)};
    CombineRgn(frame.get(), frame.get(), contents.get(), RGN_DIFF);
    RedrawWindow(window->hwnd, nullptr, frame.get(), RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_FRAME);
}

bool IntendedRect(screen* window, RECT& rect)
{
    if (window->CloseStatus() != WindowCondition::Open || !IsWindow(window->hwnd))
        return false;
    window->GetClientRect(&rect);
    if (window->embeddedSite)
        window->embeddedSite->AdjustClientRect(rect);
    return true;
}

RECT ClientWindowRect(const screen* window)
{
    RECT rect{};
    GetWindowRect(window->clientHwnd, &rect);
    rect = Mapped(rect, nullptr, window->hwnd);
    return rect;
}

unsigned RectChanges(const screen* window, const RECT& rect)
{
    const RECT now = ClientWindowRect(window);
    return (rect.left != now.left ? RectChange::Left : 0u) | (rect.top != now.top ? RectChange::Top : 0u) |
           (Width(rect) != Width(now) ? RectChange::Width : 0u) |
           (Height(rect) != Height(now) ? RectChange::Height : 0u);
}

void EnforceIntendedRect(screen* window, WINDOWPOS& position)
{
    constexpr UINT staysPut = SWP_NOMOVE | SWP_NOSIZE;
    if (systemSettings.hide)
        return KeepHidden(position.flags);
    RECT rect{};
    if ((position.flags & staysPut) == staysPut || !IntendedRect(window, rect))
        return;
    if (!window->DockingRect(&rect)) {
        position.flags |= staysPut;
        return;
    }

    const unsigned changes = RectChanges(window, rect);
    position.x = rect.left;
    position.y = rect.top;
    position.cx = Width(rect);
    position.cy = Height(rect);
    if (!(changes & RectChange::Position))
        position.flags |= SWP_NOMOVE;
    if (!(changes & RectChange::Size))
        position.flags |= SWP_NOSIZE;
}

void ShowClientWindow(screen* window, bool show)
{
    if (!window->clientHwnd || bool(StyleOf(window->clientHwnd) & WS_VISIBLE) == show)
        return;
    WindowSetPos(window->clientHwnd, nullptr, 0, 0, 0, 0,
                 (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MinimizeWindow(screen* window)
{
    if (!IsIconic(window->hwnd))
        SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void MaximizeWindow(screen* window)
{
    if (!IsZoomed(window->hwnd))
        SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void RestoreFromIconized(screen* window)
{
    LeaveState(window, WS_MINIMIZE, WS_MAXIMIZE, SC_MAXIMIZE);
}

void RestoreFromMaximized(screen* window)
{
    LeaveState(window, WS_MAXIMIZE, WS_MINIMIZE, SC_MINIMIZE);
}

void KeepHidden(UINT& options)
{
    options = (options & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW | SWP_NOACTIVATE;
    if (systemSettings.hide)
        options |= SWP_NOZORDER;
}

bool ChildOfAnotherThreadsWindow(HWND window)
{
    return (StyleOf(window) & WS_CHILD) && GetWindowThreadProcessId(GetParent(window), nullptr) != GetCurrentThreadId();
}

void WindowSetPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
{
    if (systemSettings.hide)
        KeepHidden(flags);
    // Where a child is hidden, the system erases its parent at once, by a send to the parent's thread that waits for
    // the answer: from an MDI window's thread, a wait for the frame's, which may be waiting for the program's thread
    // lock that this thread holds. A parent of another thread erases what was uncovered as it paints.
    if ((flags & SWP_HIDEWINDOW) && ChildOfAnotherThreadsWindow(window))
        flags |= SWP_DEFERERASE;
    SetWindowPos(window, after, x, y, width, height, flags);
}

UINT ParentErasedAsItPaints(const screen* window, UINT flags)
{
    // A move, a size or a new frame erases the parent at once as a hide does (see WindowSetPos). The frame's thread
    // may be waiting for the program's thread lock as it takes it back at the end of a step that let it go, and this
    // thread may hold it, having taken it in that step.
    if (window->IsMDIChild() && ChildOfAnotherThreadsWindow(window->hwnd))
        flags |= SWP_DEFERERASE;
    return flags;
}

void LetGoForTheFramesAnswer(const screen* window, ThreadLockLetGo& letOthersIn)
{
    if (window->IsMDIChild() && ChildOfAnotherThreadsWindow(window->hwnd))
        letOthersIn.LetGo();
}

void HideMenuIfInvisible(screen* window)
{
    if (!IsWindowVisible(window->hwnd) && !(StyleOf(window->hwnd) & WS_CHILD) && GetMenu(window->hwnd))
        SetMenu(window->hwnd, nullptr);
}

BOOL CALLBACK GrayChildCallback(HWND child, LPARAM on)
{
    if (control* object = WslObjectFromHwnd(child))
        object->Set3DLook(on != 0);
    return TRUE;
}

void GrayChildren(screen* window)
{
    const auto children = DescendantWindows(window->hwnd);
    if (children) {
        const bool on = window->HasExtendedFlag(WindowAttr::Gray);
        for (const HWND child : *children)
            GrayChildCallback(child, on);
    } else {
        PostWhenNoneDestroys(window->hwnd, QUERY_GRAYCHILDREN, 0, 0);
    }
    RedrawWindow(window->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}
