#include "window/menus/menu_objects.h"

#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/frame/application_frame.h"
#include "window/menus/menu_owner.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/window_module.h"
#include "window/support/window_objects.h"

#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <mutex>
#include <optional>
#include <string_view>

// The system menus of the MDI client's MDI children, and of those that are maximized, which the system shows in the
// bar; `zoomed` is whether any of them is maximized, with a system menu or without. A window left by a close never
// counts as maximized.
struct ChildSystemMenus {
    std::vector<HMENU> all;
    std::vector<HMENU> maximized;
    bool zoomed = false;

    bool Holds(HMENU menu) const { return menu && std::ranges::find(all, menu) != all.end(); }
};

namespace {

// An MDI child of the client, whose icon and buttons the system shows in the bar while it is maximized: the library's
// or one that the program made itself by the system's own calls, but not the system's icon title of a minimized child.
// A window of another program's put in the client has no part in this program's MDI code, which alone puts anything
// in the bar, whatever its style says.
bool IsMdiChildOf(HWND client, HWND child)
{
    return GetParent(child) == client && (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0 &&
           IsOwnProcessWindow(child);
}

// Gathered from the client's own list of children, which sends nothing and waits for nothing, and read from their
// handles under the same try of the turn, so that no child listed is destroyed before it is read; none while another
// thread destroys a window, when the list may not be made.
std::optional<ChildSystemMenus> SystemMenusOfChildren(HWND client)
{
    if (!client)
        return ChildSystemMenus{};
    const DestroyTurn turn{DestroyTurn::Wait::No};
    if (!turn.Held())
        return std::nullopt;
    const std::optional<std::vector<HWND>> children = ClientChildren(client, DestroyTurn::Wait::No);
    if (!children)
        return std::nullopt;
    ChildSystemMenus menus;
    for (const HWND child : *children) {
        if (!IsMdiChildOf(client, child))
            continue;
        // A window of the library's, of this copy's or another's, that a close left hidden for its thread to destroy
        // is out of sight and never shown again: it keeps no icon or buttons in the bar meanwhile, maximized or not.
        // Its system menu is still that of one of the client's children, which tells its icon from one that the
        // program put in front of the bar.
        const bool zoomed = IsZoomed(child) && !IsMdiWindowLeftByAClose(child);
        menus.zoomed = menus.zoomed || zoomed;
        const HMENU system = GetSystemMenu(child, FALSE);
        if (!system)
            continue;
        menus.all.push_back(system);
        if (zoomed)
            menus.maximized.push_back(system);
    }
    return menus;
}

// What a pass finds of a leading entry: its pop-up, and the picture that the system drew the child's icon into for it,
// which the system deletes only as it takes the entry out itself. No picture for one of the system's own, which it
// draws itself, nor for an entry without one.
struct LeadingEntry {
    HMENU popup = nullptr;
    HBITMAP picture = nullptr;
};

// Whether the entry is one that the system put in the bar for a maximized child, of the kind asked for. A leading
// picture is the system's only when its pop-up is the system menu of one of the client's children, or was one and is
// gone: a picture that the program put in front of the bar, with a pop-up of its own or none, is the program's.
bool IsDecoration(HMENU menu, int at, MdiDecoration kind, const ChildSystemMenus& systemMenus,
                  LeadingEntry* found = nullptr)
{
    MENUITEMINFOA entry{};
    entry.cbSize = MenuItemInfoSize();
    entry.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_BITMAP | MIIM_SUBMENU;
    if (!GetMenuItemInfoA(menu, at, TRUE, &entry))
        return false;
    const auto value = [](HBITMAP of) { return reinterpret_cast<INT_PTR>(of); };
    const INT_PTR bitmap = value(entry.hbmpItem);
    if (kind != MdiDecoration::Trailing) {
        // The system menu of a child with an icon is a picture, which the library takes over to draw, of a pop-up that
        // is the child's system menu. One that the system left behind, because its child went while the bar had no
        // buttons to tell it by, has lost its pop-up.
        const MenuItemData* taken = entry.dwItemData > NoItemData ? MenuItemLookup(entry.dwItemData) : nullptr;
        const bool picture = (taken && taken->bitmap) || (entry.dwItemData == 0 && (entry.fType & MFT_BITMAP));
        if (found) {
            // The system keeps the whole handle as the entry's bitmap, also once the library draws the entry; what the
            // library took over is the handle's low word, from the older form of the type.
            const HBITMAP drawn = !picture         ? nullptr
                                  : entry.hbmpItem ? entry.hbmpItem
                                  : taken          ? taken->bitmap
                                                   : nullptr;
            // The system's own pictures are the small numbers and the callback's -1; a handle may have its top bit set.
            const auto number = reinterpret_cast<UINT_PTR>(drawn);
            const bool own = drawn == HBMMENU_CALLBACK || number <= reinterpret_cast<UINT_PTR>(HBMMENU_POPUP_MINIMIZE);
            *found = {.popup = entry.hSubMenu, .picture = own ? nullptr : drawn};
        }
        const bool orphaned = picture && entry.hSubMenu && !IsMenu(entry.hSubMenu);
        const bool live = picture && systemMenus.Holds(entry.hSubMenu);
        return orphaned || (live && kind == MdiDecoration::LeadingOfLiveChildren) || entry.dwItemData == NoItemData ||
               (entry.dwItemData == 0 && entry.hbmpItem == HBMMENU_SYSTEM);
    }
    // The system's own pictures, from its system menu to the buttons of a maximized child.
    return entry.dwItemData == 0 && bitmap >= value(HBMMENU_SYSTEM) && bitmap <= value(HBMMENU_POPUP_MINIMIZE);
}

} // namespace

menubar::menubar(menubar* base, const Dmenubar* record, FieldCreator& creator)
    : property(record, creator), MenuContainer(*this, true)
{
    if (window && window->state)
        window->state->menuBar = this;
    RegisterField(window, this);
    CreateHandle();

    if (base) {
        const auto savedMode = std::exchange(creator.mode, Mode::MenuElement | Mode::FromFrame);
        CloneItems(*base, creator);
        creator.mode = savedMode;
    }
    if (record) {
        noMerge = record->flags & Attr::NoMerge;
        creator.CreateMenuChildren(this, record->children.get());
    }
    TidyMenuSeparators(handle);
    Prepare(false);
}

menubar::~menubar()
{
    Retire();
    // The pop-ups stay in the bar's menu, and go with it.
    DestroyChildren();
    if (handle && IsMenu(handle) && !PostLeftMenu(menuHeir_, handle))
        Discard(handle);
}

void menubar::Release()
{
    delete this;
}

bool menubar::OnFrame() const
{
    const FrameScreen* frame = application.frame;
    return frame && frame->MenuBarToShow() == this;
}

// How deep this thread is in changes of menus' entries that run on it (see MenuHandle::ChangeEntries).
thread_local int changesRunningHere = 0;

class ChangingHere {
public:
    ChangingHere() { ++changesRunningHere; }
    ~ChangingHere() { --changesRunningHere; }
    ChangingHere(const ChangingHere&) = delete;
};

void MenuHandle::ChangeEntries(const std::function<void()>& change) const
{
    const HWND frame = systemSettings.frameWindow;
    menubar* bar = OwningBar();
    if (changesRunningHere == 0 && frame && bar && GetWindowThreadProcessId(frame, nullptr) != GetCurrentThreadId()) {
        if (bar->ChangeHereWhileUnshown(change))
            return;
        // However long the frame's thread takes to come to it, the change waits for it there: made here, it could alter
        // the entries that the system walks on that thread. Only without a frame does the change run here. The call
        // carries the MenuChange that this thread holds, which a use that the frame's thread begins meanwhile waits
        // for.
        const FrameCall handed = HandChangeToFrameThread(frame, [&change] {
            change();
            return LRESULT{0};
        });
        if (handed.end != FrameCallEnd::FrameGone)
            return;
    }
    const ChangingHere running;
    change();
}

HWND MenuHandle::BarWindow() const
{
    const menubar* bar = OwningBar();
    return bar && bar->window ? bar->window->hwnd : nullptr;
}

bool menubar::ChangeHereWhileUnshown(const std::function<void()>& change)
{
    if (window && window == application.frame)
        return false;
    if (!window || !window->IsMDIChild()) {
        const ChangingHere running;
        change();
        return true;
    }
    // The change only calls the system's menu functions and reads the library's own items, and waits for no other
    // thread, so the frame's thread waits for it only that long.
    const Locked held{showingLock_};
    if (shownOnFrame_)
        return false;
    const ChangingHere running;
    change();
    return true;
}

bool menubar::MayBeUsedByOtherThreads() const
{
    const HWND frame = systemSettings.frameWindow;
    if (!frame || !window)
        return false;
    if (window == application.frame)
        return !systemSettings.singleThreaded;
    return window->IsMDIChild() && GetWindowThreadProcessId(frame, nullptr) != GetCurrentThreadId();
}

void menubar::StartShowingOnFrame()
{
    const Locked held{showingLock_};
    shownOnFrame_ = true;
}

bool menubar::TryStartShowingOnFrame()
{
    // Once marked, the bar stays marked: its changes go on running on the frame's thread.
    if (shownOnFrame_.load())
        return true;
    const std::unique_lock held{showingLock_, std::try_to_lock};
    if (!held)
        return false;
    shownOnFrame_ = true;
    return true;
}

void menubar::Freeze()
{
    ++freezeCount_;
}

bool menubar::Unfreeze(screen* shower, bool rebuild)
{
    // Windows of other threads lower the count too: it never goes below 0.
    int count = freezeCount_.load();
    do {
        if (count == 0)
            return false;
    } while (!freezeCount_.compare_exchange_weak(count, count - 1));
    if (count != 1)
        return false;
    if (rebuild) {
        refreshDue = true;
        if (shower && shower->MenuBarToShow() == this)
            PostRefreshMenu(shower, true);
        return false;
    }
    if (shower)
        return true;
    WakeFrameIfDue();
    return false;
}

void menubar::PassLetGo()
{
    WakeFrameIfDue();
}

void menubar::WakeFrameIfDue() const
{
    // The frame makes the rebuild due before it looks whether the bar is still held, and the thread that lets the bar
    // go looks whether a rebuild is due after, so that one of them always sees the other.
    if (const HWND frame = systemSettings.frameWindow; frame && refreshDue && !IsHeld())
        PostMessageA(frame, QUERY_WAKE, 0, 0);
}

bool menubar::NeedsRebuild() const
{
    return const_cast<menubar*>(this)->MenuHandle::NeedsRebuild();
}

bool menubar::BeginPass()
{
    if (IsFrozen())
        return false;
    Freeze();
    TidyMdiItems();
    return true;
}

void menubar::EndPass()
{
    // A pass that could not list the client's children, or that left what it would have taken out since it ran inside
    // the system's walk of the bar, is made again, as a pass over this bar as it stands rather than a forced rebuild of
    // whatever bar the frame shows by then: the bar is left due for one, which the frame's refresh then finds, once no
    // thread destroys a window for the first, and once the walk is over, in the frame's loop, for the second. Marked
    // before the bar is let go, so that a frame woken by that finds it so.
    // The frame forgets its window before it goes, so a pass made while it closes has no window to ask.
    const HWND frame = systemSettings.frameWindow;
    const bool refused = std::exchange(tidyRefused_, false);
    const bool left = std::exchange(tidyLeft_, false);
    if (refused || left)
        SetDirty(true);
    if (refused && frame)
        PostWhenNoneDestroys(frame, QUERY_REFRESHMENU, FALSE, 0);
    Unfreeze(nullptr, false); // without a window, wakes the frame itself: it only posts
    if (left && frame)
        PostMessageA(frame, QUERY_REFRESHMENU, FALSE, 0);
}

void menubar::TidyMdiItems()
{
    const FrameScreen* frame = application.frame;
    if (!SystemMenuWalk::Active()) {
        const std::scoped_lock held{leavingLock_};
        leaving_.clear();
    }
    if (!OnFrame() || GetMenuItemCount(handle) <= 0)
        return;
    // The pass reads the windows from their handles and asks their objects nothing: another thread's window may be
    // closed and freed at any moment. While another thread destroys a window the client's children cannot be listed,
    // and a pass that did not know them could take a maximized child's icon and buttons for stale ones: it leaves the
    // bar as it is, and the frame's loop runs another once no thread destroys a window (EndPass).
    const std::optional<ChildSystemMenus> listed = SystemMenusOfChildren(frame->clientHwnd);
    if (!listed) {
        tidyRefused_ = true;
        return;
    }
    const ChildSystemMenus& systemMenus = *listed;
    // A child can be maximized without being the active one: the system maximizes the next child in place of a
    // maximized one that goes, and that one may not be activated yet. Its icon and buttons stay.
    const bool maximised = systemMenus.zoomed;
    // The system menus of children still there go with the buttons, and while a child is maximized all but its own.
    // The system takes out only the first entry of the bar as it restores a child, and finds the buttons by their
    // commands, in the pop-ups before them first: with a system menu left in front of the bar, it would take the
    // commands out of that menu and leave the buttons, and the menu, in the bar for good.
    const int last = GetMenuItemCount(handle) - 1;
    const MdiDecoration leading = maximised || IsDecoration(handle, last, MdiDecoration::Trailing, systemMenus)
                                      ? MdiDecoration::LeadingOfLiveChildren
                                      : MdiDecoration::Leading;
    int keepLeading = maximised ? 1 : 0;
    // The pictures of the icons in front of the bar that are known to be the system's, for this pass to delete with
    // the entries that it takes out and for the next to know them by once their children have gone.
    std::vector<HBITMAP> drawn;
    LeadingEntry found;
    for (int at = 0; at < GetMenuItemCount(handle) && IsDecoration(handle, at, leading, systemMenus, &found);) {
        const HMENU popup = found.popup;
        const bool systems =
            found.picture &&
            (systemMenus.Holds(popup) || std::ranges::find(childPictures_, found.picture) != childPictures_.end());
        // The icon kept is the maximized child's system menu, never one whose child has gone.
        const bool ofMaximized =
            IsMenu(popup) && std::ranges::find(systemMenus.maximized, popup) != systemMenus.maximized.end();
        const bool kept = keepLeading > 0 && (ofMaximized || (IsMenu(popup) && !systemMenus.Holds(popup)));
        if (kept)
            --keepLeading;
        if (!kept && RemoveDecoration(at, leading, systemMenus, systems ? found.picture : nullptr))
            continue;
        if (systems)
            drawn.push_back(found.picture);
        ++at;
    }
    childPictures_ = std::move(drawn);
    int keepTrailing = maximised ? 3 : 0;
    for (int at = GetMenuItemCount(handle) - 1;
         at >= 0 && IsDecoration(handle, at, MdiDecoration::Trailing, systemMenus); --at) {
        if (keepTrailing-- > 0)
            continue;
        RemoveDecoration(at, MdiDecoration::Trailing, systemMenus);
    }
}

bool menubar::RemoveDecoration(int at, MdiDecoration kind, const ChildSystemMenus& systemMenus, HBITMAP drawn)
{
    if (!SystemMenuWalk::Active()) {
        // Made on the frame's thread, which may have changed the bar since the entry was found.
        bool removed = false;
        LeadingEntry found;
        ChangeEntries([&] {
            removed = IsDecoration(handle, at, kind, systemMenus, &found) && RemoveMenu(handle, at, MF_BYPOSITION);
        });
        // The picture that the system drew for the icon is deleted with the entry, as the system deletes it when it
        // takes the entry out itself; one that may be the program's stays.
        if (removed && drawn && found.picture == drawn && GetObjectType(drawn) == OBJ_BITMAP)
            Discard(drawn);
        return removed;
    }
    tidyLeft_ = true;
    MENUITEMINFOA entry{};
    entry.fMask = MIIM_DATA;
    if (GetItemInfo(at, entry) && entry.dwItemData != 0) {
        const std::scoped_lock held{leavingLock_};
        if (std::ranges::find(leaving_, entry.dwItemData) == leaving_.end())
            leaving_.push_back(entry.dwItemData);
    }
    return false;
}

bool menubar::IsLeaving(ULONG_PTR itemData) const
{
    const std::scoped_lock held{leavingLock_};
    return itemData != 0 && std::ranges::find(leaving_, itemData) != leaving_.end();
}

void menubar::ChildChanged(field* child)
{
    const auto* item = static_cast<const MenuItem*>(child);
    const bool keyed = child->hotKey && item->Enabled() && item->Shown();
    // The key goes and comes back in one step for whoever reads the list.
    const std::scoped_lock held{hotKeysLock_};
    hotKeys_.RemoveTarget(child->feq);
    if (keyed)
        hotKeys_.Add(child->feq, child->hotKey);
}

AlertKeyList menubar::HotKeys() const
{
    const std::scoped_lock held{hotKeysLock_};
    return hotKeys_;
}

void menubar::RegisterMenu(Menu& menu)
{
    menu.registeredBar = this;
    if (menu.STDID() == StdAction::WindowList)
        windowList_ = menu.handle;
}

void menubar::SetWindowMenu(Menu* menu)
{
    if ((menu && menu->handle == windowList_) || (!menu && !windowList_))
        return;
    if (menu && windowList_)
        SetWindowMenu(nullptr);

    Menu* removed = nullptr;
    int at = -1;
    if (!menu) {
        removed = Menu::OwnFromHandle(windowList_);
        at = removed ? removed->PositionInMenu() : -1;
        // The list may stand in a menu of the bar rather than in the bar itself.
        if (at >= 0)
            removed->ChangeEntry([&] { RemoveMenu(removed->ParentMenuHandle(), at, MF_BYPOSITION); });
        windowList_ = nullptr;
    } else {
        windowList_ = menu->handle;
    }
    if (systemSettings.mdiClientWindow)
        GiveMdiClientMenus(systemSettings.mdiClientWindow, handle, windowList_);
    if (removed && at >= 0)
        removed->Rebuild(*this, at);
    MenuHandle::SetDirty(true);
}

bool menubar::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Handle: return AnswerAddress(handle);
    case Prop::MenuStyle: return AnswerAddress(&StyleOwner());
    case Prop::Interface: return AnswerAddress(static_cast<const MenuContainer*>(this));
    default: return property::GetProperty(prop);
    }
}

void menubar::copyfeq(screen* other, bool add)
{
    property::copyfeq(other, add);
    ChildList::copyfeq(other, add);
}
