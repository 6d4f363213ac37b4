// Which menu bar, toolbar and status bar the application frame shows, and the room they take.
#include "foundation/support/owned.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/events/event_posting.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_screen.h"
#include "window/frame/tab_bar.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/placement.h"
#include "window/screens/window_module.h"
#include "window/support/notices.h"

#include <morvane/alert_keys.h>
#include <morvane/control.h>
#include <morvane/field.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The change flags of SetBars; Bars::Toolbar and Bars::StatusBar are among them.
constexpr unsigned heightChanged = 0x08;
constexpr unsigned menuChanged = 0x80;

bool HasZones(const WindowStatusBar* bar)
{
    return bar && bar->ZoneWidth(0) != 0;
}

bool UseMenuBar(WindowMenuBar* bar, const std::function<void(WindowMenuBar&)>& action)
{
    return bar && menuSupport && menuSupport->UseBar(bar, action);
}

// A menu bar that the frame makes at run time, handed to each thread with MDI windows: a window of it that has no bar
// shares the frame's from then on, as one that opens later does, and the frame shows it while that window is active.
// Applied on the window's own thread, whose bar pointer it is.
class ShareFrameMenuBar final : public WindowRequest {
public:
    std::unique_ptr<WindowRequest> Clone() const override { return std::make_unique<ShareFrameMenuBar>(); }
    void Apply(reportscreen* target) override
    {
        if (!target->IsScreen() || !static_cast<screen*>(target)->IsMDIChild())
            return;
        auto& window = static_cast<mdiscreen&>(*target);
        if (!window.ShareFrameMenuBar(true))
            return;
        if (ApplicationFrame* frame = ApplicationFrame::Current(); frame && frame->ActiveChildHwnd() == window.hwnd)
            frame->RequestSetBars(&window, true);
    }
};

} // namespace

