// Which menus and menu entries are alive, and which of them other threads are using. The frame's thread measures and
// draws the entries of the bar of the active MDI window, and runs passes over that bar, while the window's own thread
// makes, changes and deletes the bar and its entries. Whoever reaches an entry or a menu through a value that Windows
// handed back, or through a pointer that another thread may delete, takes a use of it first; the deletion of an entry
// or a menu waits until the uses that other threads hold on it have ended, answering the messages sent to its thread
// meanwhile, and no use of it can begin once it is being deleted, nor while its thread changes it (MenuChange). The
// wait has a limit, which is reported as an error: past it, the deletion abandons the uses of what it deletes, and a
// holder that a call may keep for long asks afterwards whether its use still holds (StillUsed), and leaves alone what
// it held if it does not.
//
// Windows holds an entry's item data for as long as the entry stands in a Windows menu, which may be longer than the
// entry lives: each entry is therefore registered under a number of its own, which no later entry is given, rather
// than under its address, which a later entry may be given.
#pragma once

#include <windows.h>

class MenuHandle;
class MenuItemData;

namespace MenuUses {

// Registers the entry and answers the item data under which Windows is to hold it.
ULONG_PTR AddEntry(const MenuItemData* entry);
// Ends the entry's life: answers once no other thread uses the entry, nor the menu that holds it. Past the limit only
// the uses of the entry are abandoned: the menu stays, and a use of it, or of another of its entries, still holds.
void RetireEntry(const MenuItemData* entry, const MenuHandle* menu);
void AddMenu(const MenuHandle* menu);
// Ends the menu's life: answers once no other thread uses it, abandoning past the limit every use of the menu and of
// its entries. Each most derived menu calls it first in its destructor, so that a user never meets a menu half
// destroyed; later calls do nothing.
void RetireMenu(const MenuHandle* menu);
// Whether this thread still uses the menu, for a holder of a use to ask after a call that may have lasted: a use held
// so long that the deletion of the menu, or of the entry it uses, stopped waiting for it holds nothing any more, and
// what it held must be left alone. A use found still held counts as taken anew.
bool StillUsed(const MenuHandle* menu);
// The registered entry of that item data, else null. Only the entry's own thread may keep what it answers.
MenuItemData* LiveEntry(ULONG_PTR value);

} // namespace MenuUses

// A change to what users of the menu read without holding anything of their own: the list of a container's items and
// the entries of its Windows menu, which must change together. For as long as the object lives no other thread begins
// a use of the menu, unless it holds one already; on being made, it waits as a deletion does until the uses that other
// threads hold have ended, but one held past the limit is left to its holder, since the menu stays. A thread that would
// begin a use meanwhile waits, answering the messages sent to it, until the change is done; inside the system's walk of
// a menu it takes none instead (see SystemMenuWalk).
class MenuChange {
public:
    explicit MenuChange(const MenuHandle* menu);
    MenuChange(const MenuChange&) = delete;
    MenuChange& operator=(const MenuChange&) = delete;
    ~MenuChange();

private:
    const MenuHandle* menu_;
};

// A use of a menu entry and of the menu that shows it, or of a menu alone, for as long as the object lives. It is
// taken only while both are alive; otherwise it holds nothing and reads false.
class MenuUse {
public:
    // The entry whose item data Windows handed back, in its own menu or else in `fallback`. An entry without item data
    // of its own (NoItemData) is the fallback alone, with no entry.
    MenuUse(ULONG_PTR itemData, MenuHandle* fallback);
    explicit MenuUse(MenuHandle* menu);
    MenuUse(const MenuUse&) = delete;
    MenuUse& operator=(const MenuUse&) = delete;
    ~MenuUse();

    explicit operator bool() const { return menu_ != nullptr; }
    MenuItemData* Entry() const { return entry_; }
    MenuHandle* Menu() const { return menu_; }

private:
    MenuItemData* entry_ = nullptr;
    MenuHandle* menu_ = nullptr;
};
