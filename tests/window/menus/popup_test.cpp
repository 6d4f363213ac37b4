#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/values.h"
#include "support/window/shown_menu.h"
#include "support/window/user_input.h"
#include "support/window/window_script.h"

#include <morvane/description.h>
#include <morvane/program_services.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What one entry of a Windows menu is, as a test can read it from outside.
struct MenuEntry {
    UINT id;
    bool popup, separator, grayed, checked, columnBreak;
};

std::vector<MenuEntry> EntriesOf(HMENU menu)
{
    std::vector<MenuEntry> entries;
    for (int at = 0; at < GetMenuItemCount(menu); ++at) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
        GetMenuItemInfoA(menu, at, TRUE, &info);
        entries.push_back({info.hSubMenu ? 0 : info.wID, info.hSubMenu != nullptr, (info.fType & MFT_SEPARATOR) != 0,
                           (info.fState & MFS_GRAYED) != 0, (info.fState & MFS_CHECKED) != 0,
                           (info.fType & MFT_MENUBARBREAK) != 0});
    }
    return entries;
}

// Whether what the user does closes the menu, or leaves it open for Escape to close after it.
enum class Leaves { Closed, Open };

// Runs POPUP with the text; once the menu shows, `user` runs on another thread with the menu's handle. The keys that
// close a menu left open come after the user's own input, so the menu sees that first.
int Popup(const std::string& text, Leaves leaves, const std::function<void(HMENU)>& user)
{
    const TestThread driver{[&] {
        if (!Eventually(ShownMenu))
            return;
        const auto menu = reinterpret_cast<HMENU>(SendMessageA(ShownMenu(), MN_GETHMENU, 0, 0));
        user(menu);
        // A menu that the user should have closed and did not is closed after the bound against a hang, so that the
        // test fails instead of hanging.
        if (leaves == Leaves::Open || !Eventually([] { return !ShownMenu(); }))
            user::Press(VK_ESCAPE);
    }};
    Push(text);
    return Mor$POPUP(NotGiven, NotGiven, 0);
}

int Popup(const std::string& text, const std::function<void(HMENU)>& user)
{
    return Popup(text, Leaves::Closed, user);
}

bool IsEntry(const MenuEntry& entry, UINT id, bool grayed = false, bool checked = false)
{
    return entry.id == id && !entry.popup && !entry.separator && entry.grayed == grayed && entry.checked == checked;
}

TEST(Popup, TheTextBecomesNumberedEntriesSubMenusAndSeparators)
{
    std::vector<MenuEntry> root, file;
    EXPECT_EQ(Popup("File{&Open|&Save}|-|~Gone|E&xit",
                    [&](HMENU menu) {
                        root = EntriesOf(menu);
                        file = EntriesOf(GetSubMenu(menu, 0));
                        user::Press('X');
                    }),
              4);
    ASSERT_EQ(root.size(), 4u);
    EXPECT_TRUE(root[0].popup);
    EXPECT_TRUE(root[1].separator);
    EXPECT_TRUE(IsEntry(root[2], 3, true));
    EXPECT_TRUE(IsEntry(root[3], 4));
    ASSERT_EQ(file.size(), 2u);
    EXPECT_TRUE(IsEntry(file[0], 1));
    EXPECT_TRUE(IsEntry(file[1], 2));

    EXPECT_EQ(Popup("File{&Open|&Save}|-|~Gone|E&xit", [](HMENU) { user::Press(VK_ESCAPE); }), 0);
}

