// What windows need of menus. The menu code installs itself at start-up.
#pragma once

#include <morvane/api.h>
#include <morvane/description.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class ContextMenuState;
class CreateRequest;
class FieldCreator;
class field;
class property;
class screen;
struct WINMSG;

// The MENUBAR of a window.
class WindowMenuBar {
public:
    virtual property& Object() = 0;
    virtual HMENU winmenu() = 0;
    // The window closes: destroys the bar with its items.
    virtual void Release() = 0;
    // The bar's Windows menu may be shown by a window of another thread, which the system draws without holding the
    // menu, so no other thread may destroy it meanwhile: when the bar goes, that menu, with its pop-ups, is posted to
    // `heir` in QUERY_DESTROYMENU for the heir's own thread to destroy, unless the heir no longer takes such menus
    // (see `PostLeftMenu`): then it shows none of them, and the bar's own thread destroys its menu.
    virtual void LeaveMenuTo(HWND heir) = 0;

    // Turns the KEY of an item into a WM_COMMAND for `owner`, and tells whether there was one.
    virtual bool MatchHotKey(HWND owner, const MSG& message) = 0;
    // The item whose command MatchHotKey would send, as the window numbers it, or 0; it sends nothing, so that a holder
    // of a use of the bar can look the key up and send the command once the use has ended.
    virtual int HotKeyTarget(const screen& window, const MSG& message) const = 0;

    // A frozen bar is not rebuilt. Any thread may freeze it; when the last lets go, with `rebuild` the bar is due a
    // refresh, which is posted to `window` if that shows it, and without it the window's loop is to be woken, or
    // without a window the frame's if a refresh is due (see `refreshDue`). Unfreeze only posts, so that it may run
    // under the bars lock: it answers true when `window`'s loop is to be woken, which the caller does with
    // WakeAcceptLoop once it holds that lock no more, since on the window's own thread the wake looks at the thread's
    // messages, and so answers what other threads send.
    virtual void Freeze() = 0;
    virtual bool Unfreeze(screen* window, bool rebuild) = 0;
    virtual bool IsFrozen() const = 0;
    // Frozen, or in a pass of some thread: a rebuild is skipped meanwhile.
    virtual bool IsHeld() const = 0;
    virtual bool NeedsRebuild() const = 0;
    virtual void SetDirty(bool dirty) = 0;
    // False when the pass was skipped (another thread runs one over the bar, or it is going): the bar stays dirty.
    virtual bool Rebuild() = 0;

    // The frame is about to show the bar of an MDI window: from then on every change of the bar's entries runs on the
    // frame's thread, which alone draws them. Answers once the changes that other threads began before are done.
    virtual void StartShowingOnFrame() = 0;
    // The same without waiting: false, with nothing done, while another thread is changing the bar's entries here.
    virtual bool TryStartShowingOnFrame() = 0;

    // The pop-up in which the MDI client lists its children, or null; and the news that this list has changed.
    virtual HMENU WindowListMenu() = 0;
    virtual void WindowListChanged() = 0;

    // The application frame rebuilds the bar when it is next idle. When the frame has to skip that rebuild because
    // the bar is held, the thread that lets the bar go, ending the last freeze or a pass, wakes the frame's loop for
    // it, so that the frame waits meanwhile instead of trying again and again.
    std::atomic<bool> refreshDue = false;

protected:
    ~WindowMenuBar() = default;
};

class MenuSupport {
public:
    // Before each OPEN of a window.
    virtual void InitializeRTLMenu() = 0;
    // The bar of a WINDOW that is no MDI child, if its record has one.
    virtual WindowMenuBar* MakeMenuBar(screen& window, const Dwindow& record) = 0;
    // CREATE or CLONE of a MENUBAR, MENU or ITEM; false when nothing was made.
    virtual bool CreateAtRunTime(screen& window, const CreateRequest& request, FieldCreator& creator) = 0;

    // Sees WM_NCCALCSIZE (to lay the bar out), WM_MENUCHAR, WM_INITMENUPOPUP for other than the system menu, and
    // WM_MEASUREITEM and WM_DRAWITEM for menus. What it leaves unhandled gets the default processing.
    virtual void HandleMenuMessage(screen& window, WINMSG& message) = 0;

    // A control's pop-up menu is about to be tracked for the client window.
    virtual std::unique_ptr<ContextMenuState> MakeContextMenu(screen& window) = 0;

    // Runs the action on the MENU behind a pop-up of a bar for as long as the menu is sure to stay: the frame shows
    // the menus of MDI windows, whose own threads delete them. False, without the action, when no live MENU is behind
    // the pop-up.
    virtual bool UseMenu(HMENU popup, const std::function<void(field&)>& action) = 0;
    // Lays out the column breaks of a MENU, when the user reaches it.
    virtual void SplitColumns(field& menu) = 0;
    // The user chose the ITEM: flips its check mark and USE variable.
    virtual void ToggleItem(field& item) = 0;

    // POPUP: shows the menu that the text describes at a point of the screen, or where the mouse is for a coordinate
    // that is NotGiven, and waits. Answers the number of the entry chosen, or 0 when none was.
    virtual int Popup(const std::string& menu, POINT at) = 0;
    // Runs the action on the bar for as long as it is sure to stay: the application frame shows the bar of the active
    // MDI window, whose own thread deletes it when the window closes. False, without the action, for a bar that has
    // gone or is going.
    virtual bool UseBar(WindowMenuBar* bar, const std::function<void(WindowMenuBar&)>& action) = 0;
    // UseBar for an action that can be made up for later: on the frame's thread inside a running call (a handed call
    // of another thread, or the system's MDI code for a request of the frame's own) it takes no use, and runs nothing,
    // while another thread's change of the bar keeps it out and that change's holder answers a message in one of the
    // change's waits, whose program code may wait for what the running call puts off; it answers GaveWay then.
    enum class BarUse { Used, NotUsed, GaveWay };
    virtual BarUse UseBarOrGiveWay(WindowMenuBar* bar, const std::function<void(WindowMenuBar&)>& action) = 0;

protected:
    ~MenuSupport() = default;
};

// What the menu code keeps while a pop-up menu of a window's client is shown.
class ContextMenuState {
public:
    virtual ~ContextMenuState() = default;
    virtual void InitPopup(HMENU popup) = 0;
    // WM_MEASUREITEM and WM_DRAWITEM that a control gets for the menu. Answers those that it has dealt with.
    virtual void HandleItemMessage(WINMSG& message) = 0;
};

MOR_DATA MenuSupport* menuSupport;

// Hands the MDI client the bar that the frame shows and the pop-up in which it lists the children (none leaves its
// list where it is), and has it list them there.
void GiveMdiClientMenus(HWND client, HMENU bar, HMENU windowList);

// The frame takes the Windows menus of closed MDI windows' bars while it may show them. Once it stops, which it does
// under the same lock as `PostLeftMenu` posts and before it takes the last of those posted, none can be posted to
// it and lost with its window: `PostLeftMenu` then says no, and the bar's own thread destroys its menu.
void StartTakingLeftMenus(HWND frame);
void StopTakingLeftMenus(HWND frame);
// Posts `menu` to `heir` in QUERY_DESTROYMENU, and tells whether it went.
bool PostLeftMenu(HWND heir, HMENU menu);