bool ApplicationFrame::SetBars(screen* window)
{
    // The wait for the bars lock answers sent messages, and what is sent after it lets other threads' messages in:
    // meanwhile an MDI window's thread can close the window and free its object, and this thread can make another
    // window active. The thread forgets the window's bars under the lock before it frees it, and counts that. So the
    // window is found open under the window list and the count read there, before the wait; once the lock is held,
    // the count unchanged says that the window is still there and stays until the lock is let go. Otherwise a window
    // closed meanwhile, perhaps this one, which is looked for again by its handle. The active window, when that is the
    // one asked for, is looked for again too once the pointer names another one after the wait, be the one it named the
    // frame or an MDI window: this thread may have carried out an activation in the wait and shown that window's bars,
    // which must stay. After the lock the window is not read at all.
    const HWND askedHwnd = window ? window->hwnd : nullptr;
    std::optional<BarsWindowLook> look;
    HWND windowHwnd = nullptr;
    unsigned changes = 0;
    bool menuRebuild = false;
    bool menuReplaced = false;
    bool menuShown = false;
    HWND toHide = nullptr;
    HWND toShow = nullptr;
    for (;;) {
        look = LookAtBarsWindow(window, askedHwnd);
        if (!look)
            return false;
        screen* const chosen = look->window;
        windowHwnd = look->windowHwnd;
        const BarsLock held;
        if ((chosen != this && barsForgotten != look->forgotten) || (!window && application.activeWindow != chosen))
            continue;
        // A closing window has had its bars forgotten, or will have under this lock: they must not be shown again.
        if (chosen != this && chosen->closing)
            return false;
        window = chosen;
        const bool maximizedChild = look->maximizedChild;
        if (displayed) {
            if (WindowMenuBar* const shown = shownMenuBar; shown != window->menuBar) {
                shownMenuBar = window->menuBar;
                menuReplaced = true;
                changes |= menuChanged;
                menuRebuild = true;
            } else if (shown) {
                menuRebuild = maximizedChild != lastMaximized || shown->NeedsRebuild();
            }
            lastMaximized = maximizedChild;
        }
        menuShown = shownMenuBar != nullptr;

        WindowStatusBar* const before = shownStatusBar;
        ChooseStatusBar(window == this || window == application.activeWindow ? window : nullptr);
        if (WindowStatusBar* const shown = shownStatusBar; shown != before)
            changes |= Bars::StatusBar;
        else if (shown && statusRepaintDue)
            shown->Repaint();
        statusRepaintDue = false;

        if (WindowToolbar* const old = shownToolbar; old != window->toolbar) {
            int oldHeight = 0;
            if (old) {
                // Also one that the program hid: unhidden while another stands in its place, it stays out of sight.
                old->SetHiddenByFrame(true);
                if (old->IsShown()) {
                    toHide = old->ToolbarHwnd();
                    oldHeight = old->Height();
                }
            }
            WindowToolbar* const shown = window->toolbar;
            shownToolbar = shown;
            if (shown)
                shown->SetHiddenByFrame(false);
            if (shown && shown->ToolbarHwnd() != toHide)
                changes |= Bars::Toolbar;
            int newHeight = 0;
            if (shown && shown->IsShown()) {
                newHeight = shown->Height();
                if (newHeight != 0)
                    toShow = shown->ToolbarHwnd();
            }
            if (newHeight != oldHeight)
                changes |= heightChanged;
        }
        break;
    }
    // Nothing is sent to another thread under the lock: that thread may be waiting for it. Meanwhile a closing window
    // on its own thread can take its bar away from the shown ones, so they are read again under the lock.
    if (menuReplaced)
        ApplyMenu();
    UpdateTabBar();
    // The sends above answer other threads' messages, so the bars of another window, the active one, may have been
    // shown since the lock was let go, and have hidden or shown toolbars of their own: this call then hides no toolbar
    // that the frame now shows and shows none that it has put aside. The toolbars may be MDI windows' own, made on
    // their threads: the frame does not wait for those threads to hide or show them, as a thread may be waiting for
    // something this one holds and answer nothing (a toolbar of this thread changes at once). The layout below goes by
    // the bars' own flags, not by whether their windows are visible.
    if (toHide && toHide != toShow && !ShowsToolbar(toHide))
        ShowWindowAsync(toHide, SW_HIDE);
    if (menuShown && menuRebuild) {
        PostRefreshMenu(this, true);
    } else if (menuShown && displayed) {
        SendMessageA(clientHwnd, WM_MDIREFRESHMENU, 0, 0);
        const BarsLock held;
        if (WindowMenuBar* bar = shownMenuBar)
            bar->WindowListChanged();
    }
    if (look->keepsMaximizeBox && (look->maximizedChild || childrenMaximized)) {
        // A change of the style waits for the window's thread: an MDI window's thread makes it itself, as it is
        // told without this thread waiting (at once, when the window is this thread's).
        if (const DWORD style = StyleOf(windowHwnd); !(style & WS_MAXIMIZEBOX)) {
            if (window == this)
                SetWindowLongA(windowHwnd, GWL_STYLE, static_cast<LONG>(style | WS_MAXIMIZEBOX));
            else
                SendNotifyMessageA(windowHwnd, QUERY_KEEPMAXBOX, 0, 0);
        }
    }
    if (changes) {
        Relayout();
        RefreshBars(changes);
    }
    if (toShow && ShowsToolbar(toShow))
        ShowWindowAsync(toShow, SW_SHOWNORMAL);
    return changes != 0;
}

bool ApplicationFrame::ShowsToolbar(HWND bar) const
{
    const BarsLock held;
    const WindowToolbar* const shown = shownToolbar;
    return shown && shown->ToolbarHwnd() == bar;
}

std::optional<ApplicationFrame::BarsWindowLook> ApplicationFrame::LookAtBarsWindow(const screen* asked,
                                                                                   HWND named) const
{
    const std::scoped_lock held{WindowListMutex()};
    screen* const window = asked ? const_cast<screen*>(asked) : application.activeWindow.load();
    if (!window)
        return std::nullopt;
    const HWND windowHwnd = asked ? named : window->hwnd;
    if (window != this && OpenMdiWindow(windowHwnd) != window)
        return std::nullopt;
    return BarsWindowLook{.window = window,
                          .windowHwnd = windowHwnd,
                          .keepsMaximizeBox = window->HasExtendedFlag(WindowAttr::Max),
                          .maximizedChild = window->IsMDIChild() && IsZoomed(windowHwnd),
                          .forgotten = barsForgotten};
}

void ApplicationFrame::RequestSetBars(screen* window, bool post)
{
    HWND named = nullptr;
    {
        const std::scoped_lock held{WindowListMutex()};
        named = BarsRequestHandle(window);
    }
    SendBarsRequest(window, named, post);
}

HWND ApplicationFrame::BarsRequestHandle(const screen* window) const
{
    if (!window || closeState != CloseState::None || window->closing || (window != this && !window->hwnd))
        return nullptr;
    return window->hwnd;
}

