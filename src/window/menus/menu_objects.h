// The language's MENUBAR, MENU and ITEM. Each ITEM and MENU keeps its entry in the Windows menu of its parent in step
// with what the program sees: text, check mark, state, order and visibility.
#pragma once

#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/ranked_lock.h"
#include "window/attachments/menu_support.h"
#include "window/menus/menu_item_data.h"
#include "window/menus/menu_handle.h"

#include <morvane/alert_keys.h>
#include <morvane/child_list.h>
#include <morvane/control.h>
#include <morvane/field.h>

#include <atomic>
#include <mutex>
#include <vector>

class Menu;

// Which of the entries that the system puts in the frame's bar for a maximized MDI child a pass over the bar looks at:
// the buttons at the end, or the system menus in front, those of children still there too or only those left behind.
enum class MdiDecoration { Trailing, Leading, LeadingOfLiveChildren };

class menubar;
class MenuItem;
struct ChildSystemMenus;

// What a menu bar and a menu share: the items in order, and the Windows menu that shows them.
class MenuContainer : public ChildList, public MenuHandle {
public:
    MenuContainer(property& object, bool bar);

    property* ParentObject() override { return &object_; }
    void AddChild(field* child, field* after) override;
    void RemoveChild(field* child) override;

    // The bar that the container belongs to; null while it belongs to none.
    virtual menubar* TopBar() const = 0;
    // Whether an enclosing menu, or the bar, hides or disables the container's items.
    virtual bool IsHidden() const = 0;
    virtual bool IsDisabled() const = 0;

    // Copies the items of another container to the end of this one.
    void CloneItems(const MenuContainer& source, FieldCreator& creator);
    void InsertMerged(MenuItem& item);
    void InsertAt(MenuItem& item, std::size_t index);
    void ReinsertAll();
    // Where an item that becomes visible goes in the Windows menu; -1 appends.
    int PositionAfter(const MenuItem& item) const;
    // The answer to WM_MENUCHAR.
    LRESULT MenuChar(char character) const;
    // 1 on the frame's bar while a maximised MDI child's system menu stands first.
    int FirstPosition() const;

    MenuItem* ItemAt(std::size_t index) const;

protected:
    menubar* OwningBar() const override { return TopBar(); }

private:
    property& object_;
};

class MenuItem : public field {
public:
    MenuItem(const Dmenuitem* record, FieldCreator& creator);
    MenuItem(const MenuItem& source, FieldCreator& creator);
    ~MenuItem() override;

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void settext(const char* text) override;
    void gettext(DynStr& out) const override;
    void SetPosition(int x, int y, int width, int height) override;
    void GetPosition(int& x, int& y, int& width, int& height) const override;
    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    void usechanged() override;
    field* Clone(FieldCreator& creator) const override;

    // Puts the entry into the parent's Windows menu at the position, -1 at the end.
    void InsertIntoMenu(int at);
    // A menu's own pop-up, which its entry opens.
    virtual HMENU SubMenu() const { return nullptr; }
    bool IsMenu() const { return SubMenu() != nullptr; }

    int CommandId() const { return feq + ControlIdBase; }
    MenuContainer* Container() const { return static_cast<MenuContainer*>(parentList); }
    HMENU ParentMenuHandle() const;
    int PositionInMenu() const;
    bool Shown() const { return !hiddenByParent && !ownHidden; }
    bool Enabled() const { return !disabledByParent && !ownDisabled; }

    // The container, while another thread may read the entry (see menubar::MayBeUsedByOtherThreads); else null. A
    // change of what the entry holds is made under a MenuChange of it, together with the change of the Windows menu.
    const MenuHandle* SharedContainer() const;
    // Runs a change of the entry in the Windows menu of its parent where that menu's changes run (see ChangeEntries).
    void ChangeEntry(const std::function<void()>& change) const;
    // Tells the bar to be drawn again; `deferred` only marks it.
    void Refresh(bool deferred);
    void SetMenuFlagBits(UINT mask, bool on);
    void SetColumnBreak(bool force);
    virtual void SetInheritedHidden(bool hidden);
    virtual void SetInheritedDisabled(bool disabled);
    // For a CHECK item: the user chose it.
    void Toggle();
    void SetChecked(bool checked);

