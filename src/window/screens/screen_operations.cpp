// Showing, placing and titling a window.
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/docking.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/events/accept_state.h"
#include "window/events/event_posting.h"
#include "window/screens/placement.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"
#include "window/support/child_windows.h"

#include <morvane/deferred_moves.h>
#include <morvane/dynstr.h>
#include <morvane/palette.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>

#include <algorithm>

namespace {

// Carries out the program's requests on a window that has its handle, converting between the
// program's units and pixels on the way. Show is where visibility is decided: hide changes the
// flag and calls it, and it goes through Maximize for a window that opens maximized. SetPosition
// and GetPosition both measure the height without the status bar, through ProgramClientRect.
// Relayout fits the client window into what the dock site leaves. Several methods give up early
// while a handle is missing, since they can be called before the window is complete.
constexpr UINT inPlace = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

// The size that the program sees: the toolbar is part of it, the status bar is not.
RECT ProgramClientRect(const screen* window)
{
    RECT client{};
    if (IsIconic(window->hwnd)) {
        RECT frame{};
        // Adjusting an empty rectangle yields the borders alone. If it becomes {-4, -23, 4, 4},
        // the borders take 8 by 27, and an outer size of 408 by 327 leaves 400 by 300.
        window->AdjustRect(&frame, StyleOf(window->hwnd) & ~WS_MINIMIZE);
        const RECT outer = OuterRect(window);
        client = {0, 0, Width(outer) - Width(frame), Height(outer) - Height(frame)};
    } else {
        GetClientRect(window->hwnd, &client);
    }
    // A window lower than its status bar has height 0, not a negative one.
    client.bottom = std::max<int>(client.bottom - window->StatusBarHeight(), 0);
    return client;
}

bool OpensMaximized(const screen* window, DWORD style)
{
    if (window->maximizeOnShow || (style & WS_MAXIMIZE))
        return true;
    const FrameScreen* frame = application.frame;
    // A child joins siblings that are already maximized, provided that it has a maximize box
    // itself.
    return window->IsMDIChild() && frame && frame->ChildrenMaximized() && (style & WS_MAXIMIZEBOX);
}

// The foreground window, with nothing above it that could cover it: only topmost windows and its own. Nothing while
// the windows above it cannot be listed.
std::optional<bool> IsInFront(HWND window)
{
    if (!window || GetForegroundWindow() != window)
        return false;
    const auto above = SiblingsFrom(window, GW_HWNDPREV, WaitUnlessAnswering());
    if (!above)
        return std::nullopt;
    // Hidden windows above do not count, nor do topmost ones or those that this window owns.
    return std::ranges::none_of(*above, [window](HWND other) {
        const bool topmost = (GetWindowLongA(other, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        return IsWindowVisible(other) && !topmost && GetWindow(other, GW_OWNER) != window;
    });
}

} // namespace

void screen::settext(const char* text)
{
    SetWindowTextA(hwnd, text);
    const DWORD old = StyleOf(hwnd);
    // An empty title takes the caption away, except from a window whose frame is of the Resize
    // kind.
    const bool captioned = *text || (extendedFlags & WindowAttr::Frame) == WindowAttr::Resize;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so clearing the second alone removes the
    // caption and keeps the border.
    SetStyleAndFrame(this, old, captioned ? old | WS_CAPTION : old & ~WS_DLGFRAME);

    // The frame's caption includes the title of a maximized child.
    if (IsMDIChild() && application.activeWindow == this && IsZoomed(hwnd))
        WindowSetPos(systemSettings.frameWindow, nullptr, 0, 0, 0, 0, inPlace | SWP_FRAMECHANGED | SWP_ASYNCWINDOWPOS);
}

void screen::gettext(DynStr& out) const
{
    out.catwindowtext(hwnd);
}

void screen::SetPosition(int x, int y, int width, int height)
{
    if (!hwnd)
        return;
    const WindowPlace place = WindowRectFromAt(this, {x, y, width, height}, Measure::Units, StyleOf(hwnd));
    const SIZE size = SnapSize(this, {place.width, place.height}, 0, SnapOf::OuterWindow);
    const auto move = [&](int outerHeight) {
        return THREAD$DeferWindowPos(state->thread, nullptr, hwnd, nullptr, place.x, place.y, size.cx, outerHeight,
                                     ParentErasedAsItPaints(this, SWP_NOZORDER | SWP_NOACTIVATE));
    };
    // The second pass is for a window with a menu bar of its own and a height that was asked for;
    // a height changed by snapping is left as it is.
    if (!move(size.cy) || !menuBar || IsMDIChild() || height == NotGiven || size.cy != place.height)
        return;

    // A menu bar that has wrapped takes more room than was allowed for it.
    const int shortfall = ScaleY(this, height) - Height(ProgramClientRect(this));
    // Smaller differences are not a menu line. With a menu height of 20, a client area of 280
    // where 300 was asked for makes the window 20 higher, while a difference of 3 is ignored. A
    // negative shortfall makes it lower.
    if (std::abs(shortfall) >= GetSystemMetrics(SM_CYMENU) / 2)
        move(size.cy + shortfall);
}

void screen::GetPosition(int& x, int& y, int& width, int& height) const
{
    RECT outer = OuterRect(this);
    // Other windows than the frame and its children are reported relative to the MDI client area,
    // when there is one.
    if (systemSettings.mdiClientWindow && !IsFrame() && !IsMDIChild())
        outer = Mapped(outer, nullptr, systemSettings.mdiClientWindow);
    RECT client = ProgramClientRect(this);
    SnapWidth(this, &client);
    SnapHeight(this, &client);

    // The position is that of the outer window, but the size is that of the client area.
    x = UnscaleX(this, outer.left);
    y = UnscaleY(this, outer.top);
    width = UnscaleX(this, Width(client));
    height = UnscaleY(this, Height(client));
}

GraphicObject* screen::getmetatarget()
{
    return scroller.get();
}

void screen::hide(bool on, bool own)
{
    // Show reads the Hide flag, so the property has to change first.
    property::hide(on, own);
    Show();
    if (!on && !IsToolbox() && IsThreadActiveWindow(this))
        ActivateWindow(this, true);
}

ImageHost::Traits screen::ImageTraits()
{
    return {false, PaletteRecord(), resourceModule};
}

void screen::Relayout()
{
    RECT target{};
    if (!clientHwnd || !IntendedRect(this, target))
        return;
    // The dock site is placed first, because DockingRect then cuts the target down to what it
    // leaves; if that reports false, the client window stays where it is.
    if (dockSite)
        dockSite->Place(target);
    if (!DockingRect(&target))
        return;

    if (RectChanges(this, target) != 0)
        MoveWindow(clientHwnd, target.left, target.top, Width(target), Height(target), IsWindowVisible(clientHwnd));
}

void screen::GetClientRect(RECT* area) const
{
    *area = {};
    // The qualified name calls the system's function; unqualified, it would find this method. An
    // iconized window or a failed call gives the empty rectangle.
    if (!IsIconic(hwnd) && ::GetClientRect(hwnd, area))
        AdjustClientRect(area);
}

FontInstance* screen::FontObject(int which)
{
    return which == Prop::StatusFont && statusBar ? statusBar->GetFont() : reportscreen::FontObject(which);
}

BrushDescriptor* screen::DefaultColour(int kind) const
{
    if (kind != ColourTriple::Background)
        return reportscreen::DefaultColour(kind);
    return HasExtendedFlag(WindowAttr::Gray) ? StockSysBrushes.buttonFace : StockSysBrushes.window;
}

void screen::SizeChanged()
{
    // A cover that depends on the size changes everywhere, not just in the strip that a resize
    // uncovers.
    if (wallpaper->CoverKind() != Wallpaper::IndependentOfSize)
        RedrawWindow(clientHwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (IsImm() && sized && accept->IsRunning())
        RunEventIfWanted(this, Event::Sized);
}

// Placing a window costs the system a pass through its display driver even when nothing moves, and there it may
// meet other threads' windows painting, so a window that is already in front is left where it is. When that cannot be
// told now, the window's own thread comes back to it once no thread destroys a window.
void screen::BringToFront()
{
    // Three outcomes: no value puts the activation off, true leaves the window alone, and false
    // raises it.
    const std::optional<bool> inFront = IsInFront(hwnd);
    if (!inFront)
        return PutOffActivation(hwnd, true);
    if (*inFront)
        return;
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
}

void screen::Update()
{
    UpdateWindow(hwnd);
    UpdateWindow(clientHwnd);
}

void screen::Show()
{
    if (closing || !hwnd)
        return;
    const DWORD style = StyleOf(hwnd);
    if (HasFlag(Attr::Hide) || systemSettings.hide) {
        if (style & WS_VISIBLE)
            WindowSetPos(hwnd, nullptr, 0, 0, 0, 0, inPlace | SWP_HIDEWINDOW);
        ShowClientWindow(this, false);
    } else if (style & WS_VISIBLE) {
        ShowClientWindow(this, true);
    } else {
        // Set before the calls below, because OnPositionChanging applies KeepHidden to each
        // position change of a window not yet displayed.
        displayed = true;
        if (OpensMaximized(this, style) && !(style & WS_MINIMIZE))
            Maximize(true);
        else
            ShowClientWindow(this, true);
        // Used up by the first showing, even if the window opened iconized, so that a later one
        // does not maximize it again.
        maximizeOnShow = false;
        WindowSetPos(hwnd, nullptr, 0, 0, 0, 0, inPlace | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    }
    // Posted, so that a child does not wait for the frame's thread.
    if (IsMDIChild())
        PostMessageA(systemSettings.frameWindow, QUERY_DIRTYBARS, !activationPending, 1);
}

void screen::Activated()
{
    activationPending = false;
    if (state)
        THREAD$FlushDeferredMoves(state->thread);
    Idle();
}

void screen::Maximize(bool now)
{
    // ShowWindow would make a hidden window visible, so a request that is not for now goes to
    // MaximizeWindow. Show passes true because its window is still hidden at that point.
    if (!now && !IsWindowVisible(hwnd))
        return MaximizeWindow(this);
    ShowClientWindow(this, true);
    ShowWindow(hwnd, SW_MAXIMIZE);
}

void screen::Restore(bool now)
{
    if (!now && !IsWindowVisible(hwnd))
        return RestoreFromMaximized(this);
    ShowClientWindow(this, true);
    // SW_RESTORE also activates the window, so it is left out when there is nothing to restore.
    if (IsIconic(hwnd) || IsZoomed(hwnd))
        ShowWindow(hwnd, SW_RESTORE);
}

void screen::Iconize()
{
    ShowClientWindow(this, true);
    // Lives until the method returns and so spans ShowWindow, which sends messages before it comes
    // back.
    ThreadLockLetGo letOthersIn;
    LetGoForTheFramesAnswer(this, letOthersIn);
    ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
}

bool screen::AdjustRect(RECT* area, DWORD style) const
{
    const bool withMenu = menuBar && !IsMDIChild();
    // Once made, a modal frame stays, whatever becomes of the style that asked for it.
    const DWORD extendedStyle = hwnd                    ? GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME
                                : style & DS_MODALFRAME ? WS_EX_DLGMODALFRAME
                                                        : 0;
    // The system allows for one menu line here; SetPosition makes up for a bar that wraps.
    AdjustWindowRectEx(area, style, withMenu, extendedStyle);
    return withMenu;
}

bool screen::DockingRect(RECT* area)
{
    // Without a dock site the area stays whole and the answer is true.
    return !dockSite || dockSite->LeaveClientArea(*area);
}

void screen::PlacementRect(RECT* area) const
{
    if (!IsIconic(hwnd)) {
        GetWindowRect(clientHwnd, area);
        return;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd, &placement);
    // The corner is where the window will return to, which is the maximized position if it was
    // iconized from there.
    const POINT corner = placement.flags & WPF_RESTORETOMAXIMIZED
                             ? placement.ptMaxPosition
                             : POINT{placement.rcNormalPosition.left, placement.rcNormalPosition.top};
    *area = {0, 0, clientSize.cx, clientSize.cy};
    // OnMove does not touch clientOffset while the window is iconized, so it still holds the
    // earlier borders. A corner of (100, 50), an offset of (4, 23) and a size of 400 by 300 give
    // {104, 73, 504, 373}.
    OffsetRect(area, corner.x + clientOffset.x, corner.y + clientOffset.y);
}

void screen::SetSnap(int index, int width, int height)
{
    // An index out of range is ignored; the negative test comes first, as the cast would turn such
    // a value into a huge one.
    if (index < 0 || std::size_t(index) >= std::tuple_size_v<decltype(snapSizes)::value_type>)
        return;
    // The mere presence of the table turns snapping on in the sizing messages, so it is made on
    // first use.
    if (!snapSizes)
        snapSizes.emplace();
    SIZE& entry = (*snapSizes)[index];
    // A dimension that is not given keeps its earlier value; entries are stored in pixels.
    if (width != NotGiven)
        entry.cx = ScaleX(this, width);
    if (height != NotGiven)
        entry.cy = ScaleY(this, height);
}

void screen::Idle()
{
    if (dockSite)
        dockSite->Idle();
}

void screen::RefreshMenu()
{
    if (menuBar)
        menuBar->Rebuild();
}

int screen::StatusBarHeight() const
{
    // An MDI child may hold the frame's status bar, which takes no room in the child.
    return statusBar && !IsMDIChild() ? statusBar->Height() : 0;
}

WindowPalette* screen::PaletteRecord() const
{
    // Null when the window has neither palette, so callers must test the result.
    return applicationPalette ? applicationPalette.get() : palette.get();
}

void screen::AddPaletteColours(ColourValue colour) const
{
    if (WindowPalette* record = PaletteRecord())
        record->AddColour(colour);
}

ScrollInterface* screen::Scrollable()
{
    // The window keeps ownership; the pointer is good for as long as the window object lives.
    return scroller.get();
}