void ApplicationFrame::SendBarsRequest(screen* window, HWND named, bool post)
{
    if (!named)
        return;
    if (state && state->IsCallingThread()) {
        SetBars(window);
        return;
    }
    // The frame's thread reads nothing of the message but that it came, and sets the bars of the window that is active
    // then, so a window that closes before the message is read leaves nothing in it to go stale. The handle only lets
    // BarsRequestHandle drop the requests of a window that is closing or has no window yet.
    if (post)
        PostMessageA(hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(named));
    else
        NoticeWithoutWaiting(hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(named));
}

void ApplicationFrame::ForgetBars(screen* window)
{
    bool menuGone = false;
    bool roomChanged = false;
    bool statusReplaced = false;
    {
        const BarsLock held;
        ++barsForgotten;
        if (window->menuBar && window->menuBar == frameMenuBar && window != this) {
            window->menuBar = nullptr;
        } else if (WindowMenuBar* bar = window->menuBar) {
            // The bar goes with its window, so freezes that other windows hold on it are given back to nobody.
            std::erase_if(menuFreezes, [bar](const MenuFreeze& freeze) { return freeze.bar == bar; });
            if (bar == shownMenuBar)
                menuGone = (shownMenuBar = nullptr, true);
        }
        if (window->toolbar && window->toolbar == frameToolbar && window != this)
            window->toolbar = nullptr;
        else if (window->toolbar && window->toolbar == shownToolbar)
            roomChanged = (shownToolbar = nullptr, true);
        if (window->statusBar && window->statusBar == statusBar && window != this)
            window->statusBar = nullptr;
        else if (window->statusBar && window->statusBar == shownStatusBar)
            statusReplaced = roomChanged = (shownStatusBar = statusBar, true);
    }
    // Nothing else tells the frame: the bars that it chooses next for the active window are those it shows now. The
    // client takes back the room of the bars that went, and the frame's own status bar, now shown, is drawn.
    if (statusReplaced)
        RepaintStatusBar();
    if (roomChanged)
        NoticeWithoutWaiting(hwnd, QUERY_SIZEMOVE);
    if (menuGone) {
        // Another thread may not change the frame's menu; the frame's own thread puts its bar back.
        if (state && state->IsCallingThread())
            ApplyMenu();
        else
            PostMessageA(hwnd, QUERY_SETBARS, 0, 0); // for the window active when the frame reads it
    }
}

void ApplicationFrame::ApplyMenu()
{
    // Read under the lock: a closing window on its own thread can take its bar away meanwhile.
    bool barShown = false;
    HMENU menu = nullptr;
    HMENU windowList = nullptr;
    for (;;) {
        WindowMenuBar* bar = nullptr;
        {
            const BarsLock held;
            bar = shownMenuBar;
            if (bar && bar->TryStartShowingOnFrame()) {
                barShown = true;
                menu = bar->winmenu();
                windowList = bar->WindowListMenu();
            }
        }
        if (!bar || barShown)
            break;
        // The bar's own thread is changing it here, and the frame waits for that change answering sent messages, whose
        // handlers take locks ranked before the bars lock: it waits without that lock, under a use that keeps the bar
        // alive. What it answered meanwhile may have shown another bar, so the shown one is read again after.
        const ShowingWait waited = WaitToShow(bar);
        if (waited == ShowingWait::Started)
            continue;
        // No use begins inside the system's walk of a menu while another thread changes the bar, and nothing may wait
        // there; nor does a use inside a running call wait for a change whose holder runs the program's code in the
        // change's waits, which may wait for what the running call puts off (MarkShownBar). The bar is left unshown
        // for now, and the frame shows the active window's bars again from its loop, after the running call.
        bool dropped = false;
        {
            const BarsLock held;
            if (shownMenuBar == bar)
                dropped = (shownMenuBar = nullptr, true);
        }
        if (dropped) {
            if (waited == ShowingWait::GaveWay)
                PostOnceFrameCallsEnd(hwnd, QUERY_SETBARS, 0);
            else
                PostMessageA(hwnd, QUERY_SETBARS, 0, 0);
            return;
        }
    }
    if (barShown) {
        GiveMdiClientMenus(clientHwnd, menu, windowList);
        // The client passes by a bar that it notes as given already, though the frame may show another meanwhile (a
        // closed window's menu that it still shows, or none once that menu went): the frame shows the bar itself then.
        if (menu && GetMenu(hwnd) != menu)
            SetMenu(hwnd, menu);
    } else {
        SendMessageA(clientHwnd, WM_MDISETMENU, 0, 0);
        HideMenuIfInvisible(this);
    }
    DrawMenuBar(hwnd);
}

