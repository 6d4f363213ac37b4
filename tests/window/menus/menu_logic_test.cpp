// The parts of the menus that need no window of the language: layout marks, measuring rules, item data and the
// style object's settings.
#include "window/menus/menu_item_data.h"
#include "window/menus/menu_handle.h"
#include "window/menus/menu_owner.h"
#include "window/menus/menu_style.h"
#include "window/menus/menu_uses.h"

#include <gtest/gtest.h>

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "foundation/sync/locked.h"
#include "foundation/threads/ranked_lock.h"
#include "support/caught_diagnostics.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"

#include <morvane/properties.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct BarEntry {
    const char* text;
    UINT flags;
};

// The painter's mark of each entry of a bar.
std::string MarksOf(const std::vector<BarEntry>& entries)
{
    MenuHandle bar{nullptr, true};
    bar.CreateHandle();
    UINT id = 100;
    for (const BarEntry& entry : entries)
        AppendMenuA(bar.handle, MF_STRING | entry.flags, id++, entry.text);
    bar.Prepare(false);
    std::string marks;
    for (int at = 0; at < GetMenuItemCount(bar.handle); ++at)
        marks += bar.KindAt(at);
    DestroyMenu(bar.handle);
    return marks;
}

TEST(MenuLayout, TheBarMarksHowEachEntryStandsInItsRow)
{
    const struct {
        std::vector<BarEntry> entries;
        const char* marks;
    } cases[] = {
        {{{"A", 0}}, ">"},
        {{{"A", 0}, {"B", 0}, {"C", MF_RIGHTJUSTIFY}}, "LL<"},
        {{{"A", 0}, {"B", 0}, {"C", MF_RIGHTJUSTIFY}, {"D", MF_RIGHTJUSTIFY}}, "LL<R"},
        {{{"A", 0}, {"B", 0}, {"C", MF_RIGHTJUSTIFY | MF_MENUBARBREAK}}, "L><"},
        {{{"A", 0}, {"B", MF_MENUBARBREAK}, {"C", 0}}, ">L>"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(MarksOf(row.entries), row.marks);
}

TEST(MenuLayout, ColumnsAndRowsAddUp)
{
    MenuLayout popup;
    popup.Clear();
    popup.Reset();
    popup.Add(false, 50, 10, 0);
    popup.Add(false, 70, 10, 0);
    popup.Add(false, 30, 15, MFT_MENUBARBREAK);
    EXPECT_TRUE(popup.Finish());
    EXPECT_EQ(popup.totalWidth, 100); // 70 + 30
    EXPECT_EQ(popup.totalHeight, 20);
    EXPECT_FALSE(popup.Finish());

    MenuLayout bar;
    bar.Add(true, 40, 19, 0);
    bar.Add(true, 30, 19, MFT_RIGHTJUSTIFY); // takes no width of the row
    bar.Add(true, 25, 21, MFT_MENUBREAK);
    EXPECT_TRUE(bar.Finish());
    EXPECT_EQ(bar.totalWidth, 40);
    EXPECT_EQ(bar.totalHeight, 40); // 19 + 21
}

TEST(MenuLayout, TrailingMdiButtonsDoNotCount)
{
    const HMENU bar = CreateMenu();
    EXPECT_EQ(CountWithoutMdiButtons(bar), -1);
    AppendMenuA(bar, MF_STRING, 1, "A");
    AppendMenuA(bar, MF_STRING, 2, "B");
    EXPECT_EQ(CountWithoutMdiButtons(bar), 2);
    AppendMenuA(bar, MF_BITMAP | MF_RIGHTJUSTIFY, 3, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_MINIMIZE));
    AppendMenuA(bar, MF_BITMAP | MF_RIGHTJUSTIFY, 4, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_CLOSE));
    EXPECT_EQ(CountWithoutMdiButtons(bar), 2);
    DestroyMenu(bar);
}

// The pass before a menu is shown makes the library draw every entry but the pictures that Windows draws itself.
// Picture 1 is drawn by the library and marked with data 1; -1 and 2 to 11 stay Windows' own.
TEST(MenuHandle, ThePassDrawsEveryEntryButWindowsOwnPictures)
{
    const Owned<HBITMAP> picture{CreateBitmap(8, 8, 1, 1, nullptr)};
    struct Row {
        const char* name;
        HBITMAP bitmap; // null for a text entry
        bool ownerDrawn;
        int data; // -1 for item data of the library's, else the value itself
    };
    const Row rows[] = {
        {"text", nullptr, true, -1},
        {"a bitmap of the program", picture.get(), true, -1},
        {"picture 1", reinterpret_cast<HBITMAP>(1), true, 1},
        {"the callback, -1", HBMMENU_CALLBACK, false, 0},
        {"the MDI close button", HBMMENU_MBAR_CLOSE, false, 0},
        {"picture 11", reinterpret_cast<HBITMAP>(11), false, 0},
    };
    MenuHandle popup{nullptr, false};
    popup.CreateHandle();
    UINT id = 100;
    for (const Row& row : rows) {
        if (row.bitmap)
            AppendMenuA(popup.handle, MF_BITMAP, id++, reinterpret_cast<LPCSTR>(row.bitmap));
        else
            AppendMenuA(popup.handle, MF_STRING, id++, row.name);
    }
    popup.Prepare(false);
    id = 100;
    for (const Row& row : rows) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoA(popup.handle, id++, FALSE, &info)) << row.name;
        EXPECT_EQ((info.fType & MFT_OWNERDRAW) != 0, row.ownerDrawn) << row.name;
        if (row.data < 0)
            EXPECT_NE(MenuItemLookup(info.dwItemData), nullptr) << row.name;
        else
            EXPECT_EQ(info.dwItemData, ULONG_PTR(row.data)) << row.name;
    }
    DestroyMenu(popup.handle);
    popup.ReleaseHandle();
}