    MenuItemData data;
    bool hiddenByParent = false;
    bool disabledByParent = false;
    bool ownHidden = false;
    bool ownDisabled = false;

protected:
    void ApplyHidden(bool on, bool own);
    void ApplyDisabled(bool on, bool own);
    // The flags, identifier and content with which Windows gets the entry.
    UINT EntryFlags() const;
    UINT_PTR EntryId() const;
    LPCSTR EntryContent() const;
    void Rewrite(int at);

private:
    // Puts the entry's data on the container's list, under a change of the container.
    void AttachToContainer(MenuContainer& container);
    void ChangeCheck(bool checked);
    // Sets the check mark of the entry; false when the entry stands in no menu.
    bool CheckEntry(bool checked);
    void MoveAfter(int target);
};

class Menu final : public MenuItem, public MenuContainer {
public:
    Menu(const Dmenu* record, FieldCreator& creator);
    Menu(const Menu& source, FieldCreator& creator);
    ~Menu() override;

    // The MENU that a menu of the library is, if it is one.
    static Menu* Of(MenuHandle* menu);
    // The MENU behind the handle, if it is one. Nothing holds it: only the thread that owns the menu may use what it
    // answers. Any other thread takes a MenuUse of the menu that MenuRegistry::Find answers, and reads Of(use.Menu()).
    static Menu* OwnFromHandle(HMENU menu);
    // WM_INITMENUPOPUP: a pop-up of a menu that needs it is brought up to date; false when nothing was done.
    static bool OnInitMenuPopup(HMENU popup);

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    // A state that the menu takes from its parent reaches its own items too.
    void SetInheritedHidden(bool hidden) override;
    void SetInheritedDisabled(bool disabled) override;
    void copyfeq(screen* other, bool add) override;
    field* Clone(FieldCreator& creator) const override;
    HMENU SubMenu() const override { return handle; }

    menubar* TopBar() const override;
    bool IsHidden() const override;
    bool IsDisabled() const override;
    void ChildChanged(field* child) override;
    // Column breaks for a pop-up taller than the screen.
    void SplitColumns();
    // Gives the menu a new pop-up with its items at the position in its parent, after the MDI client has written into
    // the old one.
    void Rebuild(menubar& owner, int at);

    menubar* registeredBar = nullptr; // the bar it registered with

private:
    void RegisterWithBar();
};

class menubar final : public property, public MenuContainer, public WindowMenuBar {
public:
    menubar(menubar* base, const Dmenubar* record, FieldCreator& creator);
    ~menubar() override;

    property& Object() override { return *this; }
    HMENU winmenu() override { return handle; }
    void Release() override;
    void LeaveMenuTo(HWND heir) override { menuHeir_ = heir; }
    bool MatchHotKey(HWND owner, const MSG& message) override { return HotKeys().Match(owner, message); }
    int HotKeyTarget(const screen& window, const MSG& message) const override
    {
        return HotKeys().Target(&window, message);
    }
    void Freeze() override;
    bool Unfreeze(screen* window, bool rebuild) override;
    bool IsFrozen() const override { return freezeCount_ != 0; }
    bool IsHeld() const override { return IsFrozen() || InPass(); }
    bool NeedsRebuild() const override;
    void SetDirty(bool dirty) override { MenuHandle::SetDirty(dirty); }
    bool Rebuild() override { return Prepare(false); }
    HMENU WindowListMenu() override { return windowList_; }
    void WindowListChanged() override { MenuHandle::SetDirty(true); }

    bool GetProperty(int prop) const override;
    void copyfeq(screen* other, bool add) override;

    menubar* TopBar() const override { return const_cast<menubar*>(this); }
    bool IsHidden() const override { return HasFlag(Attr::Hide); }
    bool IsDisabled() const override { return false; }
    void ChildChanged(field* child) override;

