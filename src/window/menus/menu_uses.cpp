#include "window/menus/menu_uses.h"

#include "window/menus/menu_handle.h"
#include "window/menus/menu_item_data.h"

#include "foundation/errors/unwinding.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_lock.h"
#include "window/attachments/frame_calls.h"

#include <morvane/diagnostics.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <ranges>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The answering depths below are how deep the thread was in answering sent messages as it began the use, the change or
// the wait. What a thread begins in the code that answers a message in one of its waits, it ends before that code
// returns to the wait.
struct Use {
    const MenuItemData* entry;
    const MenuHandle* menu;
    DWORD thread;
    int answeringDepth;
};

struct Change {
    const MenuHandle* menu;
    DWORD thread;
    int answeringDepth;
    // Whether its thread answers a message now in a wait of its own under the change, where the program's code runs
    // and may wait for anything.
    bool holderAnswers = false;
};

// What a thread waits for in the table, from the first look that finds it must wait to the end of its wait: a use
// waits for the other threads' changes of its menu (`forUses` false), a change or a deletion for the other threads'
// uses of its menu or of its entry. A thread that answers a message in its wait and waits there again has a wait of
// each in the table, the inner one last.
struct Wait {
    DWORD thread;
    const char* name;
    const MenuHandle* menu;
    const MenuItemData* entry;
    bool forUses;
    int answeringDepth;
};

// The item data given to entries: from the first value up to, not including, the end, and then from the first again.
// A menu holds item data that the library did not give too, which the look-ups must not take for an entry's: small
// numbers (NoItemData among them), window and GDI handles, which count up from 0x10000 with a use count in the high
// word, and addresses, which stay below 0xC0000000 but in a process that asks for large addresses on 64-bit Windows.
// No range is clear of them all: a handle's use count reaches the top quarter once its slot has been used 0xC000
// times. The top quarter is the one that they reach last, and its last 64 KB, where the small negative numbers that
// programs use as marks lie, is left out.
constexpr ULONG_PTR firstEntryValue = 0xC0000000;
constexpr ULONG_PTR endEntryValue = 0xFFFF0000;

// The live entries by the item data that Windows hands back, the live menus, and who uses which.
struct MenuItemTable {
    std::mutex lock;
    std::unordered_map<ULONG_PTR, MenuItemData*> entries{127};
    ULONG_PTR nextValue = firstEntryValue;
    std::unordered_set<const MenuHandle*> menus{79};
    std::vector<Use> uses;
    std::vector<Change> changes;
    std::vector<Wait> waits;
    // Counts the uses and changes that have ended, each one told to the threads that wait for them.
    unsigned ended = 0;
    WakeSignal endings;
};

// The checked build holds uses, changes and deletions of menus to their ranks; the release build notes nothing, not
// even a call. A use is noted for as long as it is held, each menu as a lock of its own, and a thread may hold uses of
// several menus at once. A change or a deletion is held to its rank only as it begins, since its wait for the other
// threads' uses comes then: what its holder takes later, the program's code that its waits run among it, the checked
// build does not see.
constexpr const char* useName = "a use of a menu";
constexpr const char* changeName = "a change of a menu";
constexpr const char* deletionName = "the deletion of a menu or a menu entry";

// Stands for every change and deletion, none of which is ever noted as held.
constexpr char changesAndDeletions = 0;

void NoteUseTaking([[maybe_unused]] const MenuHandle* menu)
{
#ifdef MORVANE_CHECKED
    NoteKindredLockTaking(menu, LockRank::MenuUse, useName);
#endif
}

void NoteUseTaken([[maybe_unused]] const MenuHandle* menu)
{
#ifdef MORVANE_CHECKED
    NoteLockTaken(menu, LockRank::MenuUse, useName);
#endif
}

void NoteUseEnded([[maybe_unused]] const MenuHandle* menu)
{
#ifdef MORVANE_CHECKED
    NoteLockReleased(menu);
#endif
}

void NoteChangeBeginning([[maybe_unused]] const char* name)
{
#ifdef MORVANE_CHECKED
    NoteLockTaking(&changesAndDeletions, LockRank::MenuChange, name);
#endif
}

ULONG_PTR Following(ULONG_PTR value)
{
    return value + 1 == endEntryValue ? firstEntryValue : value + 1;
}

bool IsEntryValue(ULONG_PTR value)
{
    return value >= firstEntryValue && value < endEntryValue;
}

MenuItemTable& Table()
{
    static MenuItemTable table;
    return table;
}

// Under the table's lock.
void WakeWaiters()
{
    ++Table().ended;
    Table().endings.Notify();
}