// Windows renews the entries of a window list whenever the MDI windows change: the data made for the entries it took
// out go with the next pass, and the data of entries that stay, or of the menu's own items, are kept.
TEST(MenuHandle, DataMadeForEntriesThatWindowsRemovedGoesWithTheNextPass)
{
    MenuHandle popup{nullptr, false};
    popup.CreateHandle();
    MenuItemData itemsOwn{nullptr};
    popup.items.Attach(&itemsOwn);
    const auto dataOf = [&](UINT id) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA;
        EXPECT_TRUE(GetMenuItemInfoA(popup.handle, id, FALSE, &info)) << id;
        return MenuItemLookup(info.dwItemData);
    };
    AppendMenuA(popup.handle, MF_STRING, 100, "&1 Orders");
    AppendMenuA(popup.handle, MF_STRING, 101, "&2 Customers");
    popup.Prepare(false);
    const MenuItemData* orders = dataOf(100);
    const MenuItemData* customers = dataOf(101);
    ASSERT_TRUE(orders && customers);
    const ULONG_PTR ordersItemData = orders->ItemData();

    DeleteMenu(popup.handle, 100, MF_BYCOMMAND);
    AppendMenuA(popup.handle, MF_STRING, 102, "&2 Invoices");
    popup.Prepare(false);
    EXPECT_FALSE(popup.items.OnCreatedChain(orders));
    EXPECT_EQ(MenuItemLookup(ordersItemData), nullptr);
    ASSERT_EQ(dataOf(101), customers);
    EXPECT_EQ(customers->Text(), "&2 Customers");
    EXPECT_EQ(customers->menu, &popup);
    const MenuItemData* invoices = dataOf(102);
    ASSERT_TRUE(invoices);
    EXPECT_EQ(invoices->Text(), "&2 Invoices");
    EXPECT_TRUE(popup.items.OnAttachedChain(&itemsOwn));
    EXPECT_EQ(itemsOwn.menu, &popup);

    DestroyMenu(popup.handle);
    popup.ReleaseHandle();
}

TEST(MenuItemData, AnEmptyTextIsASeparatorOnlyInADropDownMenu)
{
    MenuHandle popup{nullptr, false}, bar{nullptr, true};
    MenuItemData inPopup{&popup}, inBar{&bar}, alone{nullptr};
    inPopup.SetText("");
    inBar.SetText("");
    EXPECT_TRUE(inPopup.Has(ItemFlag::Separator));
    EXPECT_FALSE(inBar.Has(ItemFlag::Separator));
    inPopup.SetText("Open");
    EXPECT_FALSE(inPopup.Has(ItemFlag::Separator));
    EXPECT_TRUE(inPopup.Has(ItemFlag::Changed));

    inPopup.bitmap = reinterpret_cast<HBITMAP>(NoItemData);
    inPopup.SetText("");
    EXPECT_FALSE(inPopup.Has(ItemFlag::Separator)) << "an entry with a picture stays an entry";
}

TEST(MenuItemData, ExplicitSizesAndTheRegistry)
{
    auto* item = new MenuItemData(nullptr);
    const ULONG_PTR itemData = item->ItemData();
    EXPECT_GT(itemData, NoItemData);
    EXPECT_EQ(MenuItemLookup(itemData), item);
    EXPECT_EQ(MenuItemLookup(NoItemData), nullptr);

    item->SetPosition(nullptr, NotGiven, 0);
    EXPECT_EQ(item->height, GetSystemMetrics(SM_CYMENU));
    EXPECT_TRUE(item->Has(ItemFlag::HeightGiven));
    item->StoreMeasured(80, 30);
    EXPECT_EQ(item->width, 80);
    EXPECT_EQ(item->height, GetSystemMetrics(SM_CYMENU));

    EXPECT_TRUE(item->SetProperty(nullptr, 0x7A40, "0")); // NoWidth 0: the width counts as given
    EXPECT_TRUE(item->Has(ItemFlag::WidthGiven));
    EXPECT_TRUE(item->SetProperty(nullptr, 0x7A40, "1"));
    EXPECT_FALSE(item->Has(ItemFlag::WidthGiven));
    EXPECT_FALSE(item->SetProperty(nullptr, 0x7C65, "1")) << "Hide is the item's, not its data's";

    int width = 13, height = 13;
    item->CheckMarkSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    item->Set(ItemFlag::Checkable, true);
    width = height = 13;
    item->CheckMarkSize(width, height);
    EXPECT_EQ(width, 13);

    delete item;
    EXPECT_EQ(MenuItemLookup(itemData), nullptr);
    // A later entry, wherever it is made, is registered under item data of its own.
    const MenuItemData later{nullptr};
    EXPECT_NE(later.ItemData(), itemData);
    EXPECT_EQ(MenuItemLookup(itemData), nullptr);
}

TEST(MenuItemData, HotLettersFollowTheLastSingleAmpersand)
{
    MenuItemData item{nullptr};
    for (const auto& [text, letter, matches] : {std::tuple{"E&xit", 'x', true},
                                                {"E&xit", 'X', true},
                                                {"Save && &Quit", 'q', true},
                                                {"Save && Quit", 'q', false},
                                                {"Fish && Chips", '&', false},
                                                {"&Open", 'p', false}}) {
        item.SetText(text);
        EXPECT_EQ(item.MatchesAccelerator(letter), matches) << text << " " << letter;
    }
    item.SetText("&Open");
    item.SetHidden(true);
    EXPECT_FALSE(item.MatchesAccelerator('o'));
}