    void RegisterMenu(Menu& menu);
    void SetWindowMenu(Menu* menu);
    // The pop-up is going: it holds the window list no more.
    void ForgetWindowMenu(HMENU popup)
    {
        if (popup && windowList_ == popup)
            windowList_ = nullptr;
    }
    // Whether the bar is the one that the application frame shows.
    bool OnFrame() const;
    // Runs a change of the entries of the bar, or of one of its menus, on this thread while the frame cannot show the
    // bar; false, without the change, once the frame may show it. A bar of a window that is no MDI window, nor the
    // frame, never stands on the frame.
    bool ChangeHereWhileUnshown(const std::function<void()>& change);
    // Whether a thread other than this one may read the bar's entries meanwhile: the frame's thread, which measures,
    // draws and runs passes over the bar of an MDI window of another thread once it shows it, and the threads of MDI
    // windows, which copy the frame's bar and menus.
    bool MayBeUsedByOtherThreads() const;
    void StartShowingOnFrame() override;
    bool TryStartShowingOnFrame() override;
    // Whether the entry of the item data is an MDI decoration that a pass has left in the bar for a later pass to take
    // out, since the system was walking the bar.
    bool IsLeaving(ULONG_PTR itemData) const;
    bool noMerge = false;

protected:
    bool BeginPass() override;
    void EndPass() override;
    void PassLetGo() override;

private:
    // Wakes the frame's loop for a rebuild that waited for the bar, once no thread holds the bar any more.
    void WakeFrameIfDue() const;
    void TidyMdiItems();
    // Takes the decoration out, or leaves it to a later pass while the system walks the bar; true when it went. False
    // too when the entry there is no longer one. `drawn` is the picture that the system drew for the icon there, known
    // to be the system's, which goes with the entry.
    bool RemoveDecoration(int at, MdiDecoration kind, const ChildSystemMenus& systemMenus, HBITMAP drawn = nullptr);

    // The keys as they stand, to look up without the lock: the look-up asks the window for its fields and sends the
    // command, whose answer may change the keys.
    AlertKeyList HotKeys() const;

    // Replaced on the thread that changes an entry, which is not always the one that shows the bar, and read by the
    // frame's thread for the bar it shows and by the bar's window for its own; held only over the list itself.
    mutable PlainDataMutex hotKeysLock_{"a menu bar's list of keys"};
    AlertKeyList hotKeys_{AlertKeyList::Routing};
    HMENU windowList_ = nullptr;
    std::atomic<int> freezeCount_ = 0;
    HWND menuHeir_ = nullptr;
    // Held by a change that runs on the window's thread while the frame cannot show the bar, and by the frame's thread
    // as it begins to show it: a change runs either wholly before that or on the frame's thread.
    RankedLock showingLock_{LockRank::MenuBarShowing, "the showing of a menu bar on the frame"};
    // Set under showingLock_ and never cleared: the frame may show the bar, whose changes run on its thread.
    std::atomic<bool> shownOnFrame_ = false;
    mutable PlainDataMutex leavingLock_{"a menu bar's decorations left for a later pass"};
    std::vector<ULONG_PTR> leaving_; // the item data of decorations left for a later pass
    bool tidyLeft_ = false;          // a decoration was left for the frame's loop to take out
    bool tidyRefused_ = false;       // the pass could not list the client's children: another thread destroyed a window
    // The pictures of the icons in front of the bar that the last pass knew for the system's, since their pop-ups were
    // the system menus of the client's children then: once such a child has gone, its icon's picture is still known to
    // be the system's, not the program's. Read and written by the passes alone, one at a time (MenuHandle::Prepare).
    std::vector<HBITMAP> childPictures_;
};

// The item data of owner-drawn entries is resolved through these for WM_MEASUREITEM and WM_DRAWITEM. The default menu
// serves entries that carry no item data. They answer whether the message was handled.
bool MenuMeasureItemRelay(WINMSG& message, MenuHandle* defaultMenu);
// The size that Windows is told for an entry of the menu; null data for an entry without any.
SIZE MenuMeasureEntry(MenuHandle& menu, MenuItemData* data);
bool MenuDrawItemRelay(WINMSG& message, MenuHandle* defaultMenu);
// WM_MENUCHAR for the library's menus that are no menu bar or MENU.
void OwnerDrawnMenuChar(WINMSG& message);