// How deep this thread is in answering sent messages, and how many changes of menus it holds in the table.
thread_local int answeringDepth = 0;
thread_local int changesHeldHere = 0;

// As the thread begins and ends answering sent messages in a wait: each change that it holds is marked for as long as
// the thread answers deeper than it did as it began the change, whatever the kind of message answered
// (AnswersAnotherThread), and the threads that wait for the change are woken as the mark is set, so that the frame's
// thread inside a running call may give way (see BeginUse).
void NoteAnswering(bool begins)
{
    const int depth = begins ? ++answeringDepth : --answeringDepth;
    if (changesHeldHere == 0)
        return;
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    const DWORD self = GetCurrentThreadId();
    bool began = false;
    for (Change& change : table.changes) {
        if (change.thread != self)
            continue;
        const bool answers = depth > change.answeringDepth;
        began = began || (answers && !change.holderAnswers);
        change.holderAnswers = answers;
    }
    if (began)
        WakeWaiters();
}

// Set as the library is loaded, before any thread waits.
const struct ObservingAnswers {
    ObservingAnswers() { ObserveAnswering(&NoteAnswering); }
} observingAnswers;

// Whether this is the frame's thread, inside a call that it runs for another thread or a request of its own of the
// system's MDI code (FrameCallDepth).
bool InsideAFrameCall()
{
    const HWND frame = systemSettings.frameWindow;
    return frame && GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId() && FrameCallDepth() > 0;
}

// A thread that holds what a wait waits for, and the least answering depth of what it holds of that.
struct Holder {
    DWORD thread;
    int answeringDepth;
};

// Under the table's lock: the threads that hold what the wait waits for.
std::vector<Holder> HoldersFor(const Wait& wait)
{
    MenuItemTable& table = Table();
    std::vector<Holder> holders;
    const auto add = [&](DWORD thread, int depth) {
        if (thread == wait.thread)
            return;
        if (const auto known = std::ranges::find(holders, thread, &Holder::thread); known != holders.end())
            known->answeringDepth = std::min(known->answeringDepth, depth);
        else
            holders.push_back({thread, depth});
    };
    if (wait.forUses) {
        for (const Use& use : table.uses) {
            if ((wait.menu && use.menu == wait.menu) || (wait.entry && use.entry == wait.entry))
                add(use.thread, use.answeringDepth);
        }
    } else {
        for (const Change& change : table.changes) {
            if (change.menu == wait.menu)
                add(change.thread, change.answeringDepth);
        }
    }
    return holders;
}

// Under the table's lock: the wait of another thread that waits, itself or through the threads that it waits for, for
// something that the waiting thread holds, so that neither can go on, or null. Every use, change and wait in the table
// is its holder's own, and only its holder ends it, so such a ring ends only by the unwinding of one of its threads.
// A holder lets go of what it holds only once it has come out of each wait that it entered at the depth at which it
// began to hold it or deeper, the waits that it entered later, so those are the waits that it is held up by. A wait
// that it entered before, less deep, it is not: it began to hold in the code that answers a message in that wait, and
// lets go before that code returns to the wait, whether or not the thread is blocked in the wait at this moment.
const Wait* WaitClosedBy(const Wait& wait)
{
    std::vector<Holder> followed;
    std::vector<Holder> next = HoldersFor(wait);
    while (!next.empty()) {
        const Holder holder = next.back();
        next.pop_back();
        // A thread followed from a holding as deep or less has had all of these waits looked at.
        if (const auto known = std::ranges::find(followed, holder.thread, &Holder::thread); known == followed.end())
            followed.push_back(holder);
        else if (known->answeringDepth <= holder.answeringDepth)
            continue;
        else
            known->answeringDepth = holder.answeringDepth;
        for (const Wait& theirs : Table().waits | std::views::reverse) {
            if (theirs.thread != holder.thread || theirs.answeringDepth < holder.answeringDepth)
                continue;
            const std::vector<Holder> holders = HoldersFor(theirs);
            if (std::ranges::find(holders, wait.thread, &Holder::thread) != holders.end())
                return &theirs;
            next.insert(next.end(), holders.begin(), holders.end());
        }
    }
    return nullptr;
}

