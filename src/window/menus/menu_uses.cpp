#include "window/menus/menu_uses.h"

#include "window/menus/menu_item_data.h"

#include "foundation/support/owned.h"
#include "foundation/sync/pumping_wait.h"

#include <algorithm>
#include <mutex>
#include <ranges>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct Use {
    const MenuItemData* entry;
    const MenuHandle* menu;
    DWORD thread;
};

// The first item data given to an entry. Values below it are left to the small numbers that programs and Windows put
// into entries of their own, and to NoItemData.
constexpr ULONG_PTR firstEntryValue = 0x10000;

// The live entries by the item data that Windows hands back, the live menus, and who uses which.
struct MenuItemTable {
    std::mutex lock;
    std::unordered_map<ULONG_PTR, MenuItemData*> entries{127};
    ULONG_PTR nextValue = firstEntryValue;
    std::unordered_set<const MenuHandle*> menus{79};
    std::vector<Use> uses;
    // One event for each thread that waits for uses to end; each use that ends sets them all.
    std::vector<HANDLE> waiters;
};

ULONG_PTR Following(ULONG_PTR value)
{
    return value == ~ULONG_PTR{0} ? firstEntryValue : value + 1;
}

MenuItemTable& Table()
{
    static MenuItemTable table;
    return table;
}

// Waits while another thread uses what `inUse` looks for, with the table's lock let go and the messages that other
// threads send to this one answered: the user may be waiting for this thread to answer one.
template <typename InUse>
void WaitWhileOthersUse(std::unique_lock<std::mutex>& held, const InUse& inUse)
{
    MenuItemTable& table = Table();
    const DWORD self = GetCurrentThreadId();
    const auto othersUse = [&] {
        return std::ranges::any_of(table.uses, [&](const Use& use) { return use.thread != self && inUse(use); });
    };
    if (!othersUse())
        return;
    const Owned<HANDLE> woken{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    table.waiters.push_back(woken.get());
    while (othersUse()) {
        held.unlock();
        if (!woken || WaitAnsweringMessages(woken.get()) == WAIT_FAILED)
            AnswerSentMessages();
        held.lock();
    }
    std::erase(table.waiters, woken.get());
}

// Under the table's lock.
void Begin(const MenuItemData* entry, const MenuHandle* menu)
{
    Table().uses.push_back({entry, menu, GetCurrentThreadId()});
}

void End(const MenuItemData* entry, const MenuHandle* menu)
{
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    const DWORD self = GetCurrentThreadId();
    const auto mine = std::ranges::find_if(table.uses | std::views::reverse, [&](const Use& use) {
        return use.entry == entry && use.menu == menu && use.thread == self;
    });
    if (mine == table.uses.rend())
        return;
    table.uses.erase(std::next(mine).base());
    for (const HANDLE waiter : table.waiters)
        SetEvent(waiter);
}

} // namespace

namespace MenuUses {

ULONG_PTR AddEntry(const MenuItemData* entry)
{
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    // Once in four thousand million entries the numbers start again, passing those still in use.
    ULONG_PTR value = table.nextValue;
    while (table.entries.contains(value))
        value = Following(value);
    table.nextValue = Following(value);
    table.entries.emplace(value, const_cast<MenuItemData*>(entry));
    return value;
}

void RetireEntry(const MenuItemData* entry, const MenuHandle* menu)
{
    MenuItemTable& table = Table();
    std::unique_lock held{table.lock};
    if (const auto found = table.entries.find(entry->ItemData());
        found != table.entries.end() && found->second == entry)
        table.entries.erase(found);
    WaitWhileOthersUse(held, [&](const Use& use) { return use.entry == entry || (menu && use.menu == menu); });
}

void AddMenu(const MenuHandle* menu)
{
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    table.menus.insert(menu);
}

void RetireMenu(const MenuHandle* menu)
{
    MenuItemTable& table = Table();
    std::unique_lock held{table.lock};
    if (table.menus.erase(menu) == 0)
        return;
    WaitWhileOthersUse(held, [&](const Use& use) { return use.menu == menu; });
}

MenuItemData* LiveEntry(ULONG_PTR value)
{
    if (value <= NoItemData)
        return nullptr;
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    const auto found = table.entries.find(value);
    return found == table.entries.end() ? nullptr : found->second;
}

} // namespace MenuUses

MenuUse::MenuUse(ULONG_PTR itemData, MenuHandle* fallback)
{
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    MenuHandle* menu = fallback;
    MenuItemData* entry = nullptr;
    if (itemData != NoItemData) {
        const auto found = itemData < NoItemData ? table.entries.end() : table.entries.find(itemData);
        if (found == table.entries.end())
            return;
        entry = found->second;
        // The entry's thread may be moving it meanwhile; a menu that is alive is a sound one to draw it in.
        if (MenuHandle* own = entry->menu)
            menu = own;
    }
    if (!menu || !table.menus.contains(menu))
        return;
    entry_ = entry;
    menu_ = menu;
    Begin(entry_, menu_);
}

MenuUse::MenuUse(MenuHandle* menu)
{
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    if (!menu || !table.menus.contains(menu))
        return;
    menu_ = menu;
    Begin(nullptr, menu_);
}

MenuUse::~MenuUse()
{
    if (menu_)
        End(entry_, menu_);
}