// A picture that says when it goes.
class ProbePicture final : public image {
public:
    explicit ProbePicture(std::atomic<int>& gone, std::function<void()> whileSized = {})
        : image{0}, gone{gone}, whileSized{std::move(whileSized)}
    {
        width = height = 16;
    }
    ~ProbePicture() override { ++gone; }
    void defaultext(char* out) override { std::strcpy(out, ".bmp"); }
    // The painter sizes the picture just before it draws it.
    void setsize(int, int) override
    {
        if (whileSized)
            std::exchange(whileSized, {})();
    }
    void drawat(HDC, int, int, int, int) override {}
    int draw(HDC, const RECT*, HDC) override { return 0; }

private:
    std::atomic<int>& gone;
    std::function<void()> whileSized;
};

// An MDI window's bar copies the frame's entries, and their pictures with them, on the window's own thread, and drops
// the copies there when it closes; the frame's entry keeps its picture through all of them.
TEST(MenuItemData, ThePictureOfAnEntryOutlivesCopiesMadeAndDroppedOnManyThreads)
{
    constexpr int threadCount = 8;
    constexpr int copiesEach = 20000;
    std::atomic<int> gone{0};
    MenuItemData frameEntry{nullptr};
    frameEntry.icon.reset(new ProbePicture(gone));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < threadCount; ++n) {
        threads.emplace_back([&] {
            for (++ready; ready < threadCount;)
                std::this_thread::yield();
            for (int copy = 0; copy < copiesEach && gone == 0; ++copy)
                const MenuItemData childEntry{frameEntry};
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(gone, 0) << "the picture went while the frame's entry still held it";
    EXPECT_EQ(frameEntry.icon->usage, 1);
    frameEntry.icon.reset();
    EXPECT_EQ(gone, 1);
}

// The frame's thread draws an entry of an MDI window's bar while the window's thread gives the entry another icon:
// the icon being drawn stays until the drawing is done.
TEST(MenuItemData, AnIconReplacedOnAnotherThreadWhileItIsDrawnStaysUntilTheDrawingEnds)
{
    MenuOwner& owner = *MenuOwnerInstance();
    owner.Refresh();
    MenuHandle popup{nullptr, false};
    popup.CreateHandle();
    MenuItemData entry{&popup};
    entry.SetText("Orders");
    std::atomic<int> gone{0};
    int goneWhileDrawn = -1;
    entry.icon.reset(new ProbePicture(gone, [&] {
        std::thread{[&] { entry.SetProperty(nullptr, Prop::Icon, ""); }}.join();
        goneWhileDrawn = gone;
    }));
    AppendMenuA(popup.handle, MF_OWNERDRAW, 100, entry.EntryContent());
    entry.position = 0;
    SIZE size{};
    owner.MeasureItem(&size, &popup, &entry);

    const Owned<HDC> dc{CreateCompatibleDC(nullptr)};
    const Owned<HBITMAP> bitmap{CreateCompatibleBitmap(dc.get(), 200, 40)};
    const Selected selected{dc.get(), bitmap.get()};
    DRAWITEMSTRUCT request{};
    request.CtlType = ODT_MENU;
    request.itemID = 100;
    request.itemAction = ODA_DRAWENTIRE;
    request.hwndItem = reinterpret_cast<HWND>(popup.handle);
    request.hDC = dc.get();
    request.rcItem = {0, 0, size.cx, size.cy};
    request.itemData = entry.ItemData();
    owner.DrawItem(&request, &popup, &entry, popup.KindAt(0));
    EXPECT_EQ(goneWhileDrawn, 0) << "the icon went while it was drawn";
    EXPECT_EQ(gone, 1);
    EXPECT_FALSE(entry.icon);
    DestroyMenu(popup.handle);
}

// Holds this thread inside the library's next call of GetMenuItemInfoA, and runs an action meanwhile.
class MenuInfoHold {
public:
    explicit MenuInfoHold(std::function<void()> action)
    {
        thread = GetCurrentThreadId();
        held = std::move(action);
        diverted = DivertImport(GetModuleHandleA(nullptr), "user32.dll", "GetMenuItemInfoA",
                                reinterpret_cast<void*>(&Holding));
    }
    MenuInfoHold(const MenuInfoHold&) = delete;
    MenuInfoHold& operator=(const MenuInfoHold&) = delete;
    ~MenuInfoHold()
    {
        if (diverted)
            RestoreImport(GetModuleHandleA(nullptr), "user32.dll", "GetMenuItemInfoA",
                          reinterpret_cast<void*>(&Holding));
        held = {};
    }
    bool Diverted() const { return diverted; }
    bool Held() const { return !held; }

private:
    static BOOL WINAPI Holding(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info)
    {
        if (held && GetCurrentThreadId() == thread)
            std::exchange(held, {})();
        static const auto original = reinterpret_cast<decltype(&GetMenuItemInfoA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetMenuItemInfoA")));
        return original(menu, item, byPosition, info);
    }
    static inline DWORD thread = 0;
    static inline std::function<void()> held;
    bool diverted = false;
};

// An MDI window's thread deletes an entry of its bar while other threads hold uses of the bar, as the frame's thread
// may when the system keeps it in a call while it measures, draws or runs a pass over the bar of the active window.
// The deletion waits for them all however long they last (here longer than it ever waited before it went ahead
// regardless): the entry is not deleted under any of them, every use still holds, the pass finishes and leaves the bar
// free for the next, and the deletion goes ahead once the last use has ended. Nothing is reported: only a wait of
// 30 s is.
TEST(MenuUses, TheDeletionOfAnEntryWaitsForEveryUseOfTheEntryAndOfItsMenu)
{
    constexpr DWORD longerThanADeletionWaitedBefore = 20000;
    MenuHandle bar{nullptr, true};
    bar.CreateHandle();
    AppendMenuA(bar.handle, MF_STRING, 100, "&Orders");
    MenuItemData kept{&bar};
    auto doomed = std::make_unique<MenuItemData>(&bar);
    bar.items.Attach(&kept);
    bar.items.Attach(doomed.get());
    const Owned<HANDLE> deleted{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> released{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const auto isDeleted = [&] { return WaitForSingleObject(deleted.get(), 0) == WAIT_OBJECT_0; };
    std::thread deleter;
    bool deletedUnderThePass = true;
    const MenuInfoHold hold{[&] {
        deleter = std::thread{[&] {
            doomed.reset();
            SetEvent(deleted.get());
        }};
        deletedUnderThePass = WaitForSingleObject(deleted.get(), longerThanADeletionWaitedBefore) == WAIT_OBJECT_0;
    }};
    ASSERT_TRUE(hold.Diverted());
    CaughtDiagnostics log{"entry_use_wait.log"};

    const struct {
        const char* name;
        ULONG_PTR itemData; // the bar alone with NoItemData
    } rows[] = {
        {"a use of the bar", NoItemData},
        {"a use of another entry of the bar", kept.ItemData()},
        {"a use of the deleted entry", doomed->ItemData()},
    };
    constexpr int notTaken = -1;
    int holds[std::size(rows)] = {};
    std::atomic<std::size_t> taken = 0;
    std::vector<std::thread> holders;
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        holders.emplace_back([&, n] {
            const MenuUse use{rows[n].itemData, &bar};
            ++taken;
            WaitForSingleObject(released.get(), INFINITE);
            holds[n] = !use ? notTaken : !isDeleted();
        });
    }
    while (taken < std::size(rows))
        std::this_thread::yield();
    const bool passed = bar.Prepare(false);
    const bool held = hold.Held();
    SetEvent(released.get());
    for (std::thread& holder : holders)
        holder.join();
    if (deleter.joinable())
        deleter.join();
    const std::string reported = log.Text();

    EXPECT_TRUE(held) << "the pass was not held";
    EXPECT_FALSE(deletedUnderThePass) << "the entry was deleted while other threads used it";
    EXPECT_TRUE(passed) << "the pass over the bar was abandoned";
    EXPECT_TRUE(bar.Prepare(false)) << "the bar stays busy with the pass that was left";
    for (std::size_t n = 0; n < std::size(rows); ++n)
        EXPECT_EQ(holds[n], 1) << rows[n].name;
    EXPECT_TRUE(isDeleted()) << "the deletion did not go ahead once the uses had ended";
    EXPECT_EQ(reported.find("Error"), std::string::npos) << reported;
    DestroyMenu(bar.handle);
    bar.ReleaseHandle();
}

// A use whose holder is unwound, as by the program's code that runs in the controls made while a bar is copied, ends
// with the unwinding: a change of the menu on another thread, which waits for other threads' uses as a deletion does,
// has no use to wait for. Should the change have to wait, the program's hook that the run-time calls as it lets the
// thread lock go for the wait unwinds it out of the wait.
TEST(MenuUses, AUseLeftByUnwindingEndsWithTheUnwinding)
{
    constexpr int raisedUnderTheUse = 0x0E0E;
    constexpr int raisedInTheWait = 0x0E0F;
    MenuHandle bar{nullptr, true};
    bool held = false;
    EXPECT_EQ(RaisedLong([&] {
                  const MenuUse use{&bar};
                  held = static_cast<bool>(use);
                  RaiseLong(raisedUnderTheUse);
              }),
              raisedUnderTheUse);
    EXPECT_TRUE(held);
    RaisingThreadLockHooks::Install(raisedInTheWait);
    std::optional<int> waited;
    std::thread{[&] {
        RaisingThreadLockHooks::Arm();
        waited = RaisedLong([&] { const MenuChange change{&bar}; });
    }}.join();
    RaisingThreadLockHooks::Remove();
    EXPECT_EQ(waited, std::nullopt) << "the change waited for the use that was left";
}

TEST(MenuOwner, TheProgramsInterfaceKeepsItsRules)
{
    MenuOwner& owner = *MenuOwnerInstance();
    ASSERT_EQ(owner.IsCustom(), 0);
    const int changes = owner.ChangeCount();
    const int before = owner.Metric(MenuMetric::AcceleratorGap);
    owner.SetMetric(MenuMetric::AcceleratorGap, before + 5);
    EXPECT_EQ(owner.Metric(MenuMetric::AcceleratorGap), before) << "only a custom style takes metrics";
    EXPECT_EQ(owner.ChangeCount(), changes);
    EXPECT_EQ(owner.Metric(0), 0);
    EXPECT_EQ(owner.Metric(19), 0);

    owner.SetCustom(1);
    owner.SetMetric(MenuMetric::AcceleratorGap, 7);
    owner.SetMetric(MenuMetric::AcceleratorGap, 7);
    EXPECT_EQ(owner.Metric(MenuMetric::AcceleratorGap), 7);
    EXPECT_EQ(owner.ChangeCount(), changes + 3) << "custom, and both settings, count";
    const int extra = owner.Metric(MenuMetric::BarExtraWidth);
    owner.SetMetric(MenuMetric::BarExtraWidth, extra + 9);
    EXPECT_EQ(owner.Metric(MenuMetric::BarExtraWidth), extra) << "read-only";

    owner.SetMetric(MenuMetric::SeparatorThickness, 0);
    EXPECT_EQ(owner.Metric(MenuMetric::SeparatorThickness), 1);

    owner.SetLineStyle(3);
    EXPECT_EQ(owner.LineStyle(), 1);
    owner.SetLineStyle(5);
    EXPECT_EQ(owner.Metric(MenuMetric::GutterGap), 0);
    EXPECT_EQ(owner.Metric(MenuMetric::SeparatorThickness), 2);
    owner.SetLineStyle(4);
    EXPECT_EQ(owner.Metric(MenuMetric::GutterGap), 2);
    owner.SetLineStyle(0);
    EXPECT_EQ(owner.Metric(MenuMetric::GutterGap), 1);
    EXPECT_EQ(owner.Metric(MenuMetric::SeparatorThickness), 1);

    owner.Destroy(); // the process-wide owner stays
    EXPECT_EQ(MenuOwnerInstance(), &owner);
    owner.SetMetric(MenuMetric::AcceleratorGap, before);
    owner.SetCustom(0);
    owner.Refresh();
}

TEST(MenuOwner, ACloneLivesUntilItsLastRelease)
{
    MenuOwner& owner = *MenuOwnerInstance();
    MenuOwner* copy = owner.Clone();
    EXPECT_NE(copy, &owner);
    EXPECT_EQ(copy->Metric(MenuMetric::TextLineMargin), owner.Metric(MenuMetric::TextLineMargin));
    EXPECT_EQ(copy->Link(), 2);
    EXPECT_EQ(copy->Release(), 1);
    EXPECT_EQ(copy->Release(), 0);
}

#ifdef MORVANE_CHECKED
// A rebuild of the style opens the menu's theme under the owner's window, and the painters copy the style in force
// under a lock of its own, ranked last but the text layout's. A thread that takes one of them under a lock ranked at or
// after it stops the checked build, naming both.
using MenuOwnerDeathTest = testing::Test;

TEST_F(MenuOwnerDeathTest, ItsLocksAreTakenInTheOrderOfTheirRanks)
{
    struct Row {
        LockRank holding;
        void (*take)(MenuOwner&);
        const char* taken;
    };
    MenuOwner& owner = *MenuOwnerInstance();
    for (const Row& row : {
             Row{LockRank::MenuOwnerWindow, [](MenuOwner& style) { style.SetFlatMode(style.FlatMode()); },
                 "the rebuilding of the menu style"},
             Row{LockRank::MenuStyle, [](MenuOwner&) { MenuThemeHandle(); }, "the menu owner's window"},
             Row{LockRank::TextLayout, [](MenuOwner& style) { style.FlatMode(); }, "the menu style in force"},
         }) {
        SCOPED_TRACE(row.taken);
        const auto takeUnder = [&] {
            RankedLock lock{row.holding, "the test's lock"};
            const Locked held{lock};
            row.take(owner);
        };
        EXPECT_DEATH(takeUnder(), std::string{"Lock order broken: taking \""} + row.taken +
                                      "\" \\(rank \\d+\\) while holding \"the test's lock\"");
    }
}

// A use of a menu is held to its rank from its beginning to its end, a change or a deletion as it begins, when it waits
// for the other threads' uses: one begun under a lock ranked at or after it, and a lock ranked before a use taken under
// one, stop the checked build, naming both.
using MenuUsesDeathTest = testing::Test;

TEST_F(MenuUsesDeathTest, UsesChangesAndDeletionsOfMenusAreTakenInTheOrderOfTheirRanks)
{
    struct Row {
        LockRank holding;
        void (*take)(MenuHandle&);
        const char* taken;
        // Whether the thread holds a use of another menu as it takes the lock: the uses of other menus that it holds
        // are no fault, the lock is.
        bool underAnotherUse = false;
    };
    for (const Row& row : {
             Row{LockRank::MdiTitles, [](MenuHandle& menu) { const MenuUse use{&menu}; }, "a use of a menu"},
             Row{LockRank::MdiTitles, [](MenuHandle& menu) { const MenuUse use{&menu}; }, "a use of a menu", true},
             Row{LockRank::WindowList, [](MenuHandle& menu) { const MenuChange change{&menu}; }, "a change of a menu"},
             Row{LockRank::FrameBars, [](MenuHandle& menu) { MenuUses::RetireMenu(&menu); },
                 "the deletion of a menu or a menu entry"},
             Row{LockRank::WindowList, [](MenuHandle& menu) { const MenuItemData entry{&menu}; },
                 "the deletion of a menu or a menu entry"},
         }) {
        SCOPED_TRACE(row.taken);
        const auto takeUnder = [&] {
            MenuHandle menu{nullptr, false}, used{nullptr, false};
            std::optional<MenuUse> use;
            if (row.underAnotherUse)
                use.emplace(&used);
            RankedLock lock{row.holding, "the test's lock"};
            const Locked held{lock};
            row.take(menu);
        };
        EXPECT_DEATH(takeUnder(), std::string{"Lock order broken: taking \""} + row.taken +
                                      "\" \\(rank \\d+\\) while holding \"the test's lock\"");
    }
    // What a PRINT, an OPEN and a CLOSE take first, in the program's code that a use's holder runs in its waits.
    for (const LockRank below : {LockRank::BandRecording, LockRank::DescriptionImage, LockRank::DestroyTurn}) {
        SCOPED_TRACE(static_cast<int>(below));
        const auto takeUnderAUse = [below] {
            MenuHandle menu{nullptr, false};
            const MenuUse use{&menu};
            RankedLock lock{below, "the test's lock"};
            const Locked held{lock};
        };
        EXPECT_DEATH(takeUnderAUse(), "Lock order broken: taking \"the test's lock\" \\(rank \\d+\\) while holding "
                                      "\"a use of a menu\"");
    }
}

// One thread may hold uses of several menus, and begin changes and deletions of menus under them; a use begun inside
// the system's walk of a menu waits for nothing, and is held to no order. None of them stops the checked build, and a
// use that has ended, also by an unwinding out of it, leaves nothing noted that a lock ranked before it would meet.
TEST(MenuUses, UsesOfSeveralMenusNestAndChangesAndDeletionsBeginUnderThem)
{
    MenuHandle bar{nullptr, true}, popup{nullptr, false}, other{nullptr, false};
    // Of a rank below a use's: a use still noted once it has ended stops the checked build here.
    const auto takeBelowAUse = [] {
        RankedLock turn{LockRank::DestroyTurn, "the test's lock"};
        const Locked held{turn};
    };
    {
        const MenuUse barUse{&bar};
        const MenuUse popupUse{&popup};
        const MenuUse again{&bar};
        {
            const MenuChange change{&other};
            const MenuItemData entry{&other};
        }
        MenuUses::RetireMenu(&other);
        EXPECT_TRUE(barUse && popupUse && again);
    }
    takeBelowAUse();
    constexpr int raised = 0x0E10;
    EXPECT_EQ(RaisedLong([&] {
                  const MenuUse barUse{&bar};
                  const MenuUse popupUse{&popup};
                  RaiseLong(raised);
              }),
              raised);
    takeBelowAUse();
    RankedLock titles{LockRank::MdiTitles, "the test's lock"};
    const Locked held{titles};
    const SystemMenuWalk walk;
    const MenuUse inWalk{&popup};
    EXPECT_TRUE(inWalk);
}
#endif

// The program's thread lock of the two threads of a test, `first` and `second`, both taken to hold it once armed;
// `letGo` runs on a thread as a wait of its lets the lock go.
struct TwoThreadLockHooks {
    static void Install(void (*letGo)())
    {
        first = 0;
        second = 0;
        systemSettings.SetHook(Hook::ThreadLocked, reinterpret_cast<void*>(+[] {
                                   const DWORD self = GetCurrentThreadId();
                                   return self == first || self == second ? 1 : 0;
                               }));
        systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] {}));
        systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(letGo));
    }
    static void Remove()
    {
        for (const Hook hook : {Hook::ThreadLocked, Hook::LockThread, Hook::UnlockThread})
            systemSettings.SetHook(hook, nullptr);
    }

    static inline std::atomic<DWORD> first = 0;
    static inline std::atomic<DWORD> second = 0;
};

