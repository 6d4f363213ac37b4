// The APPLICATION: a top-level window whose client is the MDI client, in which the MDI windows of every thread live.
// It shows the menu bar, toolbar and status bar of the active MDI window, or its own.
#pragma once

#include "foundation/support/owned.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/frame_screen.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/tab_bar.h"
#include "window/screens/destroy_turn.h"

#include <morvane/child_list.h>
#include <morvane/scrolling.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ThreadLockLetGo;

// A freeze of the frame's shown menu bar, given back to UnfreezeMenu. The bar may belong to an MDI window of another
// thread, which can close and destroy it meanwhile: the frame then forgets the freeze, and giving it back does nothing.
struct MenuFreeze {
    WindowMenuBar* bar = nullptr;
    unsigned serial = 0;
};

class ApplicationFrame final : public FrameScreen {
public:
    ApplicationFrame();
    ~ApplicationFrame() override;

    static ApplicationFrame* Current();

    bool SetProperty(int prop, const char* value) override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    bool IsFrame() const override { return true; }
    void UpdateMenu() override { DropMenu(); }
    int NextAutoEquate() override;

    void Load(reportscreen* newOwner) override;
    void Create(const Dwindow* record) override;
    void Close() override;
    void RefreshBars(unsigned bars) override;
    void Update() override;
    void Activated() override;
    void ShowFieldStatus(field* shown, bool hover) override;
    bool checkcontrolalrt(MSG& input) override;
    bool AlertKeys(MSG& input) override;
    void MenuAttach() override { AttachOwnMenu(); }
    // Only to compare with: an MDI window's thread may delete the bar the moment after (see UseShownBar).
    WindowMenuBar* MenuBarToShow() const override { return shownMenuBar; }
    void RefreshMenu() override;
    void AdjustClientRect(RECT* area) const override { ClientArea(area, true); }
    void PlacementRect(RECT* area) const override;
    void DefaultMessage(WINMSG& msg) override;
    void HandleMessage(WINMSG& msg) override;

    bool IsBusy() const override { return activation.Busy() || refreshGuard; }
    void IdleRefresh() override;
    int ChildCount() const override { return childCount; }
    screen* ActiveChild() const override;
    bool ChildrenMaximized() const override { return childrenMaximized; }
    // On the frame's thread, or on a child's thread that holds the MDI lock: records a maximize that did not pass the
    // frame's protocol (see docs/threads.md for the byte's owner).
    void NoteChildrenMaximized() { childrenMaximized = true; }
    // On the frame's thread, for a child that restored itself outside the frame's protocol (one maximized without
    // being the active child): once no child is maximized, the group ends as the protocol's restore ends it.
    void RestoredQuietly(HWND child);
    // On the frame's thread: gives the system's frame code the frame's own title again, which composes the caption anew
    // from it and from the text that the client's active child has now, if a child is maximized, and lays the frame out
    // again with its menu bar. The child's text is read, never written.
    void ComposeCaptionAgain();
    // On the frame's thread: the frame's own title, as last given to the system's frame code.
    const std::string& OwnTitle() const { return ownTitle; }
    WindowMenuBar* GetFrameMenuBar() const override { return frameMenuBar; }
    void TakeFrameMenuBar(WindowMenuBar* bar) override;
    WindowStatusBar* ShownStatusBar() const override { return shownStatusBar; }
    void ShowZoneMessage(const std::string& message, bool hover) const override;
    void RequestSetBars(screen* window, bool post) override;

    // ---- Bars ----