// Under the table's lock, each time a thread finds that it must wait: enters its wait, or brings it up to date, since
// a use may find its entry in another menu at the next look. When the wait closes a ring of waits with other threads,
// it stops the checked build at once, naming both waits, and writes an error to the diagnostic log in the release
// build, once (`reported`), where the wait then goes on: nothing in the table ends a ring. The library's own code
// closes none; the program's code that runs in the waits of a use's or a change's holder may. Answers whether it let
// the lock go meanwhile, after which the caller looks again.
bool EnterWait([[maybe_unused]] std::unique_lock<std::mutex>& held, const Wait& wait, bool& entered, bool& reported)
{
    auto& waits = Table().waits;
    if (!std::exchange(entered, true))
        waits.push_back(wait);
    else if (const auto mine = std::ranges::find(waits | std::views::reverse, wait.thread, &Wait::thread);
             mine != waits.rend())
        *mine = wait;
    const Wait* closed = WaitClosedBy(wait);
    if (!closed || reported)
        return false;
    reported = true;
    char text[300];
    std::snprintf(text, sizeof text,
                  "Menu rule broken: %s waits for another thread that waits, in %s, for what this thread holds\r\n",
                  wait.name, closed->name);
#ifdef MORVANE_CHECKED
    StopForBrokenThreadRule(text);
#else
    held.unlock();
    WslDebug$Diagnostic("Error: %s", text);
    held.lock();
    return true;
#endif
}

// Under the table's lock, as the wait ends, also by unwinding: takes the thread's innermost wait out.
void LeaveWait()
{
    auto& waits = Table().waits;
    const auto mine = std::ranges::find(waits | std::views::reverse, GetCurrentThreadId(), &Wait::thread);
    if (mine != waits.rend())
        waits.erase(std::next(mine).base());
}

// Lets the table's lock go until a use or a change has ended, or until `milliseconds` have passed, answering the
// messages sent meanwhile: the thread that holds what this one waits for may be waiting for it to answer one.
// The program's thread lock goes with `letOthersIn`: a change's holder lets it go while the frame makes the change
// and takes it back before the change ends. `beforeWait` runs first, without the lock. A wait that cannot be made
// yields the processor through the caller's `fallback`, still without the lock, before the caller looks again.
template <typename BeforeWait>
void WaitForAnEnd(std::unique_lock<std::mutex>& held, DWORD milliseconds, ThreadLockLetGo& letOthersIn,
                  FailedWaitFallback& fallback, const BeforeWait& beforeWait)
{
    MenuItemTable& table = Table();
    const unsigned seen = table.ended;
    held.unlock();
    beforeWait();
    fallback.YieldedAfter(WaitAnsweringSentMessages(
        table.endings,
        [&] {
            const std::scoped_lock looking{table.lock};
            return table.ended != seen;
        },
        {.limit = milliseconds, .reportLimit = false, .reportHang = false, .threadLockLetGo = &letOthersIn}));
    held.lock();
}

// What waits for other threads' uses to end, as the report of an overdue wait names it.
enum class Waiting { Deletion, Change };

// Under the table's lock, which it lets go while it waits: waits for as long as `waitedFor` answers true, reporting
// once in the diagnostic log when that lasts past otherThreadHangBound. Only a hung thread holds a use or a change so
// long: the wait then goes on, since neither deleting what another thread uses nor reading a menu while it changes is
// ever sound. `beforeWait` runs before each wait, without the lock. The thread lock, once let go, is taken back by
// the caller's `letOthersIn` after the table's lock is let go: a thread waiting in the program's hook holds no lock
// of the library's.
template <typename WaitedFor, typename BeforeWait = void (*)()>
void WaitWhile(
    std::unique_lock<std::mutex>& held, ThreadLockLetGo& letOthersIn, const char* what, const Wait& wait,
    const WaitedFor& waitedFor, const BeforeWait& beforeWait = [] {})
{
    const DWORD began = GetTickCount();
    bool reported = false;
    bool entered = false;
    bool ringReported = false;
    FailedWaitFallback fallback{"the end of another thread's use or change of a menu"};
    const Finally left{[&] {
        if (!entered)
            return;
        if (held.owns_lock()) {
            LeaveWait();
            return;
        }
        const std::scoped_lock again{Table().lock};
        LeaveWait();
    }};
    while (waitedFor()) {
        if (EnterWait(held, wait, entered, ringReported))
            continue;
        const DWORD waited = GetTickCount() - began;
        if (reported || waited < otherThreadHangBound) {
            WaitForAnEnd(held, reported ? INFINITE : otherThreadHangBound - waited, letOthersIn, fallback, beforeWait);
            continue;
        }
        reported = true;
        held.unlock();
        WslDebug$Diagnostic("Error: %s for another thread for %lu ms, and goes on waiting\r\n", what,
                            otherThreadHangBound);
        held.lock();
    }
}