TEST(Popup, TheUserPicksByMnemonicByKeysAndByMouse)
{
    EXPECT_EQ(Popup("&Red|&Green|&Blue", [](HMENU) { user::Press('G'); }), 2);
    // A disabled entry's mnemonic is passed over for the next entry with the letter.
    EXPECT_EQ(Popup("~&Gone|&Green", [](HMENU) { user::Press('G'); }), 2);
    EXPECT_EQ(Popup("~&Gone|&Red", Leaves::Open, [](HMENU) { user::Press('G'); }), 0);
    EXPECT_EQ(Popup("One|Two|Three", [](HMENU) { user::Press(VK_DOWN), user::Press(VK_DOWN), user::Press(VK_RETURN); }),
              2);
    EXPECT_EQ(Popup("One|Two|Three",
                    [](HMENU menu) {
                        RECT rect{};
                        GetMenuItemRect(nullptr, menu, 2, &rect);
                        user::Click({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
                    }),
              3);
}

TEST(Popup, MarkersAndBarsFollowTheGrammar)
{
    const struct {
        const char* text;
        std::vector<UINT> ids; // 0 for a separator or a sub-menu
    } cases[] = {
        {"A|B|C", {1, 2, 3}},
        {"|A", {1}},
        {"A||B", {1, 2}},
        {"A|", {1}},
        {"A|-|B", {1, 0, 2}},
        {"-x|-", {1, 0}},
        {"{A|B}|C", {1, 2}}, // an untitled sub-menu adds its entries here, and its brace ends this menu
        {"A}B", {1}},        // an unbalanced brace ends the menu early
        {"S{A|B", {0}},      // the end of the text closes the sub-menu
        {"[31296,31297]X", {1}},
        {"[9999(unclosed", {1}}, // a bad attribute list leaves an entry without text
        {"", {}},
    };
    for (const auto& row : cases) {
        std::vector<MenuEntry> entries;
        Popup(row.text, Leaves::Open, [&](HMENU menu) { entries = EntriesOf(menu); });
        std::vector<UINT> ids;
        for (const MenuEntry& entry : entries)
            ids.push_back(entry.id);
        EXPECT_EQ(ids, row.ids) << row.text;
    }
}

TEST(Popup, CheckMarksAndDisabledEntriesShow)
{
    std::vector<MenuEntry> entries;
    Popup("~Gone|+On|-Off", Leaves::Open, [&](HMENU menu) { entries = EntriesOf(menu); });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(IsEntry(entries[0], 1, true, false));
    EXPECT_TRUE(IsEntry(entries[1], 2, false, true));
    EXPECT_TRUE(IsEntry(entries[2], 3, false, false));
}

TEST(Popup, AMenuTallerThanTheScreenBreaksIntoColumns)
{
    std::string text;
    for (int n = 1; n <= 150; ++n)
        text += "Entry " + std::to_string(n) + "|";
    std::vector<MenuEntry> entries;
    Popup(text, Leaves::Open, [&](HMENU menu) { entries = EntriesOf(menu); });
    ASSERT_EQ(entries.size(), 150u);
    int breaks = 0;
    for (const MenuEntry& entry : entries)
        breaks += entry.columnBreak;
    EXPECT_FALSE(entries[0].columnBreak);
    EXPECT_GE(breaks, 1);
    // Each column is as tall as the work area allows: breaks come at even steps.
    std::vector<int> starts;
    for (std::size_t n = 0; n < entries.size(); ++n) {
        if (entries[n].columnBreak)
            starts.push_back(static_cast<int>(n));
    }
    for (std::size_t n = 1; n < starts.size(); ++n)
        EXPECT_EQ(starts[n] - starts[n - 1], starts[0]);
}

// The pop-up menus that the library makes and destroys while it is watched: how often each one made was destroyed.
struct MenuLife {
    static inline std::map<HMENU, int> destroyed;

    static HMENU WINAPI Create()
    {
        const HMENU menu = CreatePopupMenu();
        destroyed[menu] = 0;
        return menu;
    }

    static BOOL WINAPI Destroy(HMENU menu)
    {
        if (const auto found = destroyed.find(menu); found != destroyed.end())
            ++found->second;
        return DestroyMenu(menu);
    }
};

// Program code that runs while the menu shows, from a message that the system's menu loop dispatches, and raises a
// run-time error. On Windows the error leaves TrackPopupMenu by unwinding; Wine ignores an exception raised in a
// callback of its menu loop, so this stand-in for TrackPopupMenu raises it where the loop would have run that code.
constexpr int ProgramError = 42;

BOOL WINAPI TrackAndRaise(HMENU menu, UINT, int, int, int, HWND, const RECT*)
{
    if (IsMenu(menu))
        RaiseLong(ProgramError);
    return FALSE;
}

BOOL CALLBACK CountPopupWindow(HWND window, LPARAM count)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    *reinterpret_cast<int*>(count) += std::string_view{name}.starts_with("MorPopup_");
    return TRUE;
}

// The windows of this thread that the library makes to track a pop-up menu for.
int PopupWindows()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountPopupWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST(Popup, AnErrorRaisedWhileTheMenuShowsDestroysItOnceAndLeavesPopupWorking)
{
    MenuLife::destroyed.clear();
    {
        const LibraryImportDiversion create{"USER32.dll", "CreatePopupMenu", reinterpret_cast<void*>(MenuLife::Create)};
        const LibraryImportDiversion destroy{"USER32.dll", "DestroyMenu", reinterpret_cast<void*>(MenuLife::Destroy)};
        const LibraryImportDiversion track{"USER32.dll", "TrackPopupMenu", reinterpret_cast<void*>(TrackAndRaise)};
        ASSERT_TRUE(create.Diverted() && destroy.Diverted() && track.Diverted());
        Push("File{&Open|&Save}|E&xit");
        EXPECT_EQ(RaisedLong([] { Mor$POPUP(NotGiven, NotGiven, 0); }), ProgramError);
    }
    // The menu and its sub-menu are gone, by one destruction of the menu, which takes its sub-menu with it; the
    // window that the menu was tracked for is gone too.
    ASSERT_EQ(MenuLife::destroyed.size(), 2u);
    int destructions = 0;
    for (const auto& [menu, times] : MenuLife::destroyed) {
        EXPECT_FALSE(IsMenu(menu)) << menu;
        destructions += times;
    }
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(PopupWindows(), 0);

    // Nothing of the menu that was given up is looked up again: the next POPUP maps, shows and answers as ever.
    EXPECT_EQ(Popup("&Red|&Green", [](HMENU) { user::Press('G'); }), 2);
}

TEST(Popup, TheFocusComesBackToTheControlThatHadIt)
{
    using namespace decl;
    char name[21] = "";
    const Opened window{Window("Focus", Pixels, At(40, 40, 300, 160),
                               Entry("@s20", Feq(1), At(10, 10, 120, 20), Use(name)),
                               Entry("@s20", Feq(2), At(10, 40, 120, 20), Use(name)))};
    PlayFromStart({[&] { SetFocus(HwndOf(window, 2)); }});
    ASSERT_EQ(GetFocus(), HwndOf(window, 2));
    EXPECT_EQ(Popup("&One|&Two", [](HMENU) { user::Press('T'); }), 2);
    EXPECT_EQ(GetFocus(), HwndOf(window, 2));
}

} // namespace