bool ApplicationFrame::UseShownBar(const std::function<void(WindowMenuBar&)>& action) const
{
    return UseWhileShown(shownMenuBar, action);
}

// The bar was read without the lock, and may have been forgotten and deleted since, its address then perhaps another
// menu's; but a bar that the frame shows while the use holds is the one held: it cannot be deleted under the use.
bool ApplicationFrame::UseWhileShown(WindowMenuBar* bar, const std::function<void(WindowMenuBar&)>& action) const
{
    bool used = false;
    UseMenuBar(bar, [&](WindowMenuBar& held) {
        if (&held != shownMenuBar)
            return;
        used = true;
        action(held);
    });
    return used;
}

ApplicationFrame::ShowingWait ApplicationFrame::WaitToShow(WindowMenuBar* bar)
{
    if (!bar || !menuSupport)
        return ShowingWait::NotStarted;
    bool started = false;
    const auto used = menuSupport->UseBarOrGiveWay(bar, [&](WindowMenuBar& held) {
        if (&held != shownMenuBar)
            return;
        started = true;
        held.StartShowingOnFrame();
    });
    if (started)
        return ShowingWait::Started;
    return used == MenuSupport::BarUse::GaveWay ? ShowingWait::GaveWay : ShowingWait::NotStarted;
}

// The program's code that runs in the waits of the change's holder may wait for what the running call puts off, as an
// OPEN waits for the description image whose holder waits for the frame to run its call; the holder hands the call
// that carries the change again only once that code is over. A forced refresh rebuilds the bar whatever it is marked.
void ApplicationFrame::MarkShownBar(const std::function<void(WindowMenuBar&)>& mark)
{
    WindowMenuBar* const bar = shownMenuBar;
    if (!bar || !menuSupport)
        return;
    const auto used = menuSupport->UseBarOrGiveWay(bar, [&](WindowMenuBar& held) {
        if (&held == shownMenuBar)
            mark(held);
    });
    if (used == MenuSupport::BarUse::GaveWay)
        PostOnceFrameCallsEnd(hwnd, QUERY_REFRESHMENU, TRUE);
}

// Posted messages reach the frame in its loop, never while the system draws its menu bar.
void ApplicationFrame::DestroyLeftMenu(HMENU menu)
{
    if (GetMenu(hwnd) == menu)
        ApplyMenu();
    if (GetMenu(hwnd) == menu)
        SetMenu(hwnd, nullptr);
    Discard(menu);
}

void ApplicationFrame::DestroyLeftMenus()
{
    // With no window, a look for posted messages would take those of any window of the thread: of a frame opened since.
    if (!hwnd)
        return;
    MSG left;
    while (PeekMessageA(&left, hwnd, QUERY_DESTROYMENU, QUERY_DESTROYMENU, PM_REMOVE))
        DestroyLeftMenu(reinterpret_cast<HMENU>(left.wParam));
}

void ApplicationFrame::LetChildMenusGo()
{
    // A close run again once the window has gone leaves the menus to the frame that takes them now, if any.
    if (!hwnd)
        return;
    const HMENU own = menuBar ? menuBar->winmenu() : nullptr;
    if (const HMENU shown = GetMenu(hwnd); shown && shown != own)
        SetMenu(hwnd, own);
    StopTakingLeftMenus(hwnd);
    DestroyLeftMenus();
}

void ApplicationFrame::TakeBackWhatTheCloseLetGo(bool tabsWanted)
{
    // Open again, the frame may show a closing MDI window's menu once more: it takes those menus again, or the window's
    // thread would destroy one that the frame shows. Its bars and its tab bar come back in its loop, not here in the
    // unwinding, where the program's code that answers what making them sends could unwind once more.
    StartTakingLeftMenus(hwnd);
    tabBarWanted = tabsWanted;
    PostMessageA(hwnd, QUERY_SETBARS, 0, 0);
}

void ApplicationFrame::RefreshMenuIfChanged(bool force)
{
    // A bar frozen meanwhile leaves the rebuild due, for when it is let go.
    RefreshMenuBar(this, force);
}