// Waits while another thread holds a use that `inUse` answers true for, with the table's lock let go and the messages
// that other threads send to this one answered: the user may be waiting for this thread to answer one. No use ends
// before its holder ends it.
// `menu` and `entry` are those whose uses the wait is for, either null for none.
template <typename InUse>
void WaitWhileOthersUse(std::unique_lock<std::mutex>& held, ThreadLockLetGo& letOthersIn, Waiting waiting,
                        const MenuHandle* menu, const MenuItemData* entry, const InUse& inUse)
{
    MenuItemTable& table = Table();
    const DWORD self = GetCurrentThreadId();
    WaitWhile(held, letOthersIn,
              waiting == Waiting::Deletion ? "the deletion of a menu has waited" : "the change of a menu has waited",
              {self, waiting == Waiting::Deletion ? deletionName : changeName, menu, entry, true, answeringDepth}, [&] {
                  return std::ranges::any_of(table.uses,
                                             [&](const Use& use) { return use.thread != self && inUse(use); });
              });
}

// Under the table's lock: the change of another thread that keeps this one from beginning a use of the menu, or null.
// A thread that uses the menu already goes on: the change waits for that use to end.
const Change* ChangeKeepingOut(const MenuHandle* menu)
{
    MenuItemTable& table = Table();
    const DWORD self = GetCurrentThreadId();
    const auto change = std::ranges::find_if(
        table.changes, [&](const Change& change) { return change.menu == menu && change.thread != self; });
    if (change == table.changes.end() ||
        std::ranges::any_of(table.uses, [&](const Use& use) { return use.menu == menu && use.thread == self; }))
        return nullptr;
    return &*change;
}

// Begins a use of what `find` answers under the table's lock, an entry (or null) and a menu, once no other thread is
// changing that menu, and sets `entry` and `menu` to them as it enters the use in the table, before the thread lock is
// taken back, whose hook may unwind the caller; nothing when `find` answers no menu, or when the system is walking a
// menu on this thread. `find` is asked again after each wait: what it found may have gone meanwhile.
// With `givesWay`, the frame's thread inside a running call takes nothing either, and sets `gaveWay`, when the
// change's holder answers a message in one of the change's waits: the program's code that runs there may wait for
// what the running call puts off (an OPEN for the description image, whose holder waits for the frame to run its
// call), and the holder hands the call that carries the change again only once that code is over.
template <typename Find>
void BeginUse(MenuItemData*& entry, MenuHandle*& menu, const Find& find, bool givesWay = false, bool* gaveWay = nullptr)
{
    MenuItemTable& table = Table();
    // The changing thread may be waiting for the frame's thread to make the change there, as it does for the bar that
    // the frame shows, while the frame's thread runs another thread's call: the call that carries the change, and
    // nothing else of that thread's, runs in the frame's wait. The wait is for the change of the menu found, which the
    // next look may find elsewhere.
    ThreadLockLetGo letOthersIn;
    const MenuHandle* changed = nullptr;
    const MenuHandle* waitedFor = nullptr;
    Unwound<std::optional<FrameWaitForChange>> frameWaits;
    const auto waitForChange = [&] {
        if (*frameWaits && waitedFor == changed)
            return;
        frameWaits->reset();
        frameWaits->emplace(systemSettings.frameWindow, changed);
        waitedFor = changed;
    };
    std::unique_lock held{table.lock};
    std::pair<MenuItemData*, MenuHandle*> found;
    bool walking = false;
    bool givingWay = false;
    Wait wait{GetCurrentThreadId(), useName, nullptr, nullptr, false, answeringDepth};
    WaitWhile(
        held, letOthersIn, "a use of a menu has waited for the change of it", wait,
        [&] {
            found = find();
            if (found.second && !SystemMenuWalk::Active())
                NoteUseTaking(found.second);
            const Change* change = found.second ? ChangeKeepingOut(found.second) : nullptr;
            if (!change)
                return false;
            changed = change->menu;
            wait.menu = changed;
            // Inside the system's walk of a menu (WM_MEASUREITEM, WM_DRAWITEM) nothing waits: a message answered
            // during the wait could change the menu that the system walks, as the system's MDI code does with a
            // maximized window's buttons in the frame's bar. The entry is then neither measured nor drawn by the
            // library this time.
            walking = SystemMenuWalk::Active();
            givingWay = givesWay && change->holderAnswers && InsideAFrameCall();
            return !walking && !givingWay;
        },
        waitForChange);
    if (gaveWay)
        *gaveWay = givingWay;
    if (!found.second || walking || givingWay)
        return;
    table.uses.push_back({found.first, found.second, GetCurrentThreadId(), answeringDepth});
    NoteUseTaken(found.second);
    std::tie(entry, menu) = found;
}

void EndUse(const MenuItemData* entry, const MenuHandle* menu)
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
    NoteUseEnded(menu);
    WakeWaiters();
}

} // namespace