    // Shows the window's bars: the frame's own, or an MDI window's that the caller, deciding on this thread, found
    // open and has answered no sent message since; with none, the active window's (see QUERY_SETBARS). On the frame's
    // thread only; true when the layout changed, false too when the window has closed or no window is active.
    bool SetBars(screen* window);
    // The window goes away: the frame stops showing its bars, and it stops holding the frame's own.
    void ForgetBars(screen* window);
    void ApplyMenu();
    // Runs the action on the shown menu bar unless there is none or it is going: it may be the bar of an MDI window,
    // which that window's thread deletes when it closes. False without the action. From any thread.
    bool UseShownBar(const std::function<void(WindowMenuBar&)>& action) const;
    // The Windows menu of a closed MDI window's bar, which only this thread may destroy while the frame may show it:
    // the frame shows another first. `DestroyLeftMenus` takes those still posted.
    void DestroyLeftMenu(HMENU menu);
    void DestroyLeftMenus();
    // The frame closes: it shows only its own menu from here on, so that an MDI window still open, whose thread
    // destroys its bar's menu itself when it goes, leaves nothing that the frame shows; and takes those posted.
    void LetChildMenusGo();
    // The frame's close was unwound and the frame stays open: it takes the closing MDI windows' menus again, and has
    // its bars chosen again and its tab bar made again, as `tabsWanted` says, in its loop.
    void TakeBackWhatTheCloseLetGo(bool tabsWanted);
    // The frame's window has gone: the activation, the process and the application forget the frame and its client.
    void ForgetFrame();
    void RefreshMenuIfChanged(bool force);
    // Takes the bars out of the rectangle, and with `withTabBar` the tab bar too. From any thread.
    void ClientArea(RECT* area, bool withTabBar) const;
    // Under the bars lock.
    void ChooseStatusBar(screen* window);
    void UpdateTabBar();
    // Keeps the shown menu bar from being rebuilt until the freeze is given back to UnfreezeMenu.
    MenuFreeze FreezeMenu();
    void UnfreezeMenu(const MenuFreeze& freeze, bool rebuild);
    void DropMenu();
    // Shows the frame's own menu bar, if it has one, in place of whatever the frame shows now.
    void AttachOwnMenu();
    // From any thread: an MDI window's thread looks for it as the window opens.
    WindowToolbar* GetFrameToolbar() const { return frameToolbar; }
    // A toolbar that the frame makes at run time, which MDI windows are to share or merge theirs with from then on.
    void TakeFrameToolbar(WindowToolbar* bar) { frameToolbar = bar; }
    // Only to compare with, as MenuBarToShow.
    WindowToolbar* ShownToolbar() const { return shownToolbar; }

    // ---- The MDI client and its children ----

    // The HWND of the active MDI child, or of the active window when there is no child. Any thread may ask; another
    // thread than the frame's waits for the client's answer through the one send.
    HWND ActiveChildHwnd(BOOL* maximized = nullptr) const override;
    HWND NewestChildHwnd() const override { return newestChild; }
    void ReactivateChild();
    // Before the frame goes: restores a maximized child, asks every child's thread to close its window and waits,
    // answering the messages that they send meanwhile, until the MDI client has none left.
    void CloseChildren();
    // How long CloseChildren waits before it writes an error to the diagnostic log, and then between its further
    // looks; it never ends the wait. Process-wide.
    static inline std::atomic<DWORD> childrenCloseReportBound = otherThreadHangBound;
    // Under the window-list lock, so that the frame cannot begin to close between the check and the count: false
    // when the frame is closing. A child admitted is counted as opening, and the frame waits for it, until
    // `ChildOpened` (on every way out of the open, an error's unwinding too).
    bool AdmitOpeningChild();
    void ChildOpened();
    // Where the children lie in the client, but for those minimized or maximized; nothing while another thread
    // destroys a window, when the client's children cannot be listed.
    std::optional<RECT> UsedArea() const;
    void UpdateClientScrollBars(bool force);
    LRESULT ClientMessage(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam);

    // The wheel and pan gestures over the MDI client move its children, as its scroll bars do.
    WindowChildList* InputRouter() override { return &inputRouter; }
    bool MouseWheel(const InputData& input) override;
    bool Pan(const InputData& input) override;
    // Scrolls one of the frame's axes by the amount and the children with it.
    void ScrollBy(ScrollAxis* axis, int amount, ScrollMode mode);
    // Repaints, in each child that it meets, the strip of the screen that a scroll brought into view, together with
    // those of earlier scrolls that had to wait until no other thread destroyed a window.
    void RepaintUncovered(const RECT& strip);

    // Raised and lowered (Raised, no lock) by every MDI window's thread and by this one around the system's MDI code
    // that they run, and read by each MDI window's thread as its window moves: while one is non-zero, children neither
    // move nor size (moveFreeze), do not size (resizeNesting, raised by this thread alone), or neither take the
    // activation nor change their Z order (activationFreeze). Set to 0 only as the frame opens (see docs/threads.md).
    std::atomic<int> moveFreeze = 0;
    std::atomic<int> activationFreeze = 0;
    // Raised and lowered (Raised, no lock) by the thread of each MDI window that runs SC_NEXTWINDOW or SC_PREVWINDOW,
    // around the command, and read by the thread of the window that the command activates: a count, since the windows
    // of two threads may cycle at once.
    std::atomic<int> cycling = 0;
    std::atomic<int> resizeNesting = 0;

private:
    // The frame holds no controls of its own: the input tracker's records for it go to the frame itself.
    class InputRouting final : public WindowChildList {
    public:
        explicit InputRouting(ApplicationFrame& frame) : frame{frame} {}
        property* ParentObject() override { return &frame; }
        InputTarget* ParentInterface(int equate) override { return equate == 0 ? &frame : nullptr; }
        InputTarget* FieldInterface() override { return &frame; }

