#include "support/window/properties.h"
#include "support/window/window_script.h"

#include "foundation/support/owned.h"

#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace decl;

constexpr int FileMenu = 10, OpenItem = 11, SaveItem = 12, ExitItem = 13, HelpItem = 20, WrapItem = 21;

HMENU BarOf(const Opened& window)
{
    return GetMenu(ScreenOf(window).hwnd);
}

// The middle of the bar's entry on the screen.
POINT EntryCentre(const Opened& window, int position)
{
    RECT rect{};
    GetMenuItemRect(ScreenOf(window).hwnd, BarOf(window), position, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

Events Accepted(const Events& events)
{
    return Only(events, {Event::Accepted});
}

Node Editor(const auto&... extra)
{
    return Window("Editor", Pixels, At(40, 40, 320, 200),
                  MenuBar(SubMenu("&File", Feq(FileMenu), Item("&Open", Feq(OpenItem)),
                                  Item("&Save", Feq(SaveItem), HotKey(Key::Ctrl | 'S')), Item(Separator),
                                  Item("E&xit", Feq(ExitItem))),
                          Item("&Help", Feq(HelpItem)), extra...));
}

TEST(MenuBar, EveryEntryIsOwnerDrawnByTheLibrary)
{
    const Opened window{Editor()};
    PlayFromStart();
    const HMENU bar = BarOf(window);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    const HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    for (const auto& [menu, position] : {std::pair{bar, 0}, {bar, 1}, {file, 0}, {file, 2}, {file, 3}}) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoA(menu, position, TRUE, &info));
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << position;
        EXPECT_GT(info.dwItemData, 1u) << position;
    }
    EXPECT_EQ(GetMenuItemID(bar, 1), static_cast<UINT>(0x4000 + HelpItem));
    EXPECT_EQ(GetMenuItemID(file, 3), static_cast<UINT>(0x4000 + ExitItem));
    // The bar's entries have been measured: they take room side by side.
    RECT help{}, fileRect{};
    GetMenuItemRect(ScreenOf(window).hwnd, bar, 0, &fileRect);
    GetMenuItemRect(ScreenOf(window).hwnd, bar, 1, &help);
    EXPECT_GT(fileRect.right - fileRect.left, 10);
    EXPECT_GE(help.left, fileRect.right);
    EXPECT_EQ(Get(HelpItem, Prop::Text), "&Help");
}

TEST(MenuBar, ItemsAnswerTheMouseTheMnemonicAndTheHotKey)
{
    const Opened window{Editor()};
    PlayFromStart();
    EXPECT_EQ(Accepted(Play({[&] { user::Click(EntryCentre(window, 1)); }})), (Events{{Event::Accepted, HelpItem}}));
    EXPECT_EQ(Accepted(Play({[] { user::Press(Key::Alt | 'F'); }, [] { user::Press('X'); }})),
              (Events{{Event::Accepted, ExitItem}}));
    EXPECT_EQ(Accepted(Play({[] { user::Press(Key::Ctrl | 'S'); }})), (Events{{Event::Accepted, SaveItem}}));
    EXPECT_EQ(Accepted(Play({[] { user::Press(Key::Alt | 'H'); }})), (Events{{Event::Accepted, HelpItem}}));
}

TEST(MenuBar, AnImmItemHearsOfItsSelectionWhileTheMenuIsOpen)
{
    const Opened window{Window("Editor", Pixels, At(40, 40, 320, 200),
                               MenuBar(SubMenu("&File", Feq(FileMenu), Item("&Open", Feq(OpenItem), Imm),
                                               Item("&Save", Feq(SaveItem)), Item("E&xit", Feq(ExitItem), Imm))))};
    PlayFromStart();
    const Events events =
        Play({[] { user::Press(Key::Alt | 'F'); }, [] { user::Press(VK_DOWN); }, [] { user::Press(VK_DOWN); },
              [] { user::Press(VK_ESCAPE); }, [] { user::Press(VK_ESCAPE); }});
    EXPECT_EQ(Only(events, {Event::Selected}), (Events{{Event::Selected, OpenItem}, {Event::Selected, ExitItem}}));
}

