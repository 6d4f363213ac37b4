#include "window/screens/menu_refresh.h"

#include "window/activation/window_state.h"
#include "window/attachments/menu_support.h"
#include "window/events/event_posting.h"
#include "window/screens/placement.h"
#include "window/screens/window_module.h"

#include <morvane/field.h>
#include <morvane/screen.h>

#include <functional>

namespace {

// Removes the refreshes that wait, and tells whether any was forced.
bool DrainRefreshMenu(const screen* window)
{
    bool force = false;
    MSG waiting;
    while (TakeMessage(waiting, window->hwnd, QUERY_REFRESHMENU))
        force |= waiting.wParam != 0;
    return force;
}

// A rebuild that the frame skips because another thread holds the bar stays due, and the thread that lets the bar go
// wakes the frame's loop for it; the frame waits meanwhile. That thread may have let go before the rebuild was made
// due, and then saw nothing to wake the frame for: the frame wakes itself.
void LeaveRebuildDue(screen* window, WindowMenuBar& bar, bool dirty)
{
    if (dirty)
        bar.SetDirty(true);
    if (!window->IsFrame())
        return;
    bar.refreshDue = true;
    if (!bar.IsHeld())
        WakeAcceptLoop(window);
}

} // namespace

void RefreshMenuBar(screen* window, bool force)
{
    WindowMenuBar* shown = window->MenuBarToShow();
    if (window->closing || !shown || !menuSupport)
        return;
    // The frame shows the bar of the active MDI window, which that window's thread deletes when it closes. The bar is
    // drawn once it is let go: the system draws from the Windows menu, which a bar that goes leaves to the frame.
    bool redraw = false;
    menuSupport->UseBar(shown, [&](WindowMenuBar& bar) {
        // Read before the use began, the address may have become another menu's; one still shown is the bar held.
        if (window->MenuBarToShow() != &bar)
            return;
        // A forced rebuild is marked dirty to be run once the bar is free, when the refresh will no longer be forced;
        // other windows leave their frozen bars as they are.
        if (bar.IsFrozen())
            return LeaveRebuildDue(window, bar, force && window->IsFrame());
        force |= DrainRefreshMenu(window);
        if (!force && !bar.NeedsRebuild())
            return;
        if (!IsWindowVisible(window->hwnd))
            return bar.SetDirty(true);

        // The bar's window, closing meanwhile, waits for the use to end before it deletes the bar.
        if (window->IsFrame())
            SendMessageA(window->clientHwnd, WM_MDIREFRESHMENU, 0, 0);
        // Another thread may have frozen the bar meanwhile, or be running a pass over it that began before the
        // change.
        if (!bar.Rebuild()) {
            LeaveRebuildDue(window, bar, true);
            return;
        }
        redraw = true;
    });
    if (redraw)
        DrawMenuBar(window->hwnd);
}

void PostRefreshMenu(screen* window, bool force)
{
    if (window->hwnd)
        PostMessageA(window->hwnd, QUERY_REFRESHMENU, force, 0);
}

void PostRefreshMenuOfFrame(screen* window)
{
    if (const HWND holder = window->IsMDIChild() ? systemSettings.frameWindow : window->hwnd)
        PostMessageA(holder, QUERY_REFRESHMENU, FALSE, 0);
}

void RefreshMenusOfAllThreads()
{
    ForEachRunningThread([](WindowState& state) {
        for (screen* window = state.current; window; window = window->below) {
            if (!window->IsMDIChild())
                PostRefreshMenu(window, true);
        }
    });
}

void RefreshAfterSystemChange(screen* window)
{
    if (!IsWindowVisible(window->hwnd))
        return;
    RedrawFrame(window, true);
    if (window->IsMDIChild())
        return;
    window->RefreshBars(Bars::All);
    PostRefreshMenu(window, true);
}

void HandleMenuSelect(screen* window, WPARAM wParam, HMENU menu)
{
    constexpr UINT menuClosed = 0xFFFF;
    const int item = LOWORD(wParam);
    const UINT itemFlags = HIWORD(wParam);
    if ((itemFlags == menuClosed && !menu) || (itemFlags & MF_SYSMENU))
        return window->ShowFieldStatus(nullptr, true);

    const bool popup = itemFlags & MF_POPUP;
    // A pop-up may be the menu of an MDI window, which that window's thread may delete meanwhile: it is used only
    // while it is held.
    const auto useSelected = [&](const std::function<void(field&)>& action) {
        if (!popup) {
            if (field* selected = window->GetFieldData(item - reportscreen::childIdBase))
                action(*selected);
        } else if (window->menuBar) {
            menuSupport->UseMenu(GetSubMenu(menu, item), action);
        }
    };
    // The frame also shows the menus of MDI windows, whose events only their own threads can deliver.
    if (window->state && window->state->IsCallingThread()) {
        useSelected([&](field& selected) {
            if (selected.HasFlag(Attr::Imm))
                window->RunModalEvent(std::make_unique<EventRecord>(window, Event::Selected, &selected));
        });
    }
    // The program may have destroyed it meanwhile.
    useSelected([&](field& selected) {
        window->ShowFieldStatus(&selected, true);
        if (popup)
            menuSupport->SplitColumns(selected);
    });
}