namespace MenuUses {

ULONG_PTR AddEntry(const MenuItemData* entry)
{
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    // Once in a thousand million entries the numbers start again, passing those still in use.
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
    NoteChangeBeginning(deletionName);
    ThreadLockLetGo letOthersIn;
    std::unique_lock held{table.lock};
    if (const auto found = table.entries.find(entry->ItemData());
        found != table.entries.end() && found->second == entry)
        table.entries.erase(found);
    // A use of the menu may be reading the entry among the others; the menu stays, and so does that use.
    WaitWhileOthersUse(held, letOthersIn, Waiting::Deletion, menu, entry,
                       [&](const Use& use) { return use.entry == entry || (menu && use.menu == menu); });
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
    ThreadLockLetGo letOthersIn;
    std::unique_lock held{table.lock};
    if (table.menus.erase(menu) == 0)
        return;
    NoteChangeBeginning(deletionName);
    WaitWhileOthersUse(held, letOthersIn, Waiting::Deletion, menu, nullptr,
                       [&](const Use& use) { return use.menu == menu; });
}

MenuItemData* LiveEntry(ULONG_PTR value)
{
    if (!IsEntryValue(value))
        return nullptr;
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    const auto found = table.entries.find(value);
    return found == table.entries.end() ? nullptr : found->second;
}

} // namespace MenuUses

// The change is noted and in the table before the wait for the uses, so that no use begins meanwhile; a wait left by
// unwinding takes both out again (OnException).
MenuChange::MenuChange(const MenuHandle* menu) : ExceptionFrame{OnException}, menu_{menu}
{
    if (!menu)
        return;
    MenuItemTable& table = Table();
    NoteChangeBeginning(changeName);
    ThreadLockLetGo letOthersIn;
    std::unique_lock held{table.lock};
    const DWORD self = GetCurrentThreadId();
    NoteChangeHeld(menu, true, menu->BarWindow());
    table.changes.push_back({menu, self, answeringDepth});
    ++changesHeldHere;
    held_ = true;
    WaitWhileOthersUse(held, letOthersIn, Waiting::Change, menu, nullptr,
                       [&](const Use& use) { return use.menu == menu; });
}

void MenuChange::End()
{
    if (!std::exchange(held_, false))
        return;
    NoteChangeHeld(menu_, false);
    MenuItemTable& table = Table();
    const std::scoped_lock held{table.lock};
    const DWORD self = GetCurrentThreadId();
    const auto mine = std::ranges::find_if(table.changes | std::views::reverse, [&](const Change& change) {
        return change.menu == menu_ && change.thread == self;
    });
    if (mine != table.changes.rend()) {
        table.changes.erase(std::next(mine).base());
        --changesHeldHere;
    }
    WakeWaiters();
}

EXCEPTION_DISPOSITION MenuChange::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<MenuChange*>(frame)->End();
    return ExceptionContinueSearch;
}

MenuUse::MenuUse(ULONG_PTR itemData, MenuHandle* fallback) : ExceptionFrame{OnException}
{
    MenuItemTable& table = Table();
    BeginUse(entry_, menu_, [&]() -> std::pair<MenuItemData*, MenuHandle*> {
        MenuHandle* menu = fallback;
        MenuItemData* entry = nullptr;
        if (itemData != NoItemData) {
            const auto found = IsEntryValue(itemData) ? table.entries.find(itemData) : table.entries.end();
            if (found == table.entries.end())
                return {};
            entry = found->second;
            // The entry's thread may be moving it meanwhile; a menu that is alive is a sound one to draw it in.
            if (MenuHandle* own = entry->menu)
                menu = own;
        }
        if (!menu || !table.menus.contains(menu))
            return {};
        return {entry, menu};
    });
}

MenuUse::MenuUse(MenuHandle* menu) : MenuUse{menu, InsideFrameCalls::Waits} {}

MenuUse::MenuUse(MenuHandle* menu, InsideFrameCalls inside) : ExceptionFrame{OnException}
{
    MenuItemTable& table = Table();
    BeginUse(
        entry_, menu_,
        [&]() -> std::pair<MenuItemData*, MenuHandle*> {
            if (!menu || !table.menus.contains(menu))
                return {};
            return {nullptr, menu};
        },
        inside == InsideFrameCalls::GivesWay, &gaveWay_);
}

void MenuUse::End()
{
    if (MenuHandle* menu = std::exchange(menu_, nullptr))
        EndUse(entry_, menu);
}

EXCEPTION_DISPOSITION MenuUse::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<MenuUse*>(frame)->End();
    return ExceptionContinueSearch;
}