    private:
        ApplicationFrame& frame;
    };

    void CreateClient();
    void RouteCommand(WINMSG& msg);
    void OnSysCommand(WINMSG& msg);
    void OnActivateApp(WINMSG& msg);
    void OnActivate(WINMSG& msg);
    void OnQueryDestroy(WINMSG& msg);
    void OnSetBarsMessage(WINMSG& msg);
    void OnPaletteChanged(WINMSG& msg);
    void OnQueryNewPalette(WINMSG& msg);
    void OnFieldSelected(WINMSG& msg);
    void OnDirtyBars(WINMSG& msg);
    void OnNextMenu(WINMSG& msg);
    void OnTabBarChange(WINMSG& msg);
    void OnPaint();
    void RepaintStatusBar();
    // The object of the library's MDI window with the handle, while it is open; null once it is closing or gone.
    screen* OpenMdiWindow(HWND child) const;
    // What SetBars reads, under the window list, of the window whose bars it shows, the one asked for or else the
    // active one, as it finds the window still the frame or open: null when it is not. Under the lock after the wait,
    // `forgotten` unchanged says that the window has not gone since.
    struct BarsWindowLook {
        screen* window = nullptr;
        HWND windowHwnd = nullptr;
        bool keepsMaximizeBox = false;
        bool maximizedChild = false;
        unsigned forgotten = 0;
    };
    std::optional<BarsWindowLook> LookAtBarsWindow(const screen* asked, HWND named) const;
    // Whether the toolbar that the frame shows now, read under the bars lock, is the one of this window handle.
    bool ShowsToolbar(HWND bar) const;
    // For a request to show a window's bars, under WindowListMutex: the handle that names the window to the frame's
    // thread, or null when its bars are not to be shown (no window, a closing one or a closing frame).
    HWND BarsRequestHandle(const screen* window) const;
    // Shows the bars of the window that `named` names, at once on the frame's thread, or asks the frame's thread to.
    void SendBarsRequest(screen* window, HWND named, bool post);
    void OnParentNotify(WINMSG& msg);
    void OnClientSize(WINMSG& msg);
    void OnClientPositionChanged(WINMSG& msg);
    void OnClientErase(WINMSG& msg);
    void OnMaximizeChild(WINMSG& msg);
    void OnRestoreChild(WINMSG& msg);
    // The maximize protocol's messages, sent to the library's open MDI windows that have a maximize box, front first:
    // QUERY_MDIPREMAX to each that is neither minimized nor maximized, QUERY_SAFEMAXIMIZE to each but the excluded one
    // that is neither, QUERY_SAFERESTORE to each but the excluded one that is not minimized.
    // Each waits for the children's threads through the one send, letting the program's thread lock go through the
    // holder of the caller's step.
    void BroadcastPreMax(ThreadLockLetGo& letOthersIn) const;
    void BroadcastSafeMaximize(HWND excluded, ThreadLockLetGo& letOthersIn) const;
    void BroadcastSafeRestore(HWND excluded, ThreadLockLetGo& letOthersIn) const;
    // QUERY_PLAINCHILDREN: the plain children's part of those that found the turn to destroy windows taken.
    void CatchUpPlainChildren();
    // QUERY_ACTIVECHILDGONE: after the activation was handed on from the client's maximized active child that its
    // thread destroyed itself, maximizes the child that took it in its place.
    void AfterActiveChildGone(HWND gone);
    // No child is maximized any more: the children are no longer counted maximized, and the bars of the window named,
    // when it is an open MDI window, are shown without a maximized child's.
    void EndChildrenMaximized(HWND shown);
    LRESULT OnTabBarThread(const std::function<LRESULT()>& call, LRESULT none = 0) const;
    // PROP:TabBarVisible, PROP:TabBarPosition or PROP:TabBarStyle, on the frame's thread.
    void SetTabProperty(int prop, int value);
    void SetTabBar(bool shown);
    // 0 above the MDI client, else below.
    void SetTabPosition(int position);
    bool TabBarOn() const;
    LRESULT CallClient(const WINMSG& msg) const;
    LRESULT ListChildren(const WINMSG& msg);
    // UseShownBar for a bar read before: the action runs only if the frame still shows it once the use has begun.
    bool UseWhileShown(WindowMenuBar* bar, const std::function<void(WindowMenuBar&)>& action) const;
    // On the frame's thread: UseShownBar for an action that marks the bar for a rebuild. Inside a running call it
    // gives way to another thread's change of the bar whose holder answers a message in the change's waits, and the
    // bar is refreshed, forced, once the running call is over (MenuSupport::UseBarOrGiveWay).
    void MarkShownBar(const std::function<void(WindowMenuBar&)>& mark);
    // On the frame's thread, for ApplyMenu: waits, under a use of the bar, for the bar's thread to let its showing lock
    // go, and begins to show the bar if the frame still shows it then. Inside a running call the use gives way as
    // MarkShownBar's does; inside the system's walk of a menu none begins while another thread changes the bar.
    enum class ShowingWait { Started, NotStarted, GaveWay };
    ShowingWait WaitToShow(WindowMenuBar* bar);

