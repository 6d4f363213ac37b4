// Which menus and menu entries are alive, and which of them other threads are using. The frame's thread measures and
// draws the entries of the bar of the active MDI window, and runs passes over that bar, while the window's own thread
// makes, changes and deletes the bar and its entries. Whoever reaches an entry or a menu through a value that Windows
// handed back, or through a pointer that another thread may delete, takes a use of it first; the deletion of an entry
// or a menu waits until the uses that other threads hold on it have ended, answering the messages sent to its thread
// meanwhile, and no use of it can begin once it is being deleted, nor while its thread changes it (MenuChange). A use
// ends only when its holder ends it: nothing is deleted or changed under it. The wait cannot hang on the holder, since
// a holder waits for the deleting thread only through messages sent to it, which the wait answers: every wait of the
// library answers sent messages, and the calls handed to the frame's thread run inside its wait too. What a holder
// must never do is hold a use of another thread's menu while it sends to that thread a message whose answer deletes or
// changes the menu; no holder does: the frame's thread holds its uses while it measures, draws and runs passes over
// the bar that it shows, and while the system's MDI code refreshes the window list, which only reads the windows'
// texts, and an MDI window's thread holds one of the frame's bar while it copies it. A wait that lasts 30 s, which only
// a hung thread makes, is reported as an error in the diagnostic log and goes on. Every one of these waits lets the
// program's thread lock go and takes it back once, at its end: the thread that changes the frame's bar lets it go
// while the frame makes the change and takes it back before the change ends.
//
// The checked build holds a use to its rank (LockRank::MenuUse) from its beginning to its end, each menu a lock of its
// own, of which one thread may hold several; a change and a deletion it holds to theirs (LockRank::MenuChange) only as
// they begin and wait for the uses: the holder of a change runs the program's code in its waits, which may open and
// close windows, and so takes locks of lower ranks under it. The program's code that a use's holder runs in its waits
// (a use's wait for a change, and those of a change or deletion begun under the use) is held to the use's rank: an
// OPEN, a CLOSE or a PRINT there stops the checked build.
// The ranks do not show two threads that wait for each other in the table, each holding a use of a menu and changing
// the other's, or each holding a change and using the other's: every wait is entered in the table while it lasts, and
// one that closes such a ring stops the checked build at once, naming both waits, and is reported in the diagnostic
// log in the release build, where it waits on.
//
// Windows holds an entry's item data for as long as the entry stands in a Windows menu, which may be longer than the
// entry lives: each entry is therefore registered under a number of its own, which no later entry is given, rather
// than under its address, which a later entry may be given.
#pragma once

#include "foundation/errors/unwinding.h"

#include <windows.h>

class MenuHandle;
class MenuItemData;

namespace MenuUses {

// Registers the entry and answers the item data under which Windows is to hold it.
ULONG_PTR AddEntry(const MenuItemData* entry);
// Ends the entry's life: answers once no other thread uses the entry, nor the menu that holds it.
void RetireEntry(const MenuItemData* entry, const MenuHandle* menu);
void AddMenu(const MenuHandle* menu);
// Ends the menu's life: answers once no other thread uses the menu or any of its entries. Each most derived menu
// calls it first in its destructor, so that a user never meets a menu half destroyed; later calls do nothing.
void RetireMenu(const MenuHandle* menu);
// The registered entry of that item data, else null. Only the entry's own thread may keep what it answers.
MenuItemData* LiveEntry(ULONG_PTR value);

} // namespace MenuUses

// A change to what users of the menu read without holding anything of their own: the list of a container's items and
// the entries of its Windows menu, which must change together. For as long as the object lives no other thread begins
// a use of the menu, unless it holds one already; on being made, it waits as a deletion does until the uses that other
// threads hold have ended. A thread that would begin a use meanwhile waits, answering the messages sent to it, until
// the change is done; inside the system's walk of a menu it takes none instead (see SystemMenuWalk). The changing
// thread may be waiting for the frame's thread to make the change: the calls that hand it over carry the change
// (NoteChangeHeld, HandChangeToFrameThread), and the frame's thread waits for it as a FrameWaitForChange, in which
// those calls alone of the changing thread's run, also inside another thread's running call.
// The holder waits while it holds it (for other threads' uses, for the frame's thread), and those waits answer sent
// messages and call the program's hooks, whose code may unwind the holder: the change then ends as the unwinding passes
// it, also when the unwinding comes out of its own wait as it is made. It must be a local variable. Made for no menu,
// it holds nothing: the change of a menu that no other thread can use needs none.
class MenuChange : ExceptionFrame {
public:
    explicit MenuChange(const MenuHandle* menu);
    MenuChange(const MenuChange&) = delete;
    MenuChange& operator=(const MenuChange&) = delete;
    ~MenuChange() { End(); }

private:
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);
    void End();

    const MenuHandle* menu_;
    bool held_ = false;
};

// A use of a menu entry and of the menu that shows it, or of a menu alone, for as long as the object lives. It is
// taken only while both are alive; otherwise it holds nothing and reads false. A holder may run code that unwinds it
// (CloneItems makes controls, which answer sent messages): the use then ends as the unwinding passes it, as it does
// when its own wait for a change is unwound. It must be a local variable. The wait takes the program's thread lock
// back only once the use is held, so every wait for uses lets the thread lock go: one that kept it would wait for a
// holder that waits for the lock.
class MenuUse : ExceptionFrame {
public:
    // The entry whose item data Windows handed back, in its own menu or else in `fallback`. An entry without item data
    // of its own (NoItemData) is the fallback alone, with no entry.
    MenuUse(ULONG_PTR itemData, MenuHandle* fallback);
    explicit MenuUse(MenuHandle* menu);
    // What the frame's thread does inside a running call (FrameCallDepth) when another thread's change of the menu
    // keeps the use out: wait for the change, running the calls that carry it, or, where the use can be done later,
    // take nothing (GaveWay) while the change's holder answers a message in one of the change's waits, whose program
    // code may wait for what the running call puts off.
    enum class InsideFrameCalls { Waits, GivesWay };
    MenuUse(MenuHandle* menu, InsideFrameCalls inside);
    MenuUse(const MenuUse&) = delete;
    MenuUse& operator=(const MenuUse&) = delete;
    ~MenuUse() { End(); }

    explicit operator bool() const { return menu_ != nullptr; }
    MenuItemData* Entry() const { return entry_; }
    MenuHandle* Menu() const { return menu_; }
    // Whether the use was not taken because it gave way to a change inside a running call (InsideFrameCalls).
    bool GaveWay() const { return gaveWay_; }

private:
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);
    void End();

    MenuItemData* entry_ = nullptr;
    MenuHandle* menu_ = nullptr;
    bool gaveWay_ = false;
};