// The same for a test of crossing waits: the first tells as its wait lets the lock go, and the second, once armed, is
// unwound there.
struct CrossingThreadLockHooks : TwoThreadLockHooks {
    static void Install(HANDLE firstWaits)
    {
        CrossingThreadLockHooks::firstWaits = firstWaits;
        TwoThreadLockHooks::Install(+[] {
            DWORD self = GetCurrentThreadId();
            if (self == first)
                SetEvent(CrossingThreadLockHooks::firstWaits);
            else if (second.compare_exchange_strong(self, 0))
                RaiseLong(raised);
        });
    }

    static constexpr int raised = 0x0E11;
    static inline HANDLE firstWaits = nullptr;
};

// What a thread of a test of crossing waits holds of its own menu, and what it then begins of the other thread's.
using HoldOwn = void (*)(MenuHandle& own, std::optional<MenuUse>& use, std::optional<MenuChange>& change);
using BeginOnOther = void (*)(MenuHandle& other, std::unique_ptr<MenuItemData>& otherEntry);

struct CrossingRow {
    const char* name;
    HoldOwn hold;
    BeginOnOther firstBegins;
    BeginOnOther secondBegins;
    const char* firstWaits; // the names of the two waits
    const char* secondWaits;
};

// The first thread holds its menu, the second its own, the first begins on the second's and waits, and then the second
// on the first's. Answers whether the second was unwound out of its wait and the first went on once it was. Each step
// waits for the one before it, bounded against a hang, after which the test goes on and fails.
bool CrossTheWaits(const CrossingRow& row)
{
    MenuHandle firstMenu{nullptr, false}, secondMenu{nullptr, false};
    auto secondEntry = std::make_unique<MenuItemData>(&secondMenu);
    std::unique_ptr<MenuItemData> noEntry;
    const Owned<HANDLE> firstWaits{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> firstHolds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> secondHolds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    CrossingThreadLockHooks::Install(firstWaits.get());
    std::atomic<bool> firstWentOn = false;
    std::optional<int> secondRaised;
    std::thread first{[&] {
        CrossingThreadLockHooks::first = GetCurrentThreadId();
        std::optional<MenuUse> use;
        std::optional<MenuChange> change;
        row.hold(firstMenu, use, change);
        SetEvent(firstHolds.get());
        WaitForSingleObject(secondHolds.get(), hangBound);
        row.firstBegins(secondMenu, secondEntry);
        firstWentOn = true;
    }};
    std::thread second{[&] {
        WaitForSingleObject(firstHolds.get(), hangBound);
        secondRaised = RaisedLong([&] {
            std::optional<MenuUse> use;
            std::optional<MenuChange> change;
            row.hold(secondMenu, use, change);
            SetEvent(secondHolds.get());
            WaitForSingleObject(firstWaits.get(), hangBound);
            CrossingThreadLockHooks::second = GetCurrentThreadId();
            row.secondBegins(firstMenu, noEntry);
        });
    }};
    second.join();
    first.join();
    CrossingThreadLockHooks::Remove();
    return secondRaised == CrossingThreadLockHooks::raised && firstWentOn.load();
}

// Two threads each hold a use or a change of a menu of their own, and each begins, under it, what waits for the
// other's: a change or a deletion of the other's menu, or of its entry, under a use, which waits for the other's use,
// or a use under a change, which waits for the other's change. Each then waits for the other, and no message that the
// waits answer can end what either holds. The ranks of uses and changes do not show it, since each thread takes a use
// before a change, or holds a change, which is not noted as held. The second wait stops the checked build at once,
// naming both waits; the release build writes that to the diagnostic log, and the test then unwinds the second thread
// out of its wait, which ends what it holds and lets the first go on.
TEST(MenuUsesDeathTest, TwoThreadsWhoseWaitsForEachOtherCrossAreStoppedAtOnceNamingBoth)
{
    const HoldOwn underAUse = [](MenuHandle& own, std::optional<MenuUse>& use, std::optional<MenuChange>&) {
        use.emplace(&own);
    };
    const HoldOwn underAChange = [](MenuHandle& own, std::optional<MenuUse>&, std::optional<MenuChange>& change) {
        change.emplace(&own);
    };
    const BeginOnOther change = [](MenuHandle& other, std::unique_ptr<MenuItemData>&) {
        const MenuChange begun{&other};
    };
    const BeginOnOther use = [](MenuHandle& other, std::unique_ptr<MenuItemData>&) { const MenuUse begun{&other}; };
    const BeginOnOther deleteMenu = [](MenuHandle& other, std::unique_ptr<MenuItemData>&) {
        MenuUses::RetireMenu(&other);
    };
    const BeginOnOther deleteEntry = [](MenuHandle&, std::unique_ptr<MenuItemData>& otherEntry) { otherEntry.reset(); };
    const CrossingRow rows[] = {
        {"changes under uses", underAUse, change, change, "a change of a menu", "a change of a menu"},
        {"uses under changes", underAChange, use, use, "a use of a menu", "a use of a menu"},
        {"a deletion of a menu and a change under uses", underAUse, deleteMenu, change,
         "the deletion of a menu or a menu entry", "a change of a menu"},
        {"a deletion of an entry and a change under uses", underAUse, deleteEntry, change,
         "the deletion of a menu or a menu entry", "a change of a menu"},
    };
    for (const CrossingRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string named = std::string{"Menu rule broken: "} + row.secondWaits +
                                  " waits for another thread that waits, in " + row.firstWaits +
                                  ", for what this thread holds";
#ifdef MORVANE_CHECKED
        EXPECT_DEATH(CrossTheWaits(row), named);
#else
        CaughtDiagnostics log{"crossing_waits.log"};
        EXPECT_TRUE(CrossTheWaits(row)) << "the second thread was not unwound out of its wait, or the first not let go";
        EXPECT_NE(log.Text().find("Error: " + named), std::string::npos) << log.Text();
#endif
    }
}

// The same for a test of a change begun in an answer: each tells as a wait of its lets the lock go.
struct AnsweringThreadLockHooks : TwoThreadLockHooks {
    static void Install(HANDLE firstWaits, HANDLE secondWaits)
    {
        AnsweringThreadLockHooks::firstWaits = firstWaits;
        AnsweringThreadLockHooks::secondWaits = secondWaits;
        TwoThreadLockHooks::Install(+[] {
            const DWORD self = GetCurrentThreadId();
            if (self == first)
                SetEvent(AnsweringThreadLockHooks::firstWaits);
            else if (self == second)
                SetEvent(AnsweringThreadLockHooks::secondWaits);
        });
    }

    static inline HANDLE firstWaits = nullptr;
    static inline HANDLE secondWaits = nullptr;
};

// What the message that the first thread answers in its wait does: changes a menu that nobody else uses, and holds the
// change until the test lets it go, waiting for that outside the table of uses.
struct ChangeInAnAnswer {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_APP)
            return CallWindowProcA(plain, window, message, wParam, lParam);
        const MenuChange change{menu};
        SetEvent(changing);
        WaitForSingleObject(letGo, hangBound);
        answered = true;
        return 0;
    }

    static inline WNDPROC plain = nullptr;
    static inline const MenuHandle* menu = nullptr;
    static inline HANDLE changing = nullptr;
    static inline HANDLE letGo = nullptr;
    static inline std::atomic<bool> answered = false;
};