void ApplicationFrame::ClientArea(RECT* area, bool withTabBar) const
{
    std::optional<int> statusHeight;
    std::optional<int> toolbarHeight;
    std::optional<int> tabHeight;
    int tabsAt = 0;
    {
        const BarsLock held;
        if (const WindowStatusBar* bar = shownStatusBar)
            statusHeight = bar->Height();
        if (const WindowToolbar* bar = shownToolbar; bar && bar->IsShown())
            toolbarHeight = bar->Height();
        if (withTabBar && TabBarOn())
            tabHeight = tabBar->Height();
        tabsAt = tabPosition;
    }
    if (statusHeight)
        area->bottom = std::max(area->top, area->bottom - *statusHeight);
    if (toolbarHeight)
        area->top = std::min(area->bottom, area->top + *toolbarHeight);
    if (tabHeight) {
        if (tabsAt == 0)
            area->top = std::min(area->bottom, area->top + *tabHeight);
        else
            area->bottom = std::max(area->top, area->bottom - *tabHeight);
    }
}

void ApplicationFrame::RefreshBars(unsigned bars)
{
    // The status bar's repaint only marks the frame's window; the toolbar's window is another thread's.
    HWND toolbarWindow = nullptr;
    {
        const BarsLock held;
        if (WindowStatusBar* bar = shownStatusBar; bar && (bars & Bars::StatusBar))
            bar->Repaint();
        if (WindowToolbar* bar = shownToolbar; bar && (bars & Bars::Toolbar))
            toolbarWindow = bar->ToolbarHwnd();
    }
    if (toolbarWindow)
        NoticeWithoutWaiting(toolbarWindow, QUERY_SIZEMOVE);
    if (tabBar)
        tabBar->Position();
}

// A repaint only marks the frame's window, and lays the bar's zones out.
void ApplicationFrame::RepaintStatusBar()
{
    const BarsLock held;
    if (WindowStatusBar* bar = shownStatusBar)
        bar->Repaint();
}

void ApplicationFrame::ChooseStatusBar(screen* window)
{
    screen* active = application.activeWindow;
    if (window && window != this && window != active)
        return;
    window = window ? window : active;
    // An active window that closes stays the active one until it has gone, but its bars are forgotten, or will be
    // under the lock held here, and then deleted: the frame shows its own in its place.
    if (window && window != this && window->closing)
        window = nullptr;
    WindowStatusBar* wanted = window && HasZones(window->statusBar) ? window->statusBar : statusBar;
    if (wanted != shownStatusBar.load()) {
        shownStatusBar = wanted;
        statusRepaintDue = true;
    }
}

void ApplicationFrame::UpdateTabBar()
{
    if (tabBar)
        tabBar->Update();
}

MenuFreeze ApplicationFrame::FreezeMenu()
{
    const BarsLock held;
    WindowMenuBar* const bar = shownMenuBar;
    if (!bar)
        return {};
    bar->Freeze();
    const MenuFreeze freeze{bar, ++lastFreeze};
    menuFreezes.push_back(freeze);
    return freeze;
}

void ApplicationFrame::UnfreezeMenu(const MenuFreeze& freeze, bool rebuild)
{
    if (!freeze.bar)
        return;
    bool wake = false;
    {
        // Under the lock, so that the bar's window cannot forget and destroy it in between. Unfreeze only posts.
        const BarsLock held;
        const auto given = std::ranges::find(menuFreezes, freeze.serial, &MenuFreeze::serial);
        if (given == menuFreezes.end())
            return;
        menuFreezes.erase(given);
        wake = freeze.bar->Unfreeze(this, rebuild);
    }
    // On this thread the wake looks at its messages, which answers what other threads send; their handlers take the
    // window list, which comes before the bars.
    if (wake)
        WakeAcceptLoop(this);
}

void ApplicationFrame::DropMenu()
{
    {
        const BarsLock held;
        shownMenuBar = nullptr;
    }
    // The active window may be another thread's, which stays only while it is in the window list: it is read and
    // named under the list's lock.
    screen* active = nullptr;
    HWND named = nullptr;
    {
        const std::scoped_lock held{WindowListMutex()};
        active = application.activeWindow;
        named = BarsRequestHandle(active);
    }
    SendBarsRequest(active, named, false);
}

