// A Windows menu that the library draws: menu bars, their menus, POPUP menus and the context menus of controls. It
// turns the menu's entries into owner-drawn ones before the menu is shown, and finds its way back from an HMENU.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class FontInstance;
class MenuItemData;
class MenuOwner;
class menubar;

// Collects the size of a menu while its entries are measured, in columns for a drop-down menu and rows for a bar.
class MenuLayout {
public:
    void Clear();
    void Reset();
    void Add(bool bar, int width, int height, UINT type);
    bool Finish();

    void AddFlags(std::uint8_t bits) { flags |= bits; }
    // The widest left part (picture column and gaps) and the widest accelerator text of the menu.
    void Max1(int value) { widestLeftPart = std::max(widestLeftPart, value); }
    void Max4(int value) { widestAccelerator = std::max(widestAccelerator, value); }
    int Register1() const { return widestLeftPart; }
    int Register4() const { return widestAccelerator; }
    int TotalWidth() const { return totalWidth; }
    int TotalHeight() const { return totalHeight; }

    bool open = false;
    bool bar = false;
    int widestLeftPart = 0;
    int widestAccelerator = 0;
    int totalWidth = 0;
    int totalHeight = 0;
    int lineWidth = 0;
    int lineHeight = 0;
    std::uint8_t flags = 0; // 1: some entry is checked
};

class MenuHandle;

// The item data of one menu, in two chains linked through the data's next member: the attached chain holds the data
// that the menu's item objects carry, the created chain the data that the menu made for entries without one, which
// it owns. Letting go of the list deletes the created data and unties the attached.
class MenuItemList {
public:
    explicit MenuItemList(MenuHandle& menu) : menu_{menu} {}
    MenuItemList(const MenuItemList&) = delete;
    MenuItemList& operator=(const MenuItemList&) = delete;
    ~MenuItemList() { Clear(); }

    // New default data for the menu, at the head of the created chain.
    MenuItemData* AddNew();
    // Ties data to the menu at the head of the attached chain, unless it is on either chain already.
    void Attach(MenuItemData* data);
    // Takes data off whichever chain holds it.
    void Unlink(MenuItemData* data);
    bool OnAttachedChain(const MenuItemData* data) const;
    bool OnCreatedChain(const MenuItemData* data) const;
    // Around a pass over the menu's entries: the made data of this menu stop counting as its own until the pass finds
    // them in an entry again, and those it did not find, whose entries Windows has removed, are deleted after it.
    void DetachCreated();
    void PurgeDetached();
    void Clear();

private:
    MenuHandle& menu_;
    MenuItemData* attached_ = nullptr;
    MenuItemData* created_ = nullptr;
};

// The process-wide table that leads from an HMENU back to the menu that owns it.
class MenuRegistry {
public:
    static void Add(MenuHandle& menu);
    // Forgets the HMENU while it still belongs to that menu.
    static void Remove(HMENU handle, const MenuHandle& menu);
    // Null for an HMENU that is not registered.
    static MenuHandle* Find(HMENU handle);
    // Writes the table to the debugger.
    static void Dump();
};

class MenuHandle {
public:
    MenuHandle(MenuOwner* owner, bool bar);
    MenuHandle(const MenuHandle&) = delete;
    MenuHandle& operator=(const MenuHandle&) = delete;
    virtual ~MenuHandle();

    // Makes the Windows menu and registers it; a map made around an existing menu registers that.
    void CreateHandle();
    void Adopt(HMENU menu);
    // Forgets the Windows menu without destroying it.
    void ReleaseHandle();
    // Waits until other threads no longer use the menu, and lets no use begin after: a most derived menu calls it
    // first in its destructor.
    void Retire();

    // Brings the entries up to date for owner drawing; `rebuild` asks every entry to be measured again. False when the
    // pass was skipped, because the menu has gone or is going, is frozen, or another thread runs a pass over it: the
    // menu is left as dirty as it was then.
    virtual bool Prepare(bool rebuild);
    void RebuildIfNeeded();
    bool NeedsRebuild();
    void SetDirty(bool on);

    // MENUITEMINFOA by position, with the structure size that the running Windows accepts. Setting it is a change of
    // the entries (see ChangeEntries).
    bool GetItemInfo(int at, MENUITEMINFOA& info) const;
    bool SetItemInfo(int at, MENUITEMINFOA& info) const;

    // Runs a change of the Windows menu's entries, with what it reads of them to make it, where the system cannot be
    // drawing or tracking the menu meanwhile. The system draws the application frame's menu bar and tracks its menus
    // on the frame's thread, holding nothing of them, so a change of a menu that the frame may show runs on the
    // frame's thread (see frame_calls.h): of the frame's own bar, or of an MDI window's bar once the frame has begun
    // to show it, and of their menus. Any other runs on this thread. A change made from inside another one runs where
    // that one runs.
    void ChangeEntries(const std::function<void()>& change) const;
    // The window of the bar that the menu stands in, or is, which closes with the menu; null for none.
    HWND BarWindow() const;

    MenuOwner& StyleOwner() const { return *owner_; }
    FontInstance* Font() const;
    // The character that tells the painter how a bar's entry stands in its row; '|' for a drop-down menu.
    char KindAt(int at) const;

    HMENU handle = nullptr;
    const bool isBar;
    MenuLayout layout;
    // The data of the entries that the library made, and of those that the menu's item objects carry.
    MenuItemList items{*this};

protected:
    // The bar that the menu stands in, or is, whose showing on the frame decides where its changes run; null for none.
    virtual menubar* OwningBar() const { return nullptr; }
    // Before and after the pass over the entries: a bar freezes itself and tidies its MDI decorations.
    virtual bool BeginPass() { return true; }
    virtual void EndPass() {}
    // After a pass, done or skipped, has let the menu go.
    virtual void PassLetGo() {}
    bool InPass() const { return inPass_; }
    // Rebuilds the marks that tell the painter how each of a bar's entries stands in its row.
    void BuildLayout();

private:
    bool Refresh(bool rebuild);
    MenuItemData* MakeOwnerDrawn(int at);
    // Adds the entry to the layout, measuring it when its size is not known; `type` is the entry's fType.
    void Measure(MenuItemData* data, UINT type);

    MenuOwner* owner_;
    std::string kinds_;
    int stamp_ = -1;
    // Set by the one thread that runs a pass over the entries, which may be the frame's or the menu's own.
    std::atomic<bool> inPass_ = false;
    bool dirty_ = true;
};

// While the system walks a menu's entries, asking for one of them to be measured or drawn, it goes on with the entries
// as it found them: an entry inserted or removed meanwhile leaves it reading and writing memory that is freed. A pass
// that runs then leaves such changes to a pass from the message loop. The scope is held Unwound, since the program's
// code may raise an exception inside it.
class SystemMenuWalk {
public:
    SystemMenuWalk();
    ~SystemMenuWalk();
    SystemMenuWalk(const SystemMenuWalk&) = delete;

    // Whether this thread is inside such a walk.
    static bool Active() { return depth > 0; }

private:
    static inline thread_local int depth = 0;
    const bool onFrame_;
};

// MENUITEMINFOA's size for this Windows.
UINT MenuItemInfoSize();
// The position of the last entry before a bar's MDI buttons, plus one; -1 for an empty bar.
int CountWithoutMdiButtons(HMENU menu);