    WNDPROC clientProcedure = nullptr;
    std::atomic<int> childCount = 0;
    int openingChildren = 0; // under the window-list lock
    // The shown bars may be an MDI window's, which its thread forgets under the bars lock as it closes and then
    // deletes. Once the frame has its window they change only under the lock. Anything but a comparison of the pointer
    // is done under the lock too; the menu bar is reached through a MenuUse instead, begun outside the lock, since a
    // use may wait for another thread (see UseWhileShown).
    std::atomic<WindowMenuBar*> shownMenuBar = nullptr;
    std::atomic<WindowToolbar*> shownToolbar = nullptr;
    std::atomic<WindowStatusBar*> shownStatusBar = nullptr;
    std::vector<MenuFreeze> menuFreezes; // not given back yet, under the bars lock
    unsigned lastFreeze = 0;             // under the bars lock
    // How many times a window has had its bars forgotten, raised under the bars lock: SetBars reads it as it finds its
    // window open and again once it has the lock, to see whether a window may have gone while it waited.
    std::atomic<unsigned> barsForgotten = 0;
    std::atomic<HWND> newestChild = nullptr;
    std::atomic<bool> childrenMaximized = false;
    // The reports name the child by its window, which may have gone by the time the frame reads them.
    MdiActivation activation{*this};
    friend class MdiActivation;
    bool refreshGuard = false;
    // The frame's own title, as last given to the system's frame code (its caption without a maximized child's text),
    // which keeps it to itself. Read and written on the frame's thread only.
    std::string ownTitle;
    bool refreshForce = false;
    bool lastMaximized = false;    // the frame's thread's
    bool statusRepaintDue = false; // under the bars lock
    std::uint8_t dirtyBars = 0;
    std::uint8_t visibleBars = 0;
    RECT usedArea{};
    RECT uncoveredStrip{}; // in screen coordinates, not yet repainted
    // The MDI client's size when its children were last resized with it; the frame's own size, which its position
    // changes record, is another.
    SIZE clientSize{};
    std::atomic<WindowMenuBar*> frameMenuBar = nullptr;
    std::atomic<WindowToolbar*> frameToolbar = nullptr;
    // Put in place, taken away and placed above or below under the bars lock, since the layout of the client area
    // reads them on any thread; the rest of the tab bar is this thread's.
    TabBar::Held tabBar;
    // Whether the tab bar is to be shown, as the latest switch asked, and whether a switch is under way: a bar being
    // made waits for the list of windows, and a switch answered in that wait leaves the bar to the one under way,
    // which makes or drops it until it is as the last switch asked.
    bool tabBarWanted = false;
    bool tabBarSwitching = false;
    int tabPosition = 0;
    int tabStyle = 0;
    InputRouting inputRouter{*this};
    std::uint16_t autoEquate = 0x8000;
};

// The client's children, front first, listed only while no other thread destroys a window: a list of siblings that
// starts at a window half destroyed may never end (see DestroyTurn). Nothing while another thread holds the turn, which
// by default is not waited for, since the holder may wait for a thread that does not answer; the turn is let go before
// any of the children is asked anything. A child that the program made itself and destroys on a thread of its own
// takes no turn, and is listed or not as it goes; nothing either where such children go as fast as they are walked
// (ChildrenInOrder).
std::optional<std::vector<HWND>> ClientChildren(HWND client, DestroyTurn::Wait wait = DestroyTurn::Wait::No);