void ApplicationFrame::IdleRefresh()
{
    MSG waiting;
    if (PeekMessageA(&waiting, hwnd, QUERY_DIRTYBARS, QUERY_DIRTYBARS, PM_NOREMOVE))
        return;
    WindowMenuBar* const bar = shownMenuBar;
    bool frozen = false;
    bool due = false;
    UseWhileShown(bar, [&](WindowMenuBar& shown) {
        frozen = shown.IsFrozen();
        due = shown.refreshDue;
    });
    // The thread that lets a frozen bar go wakes the loop for the rebuild that is due.
    if (due && !frozen && !refreshGuard) {
        // Before the refresh, which makes itself due again when it finds the bar busy.
        UseWhileShown(bar, [](WindowMenuBar& refreshed) { refreshed.refreshDue = false; });
        refreshGuard = true;
        RefreshMenuIfChanged(std::exchange(refreshForce, false));
        refreshGuard = false;
    }
    if (dirtyBars) {
        UpdateClientScrollBars(false);
        dirtyBars = 0;
    }
}

void ApplicationFrame::ShowFieldStatus(field* shown, bool hover)
{
    if (closing || closeState != CloseState::None)
        return;
    if (!hover && (!shown || shown->STDID() != StdAction::Help))
        statusField = shown;
    ShowZoneMessage(shown ? shown->message : std::string{}, hover);
}

// Setting the message only marks the bar's zone in the frame's window for painting.
void ApplicationFrame::ShowZoneMessage(const std::string& message, bool hover) const
{
    const BarsLock held;
    if (WindowStatusBar* bar = shownStatusBar)
        bar->SetZoneMessage(message, hover);
}

bool ApplicationFrame::checkcontrolalrt(MSG& input)
{
    // This thread's loop takes the messages of this thread's windows only, and an MDI window's toolbar is its own
    // thread's: the mouse reaches a shown toolbar here only when that is the frame's own, which is this thread's.
    WindowToolbar* const own = toolbar;
    if (IsMouseMessage(input.message) && own && own == shownToolbar && input.hwnd == own->ToolbarHwnd()) {
        if (control* graphic = own->GraphicAtCursor(); graphic && graphic->TranslateAccel(input))
            return true;
    }
    return screen::checkcontrolalrt(input);
}

bool ApplicationFrame::AlertKeys(MSG& input)
{
    const bool keyboard = input.message >= WM_KEYDOWN && input.message <= WM_SYSDEADCHAR;
    const bool mouse = input.message >= WM_LBUTTONDOWN && input.message <= WM_MOUSEHWHEEL;
    if (!keyboard && !mouse)
        return false;
    HWND top = input.hwnd;
    while (top && (StyleOf(top) & WS_CHILD))
        top = GetParent(top);
    if (top != hwnd)
        return false;
    if (application.activeWindow == this && screen::AlertKeys(input))
        return true;
    // The shown menu bar's key is looked up under a use of the bar, and the toolbar's under the bars lock, and the
    // command sent once both have ended: it runs the program's code, which may send to the bar's thread, an MDI
    // window's, whose answer changes or deletes the bar.
    int target = 0;
    UseShownBar([&](WindowMenuBar& bar) { target = bar.HotKeyTarget(*this, input); });
    if (target == 0) {
        const BarsLock held;
        if (WindowToolbar* bar = shownToolbar)
            target = bar->HotKeyTarget(*this, input);
    }
    if (target != 0) {
        AlertKeyList::SendCommand(hwnd, target);
        return true;
    }
    return TranslateMDISysAccel(clientHwnd, &input);
}

// Made without a record, the bar has no NOMERGE. A window that opens meanwhile either finds it or is handed it (see
// mdiscreen::Create). An active MDI window shows its own bar, or the frame's once it has taken it.
void ApplicationFrame::TakeFrameMenuBar(WindowMenuBar* bar)
{
    frameMenuBar = bar;
    MergeIntoAllThreads(ShareFrameMenuBar{});
    if (ActiveChild() == this)
        AttachOwnMenu();
}

void ApplicationFrame::AttachOwnMenu()
{
    if (closing || !menuBar)
        return;
    {
        const BarsLock held;
        shownMenuBar = menuBar;
    }
    ApplyMenu();
    if (IsWindowVisible(hwnd))
        RefreshMenuIfChanged(true);
}

void ApplicationFrame::RefreshMenu()
{
    UseShownBar([](WindowMenuBar& bar) { bar.SetDirty(true); });
    screen::RefreshMenu();
}