TEST(MenuBar, ACheckItemFollowsItsVariableBothWays)
{
    int wrap = 0;
    const Opened window{Editor(SubMenu("&View", Item("&Wrap", Feq(WrapItem), Checkable, Use(wrap))))};
    PlayFromStart();
    const HMENU view = GetSubMenu(BarOf(window), 2);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(GetMenuState(view, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(Accepted(Play({[] { user::Press(Key::Alt | 'V'); }, [] { user::Press('W'); }})),
              (Events{{Event::Accepted, WrapItem}}));
    EXPECT_EQ(wrap, 1);
    EXPECT_TRUE(GetMenuState(view, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(Get(WrapItem, Prop::Checked), "1");

    wrap = 0;
    Mor$DISPLAY(0, 0);
    EXPECT_FALSE(GetMenuState(view, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(Get(WrapItem, Prop::Checked), "");
}

TEST(MenuBar, HiddenAndDisabledItemsLeaveTheMenuAndComeBack)
{
    const Opened window{Editor()};
    PlayFromStart();
    const HMENU file = GetSubMenu(BarOf(window), 0);
    Set(SaveItem, Prop::Hide, 1);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(Get(SaveItem, Prop::Hide), "1");
    // A hidden item's hot key does nothing.
    EXPECT_EQ(Accepted(Play({[] { user::Press(Key::Ctrl | 'S'); }, [] { PostEvent(Event::Base + 0x400); }})), Events{});
    Set(SaveItem, Prop::Hide, 0);
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 1), static_cast<UINT>(0x4000 + SaveItem));

    Set(ExitItem, Prop::Disable, 1);
    EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(
        Accepted(Play({[] { user::Press(Key::Alt | 'F'); }, [] { user::Press('X'); }, [] { user::Press(VK_ESCAPE); },
                       [] { user::Press(VK_ESCAPE); }, [] { PostEvent(Event::Base + 0x400); }})),
        Events{});

    // Hiding the menu keeps the items' own states: Save stays hidden when it comes back.
    Set(SaveItem, Prop::Hide, 1);
    Set(FileMenu, Prop::Hide, 1);
    EXPECT_EQ(GetMenuItemCount(BarOf(window)), 1);
    Set(FileMenu, Prop::Hide, 0);
    ASSERT_EQ(GetMenuItemCount(BarOf(window)), 2);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(Get(SaveItem, Prop::Hide), "1");
}

// Hiding or disabling a menu reaches the items of the menus inside it: their hot keys fall silent until it comes back.
TEST(MenuBar, AHiddenOrDisabledMenuSilencesTheHotKeysOfItsInnerMenus)
{
    constexpr int RecentMenu = 30, RecentItem = 31;
    const Opened window{
        Editor(SubMenu("&Tools", Feq(RecentMenu - 1),
                       SubMenu("&Recent", Feq(RecentMenu), Item("&Last", Feq(RecentItem), HotKey(Key::Ctrl | 'R')))))};
    PlayFromStart();
    const auto pressed = [] {
        return Accepted(Play({[] { user::Press(Key::Ctrl | 'R'); }, [] { PostEvent(Event::Base + 0x400); }}));
    };
    const Events heard{{Event::Accepted, RecentItem}};
    ASSERT_EQ(pressed(), heard);
    for (const int prop : {Prop::Hide, Prop::Disable}) {
        Set(RecentMenu - 1, prop, 1);
        EXPECT_EQ(pressed(), Events{}) << prop;
        Set(RecentMenu - 1, prop, 0);
        EXPECT_EQ(pressed(), heard) << prop;
    }
    EXPECT_EQ(Get(RecentItem, Prop::Hide), "");
}

// Windows hands back the item data of an entry unchecked: only the library's own is used, and 0 with identifier 0
// stands for an entry without any.
TEST(MenuBar, OnlyTheLibrarysOwnItemDataIsMeasured)
{
    const Opened window{Editor()};
    PlayFromStart();
    const auto measure = [&](UINT id, ULONG_PTR itemData) {
        MEASUREITEMSTRUCT request{ODT_MENU, 0, id, 0, 0, itemData};
        const LRESULT result =
            SendMessageA(ScreenOf(window).hwnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&request));
        return std::pair{result, request.itemHeight};
    };
    const auto [plain, plainHeight] = measure(0, 0);
    EXPECT_EQ(plain, 1);
    EXPECT_GT(plainHeight, 0u);
    const auto [none, noneHeight] = measure(1, 1);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(noneHeight, plainHeight);
    int stranger[16]{};
    const auto [foreign, foreignHeight] = measure(0x4000 + OpenItem, reinterpret_cast<ULONG_PTR>(stranger));
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(foreignHeight, 0u);
    EXPECT_EQ(measure(5, 0).first, 0);
}

// Entries that the library did not make carry item data of their own: numbers that a program counts, window handles
// (from 0x10000 up in a young process), GDI handles and addresses. None of them is measured as one of the library's
// entries, even while the library holds many.
TEST(MenuBar, ItemDataThatProgramsAndWindowsUseLeadsToNoEntryOfTheLibrary)
{
    const Opened window{Editor()};
    PlayFromStart();
    const HWND hwnd = ScreenOf(window).hwnd;
    const auto measured = [&](ULONG_PTR itemData) {
        MEASUREITEMSTRUCT request{ODT_MENU, 0, 0x4000 + OpenItem, 0, 0, itemData};
        return SendMessageA(hwnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&request)) != 0;
    };
    constexpr int entries = 40;
    for (int item = 0; item < entries; ++item)
        ASSERT_EQ(Mor$CREATE(100 + item, static_cast<int>(ObjectType::Item), 0, 0), 100 + item);
    Play({});

    std::vector<ULONG_PTR> taken;
    for (ULONG_PTR value = 2; value < 0x20000; ++value) {
        if (measured(value))
            taken.push_back(value);
    }
    const Owned<HBRUSH> brush{CreateSolidBrush(RGB(1, 2, 3))};
    const auto address = std::make_unique<int[]>(16);
    for (const ULONG_PTR value : {reinterpret_cast<ULONG_PTR>(hwnd), reinterpret_cast<ULONG_PTR>(brush.get()),
                                  reinterpret_cast<ULONG_PTR>(address.get()), ULONG_PTR{0xFFFFFFFF}}) {
        if (measured(value))
            taken.push_back(value);
    }
    EXPECT_EQ(taken, std::vector<ULONG_PTR>{});
    for (int item = 0; item < entries; ++item)
        Mor$DESTROY(100 + item, 100 + item);
}

// Windows may hand back the item data of an entry that has gone, from a menu that outlived it. That value leads to no
// entry made later, even one that the heap gave the gone entry's memory: it is neither measured nor drawn as that one.
TEST(MenuBar, TheItemDataOfAGoneEntryLeadsToNoLaterEntry)
{
    const Opened window{Editor()};
    PlayFromStart();
    const HWND hwnd = ScreenOf(window).hwnd;
    const auto itemDataAt = [&](int position) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA;
        GetMenuItemInfoA(BarOf(window), position, TRUE, &info);
        return info.dwItemData;
    };
    const ULONG_PTR gone = itemDataAt(1);
    ASSERT_GT(gone, 1u);
    Mor$DESTROY(HelpItem, HelpItem);
    // Entries are made and destroyed again until one takes the gone entry's place in the heap, or for a while.
    constexpr int Later = 40, tries = 20;
    for (int round = 0; round < tries; ++round) {
        ASSERT_EQ(Mor$CREATE(Later, static_cast<int>(ObjectType::Item), 0, 0), Later);
        Set(Later, Prop::Text, "&Later, and longer than Help");
        Play({});
        ASSERT_EQ(GetMenuItemCount(BarOf(window)), 2);
        if (itemDataAt(1) == gone || round == tries - 1)
            break;
        Mor$DESTROY(Later, Later);
    }

    MEASUREITEMSTRUCT measure{ODT_MENU, 0, 0x4000 + HelpItem, 0, 0, gone};
    EXPECT_EQ(SendMessageA(hwnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 0);
    EXPECT_EQ(measure.itemWidth, 0u);
    const HDC dc = GetDC(hwnd);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.itemID = 0x4000 + HelpItem;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = reinterpret_cast<HWND>(BarOf(window));
    draw.hDC = dc;
    draw.rcItem = {0, 0, 40, 20};
    draw.itemData = gone;
    EXPECT_EQ(SendMessageA(hwnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), 0);
    ReleaseDC(hwnd, dc);
}

// The items of a menu take what their own FONT leaves open from the menu's.
TEST(MenuBar, ItemsInheritTheFontOfTheirMenu)
{
    constexpr int Fonts = 30, Big = 31, Bold = 32;
    const Opened window{Editor(SubMenu("F&onts", Feq(Fonts), Font("Courier New", 20), Item("&Big", Feq(Big)),
                                       Item("B&old", Feq(Bold), Font(nullptr, 0, -1, FW_BOLD))))};
    PlayFromStart();
    EXPECT_EQ(Get(Fonts, Prop::FontSize), "20");
    for (const int item : {Big, Bold}) {
        EXPECT_EQ(Get(item, Prop::FontName), "Courier New") << item;
        EXPECT_EQ(Get(item, Prop::FontSize), "20") << item;
    }
    EXPECT_EQ(Get(Bold, Prop::FontStyle), std::to_string(FW_BOLD));
    EXPECT_NE(Get(OpenItem, Prop::FontName), "Courier New");
}

// A window without a menu bar gets one for the first menu or item that the program creates in it.
TEST(MenuBar, AMenuMadeAtRunTimeInAWindowWithoutABarBringsOne)
{
    const Opened window{Window("Bare", Pixels, At(40, 40, 320, 200))};
    PlayFromStart();
    ASSERT_EQ(BarOf(window), nullptr);
    constexpr int Tools = 50, Options = 51, About = 52;
    EXPECT_EQ(Mor$CREATE(Tools, static_cast<int>(ObjectType::Menu), 0, 0), Tools);
    Set(Tools, Prop::Text, "&Tools");
    EXPECT_EQ(Mor$CREATE(Options, static_cast<int>(ObjectType::Item), Tools, 0), Options);
    EXPECT_EQ(Mor$CREATE(About, static_cast<int>(ObjectType::Item), 0, 0), About);
    Play({});
    const HMENU bar = BarOf(window);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetMenuItemID(bar, 1), static_cast<UINT>(0x4000 + About));
    const HMENU tools = GetSubMenu(bar, 0);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(GetMenuItemCount(tools), 1);
    EXPECT_EQ(GetMenuItemID(tools, 0), static_cast<UINT>(0x4000 + Options));
}

// A menu bar made at run time answers to the number that its CREATE answered, given or chosen, and so takes the entries
// made under that number.
TEST(MenuBar, OneMadeAtRunTimeAnswersToItsCreatesNumber)
{
    for (const int given : {0, 30}) {
        SCOPED_TRACE(given);
        const Opened window{Window("Bare", Pixels, At(40, 40, 320, 200))};
        PlayFromStart();
        const int bar = Mor$CREATE(given, static_cast<int>(ObjectType::MenuBar), 0, 0);
        ASSERT_NE(bar, 0);
        if (given != 0) {
            EXPECT_EQ(bar, given);
        }
        constexpr int About = 52;
        EXPECT_EQ(Mor$CREATE(About, static_cast<int>(ObjectType::Item), bar, 0), About);
        Play({});
        const HMENU shown = BarOf(window);
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(GetMenuItemCount(shown), 1);
        EXPECT_EQ(GetMenuItemID(shown, 0), static_cast<UINT>(0x4000 + About));
    }
}

TEST(MenuBar, ItemsMadeAtRunTimeTakeTheirPlaceAndMove)
{
    const Opened window{Editor()};
    PlayFromStart();
    const HMENU file = GetSubMenu(BarOf(window), 0);
    constexpr int Added = 40, Copied = 41;
    EXPECT_EQ(Mor$CREATE(Added, static_cast<int>(ObjectType::Item), FileMenu, 2), Added);
    Set(Added, Prop::Text, "&Print");
    ASSERT_EQ(GetMenuItemCount(file), 5);
    EXPECT_EQ(GetMenuItemID(file, 1), static_cast<UINT>(0x4000 + Added));
    EXPECT_EQ(Get(Added, Prop::Text), "&Print");
    EXPECT_EQ(Accepted(Play({[] { user::Press(Key::Alt | 'F'); }, [] { user::Press('P'); }})),
              (Events{{Event::Accepted, Added}}));

    // FOLLOWS moves the entry behind another of the same menu, and nowhere else.
    Set(Added, Prop::Follows, ExitItem);
    EXPECT_EQ(GetMenuItemID(file, 4), static_cast<UINT>(0x4000 + Added));
    for (const int elsewhere : {HelpItem, Added, 999}) {
        Set(Added, Prop::Follows, elsewhere);
        EXPECT_EQ(GetMenuItemID(file, 4), static_cast<UINT>(0x4000 + Added)) << elsewhere;
    }

    EXPECT_EQ(Mor$CLONE(Copied, OpenItem, FileMenu, 0, nullptr), Copied);
    EXPECT_EQ(GetMenuItemCount(file), 6);
    EXPECT_EQ(Get(Copied, Prop::Text), "&Open");

    Set(Copied, Prop::Separate, 1);
    EXPECT_EQ(Get(Copied, Prop::Separate), "1");
    EXPECT_TRUE(GetMenuState(file, 5, MF_BYPOSITION) & MF_SEPARATOR);
    Set(HelpItem, Prop::Right, 1);
    EXPECT_TRUE(GetMenuState(BarOf(window), 1, MF_BYPOSITION) & MF_RIGHTJUSTIFY);
    // CHECKED answers false for an item that is no CHECK item, whatever was set.
    Set(OpenItem, Prop::Checked, 1);
    EXPECT_EQ(Get(OpenItem, Prop::Checked), "");

    Mor$DESTROY(Added, Added);
    EXPECT_EQ(GetMenuItemCount(file), 5);
    Mor$DESTROY(FileMenu, FileMenu);
    EXPECT_EQ(GetMenuItemCount(BarOf(window)), 1);
    EXPECT_FALSE(IsMenu(file));
    // The hot keys of a destroyed menu's items go with it.
    EXPECT_EQ(Accepted(Play({[] { user::Press(Key::Ctrl | 'S'); }, [] { PostEvent(Event::Base + 0x400); }})), Events{});
}

TEST(MenuBar, AMenuTallerThanTheScreenBreaksIntoColumnsWhenItOpens)
{
    std::vector<Node> items;
    for (int n = 0; n < 120; ++n)
        items.push_back(Item("Entry " + std::to_string(n), Feq(100 + n)));
    const Opened window{Window("Long", Pixels, At(40, 40, 320, 200), MenuBar(SubMenu("&List", Feq(FileMenu), items)))};
    PlayFromStart();
    const HMENU list = GetSubMenu(BarOf(window), 0);
    int breaks = 0;
    Play({[] { user::Press(Key::Alt | 'L'); }, Until([&] {
              breaks = 0;
              for (int at = 0; at < GetMenuItemCount(list); ++at)
                  breaks += (GetMenuState(list, at, MF_BYPOSITION) & MF_MENUBARBREAK) != 0;
              return breaks > 0;
          }),
          [] { user::Press(VK_ESCAPE); }, [] { user::Press(VK_ESCAPE); }});
    EXPECT_GT(breaks, 0);
    EXPECT_FALSE(GetMenuState(list, 0, MF_BYPOSITION) & MF_MENUBARBREAK);
}

// MAX makes an item begin a new column the next time its menu is laid out, and no longer once it is cleared.
TEST(MenuBar, MaxStartsAColumnAtTheNextLayout)
{
    const Opened window{Editor()};
    PlayFromStart();
    const HMENU file = GetSubMenu(BarOf(window), 0);
    const auto breakAtSave = [&] { return (GetMenuState(file, 1, MF_BYPOSITION) & MF_MENUBARBREAK) != 0; };
    for (const bool on : {true, false}) {
        Set(SaveItem, Prop::Max, on ? 1 : 0);
        bool seen = !on;
        Play({[] { user::Press(Key::Alt | 'F'); }, Until([&] { return (seen = breakAtSave()) == on; }),
              [] { user::Press(VK_ESCAPE); }, [] { user::Press(VK_ESCAPE); }});
        EXPECT_EQ(seen, on);
    }
    EXPECT_FALSE(GetMenuState(file, 0, MF_BYPOSITION) & MF_MENUBARBREAK);
}

TEST(ContextMenus, AnEditControlsOwnMenuIsDrawnInTheLibrarysLook)
{
    char name[21] = "Ann";
    const Opened window{
        Window("Edit", Pixels, At(40, 40, 320, 200), Entry("@s20", Feq(1), At(10, 10, 150, 20), Use(name)))};
    PlayFromStart();
    int entries = 0, ownerDrawn = 0;
    Play({[&] { user::Click(user::CentreOf(HwndOf(window, 1)), user::Button::Right); }, Until([&] {
              const HWND shown = FindWindowA("#32768", nullptr);
              if (!IsWindowVisible(shown))
                  return false;
              const auto menu = reinterpret_cast<HMENU>(SendMessageA(shown, MN_GETHMENU, 0, 0));
              // Windows' edit control tells its window that the menu opens; Wine's does not, so the test does.
              SendMessageA(HwndOf(window, 1), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
              entries = GetMenuItemCount(menu);
              ownerDrawn = 0;
              for (int at = 0; at < entries; ++at) {
                  MENUITEMINFOA info{};
                  info.cbSize = sizeof info;
                  info.fMask = MIIM_FTYPE | MIIM_DATA;
                  GetMenuItemInfoA(menu, at, TRUE, &info);
                  ownerDrawn += (info.fType & MFT_OWNERDRAW) && info.dwItemData > 1;
              }
              return entries > 0;
          }),
          [] { user::Press(VK_ESCAPE); }});
    EXPECT_GT(entries, 3);
    EXPECT_EQ(ownerDrawn, entries);
}

} // namespace