// The first thread waits, in a use of the second's menu, for the second's change of it, and answers there a message
// whose handler changes a third menu and then waits for the test, outside the table. The second, under its change,
// begins a use of the third menu and waits for the first's change of it. No ring: the first lets its change go as the
// handler returns, before it goes back to its own wait, and then the second goes on, ends its change, and lets the
// first's use begin. Nothing is reported, and every step is done. Each step waits for the one before it, bounded
// against a hang, after which the test goes on and fails.
TEST(MenuUses, AChangeBegunInAMessageAnsweredInAWaitClosesNoRingThroughThatWait)
{
    MenuHandle changedFirst{nullptr, false}, changedInTheAnswer{nullptr, false};
    const Owned<HANDLE> firstWaits{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> secondWaits{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> secondHolds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> secondBegins{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> changing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> windowMade{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ChangeInAnAnswer::menu = &changedInTheAnswer;
    ChangeInAnAnswer::changing = changing.get();
    ChangeInAnAnswer::letGo = letGo.get();
    ChangeInAnAnswer::answered = false;
    AnsweringThreadLockHooks::Install(firstWaits.get(), secondWaits.get());
#ifndef MORVANE_CHECKED
    CaughtDiagnostics log{"change_in_an_answer.log"};
#endif
    HWND window = nullptr;
    std::atomic<bool> firstUsed = false;
    std::atomic<bool> secondUsed = false;
    std::thread second{[&] {
        const MenuChange change{&changedFirst};
        SetEvent(secondHolds.get());
        WaitForSingleObject(secondBegins.get(), hangBound);
        AnsweringThreadLockHooks::second = GetCurrentThreadId();
        const MenuUse use{&changedInTheAnswer};
        secondUsed = static_cast<bool>(use);
    }};
    std::thread first{[&] {
        window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ChangeInAnAnswer::plain = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChangeInAnAnswer::Procedure)));
        SetEvent(windowMade.get());
        WaitForSingleObject(secondHolds.get(), hangBound);
        AnsweringThreadLockHooks::first = GetCurrentThreadId();
        {
            const MenuUse use{&changedFirst};
            firstUsed = static_cast<bool>(use);
        }
        DestroyWindow(window);
    }};
    EXPECT_EQ(WaitForSingleObject(windowMade.get(), hangBound), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(firstWaits.get(), hangBound), WAIT_OBJECT_0) << "the first thread did not wait";
    EXPECT_TRUE(SendNotifyMessageA(window, WM_APP, 0, 0));
    EXPECT_EQ(WaitForSingleObject(changing.get(), hangBound), WAIT_OBJECT_0) << "the message was not answered";
    SetEvent(secondBegins.get());
    EXPECT_EQ(WaitForSingleObject(secondWaits.get(), hangBound), WAIT_OBJECT_0) << "the second thread did not wait";
    SetEvent(letGo.get());
    second.join();
    first.join();
    AnsweringThreadLockHooks::Remove();
    EXPECT_TRUE(ChangeInAnAnswer::answered.load());
    EXPECT_TRUE(secondUsed.load());
    EXPECT_TRUE(firstUsed.load());
#ifndef MORVANE_CHECKED
    EXPECT_EQ(log.Text().find("Menu rule broken"), std::string::npos) << log.Text();
#endif
}

TEST(MeasuringMenuItems, ClassicSizesFollowTheMetrics)
{
    MenuOwner& owner = *MenuOwnerInstance();
    owner.Refresh();
    MenuHandle popup{nullptr, false}, bar{nullptr, true};
    popup.CreateHandle();
    bar.CreateHandle();

    MenuItemData separator{&popup};
    separator.SetText("");
    SIZE size{};
    owner.MeasureItem(&size, &popup, &separator);
    EXPECT_EQ(size.cx, 1);
    EXPECT_EQ(size.cy, 9); // thickness 1 and margins of 4

    MenuItemData hidden{&popup};
    hidden.SetText("Hidden");
    hidden.SetHidden(true);
    owner.MeasureItem(&size, &popup, &hidden);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);

    // A bar entry of a given width is reported less what Windows adds to it.
    MenuItemData wide{&bar};
    wide.SetText("Wide");
    wide.SetPosition(nullptr, 120, NotGiven);
    owner.MeasureItem(&size, &bar, &wide);
    EXPECT_EQ(size.cx, 120 - owner.Metric(MenuMetric::BarExtraWidth));
    EXPECT_EQ(wide.width, 120);

    // In the classic look an entry without accelerator adds no gap for one; with one, the gap and its width.
    MenuItemData plain{&popup}, withKeys{&popup};
    plain.SetText("Open");
    withKeys.SetText("Open\tCtrl+O");
    SIZE plainSize{}, keysSize{};
    owner.MeasureItem(&plainSize, &popup, &plain);
    owner.MeasureItem(&keysSize, &popup, &withKeys);
    EXPECT_GT(keysSize.cx - plainSize.cx, owner.Metric(MenuMetric::AcceleratorGap));
    EXPECT_EQ(withKeys.acceleratorWidth + owner.Metric(MenuMetric::AcceleratorGap), keysSize.cx - plainSize.cx);
    EXPECT_EQ(keysSize.cy, plainSize.cy);
    DestroyMenu(popup.handle);
    DestroyMenu(bar.handle);
}

TEST(MeasuringMenuItems, AlignedAcceleratorsTakeTheWidestOfTheMenu)
{
    MenuOwner& owner = *MenuOwnerInstance();
    MenuHandle popup{nullptr, false};
    popup.CreateHandle();
    MenuItemData* narrow = popup.items.AddNew();
    MenuItemData* wide = popup.items.AddNew();
    narrow->SetText("A\tX");
    wide->SetText("A\tCtrl+Shift+Alt+W");
    // Entries are measured in order: those after the widest accelerator make room for it.
    InsertMenuA(popup.handle, -1, MF_BYPOSITION | MF_OWNERDRAW, 1, wide->EntryContent());
    InsertMenuA(popup.handle, -1, MF_BYPOSITION | MF_OWNERDRAW, 2, narrow->EntryContent());
    for (const bool aligned : {false, true}) {
        owner.SetAlignAccelerators(aligned);
        owner.Refresh();
        popup.Prepare(true);
        if (aligned)
            EXPECT_EQ(narrow->width, wide->width);
        else
            EXPECT_LT(narrow->width, wide->width);
    }
    owner.SetAlignAccelerators(false);
    owner.Refresh();
    DestroyMenu(popup.handle);
}

} // namespace
