#include "window/frame/frame_support.h"
#include "window/frame/thread_lock_waiting.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "support/call_hold.h"
#include "support/description/probe_control.h"
#include "support/import_diversion.h"
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/values.h"
#include "support/window/mdi_client.h"
#include "support/window/menu_style.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
#include "support/caught_diagnostics.h"
#include "support/window/shown_menu.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"
#include "window/attachments/window_toolbar.h"

#include <morvane/diagnostics.h>
#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/field_statements.h>
#include <morvane/program_services.h>
#include <morvane/open_close.h>
#include <morvane/properties.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// On the window's thread, moves entry 21 after entry 23 and then says so.
void MoveOneAfterThree(MdiThread& window, std::atomic<bool>& moved)
{
    window.RunOnThread([&moved] {
        Set(21, Prop::Follows, 23);
        moved = true;
    });
}

using namespace decl;

constexpr UINT Command(int equate)
{
    return 0x4000 + equate;
}

// The command of each entry, and 0 for one that opens a sub-menu.
std::vector<UINT> CommandsOf(HMENU menu)
{
    std::vector<UINT> commands;
    for (int at = 0; at < GetMenuItemCount(menu); ++at)
        commands.push_back(GetSubMenu(menu, at) ? 0 : GetMenuItemID(menu, at));
    return commands;
}

// A frame whose bar holds a File menu.
Node FrameOfFile()
{
    return Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2)))));
}

// An MDI window whose own bar holds an Edit menu of two entries (21, 22) and a Go entry (23).
Node WindowWithEditBar()
{
    return Window(
        "Child", At(10, 10, 200, 120),
        MenuBar(SubMenu("&Edit", Feq(20), Item("&Copy", Feq(21)), Item("&Paste", Feq(22))), Item("&Go", Feq(23))));
}

// The Windows menu of the window's own bar once the window has settled and the frame shows that bar; null when the
// frame does not come to show it.
HMENU BarShownByFrame(HWND frame, MdiThread& child)
{
    if (!PumpUntil([&] { return child.Settled(); }))
        return nullptr;
    const HMENU shown = child.Window()->menuBar->winmenu();
    return PumpUntil([&] { return GetMenu(frame) == shown; }) ? shown : nullptr;
}

TEST(MdiMenus, AChildsMenusMergeWithTheFramesWhileItIsActive)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300),
                                   MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                           SubMenu("&Window", Feq(3), Std(StdAction::WindowList),
                                                   Item("&Tile", Feq(4), Std(StdAction::TileWindow))))),
                       Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(CommandsOf(own), (std::vector<UINT>{0, 0}));

    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(SubMenu("&File", Item("&Close", Feq(20))), SubMenu("&Edit", Item("&Copy", Feq(21))),
                                   Item("&Last", Feq(22), Last), Item("&First", Feq(23), First)))};
    ASSERT_TRUE(PumpUntil([&] { return child.Opened(); }));
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) && GetMenu(frame->hwnd) != own; }));
    const HMENU merged = GetMenu(frame->hwnd);
    // FIRST goes before all, the frame's menus keep their places ahead of the window's own, LAST goes after all;
    // the window's File adds its entry to the frame's File.
    EXPECT_EQ(CommandsOf(merged), (std::vector<UINT>{Command(23), 0, 0, 0, Command(22)}));
    EXPECT_EQ(CommandsOf(GetSubMenu(merged, 1)), (std::vector<UINT>{Command(2), Command(20)}));
    EXPECT_EQ(CommandsOf(GetSubMenu(merged, 3)), (std::vector<UINT>{Command(21)}));
    // Every entry is the library's to draw.
    for (int at = 0; at < GetMenuItemCount(merged); ++at) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoA(merged, at, TRUE, &info);
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << at;
    }

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
    EXPECT_EQ(CommandsOf(GetSubMenu(own, 0)), (std::vector<UINT>{Command(2)}));
}

// Notes the thread that reads the check mark of an entry of one menu, as the library does before it checks or
// unchecks it.
class CheckReader {
public:
    explicit CheckReader(HMENU menu)
    {
        watched = menu;
        reader = 0;
    }
    bool Diverted() const { return diversion.Diverted(); }
    static DWORD Reader() { return reader; }

private:
    static UINT WINAPI Reading(HMENU menu, UINT item, UINT flags)
    {
        if (menu == watched)
            reader = GetCurrentThreadId();
        return GetMenuState(menu, item, flags); // this program's own import, which is not diverted
    }

    static inline std::atomic<HMENU> watched = nullptr;
    static inline std::atomic<DWORD> reader = 0;
    LibraryImportDiversion diversion{"user32.dll", "GetMenuState", reinterpret_cast<void*>(&Reading)};
};

// An entry of the frame's menu, chosen in the bar that the frame shows for an MDI window with a bar of its own, is the
// window's copy of the entry, which is the window's thread's: that thread checks it, and the frame has its event. The
// frame does not wait for it: the window's thread may answer nothing for a long time (suspended, or in long code).
TEST(MdiMenus, AFramesEntryChosenInAWindowsMergedBarIsCheckedByTheWindowsThreadAndAcceptedByTheFrameWithoutAWait)
{
    const Opened frame{
        Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&View", Feq(1), Item("&Wrap", Feq(2), Checkable)))),
        Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    const HMENU merged = BarShownByFrame(frame->hwnd, child);
    ASSERT_NE(merged, nullptr);
    const HMENU view = GetSubMenu(merged, 0);
    ASSERT_EQ(CommandsOf(view), std::vector<UINT>{Command(2)});
    ASSERT_NE(view, GetSubMenu(ScreenOf(frame).menuBar->winmenu(), 0)) << "the window's own copy of the frame's menu";

    const CheckReader reader{view};
    ASSERT_TRUE(reader.Diverted());
    EXPECT_TRUE(child.StepDoesNotWaitForIt([&] { SendMessageA(frame->hwnd, WM_COMMAND, Command(2), 0); }))
        << "the frame waited for the window's thread";
    bool accepted = false;
    const Events events = PlayFromStart({Until([&] { return accepted; })}, [&] {
        accepted |= CurrentEventCode() == Event::Accepted;
        return Delivery::NotTaken;
    });
    EXPECT_EQ(Only(events, {Event::Accepted}), (Events{{Event::Accepted, 2}}));
    EXPECT_TRUE(GetMenuState(view, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(CheckReader::Reader(), GetWindowThreadProcessId(child.Hwnd(), nullptr));

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// What the program does to the frame's menus reaches the merged menus of the MDI windows of other threads.
// Notes the thread that shows the help for a window and what it shows, and the window whose help is closed.
class HelpThreads final : public HelpService {
public:
    HelpThreads() : previous{std::exchange(helpService, this)} {}
    ~HelpThreads() { helpService = previous; }

    void EnsureHelpHook() override {}
    bool ShowHelpForId(HWND owner, const std::string& id) override
    {
        shownId = id;
        shownFor = owner;
        shownOn = GetCurrentThreadId();
        return true;
    }
    bool ShowHelpKey(HWND owner, const std::string& key) override { return ShowHelpForId(owner, key); }
    bool ShowHelpIndex(HWND) override { return false; }
    bool ShowHelpOnHelp(HWND) override { return false; }
    void CloseHelpForWindow(HWND owner) override { closedFor = owner; }
    bool GetEngineProperty(int) override { return false; }
    bool SetEngineProperty(int, const char*) override { return false; }
    void SetHelpFile(const std::string&) override {}

    std::string shownId; // set before shownOn
    std::atomic<HWND> shownFor = nullptr;
    std::atomic<DWORD> shownOn = 0;
    std::atomic<HWND> closedFor = nullptr;

private:
    HelpService* const previous;
};

// The STD help entry of an MDI window's own menu, chosen in the frame's bar on the frame's thread, shows the window's
// help from the window's own thread, which reads the window's fields for it; the window closes that help as it goes.
TEST(MdiMenus, AChildsHelpEntryChosenInTheFramesBarShowsTheHelpOnTheChildsThread)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    HelpThreads help;
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(SubMenu("&Help", Item("&Contents", Feq(21), Std(StdAction::Help)))))};
    ASSERT_NE(BarShownByFrame(frame->hwnd, child), nullptr);
    const HWND window = child.Hwnd();

    SendMessageA(frame->hwnd, WM_COMMAND, Command(21), 0);
    // The window's loop has dealt with everything that it was posted by the time it next runs an action.
    ASSERT_TRUE(child.RunAndWait([] {}));
    EXPECT_EQ(help.shownFor, window);
    EXPECT_EQ(help.shownOn, GetWindowThreadProcessId(window, nullptr));

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(help.closedFor, window);
}

// The STD entries of an MDI window's own bar that need the window (its help, its close) or its focused control (a cut
// from its ENTRY), chosen in the frame's bar, go to the window's thread without the frame waiting for that thread,
// which may answer nothing for a long time: held in the program's hook for the thread lock, suspended or in long code.
// Once free, the window's thread runs them in the order chosen: the help shows, the cut takes the text, and the close
// updates the ENTRY's variable and ends the window.
TEST(MdiMenus, AChildsStandardEntriesChosenInTheFramesBarDoNotWaitForTheChildsThread)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    HelpThreads help;
    std::array<char, 10> name{'A', 'n', 'n', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    MdiThread child{Window(
        "Child", At(10, 10, 200, 120),
        MenuBar(SubMenu("&Edit", Item("Cu&t", Feq(21), Std(StdAction::Cut)),
                        Item("&Help", Feq(22), Std(StdAction::Help)), Item("&Close", Feq(23), Std(StdAction::Close)))),
        Entry("@s10", Feq(1), At(4, 4, 60, 12), Use(name)))};
    ASSERT_NE(BarShownByFrame(frame->hwnd, child), nullptr);
    const HWND window = child.Hwnd();
    const DWORD windowThread = GetWindowThreadProcessId(window, nullptr);
    std::array<char, 16> shown{};
    ASSERT_TRUE(child.RunAndWait([&] {
        const HWND entry = GetControlByEquate(child.Window(), 1)->hwnd;
        SetFocus(entry);
        SendMessageA(entry, EM_SETSEL, 0, -1);
        GetWindowTextA(entry, shown.data(), static_cast<int>(shown.size()));
    }));
    ASSERT_STREQ(shown.data(), "Ann");

    EXPECT_TRUE(child.StepDoesNotWaitForIt([&] {
        for (const int equate : {21, 22, 23})
            SendMessageA(frame->hwnd, WM_COMMAND, Command(equate), 0);
    })) << "the frame waited for the window's thread";
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(help.shownFor, window);
    EXPECT_EQ(help.shownOn, windowThread);
    EXPECT_EQ(std::string(name.data(), name.size()), std::string(10, ' ')) << "the cut did not take the text";
}

// On the frame's thread, as the frame runs the command of entry 22: has the bar's thread move entry 21 after entry 23,
// and waits for it, as the program's code that a command runs may wait for an MDI window's thread.
class MovesTheBarInItsCommand final : public StaticWatch<MovesTheBarInItsCommand> {
public:
    static LRESULT Watched(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_COMMAND && LOWORD(wParam) == Command(22) && mover) {
            MoveOneAfterThree(*std::exchange(mover, nullptr), moved);
            movedInCommand = PumpUntil([] { return moved.load(); });
        }
        return Previous(window, id, wParam, lParam);
    }

    static inline MdiThread* mover = nullptr;
    static inline std::atomic<bool> moved = false;
    static inline bool movedInCommand = false;
};

// The hot key of an entry of the bar that the frame shows, an MDI window's, reaches the frame's loop (the focus is in
// the frame): the frame looks the key up under a use of the bar and sends the command once the use has ended, so the
// program's code in the command may wait for the window's thread to change the bar. Under the use the change would
// wait for the frame, and the frame for the change.
TEST(MdiMenus, TheFramesHotKeyOfAnMdiWindowsBarRunsItsCommandWithoutHoldingTheBar)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{
        Window("Child", At(10, 10, 200, 120),
               MenuBar(SubMenu("&Edit", Feq(21), Item("&Find", Feq(22), HotKey(VK_F2))), SubMenu("&View", Feq(23))))};
    ASSERT_NE(BarShownByFrame(frame->hwnd, child), nullptr);
    MovesTheBarInItsCommand::mover = &child;
    MovesTheBarInItsCommand::Watch(frame->hwnd);

    MSG key{frame->hwnd, WM_KEYDOWN, VK_F2, 0, 0, {}};
    EXPECT_TRUE(ScreenOf(frame).AlertKeys(key));
    EXPECT_EQ(MovesTheBarInItsCommand::mover, nullptr) << "the key sent no command";
    EXPECT_TRUE(MovesTheBarInItsCommand::movedInCommand) << "the frame held the bar while it ran the command";
    // The window's loop has dealt with everything that it was posted by the time it next runs an action.
    ASSERT_TRUE(child.RunAndWait([] {}));
    EXPECT_EQ(Only(child.Heard(), {Event::Accepted}), (Events{{Event::Accepted, 22}}));
}

// HELP on the frame's thread shows the help of the active MDI window, which is another thread's: the window notes it on
// its own thread and closes it as it goes.
TEST(MdiMenus, HelpThatTheFramesThreadShowsForAnotherThreadsActiveChildGoesWithTheChild)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    HelpThreads help;
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_NE(BarShownByFrame(frame->hwnd, child), nullptr);
    const HWND window = child.Hwnd();

    Push("Totals", "");
    Mor$HELP(false);
    EXPECT_EQ(help.shownFor, window);

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(help.closedFor, window);
}

// F1 in an MDI window with no help of its own shows the frame's help as the frame's thread has it when the window asks:
// that thread copies it. The window asks while the frame's thread takes no messages, and that thread changes its help
// once it is asked, before it answers.
TEST(MdiMenus, F1InAnMdiWindowWithoutHelpShowsTheFramesHelpAsTheFramesThreadHasIt)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    Set(frame.get(), Prop::Hlp, "~before");
    HelpThreads help;
    const Owned<HANDLE> frameWaits{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> answered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));

    std::atomic<bool> ready = false;
    child.RunOnThread([&] {
        ready = true;
        WaitForSingleObject(frameWaits.get(), hangBound);
        SendMessageA(child.Hwnd(), QUERY_HELP, 0, 0); // what F1 asks of the window
        SetEvent(answered.get());
    });
    ASSERT_TRUE(PumpUntil([&] { return ready.load(); }));
    SetEvent(frameWaits.get());
    // Until the window's thread sends to this one, or has shown the help without asking.
    const HANDLE shownWithoutAsking = answered.get();
    ASSERT_NE(MsgWaitForMultipleObjects(1, &shownWithoutAsking, FALSE, hangBound, QS_SENDMESSAGE), WAIT_TIMEOUT);
    Set(frame.get(), Prop::Hlp, "~after");
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(answered.get(), 0) == WAIT_OBJECT_0; }));
    EXPECT_EQ(help.shownFor, child.Hwnd());
    EXPECT_EQ(help.shownId, "~after");

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

TEST(MdiMenus, EntriesThatTheFrameMakesHidesAndDestroysChangeTheMergedMenus)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Opened() && GetMenu(frame->hwnd) != nullptr; }));
    const auto fileEntries = [&] { return CommandsOf(GetSubMenu(GetMenu(frame->hwnd), 0)); };
    ASSERT_TRUE(PumpUntil([&] { return CommandsOf(GetMenu(frame->hwnd)).size() == 2; }));

    const int added = Mor$CREATE(0, static_cast<int>(ObjectType::Item), 1, 0);
    EXPECT_EQ(added, -1);
    EXPECT_TRUE(PumpUntil([&] {
        return fileEntries() == std::vector<UINT>{Command(2), Command(-1)};
    })) << fileEntries().size();
    Mor$HIDE(added, 0);
    EXPECT_TRUE(PumpUntil([&] { return fileEntries() == std::vector<UINT>{Command(2)}; })) << fileEntries().size();
    Mor$UNHIDE(added, 0);
    EXPECT_TRUE(PumpUntil([&] { return fileEntries().size() == 2; }));
    Mor$DESTROY(added, 0);
    EXPECT_TRUE(PumpUntil([&] { return fileEntries() == std::vector<UINT>{Command(2)}; })) << fileEntries().size();

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

TEST(MdiMenus, AnEntryThatAnMdiWindowMakesInTheFramesMenuGoesToItsOwnCopy)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    int made = 0;
    bool sharedBefore = false, sharedAfter = true;
    ASSERT_TRUE(child.RunAndWait([&] {
        sharedBefore = child.Window()->menuBar == ScreenOf(frame).menuBar;
        made = Mor$CREATE(30, static_cast<int>(ObjectType::Item), 1, 0);
        sharedAfter = child.Window()->menuBar == ScreenOf(frame).menuBar;
    }));
    EXPECT_TRUE(sharedBefore);
    EXPECT_EQ(made, 30);
    EXPECT_FALSE(sharedAfter);
    EXPECT_EQ(frame->GetFieldData(30), nullptr);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

TEST(MdiMenus, AMenuBarThatAnMdiWindowCreatesMergesWithTheFramesInPlaceOfSharingIt)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    int bar = 0, entry = 0;
    ASSERT_TRUE(child.RunAndWait([&] {
        bar = Mor$CREATE(0, static_cast<int>(ObjectType::MenuBar), 0, 0);
        entry = Mor$CREATE(40, static_cast<int>(ObjectType::Item), 0, 0);
    }));
    EXPECT_NE(bar, 0);
    EXPECT_EQ(entry, 40);
    EXPECT_NE(child.Window()->menuBar, ScreenOf(frame).menuBar);
    EXPECT_EQ(frame->GetFieldData(40), nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        return CommandsOf(GetMenu(frame->hwnd)) == std::vector<UINT>{0, Command(40)};
    })) << CommandsOf(GetMenu(frame->hwnd)).size();
    // The bar answers to the number that its CREATE answered.
    int under = 0;
    ASSERT_TRUE(child.RunAndWait([&] { under = Mor$CREATE(41, static_cast<int>(ObjectType::Item), bar, 0); }));
    EXPECT_EQ(under, 41);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A menu bar that the frame makes while it runs, by CREATE or for its first entry, is the frame's, as a declared one
// is: the frame shows it while it is active itself, and while an MDI window without a bar of its own is, which shares
// it and holds its entries, whether the window opened before the bar was made or after.
TEST(MdiMenus, OneThatTheFrameMakesWhileItRunsIsSharedByMdiWindowsWithoutTheirOwnAndShown)
{
    struct Row {
        const char* name;
        bool byCreate;
        bool windowBefore;
    };
    for (const Row& row : {Row{"made by CREATE while an MDI window opened before is active", true, true},
                           Row{"made for the frame's first entry while the frame is active", false, false}}) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        std::optional<MdiThread> before;
        if (row.windowBefore) {
            before.emplace(Window("Before", At(10, 10, 200, 120)));
            ASSERT_TRUE(MadeActive(frame->hwnd, *before));
        }
        const int bar = row.byCreate ? Mor$CREATE(0, static_cast<int>(ObjectType::MenuBar), 0, 0) : 0;
        if (row.byCreate) {
            ASSERT_NE(bar, 0);
        }
        const int entry = Mor$CREATE(0, static_cast<int>(ObjectType::Item), bar, 0);
        ASSERT_NE(entry, 0);
        WindowMenuBar* const made = ScreenOf(frame).menuBar;
        ASSERT_TRUE(made);
        const HMENU shown = made->winmenu();
        const auto showsIt = [&] {
            return GetMenu(frame->hwnd) == shown && CommandsOf(shown) == std::vector<UINT>{Command(entry)};
        };
        if (!row.windowBefore) {
            EXPECT_TRUE(PumpUntil(showsIt));
        }

        MdiThread after{Window("After", At(40, 40, 200, 120))};
        for (MdiThread* child : {before ? &*before : nullptr, &after}) {
            if (!child)
                continue;
            SCOPED_TRACE(child == &after ? "the window opened after" : "the window opened before");
            HeldOfFrame held;
            ASSERT_EQ(ActiveAndHolding(frame->hwnd, *child, entry, held), "");
            EXPECT_EQ(held.menuBar, made);
            EXPECT_TRUE(held.knowsField);
            EXPECT_TRUE(PumpUntil(showsIt));
        }
        after.Finish();
        if (before)
            before->Finish();
        ASSERT_TRUE(PumpUntil([&] { return after.Ended() && (!before || before->Ended()); }));
    }
}

// An MDI window with a bar and a toolbar of its own, opened while the frame had neither, takes the entries and the
// buttons that the frame makes later under its bars' numbers into its own bars, where it has them itself: at the top of
// its menu bar and on its toolbar, whatever those numbers name among its own fields. They go where a merge at open puts
// the frame's, ahead of the window's own, in the bar, on the toolbar and in the order of the toolbar's windows; the
// button stands where it stands on the frame's toolbar, clear of the window's own. The frame's bars are then what it
// shows while the window is active, the window's own bars with the frame's in them.
TEST(MdiMenus, AWindowWithBarsOfItsOwnTakesInWhatTheFrameMakesLaterUnderItsBarsNumbers)
{
    struct Row {
        const char* name;
        int ownMenu;
        int ownButton;
    };
    for (const Row& row : {Row{"the window's own fields numbered apart from the frame's bars", 20, 22},
                           Row{"the window's own menu and button numbered as the frame's bars", 1, 2}}) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        MdiThread child{Window("Own", At(10, 10, 200, 120),
                               MenuBar(SubMenu("&Edit", Feq(row.ownMenu), Item("&Copy", Feq(21)))),
                               ToolBar(At(0, 0, 100, 20), Button("Print", Feq(row.ownButton), At(60, 2, 40, 14))))};
        ASSERT_TRUE(MadeActive(frame->hwnd, child));
        const int bar = Mor$CREATE(0, static_cast<int>(ObjectType::MenuBar), 0, 0);
        const int menu = Mor$CREATE(0, static_cast<int>(ObjectType::Menu), bar, 0);
        const int item = Mor$CREATE(0, static_cast<int>(ObjectType::Item), menu, 0);
        const int tools = Mor$CREATE(0, static_cast<int>(ObjectType::ToolBar), 0, 0);
        const int button = Mor$CREATE(0, static_cast<int>(ObjectType::Button), tools, 0);
        ASSERT_EQ(std::vector({bar, tools}), std::vector({1, 2})) << "the numbers that the second row shares";
        ASSERT_NE(item, 0);
        ASSERT_NE(button, 0);

        // Each button's rectangle on its toolbar, in the order of the list and in that of the toolbar's windows.
        const auto placeOn = [](HWND toolbar, HWND button) {
            RECT place{};
            GetWindowRect(button, &place);
            MapWindowPoints(nullptr, toolbar, reinterpret_cast<POINT*>(&place), 2);
            return place;
        };
        // The window's thread takes the frame's copies as it comes to the messages that announce them, and it may come
        // to what this test asks of it first, in a look for that begun before they were posted: the button's window
        // on its toolbar shows that the copy has been made.
        HWND toolbar = nullptr;
        ASSERT_TRUE(child.RunAndWait([&] { toolbar = child.Window()->toolbar->ToolbarHwnd(); }));
        ASSERT_TRUE(PumpUntil([&] { return GetDlgItem(toolbar, ControlIdBase + button) != nullptr; }))
            << "the frame's button never reached the window's toolbar";
        HMENU own = nullptr;
        std::vector<int> buttons, windows;
        std::vector<RECT> places;
        ASSERT_TRUE(child.RunAndWait([&] {
            own = child.Window()->menuBar->winmenu();
            for (const field* made : child.Window()->toolbar->Controls().children()) {
                buttons.push_back(made->feq);
                places.push_back(placeOn(toolbar, AsControl(const_cast<field*>(made))->hwnd));
            }
            for (HWND shown = GetWindow(toolbar, GW_CHILD); shown; shown = GetWindow(shown, GW_HWNDNEXT))
                windows.push_back(GetDlgCtrlID(shown) - ControlIdBase);
        }));
        EXPECT_EQ(buttons, (std::vector{button, row.ownButton}));
        EXPECT_EQ(windows, buttons) << "the order of the toolbar's windows";
        ASSERT_EQ(places.size(), 2u);
        const HWND frameButton = GetControlByEquate(frame.get(), button)->hwnd;
        const RECT onFrame = placeOn(GetParent(frameButton), frameButton);
        EXPECT_TRUE(EqualRect(&places[0], &onFrame)) << places[0].left << "," << places[0].right;
        RECT both{};
        EXPECT_FALSE(IntersectRect(&both, &places[0], &places[1])) << places[0].right << " > " << places[1].left;
        ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own && CommandsOf(own).size() == 2; }))
            << CommandsOf(own).size();
        EXPECT_EQ(CommandsOf(GetSubMenu(own, 0)), std::vector<UINT>{Command(item)});
        EXPECT_EQ(CommandsOf(GetSubMenu(own, 1)), std::vector<UINT>{Command(21)});
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    }
}

// Notes the changes that the library makes to the Windows menus that stand on the frame (the bar that the frame shows,
// and its menus), with the thread that makes each.
class FrameMenuChanges {
public:
    explicit FrameMenuChanges(HWND frame)
    {
        const std::scoped_lock held{lock};
        shownBy = frame;
        noted.clear();
    }
    FrameMenuChanges(const FrameMenuChanges&) = delete;
    ~FrameMenuChanges()
    {
        const std::scoped_lock held{lock};
        shownBy = nullptr;
    }

    bool Diverted() const
    {
        return inserts.Diverted() && removals.Diverted() && deletions.Diverted() && modifications.Diverted() &&
               settings.Diverted() && enablings.Diverted() && checks.Diverted();
    }
    // The changes noted since the last time that ran on a thread other than `thread`, and how many there were in all.
    std::pair<std::vector<std::string>, std::size_t> Take(DWORD thread)
    {
        const std::scoped_lock held{lock};
        std::vector<std::string> off;
        for (const auto& [function, on] : noted) {
            if (on != thread)
                off.push_back(std::string(function) + " on thread " + std::to_string(on));
        }
        return {off, std::exchange(noted, {}).size()};
    }

private:
    template <int Slot, typename Signature>
    class Noted;

    template <int Slot, typename Result, typename... Arguments>
    class Noted<Slot, Result WINAPI(HMENU, Arguments...)> {
    public:
        explicit Noted(const char* function)
        {
            name = function;
            original = reinterpret_cast<Result(WINAPI*)(HMENU, Arguments...)>(
                reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), function)));
            diversion.emplace("user32.dll", function, reinterpret_cast<void*>(&Noting));
        }
        bool Diverted() const { return diversion->Diverted(); }

    private:
        static Result WINAPI Noting(HMENU menu, Arguments... arguments)
        {
            Note(name, menu);
            return original(menu, arguments...);
        }
        static inline const char* name = nullptr;
        static inline Result(WINAPI* original)(HMENU, Arguments...) = nullptr;
        std::optional<LibraryImportDiversion> diversion;
    };

    static bool Holds(HMENU shown, HMENU menu, int depth)
    {
        if (shown == menu)
            return true;
        for (int at = 0; depth > 0 && at < GetMenuItemCount(shown); ++at) {
            if (const HMENU sub = GetSubMenu(shown, at); sub && Holds(sub, menu, depth - 1))
                return true;
        }
        return false;
    }

    static void Note(const char* function, HMENU menu)
    {
        const std::scoped_lock held{lock};
        if (const HMENU shown = shownBy ? GetMenu(shownBy) : nullptr; shown && Holds(shown, menu, 3))
            noted.emplace_back(function, GetCurrentThreadId());
    }

    static inline std::mutex lock;
    static inline HWND shownBy = nullptr;
    static inline std::vector<std::pair<const char*, DWORD>> noted;
    Noted<0, BOOL WINAPI(HMENU, UINT, UINT, UINT_PTR, LPCSTR)> inserts{"InsertMenuA"};
    Noted<1, BOOL WINAPI(HMENU, UINT, UINT)> removals{"RemoveMenu"};
    Noted<2, BOOL WINAPI(HMENU, UINT, UINT)> deletions{"DeleteMenu"};
    Noted<3, BOOL WINAPI(HMENU, UINT, UINT, UINT_PTR, LPCSTR)> modifications{"ModifyMenuA"};
    Noted<4, BOOL WINAPI(HMENU, UINT, BOOL, LPCMENUITEMINFOA)> settings{"SetMenuItemInfoA"};
    Noted<5, BOOL WINAPI(HMENU, UINT, UINT)> enablings{"EnableMenuItem"};
    Noted<6, DWORD WINAPI(HMENU, UINT, UINT)> checks{"CheckMenuItem"};
};

// The system draws the frame's bar, and tracks its menus, on the frame's thread without holding anything of them: an
// MDI window's thread that changes the bar while the frame shows it has the frame's thread make each change.
TEST(MdiMenus, AWindowsThreadChangesTheBarThatTheFrameShowsOnlyOnTheFramesThread)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{WindowWithEditBar()};
    const HMENU shown = BarShownByFrame(frame->hwnd, child);
    ASSERT_NE(shown, nullptr);
    FrameMenuChanges changes{frame->hwnd};
    ASSERT_TRUE(changes.Diverted());

    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"an item made in the bar", [] { Mor$CREATE(40, static_cast<int>(ObjectType::Item), 0, 0); }},
        {"an item made in a menu", [] { Mor$CREATE(41, static_cast<int>(ObjectType::Item), 20, 0); }},
        {"a new text", [] { Set(21, Prop::Text, "C&ut"); }},
        {"DISABLE", [] { Mor$DISABLE(22, 22); }},
        {"ENABLE", [] { Mor$ENABLE(22, 22); }},
        {"HIDE", [] { Mor$HIDE(23, 23); }},
        {"UNHIDE", [] { Mor$UNHIDE(23, 23); }},
        {"FOLLOWS", [] { Set(21, Prop::Follows, 22); }},
        {"RIGHT", [] { Set(23, Prop::Right, 1); }},
        {"DESTROY", [] { Mor$DESTROY(40, 41); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(child.RunAndWait(step.act));
        const auto [offThread, count] = changes.Take(GetCurrentThreadId());
        EXPECT_EQ(offThread, std::vector<std::string>{});
        EXPECT_GT(count, 0u) << "the step changed nothing on the frame";
    }
    EXPECT_EQ(GetMenu(frame->hwnd), shown);
    EXPECT_EQ(CommandsOf(GetSubMenu(shown, 1)), (std::vector<UINT>{Command(22), Command(21)}));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The frame comes to show the bar of an MDI window whose thread is changing it there, while the frame does not show
// it yet, and waits for that change answering what other threads send; what it answers may take the window list,
// which is taken before the frame's bars: the frame waits holding none of them. The change runs wholly on the window's
// thread, and the frame then shows the bar of the window that the answered report made active.
TEST(MdiMenus, TheFrameThatWaitsToShowABarWhileItsWindowChangesItAnswersReportsOutsideTheBarsLock)
{
    constexpr WPARAM barsChanged = 2; // the report of QUERY_CHILDACTIVATE that a child's bars changed
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread first{Window("First", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled(); }));
    MdiThread second{Window("Second", At(40, 40, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    const HMENU secondShown = BarShownByFrame(frame->hwnd, second);
    ASSERT_NE(secondShown, nullptr);
    // A bar made while another window is active stands in no frame yet.
    ASSERT_TRUE(first.RunAndWait([] {
        Mor$CREATE(0, static_cast<int>(ObjectType::MenuBar), 0, 0);
        Mor$CREATE(40, static_cast<int>(ObjectType::Item), 0, 0);
    }));
    const HMENU firstMenu = first.Window()->menuBar->winmenu();
    ASSERT_NE(firstMenu, nullptr);
    ASSERT_EQ(GetMenu(frame->hwnd), secondShown);

    // The change goes on once the frame has answered the report.
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> changing = false;
    const CallHold<BOOL WINAPI(HMENU, UINT, UINT)> hold{
        "EnableMenuItem",
        [&] {
            changing = true;
            WaitForSingleObject(letGo.get(), hangBound);
        },
        [firstMenu](HMENU menu, UINT, UINT) { return menu == firstMenu; }};
    ASSERT_TRUE(hold.Diverted());
    hold.Arm(GetWindowThreadProcessId(first.Hwnd(), nullptr));
    std::atomic<bool> changed = false;
    first.RunOnThread([&] {
        Mor$DISABLE(40, 40);
        changed = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return changing.load(); }));

    const WaitWatch waits;
    ASSERT_TRUE(waits.Diverted());
    std::atomic<bool> answered = false;
    std::thread reporter{[&] {
        WaitServingSentMessages([&] { return waits.Waited(); });
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutA(frame->hwnd, QUERY_CHILDACTIVATE, barsChanged,
                                       reinterpret_cast<LPARAM>(second.Hwnd()), SMTO_NORMAL, hangBound, &result) != 0;
        SetEvent(letGo.get());
    }};
    waits.Arm();
    static_cast<FrameScreen*>(&ScreenOf(frame))->RequestSetBars(first.Window(), false);
    reporter.join();

    EXPECT_TRUE(answered);
    ASSERT_TRUE(PumpUntil([&] { return changed.load(); }));
    EXPECT_NE(GetMenuState(firstMenu, Command(40), MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == secondShown; }));
    first.Finish();
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

// What the frame's thread makes in its own bar each MDI window's thread repeats in its copy, which the frame may be
// showing: that change too is made on the frame's thread.
TEST(MdiMenus, AnEntryThatTheFrameMakesReachesTheWindowsBarThatItShowsThroughTheFramesThread)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    const HMENU shown = BarShownByFrame(frame->hwnd, child);
    ASSERT_NE(shown, nullptr);
    FrameMenuChanges changes{frame->hwnd};
    ASSERT_TRUE(changes.Diverted());
    EXPECT_EQ(Mor$CREATE(30, static_cast<int>(ObjectType::Item), 1, 0), 30);
    const auto fileEntries = [&] { return CommandsOf(GetSubMenu(shown, 0)); };
    EXPECT_TRUE(PumpUntil([&] {
        return fileEntries() == std::vector<UINT>{Command(2), Command(30)};
    })) << fileEntries().size();
    const auto [offThread, count] = changes.Take(GetCurrentThreadId());
    EXPECT_EQ(offThread, std::vector<std::string>{});
    EXPECT_GT(count, 0u);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Counts the calls that the library hands to the frame's thread from other threads, in all and until the frame's
// thread is told to be back.
class FrameCallsHanded {
public:
    FrameCallsHanded() : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Sending)}
    {
        frameThread = GetCurrentThreadId();
        threads.clear();
        senders.clear();
        count = 0;
        whileAway = 0;
        back = false;
    }
    FrameCallsHanded(const FrameCallsHanded&) = delete;
    bool Diverted() const { return diversion.Diverted(); }
    void Back() const { back = true; }
    int Count() const { return count.load(); }
    int WhileAway() const { return whileAway.load(); }
    bool HandedBy(DWORD thread) const
    {
        const std::scoped_lock held{lock};
        return std::ranges::find(threads, thread) != threads.end();
    }
    // Whether the thread has sent the frame work that it does not wait for.
    bool SentWorkBy(DWORD thread) const
    {
        const std::scoped_lock held{lock};
        return std::ranges::find(senders, thread) != senders.end();
    }

private:
    static BOOL WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == QUERY_FRAMECALL && lParam != 0 && GetCurrentThreadId() != frameThread) {
            ++count;
            if (!back)
                ++whileAway;
            const std::scoped_lock held{lock};
            threads.push_back(GetCurrentThreadId());
        } else if (id == QUERY_MDIDEFAULT) {
            const std::scoped_lock held{lock};
            senders.push_back(GetCurrentThreadId());
        }
        return SendNotifyMessageA(window, id, wParam, lParam);
    }
    static inline std::mutex lock;
    static inline std::vector<DWORD> threads;
    static inline std::vector<DWORD> senders;
    static inline std::atomic<int> count = 0;
    static inline std::atomic<int> whileAway = 0;
    static inline std::atomic<bool> back = false;
    static inline DWORD frameThread = 0;
    LibraryImportDiversion diversion;
};

// A frame whose thread is away from its messages (a long report, say) holds up an MDI window's changes of the bar it
// shows until it comes back: the window's thread hands the first one over and waits for it, and makes none of them on
// its own thread meanwhile, where the frame's thread might be walking the bar's entries.
TEST(MdiMenus, AWindowsChangesOfTheShownBarWaitForAFrameThatIsAway)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22))))};
    const HMENU shown = BarShownByFrame(frame->hwnd, child);
    ASSERT_NE(shown, nullptr);
    const FrameCallsHanded handed;
    ASSERT_TRUE(handed.Diverted());
    constexpr int changes = 8;
    std::atomic<bool> started = false, done = false;
    const Owned<HANDLE> away{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    child.RunOnThread([&] {
        started = true;
        WaitForSingleObject(away.get(), hangBound);
        for (int n = 0; n < changes; ++n)
            Set(21 + n % 2, Prop::Text, n % 4 < 2 ? "&Changed" : "&Again");
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    {
        FrameMenuChanges whileAway{frame->hwnd};
        ASSERT_TRUE(whileAway.Diverted());
        // The frame's thread is away from its messages while the window's thread makes its changes: it has handed
        // the first one over, and stays away until the window's thread, waiting for it, has answered a message that
        // another thread sent it after that. Sent from the frame's thread, the message would let it take the call.
        SetEvent(away.get());
        ASSERT_TRUE(Eventually([&] { return handed.WhileAway() > 0; }));
        std::atomic<bool> answered = false;
        {
            const TestThread asker{[&] {
                DWORD_PTR result = 0;
                answered = SendMessageTimeoutA(child.Hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &result) != 0;
            }};
        }
        EXPECT_TRUE(answered.load()) << "the window's thread did not answer while it waited for the frame";
        EXPECT_FALSE(done.load()) << "the window's changes went on without the frame";
        handed.Back();
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        EXPECT_EQ(whileAway.Take(GetCurrentThreadId()).first, std::vector<std::string>{});
    }
    EXPECT_EQ(handed.WhileAway(), 1);
    const int before = handed.Count();
    Play({});
    FrameMenuChanges onFrame{frame->hwnd};
    ASSERT_TRUE(onFrame.Diverted());
    ASSERT_TRUE(child.RunAndWait([] { Set(21, Prop::Text, "&Back"); }));
    const auto [offThread, count] = onFrame.Take(GetCurrentThreadId());
    EXPECT_EQ(offThread, std::vector<std::string>{});
    EXPECT_GT(count, 0u);
    EXPECT_GT(handed.Count(), before);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A frame whose thread stays away past the bound against a hang does not lose the change: the window's thread
// reports the wait once and waits on, and the frame makes the change when it comes back, so that the bar it shows
// and the window's model of it agree.
TEST(MdiMenus, AChangeOfTheShownBarWaitsOnForTheFramePastTheBoundAgainstAHang)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(Item("&One", Feq(21))))};
    const HMENU shown = BarShownByFrame(frame->hwnd, child);
    ASSERT_NE(shown, nullptr);
    const FrameCallsHanded handed;
    ASSERT_TRUE(handed.Diverted());
    FrameMenuChanges changes{frame->hwnd};
    ASSERT_TRUE(changes.Diverted());
    CaughtDiagnostics log{"frame_call_hang.log"};
    std::atomic<bool> started = false, done = false;
    const Owned<HANDLE> away{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    child.RunOnThread([&] {
        started = true;
        WaitForSingleObject(away.get(), hangBound);
        Set(21, Prop::Text, "&Changed");
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    SetEvent(away.get());
    ASSERT_TRUE(Eventually([&] { return handed.WhileAway() > 0; }));
    // The frame's thread is away from its messages past the bound, until the window's thread has reported its wait;
    // three times the bound ends a hang.
    constexpr char report[] = "has not come to a call";
    Eventually([&] { return log.SoFar().find(report) != std::string::npos; }, 3 * hangBound);
    EXPECT_FALSE(done.load()) << "the change ended without the frame";
    handed.Back();
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    const auto [offThread, count] = changes.Take(GetCurrentThreadId());
    EXPECT_EQ(offThread, std::vector<std::string>{});
    EXPECT_GT(count, 0u) << "the change was dropped";
    const std::string reported = log.Text();
    EXPECT_NE(reported.find(report), std::string::npos) << reported;
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Stands in for the system's delivery of the calls handed to the frame's thread, and refuses the first that another
// thread hands over once armed, as the system may refuse to deliver a message.
class FrameCallRefused {
public:
    FrameCallRefused() : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Sending)}
    {
        frameThread = GetCurrentThreadId();
        armed = false;
        refusals = 0;
    }
    FrameCallRefused(const FrameCallRefused&) = delete;
    bool Diverted() const { return diversion.Diverted(); }
    void Arm() const { armed = true; }
    int Refusals() const { return refusals.load(); }

private:
    static BOOL WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == QUERY_FRAMECALL && GetCurrentThreadId() != frameThread && armed.exchange(false)) {
            ++refusals;
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        return SendNotifyMessageA(window, id, wParam, lParam);
    }
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<int> refusals = 0;
    static inline DWORD frameThread = 0;
    LibraryImportDiversion diversion;
};

// The system refuses the message that hands an MDI window's change of the bar that the frame shows to the frame's
// thread. The change is neither dropped nor made on the window's thread: the frame's thread makes it all the same, by
// the time the change returns, and the bar that the frame shows ends as the window's model has it. Dropped, an entry
// made, hidden, shown again, dimmed or destroyed stayed as it was in the shown bar, and the frame's later passes over
// the bar did not mend it.
TEST(MdiMenus, AChangeOfTheShownBarThatTheSystemRefusesToHandOverIsMadeOnTheFramesThreadAllTheSame)
{
    CaughtDiagnostics log{"mdi_menu_refused.log"};
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{WindowWithEditBar()};
    const HMENU shown = BarShownByFrame(frame->hwnd, child);
    ASSERT_NE(shown, nullptr);
    const HMENU edit = GetSubMenu(shown, 1);
    ASSERT_EQ(CommandsOf(edit), (std::vector<UINT>{Command(21), Command(22)}));
    const FrameCallRefused refused;
    ASSERT_TRUE(refused.Diverted());
    const auto dimmed = [&](int equate) {
        return (GetMenuState(edit, Command(equate), MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    const auto inBar = [&](int equate) { return std::ranges::count(CommandsOf(shown), Command(equate)) == 1; };
    const struct {
        const char* what;
        std::function<void()> act;
        std::function<bool()> shows;
    } steps[] = {
        {"an item made in a menu", [] { Mor$CREATE(41, static_cast<int>(ObjectType::Item), 20, 0); },
         [&] {
             return CommandsOf(edit) == std::vector<UINT>{Command(21), Command(22), Command(41)};
         }},
        {"DISABLE", [] { Mor$DISABLE(22, 22); }, [&] { return dimmed(22); }},
        {"ENABLE", [] { Mor$ENABLE(22, 22); }, [&] { return !dimmed(22); }},
        {"HIDE", [] { Mor$HIDE(23, 23); }, [&] { return !inBar(23); }},
        {"UNHIDE", [] { Mor$UNHIDE(23, 23); }, [&] { return inBar(23); }},
        {"DESTROY", [] { Mor$DESTROY(41, 41); },
         [&] {
             return CommandsOf(edit) == std::vector<UINT>{Command(21), Command(22)};
         }},
    };
    int refusals = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        refused.Arm();
        ASSERT_TRUE(child.RunAndWait(step.act));
        EXPECT_EQ(refused.Refusals(), ++refusals) << "the system was not asked to hand the change over";
        EXPECT_TRUE(step.shows()) << "the shown bar does not have the change once it has returned";
        EXPECT_EQ(GetMenu(frame->hwnd), shown);
    }
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

TEST(MdiMenus, AnEntryThatTheFrameMakesStaysOutOfAWindowsBarThatDoesNotMerge)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(NoMerge, SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const int added = Mor$CREATE(0, static_cast<int>(ObjectType::Item), 0, 0);
    EXPECT_EQ(added, -1);
    bool reached = true;
    // The action runs once the window's thread has handled the requests that the frame posted it before.
    ASSERT_TRUE(child.RunAndWait([&] { reached = child.Window()->GetFieldData(added) != nullptr; }));
    EXPECT_FALSE(reached);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

TEST(MdiMenus, AnEntryThatTheFrameMakesAppearsOnceInTheBarThatAnMdiWindowShares)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_EQ(child.Window()->menuBar, ScreenOf(frame).menuBar);
    const int added = Mor$CREATE(0, static_cast<int>(ObjectType::Item), 1, 0);
    EXPECT_EQ(added, -1);
    bool known = false;
    ASSERT_TRUE(child.RunAndWait(
        [&] { known = child.Window()->GetFieldData(added, true) == frame->GetFieldData(added, true); }));
    EXPECT_TRUE(known);
    const auto fileEntries = [&] { return CommandsOf(GetSubMenu(GetMenu(frame->hwnd), 0)); };
    EXPECT_TRUE(PumpUntil([&] {
        return fileEntries() == std::vector<UINT>{Command(2), Command(-1)};
    })) << fileEntries().size();
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The menu whose STD is the window list, given in the record or set at run time, is the one that the bar hands the MDI
// client for its list; set back, the list goes and the menu keeps its own entries, a sub-menu among them.
TEST(MdiMenus, TheWindowListCanBeGivenToAMenuAndTakenAway)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300),
                                   MenuBar(SubMenu("&File", Feq(1), Std(StdAction::WindowList), Item("&Open", Feq(2))),
                                           SubMenu("&Window", Feq(3), Item("&Tile", Feq(4)),
                                                   SubMenu("&Arrange", Feq(5), Item("&Icons", Feq(6)))))),
                       Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    WindowMenuBar& bar = *ScreenOf(frame).menuBar;
    const auto entry = [&](int at) { return GetSubMenu(GetMenu(frame->hwnd), at); };
    EXPECT_EQ(bar.WindowListMenu(), entry(0));

    Set(3, Prop::Std, StdAction::WindowList);
    EXPECT_EQ(Get(3, Prop::Std), std::to_string(StdAction::WindowList));
    EXPECT_EQ(bar.WindowListMenu(), entry(1));
    Play({});
    ASSERT_TRUE(IsMenu(GetSubMenu(entry(1), 1)));

    Set(3, Prop::Std, 0);
    Play({});
    EXPECT_EQ(bar.WindowListMenu(), nullptr);
    const HMENU rebuilt = entry(1);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(CommandsOf(rebuilt), (std::vector<UINT>{Command(4), 0}));
    const HMENU arrange = GetSubMenu(rebuilt, 1);
    ASSERT_TRUE(IsMenu(arrange));
    EXPECT_EQ(CommandsOf(arrange), (std::vector<UINT>{Command(6)}));
    EXPECT_EQ(CommandsOf(entry(0)), (std::vector<UINT>{Command(2)}));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The texts of the entries that the MDI client lists, from its first child's command on.
std::vector<std::string> ListedWindows(HMENU menu)
{
    constexpr UINT firstChildCommand = 0xA001;
    std::vector<std::string> listed;
    for (int at = 0; at < GetMenuItemCount(menu); ++at) {
        if (GetMenuItemID(menu, at) < firstChildCommand || GetSubMenu(menu, at))
            continue;
        char text[100] = "";
        GetMenuStringA(menu, at, text, sizeof text, MF_BYPOSITION);
        listed.emplace_back(text);
    }
    return listed;
}

// Opens the frame's second menu with the mouse and chooses the entry with the command there; answers the windows that
// the open menu listed.
std::vector<std::string> ChooseFromSecondMenu(HWND frame, UINT command)
{
    std::vector<std::string> shown;
    Play({[&] {
              RECT entry{};
              GetMenuItemRect(frame, GetMenu(frame), 1, &entry);
              user::Click({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
          },
          Until([] { return ShownMenu() != nullptr; }),
          [&] {
              const auto popup = reinterpret_cast<HMENU>(SendMessageA(ShownMenu(), MN_GETHMENU, 0, 0));
              shown = ListedWindows(popup);
              for (int at = 0; at < GetMenuItemCount(popup); ++at) {
                  RECT entry{};
                  if (GetMenuItemID(popup, at) == command && GetMenuItemRect(nullptr, popup, at, &entry))
                      return user::Click({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
              }
              // Without the entry the menu closes and the bar lets go.
              user::Press(VK_ESCAPE);
              user::Press(VK_ESCAPE);
          },
          Until([] { return ShownMenu() == nullptr; })});
    return shown;
}

// The frame's window-list menu, named in the record or made so at run time, lists the MDI windows of other threads
// after its own entries, and choosing one there brings it to the top.
TEST(MdiMenus, TheWindowListNamesTheChildrenAndChoosingOneActivatesIt)
{
    for (const bool atRunTime : {false, true}) {
        SCOPED_TRACE(atRunTime ? "set at run time" : "in the record");
        const Opened frame{Application("Frame", At(0, 0, 400, 300),
                                       MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                               SubMenu("&Window", Feq(3), Std(atRunTime ? 0 : StdAction::WindowList),
                                                       Item("&Tile", Feq(4), Std(StdAction::TileWindow))))),
                           Mor$paopen};
        Play({});
        MdiThread first{Window("First", At(10, 10, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return first.Settled(); }));
        MdiThread second{Window("Second", At(40, 40, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return second.Settled(); }));
        if (atRunTime)
            Set(3, Prop::Std, StdAction::WindowList);
        const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
        const auto active = [&] { return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)); };
        ASSERT_TRUE(PumpUntil([&] { return active() == second.Hwnd(); }));
        const HMENU list = GetSubMenu(GetMenu(frame->hwnd), 1);
        ASSERT_EQ(ScreenOf(frame).menuBar->WindowListMenu(), list);
        EXPECT_EQ(GetMenuItemID(list, 0), Command(4));

        constexpr UINT firstChildCommand = 0xA001;
        EXPECT_EQ(ChooseFromSecondMenu(frame->hwnd, firstChildCommand),
                  (std::vector<std::string>{"&1 First", "&2 Second"}));
        EXPECT_TRUE(PumpUntil([&] { return active() == first.Hwnd(); }, hangBound));
        first.Finish();
        second.Finish();
        ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
    }
}

// A frame whose bar holds a File menu and a Help entry.
Node FrameOfFileAndHelp()
{
    return Application("Frame", At(0, 0, 400, 300),
                       MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))), Item("&Help", Feq(3))));
}

// Puts a pop-up drawn with the picture in front of the bar, where Windows puts a maximised child's system menu, and
// answers the pop-up.
HMENU InsertSystemMenu(HMENU bar, HBITMAP picture)
{
    const HMENU systemMenu = CreatePopupMenu();
    InsertMenuA(bar, 0, MF_BYPOSITION | MF_BITMAP | MF_POPUP, reinterpret_cast<UINT_PTR>(systemMenu),
                reinterpret_cast<LPCSTR>(picture));
    return systemMenu;
}

// The decorations that Windows puts into the frame's bar for a maximised child: its system menu first, its three
// buttons last.
void Decorate(HMENU bar)
{
    InsertMenuA(bar, 0, MF_BYPOSITION | MF_BITMAP | MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()),
                reinterpret_cast<LPCSTR>(HBMMENU_SYSTEM));
    for (const auto& [command, picture] : {std::pair{SC_MINIMIZE, HBMMENU_MBAR_MINIMIZE},
                                           {SC_RESTORE, HBMMENU_MBAR_RESTORE},
                                           {SC_CLOSE, HBMMENU_MBAR_CLOSE}})
        AppendMenuA(bar, MF_BITMAP | MF_RIGHTJUSTIFY, command, reinterpret_cast<LPCSTR>(picture));
}

// While a child is maximised its decorations stay in the bar, the buttons drawn by Windows, and the mnemonics of the
// bar's own entries answer positions behind the system menu; once it is restored, the next pass takes them out.
TEST(MdiMenus, AMaximisedChildsDecorationsShiftTheMnemonicsAndGoWhenItIsRestored)
{
    const Opened frame{FrameOfFileAndHelp(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && CommandsOf(GetMenu(frame->hwnd)).size() == 3; }));
    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
    const auto menuChar = [&](char letter) {
        const auto bar = reinterpret_cast<LPARAM>(GetMenu(frame->hwnd));
        return SendMessageA(frame->hwnd, WM_MENUCHAR, MAKEWPARAM(letter, MF_POPUP), bar);
    };
    // The frame's entries stay ahead of the window's own.
    EXPECT_EQ(menuChar('f'), MAKELRESULT(0, MNC_EXECUTE));
    EXPECT_EQ(menuChar('H'), MAKELRESULT(1, MNC_EXECUTE));
    EXPECT_EQ(menuChar('e'), MAKELRESULT(2, MNC_EXECUTE));
    EXPECT_EQ(menuChar('q'), 0);
    const auto nextPass = [&] {
        Set(3, Prop::Text, "&Help");
        Play({});
    };

    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(child.Hwnd()); }));
    const HMENU bar = GetMenu(frame->hwnd);
    // Twice, as a bar that missed a restore has them: the pass keeps one set.
    Decorate(bar);
    if (GetMenuItemCount(bar) == 7)
        Decorate(bar);
    nextPass();
    ASSERT_EQ(GetMenuItemCount(bar), 7);
    for (int at = 0; at < 7; ++at) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        GetMenuItemInfoA(bar, at, TRUE, &info);
        // The system menu is the library's to draw, without item data; the buttons are Windows' own.
        EXPECT_EQ((info.fType & MFT_OWNERDRAW) != 0, at < 4) << at;
        if (at == 0) {
            EXPECT_EQ(info.dwItemData, 1u);
        }
    }
    EXPECT_EQ(menuChar('f'), MAKELRESULT(1, MNC_EXECUTE));
    EXPECT_EQ(menuChar('h'), MAKELRESULT(2, MNC_EXECUTE));
    EXPECT_EQ(menuChar('E'), MAKELRESULT(3, MNC_EXECUTE));

    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(child.Hwnd()); }));
    nextPass();
    EXPECT_EQ(CommandsOf(GetMenu(frame->hwnd)), (std::vector<UINT>{0, Command(3), 0}));
    EXPECT_EQ(menuChar('h'), MAKELRESULT(1, MNC_EXECUTE));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A child with an icon has its picture as the system menu, which the library takes over to draw. When the child goes
// while the bar has lost its buttons, Windows cannot tell that entry from the bar's own and leaves it; the next pass
// takes it out, or every maximised child that comes and goes would leave one more entry to paint.
TEST(MdiMenus, TheSystemMenuThatAGoneChildLeftInTheBarGoesAtTheNextPass)
{
    const Opened frame{FrameOfFileAndHelp(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HMENU bar = GetMenu(frame->hwnd);
    // A changed entry makes a pass over the bar.
    int passes = 0;
    const auto nextPass = [&] {
        Set(3, Prop::Text, ++passes % 2 ? "H&elp" : "&Help");
        Play({});
    };
    const HBITMAP picture = CreateBitmap(16, 16, 1, 32, nullptr);
    for (int gone = 0; gone < 3; ++gone) {
        const HMENU systemMenu = InsertSystemMenu(bar, picture);
        nextPass();
        // While its child is there the entry is the library's to draw.
        ASSERT_EQ(GetMenuItemCount(bar), 3) << gone;
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoA(bar, 0, TRUE, &info);
        EXPECT_NE(info.fType & MFT_OWNERDRAW, 0u) << gone;
        DestroyMenu(systemMenu);
        nextPass();
        EXPECT_EQ(CommandsOf(bar), (std::vector<UINT>{0, Command(3)})) << gone;
    }
    DeleteObject(picture);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Windows asks for the system menu that a gone child left in the bar to be drawn while a pass is due, which takes the
// entry out and deletes what the library kept for it: the entry is not drawn, neither from what was deleted nor at all.
TEST(MdiMenus, TheSystemMenuThatAGoneChildLeftIsNotDrawnOnceThePassDueHasTakenItOut)
{
    const Opened frame{FrameOfFileAndHelp(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HMENU bar = GetMenu(frame->hwnd);
    const HBITMAP picture = CreateBitmap(16, 16, 1, 32, nullptr);
    const HMENU systemMenu = InsertSystemMenu(bar, picture);
    Set(3, Prop::Text, "H&elp");
    Play({});
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoA(bar, 0, TRUE, &info));
    ASSERT_NE(info.fType & MFT_OWNERDRAW, 0u);
    ASSERT_GT(info.dwItemData, 1u);
    // The child goes with its system menu; the next change makes a pass due, which has not run yet.
    DestroyMenu(systemMenu);
    Set(3, Prop::Text, "&Help");

    constexpr COLORREF untouched = RGB(1, 2, 3);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HDC screenDc = GetDC(nullptr);
    const HBITMAP canvas = CreateCompatibleBitmap(screenDc, 40, 40);
    ReleaseDC(nullptr, screenDc);
    const HGDIOBJ previous = SelectObject(dc, canvas);
    const RECT area{0, 0, 40, 40};
    const HBRUSH fill = CreateSolidBrush(untouched);
    FillRect(dc, &area, fill);
    DRAWITEMSTRUCT request{};
    request.CtlType = ODT_MENU;
    request.itemID = info.wID;
    request.itemAction = ODA_DRAWENTIRE;
    request.hwndItem = reinterpret_cast<HWND>(bar);
    request.hDC = dc;
    request.rcItem = {0, 0, 30, 20};
    request.itemData = info.dwItemData;
    SendMessageA(frame->hwnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(GetPixel(dc, 10, 10), untouched) << "an entry that the pass took out was drawn";
    // Windows may be walking the bar as it asks: the entry goes once the frame is back in its loop.
    Play({});
    EXPECT_EQ(CommandsOf(bar), (std::vector<UINT>{0, Command(3)}));

    SelectObject(dc, previous);
    DeleteObject(canvas);
    DeleteObject(fill);
    DeleteDC(dc);
    DeleteObject(picture);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A maximized child's system menu, where Windows puts it in the frame's bar: an entry that the system would draw as the
// child's icon and that the library draws itself. Wine puts a bitmap that it made of the icon as the child maximized.
void PutWindowsSystemMenuFirst(HMENU bar)
{
    MENUITEMINFOA entry{};
    entry.cbSize = sizeof entry;
    entry.fMask = MIIM_SUBMENU;
    GetMenuItemInfoA(bar, 0, TRUE, &entry);
    RemoveMenu(bar, 0, MF_BYPOSITION);
    InsertMenuA(bar, 0, MF_BYPOSITION | MF_BITMAP | MF_POPUP, reinterpret_cast<UINT_PTR>(entry.hSubMenu),
                reinterpret_cast<LPCSTR>(HBMMENU_SYSTEM));
}

// The first entry of the frame's bar, in the coordinates of its window DC.
RECT FirstBarEntryRect(HWND frame)
{
    RECT entry{}, outer{};
    GetMenuItemRect(frame, GetMenu(frame), 0, &entry);
    GetWindowRect(frame, &outer);
    OffsetRect(&entry, -outer.left, -outer.top);
    return entry;
}

// What the frame's window DC shows in the first entry of its bar.
std::vector<COLORREF> FirstBarEntry(HWND frame)
{
    const RECT entry = FirstBarEntryRect(frame);
    std::vector<COLORREF> pixels;
    const HDC dc = GetWindowDC(frame);
    for (int y = entry.top; y < entry.bottom; ++y) {
        for (int x = entry.left; x < entry.right; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(frame, dc);
    return pixels;
}

// The frame's thread draws a maximized child's icon in its bar while the child's thread waits in the program's hook
// for the thread lock that the frame's thread holds, answering nothing: the frame does not wait for it, and draws the
// icon that the child answers, one given with WM_SETICON or one set through its ICON property.
TEST(MdiMenus, TheFrameDrawsAMaximizedChildsIconInItsBarWithoutWaitingForTheChildsThread)
{
    const Opened frame{FrameOfFileAndHelp(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HWND window = child.Hwnd();
    SendMessageA(FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr), WM_MDIMAXIMIZE,
                 reinterpret_cast<WPARAM>(window), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(window) && child.Settled(); }));
    Play({});
    const HMENU bar = GetMenu(frame->hwnd);
    PutWindowsSystemMenuFirst(bar);
    // A changed entry makes a pass over the bar, which takes the system menu over.
    Set(3, Prop::Text, "H&elp");
    Play({});
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(bar, 0, TRUE, &info));
    ASSERT_TRUE((info.fType & MFT_OWNERDRAW) && info.dwItemData == reinterpret_cast<ULONG_PTR>(HBMMENU_SYSTEM))
        << "the library did not take the system menu over";

    const TimedThreadLock programLock;
    // Blackens the entry, then has the frame's thread draw the bar while it holds the thread lock and the child's
    // thread waits for it.
    const auto drawnWhileHeld = [&] {
        const RECT entry = FirstBarEntryRect(frame->hwnd);
        const HDC dc = GetWindowDC(frame->hwnd);
        FillRect(dc, &entry, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(frame->hwnd, dc);
        TimedThreadLock::ResetCounts();
        WaitingForTheThreadLock waiting{child};
        EXPECT_TRUE(waiting.Began());
        RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        const bool stillWaiting = !waiting.HadIt() && TimedThreadLock::waiting.load() > 0;
        const std::vector<COLORREF> drawn = FirstBarEntry(frame->hwnd);
        EXPECT_TRUE(waiting.LetGo());
        EXPECT_TRUE(stillWaiting) << "the frame waited for the child's thread";
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the frame kept the lock while it waited for the child";
        return drawn;
    };

    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    const HICON given = SolidIcon(red);
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(given));
    EXPECT_GT(std::ranges::count(drawnWhileHeld(), red), 0) << "the icon given with WM_SETICON";

    const PictureFile file{RunOwnFile("blue.ico"), IconFile(Sketch{16, 16, std::string(16 * 16, 'B')})};
    ASSERT_TRUE(child.RunAndWait([&] { child.Window()->SetProperty(Prop::Icon, file.name().c_str()); }));
    const std::vector<COLORREF> drawn = drawnWhileHeld();
    EXPECT_GT(std::ranges::count(drawn, blue), 0) << "the icon of the ICON property";
    EXPECT_EQ(std::ranges::count(drawn, red), 0) << "the icon that the ICON property replaced";

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    DestroyIcon(given);
}

// A plain MDI child that the program made on a thread of its own with a class of its own is maximized, and its thread
// answers nothing while the frame's thread draws its bar. The frame draws the child's icon there without asking the
// child: it draws inside the system's walk of the bar, where a send to another thread would answer what other
// threads send meanwhile, which may change the bar that the system walks. It draws the class's small icon. The
// child's thread is let go once the drawing is done, or after the bound against a hang.
TEST(MdiMenus, TheFrameDrawsTheIconOfAMaximizedPlainChildOfAnotherThreadWithoutAskingTheChild)
{
    const Opened frame{FrameOfFileAndHelp(), Mor$paopen};
    Play({});
    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
    const COLORREF red = RGB(255, 0, 0);
    const HICON icon = SolidIcon(red);
    const PlainChildClass plainClass{"PlainMdiChild", DefMDIChildProcA, icon};
    const Owned<HANDLE> answerNothing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> answering{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> drawn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HWND> plain = nullptr;
    std::atomic<bool> ended = false;
    std::atomic<bool> gone = false;
    std::atomic<bool> letGoByTheDrawing = false;
    std::jthread owner{[&] {
        plain = CreateWindowExA(WS_EX_MDICHILD, plainClass.name, "Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 150,
                                80, client, nullptr, GetModuleHandleA(nullptr), nullptr);
        const auto pump = [] {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        };
        while (!ended) {
            pump();
            if (WaitForSingleObject(answerNothing.get(), 0) == WAIT_OBJECT_0) {
                SetEvent(answering.get());
                letGoByTheDrawing = WaitForSingleObject(drawn.get(), hangBound) == WAIT_OBJECT_0;
                ResetEvent(answerNothing.get());
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        DestroyWindow(plain);
        pump();
        gone = true;
    }};
    // A test left early lets the thread go as its end does, and answers its window's going, before it is joined.
    const Finally letGo{[&] {
        SetEvent(drawn.get());
        ended = true;
        PumpUntil([&] { return gone.load(); });
    }};
    ASSERT_TRUE(PumpUntil([&] { return plain.load() != nullptr; }));
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(plain.load()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == plain.load() && IsZoomed(plain.load()); }));
    Play({});
    // The frame keeps no decorations of a plain child in its bar. Put back as the system puts them while the bar waits
    // for a pass, they are taken over by the pass that the walk of the bar makes, and drawn in that walk.
    const HMENU bar = GetMenu(frame->hwnd);
    Set(3, Prop::Text, "H&elp");
    Decorate(bar);
    const RECT entry = FirstBarEntryRect(frame->hwnd);
    const HDC dc = GetWindowDC(frame->hwnd);
    FillRect(dc, &entry, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(frame->hwnd, dc);
    SetEvent(answerNothing.get());
    ASSERT_EQ(WaitForSingleObject(answering.get(), hangBound), WAIT_OBJECT_0);
    RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    const std::vector<COLORREF> shown = FirstBarEntry(frame->hwnd);
    SetEvent(drawn.get());
    ended = true;
    // The child's destroying of itself asks the frame's thread.
    EXPECT_TRUE(PumpUntil([&] { return gone.load(); }));
    owner.join();
    EXPECT_TRUE(letGoByTheDrawing) << "the frame waited for the child's thread as it drew its bar";
    EXPECT_GT(std::ranges::count(shown, red), 0) << "the class's icon";
    EXPECT_FALSE(IsWindow(plain.load()));
    DestroyIcon(icon);
}

// Notes each entry that the library inserts into or removes from the frame's bar while Windows asks the frame to
// measure or draw one of the bar's entries. Windows goes on with the entries as it found them, so such a change makes
// it read and write entries that are freed.
class BarChangesWhileWalked {
public:
    explicit BarChangesWhileWalked(HWND frameWindow)
    {
        frame = frameWindow;
        walked = 0;
        changes.clear();
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarChangesWhileWalked::Procedure)));
    }
    ~BarChangesWhileWalked()
    {
        SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        frame = nullptr;
    }
    BarChangesWhileWalked(const BarChangesWhileWalked&) = delete;

    bool Diverted() const { return remove.Diverted() && insert.Diverted() && erase.Diverted(); }
    static inline std::vector<std::string> changes;
    static inline int walked = 0; // entries that Windows asked about

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const bool asking = id == WM_MEASUREITEM || id == WM_DRAWITEM;
        walked += asking ? 1 : 0;
        inside += asking ? 1 : 0;
        const LRESULT result = CallWindowProcA(previous, window, id, wParam, lParam);
        inside -= asking ? 1 : 0;
        return result;
    }
    static void Note(const char* call, HMENU menu)
    {
        if (inside > 0 && frame && menu == GetMenu(frame))
            changes.emplace_back(call);
    }
    static BOOL WINAPI Remove(HMENU menu, UINT at, UINT flags)
    {
        Note("RemoveMenu", menu);
        return RemoveMenu(menu, at, flags);
    }
    static BOOL WINAPI Erase(HMENU menu, UINT at, UINT flags)
    {
        Note("DeleteMenu", menu);
        return DeleteMenu(menu, at, flags);
    }
    static BOOL WINAPI Insert(HMENU menu, UINT at, UINT flags, UINT_PTR id, LPCSTR content)
    {
        Note("InsertMenuA", menu);
        return InsertMenuA(menu, at, flags, id, content);
    }

    static inline HWND frame = nullptr;
    static inline WNDPROC previous = nullptr;
    static inline int inside = 0;
    LibraryImportDiversion remove{"user32.dll", "RemoveMenu", reinterpret_cast<void*>(&Remove)};
    LibraryImportDiversion erase{"user32.dll", "DeleteMenu", reinterpret_cast<void*>(&Erase)};
    LibraryImportDiversion insert{"user32.dll", "InsertMenuA", reinterpret_cast<void*>(&Insert)};
};

// A pass over the bar that comes due while Windows measures or draws it, as when the frame paints its bar with the
// system menu of a gone child in it, changes no entry of the bar then: the frame's loop takes that entry out
// afterwards.
TEST(MdiMenus, APassDueWhileWindowsWalksTheBarLeavesItsEntriesWhereTheyAreUntilTheFramesLoop)
{
    const Opened frame{FrameOfFileAndHelp(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HMENU bar = GetMenu(frame->hwnd);
    const HBITMAP picture = CreateBitmap(16, 16, 1, 32, nullptr);
    const HMENU systemMenu = InsertSystemMenu(bar, picture);
    Set(3, Prop::Text, "H&elp");
    Play({});
    ASSERT_EQ(GetMenuItemCount(bar), 3);

    const BarChangesWhileWalked watched{frame->hwnd};
    ASSERT_TRUE(watched.Diverted());
    // The child goes with its system menu; the next change makes a pass due, and Windows paints the bar before the
    // frame's loop runs it.
    DestroyMenu(systemMenu);
    Set(3, Prop::Text, "&Help");
    RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GT(BarChangesWhileWalked::walked, 0) << "Windows asked about no entry";
    EXPECT_EQ(BarChangesWhileWalked::changes, std::vector<std::string>{});
    Play({});
    EXPECT_EQ(CommandsOf(bar), (std::vector<UINT>{0, Command(3)}));

    DeleteObject(picture);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Once the menu that holds the window list is destroyed, the frame's bar still comes back when a child's goes.
TEST(MdiMenus, TheFramesBarComesBackAfterItsWindowListMenuWasDestroyed)
{
    const Opened frame{
        Application("Frame", At(0, 0, 400, 300),
                    MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                            SubMenu("&Window", Feq(3), Std(StdAction::WindowList), Item("&Tile", Feq(4))))),
        Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    Mor$DESTROY(3, 3);
    Play({});
    ASSERT_EQ(GetMenuItemCount(own), 1);

    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// A window-list menu inside another menu is taken out and put back where it stands, not in the bar.
TEST(MdiMenus, AWindowListMenuInsideAnotherMenuIsRebuiltInItsPlace)
{
    const Opened frame{
        Application("Frame", At(0, 0, 400, 300),
                    MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                            SubMenu("&View", Feq(3), Item("&Zoom", Feq(4)),
                                    SubMenu("&Window", Feq(5), Std(StdAction::WindowList), Item("&Tile", Feq(6)))),
                            Item("&Help", Feq(7)))),
        Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HMENU bar = GetMenu(frame->hwnd);
    Set(5, Prop::Std, 0);
    Play({});
    EXPECT_EQ(ScreenOf(frame).menuBar->WindowListMenu(), nullptr);
    EXPECT_EQ(CommandsOf(bar), (std::vector<UINT>{0, 0, Command(7)}));
    EXPECT_EQ(CommandsOf(GetSubMenu(bar, 0)), (std::vector<UINT>{Command(2)}));
    const HMENU view = GetSubMenu(bar, 1);
    EXPECT_EQ(CommandsOf(view), (std::vector<UINT>{Command(4), 0}));
    EXPECT_EQ(CommandsOf(GetSubMenu(view, 1)), (std::vector<UINT>{Command(6)}));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Answers for a window, as a window of a control would, which control lies behind it.
class FieldStandIn {
public:
    FieldStandIn(HWND window, control* answer) : window{window}, answer{answer}
    {
        SetPropA(window, "test_stand_in", this);
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldStandIn::Procedure)));
    }
    ~FieldStandIn()
    {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropA(window, "test_stand_in");
    }
    FieldStandIn(const FieldStandIn&) = delete;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
    {
        static const UINT query = RegisterWindowMessageA("MV_QUERY_PFIELD");
        auto* self = static_cast<FieldStandIn*>(GetPropA(hwnd, "test_stand_in"));
        if (id == query)
            return reinterpret_cast<LRESULT>(self->answer);
        return CallWindowProcA(self->original, hwnd, id, wParam, lParam);
    }

    HWND window;
    control* answer;
    WNDPROC original = nullptr;
};

// An edit action chosen in the frame's menu goes to the control that last had the focus, in whichever window; when
// that window closes, the frame takes its place.
TEST(MdiMenus, AStandardActionGoesToTheLastFocusedControlAndToTheFrameOnceItsWindowCloses)
{
    constexpr int paste = 2;
    const Opened frame{Application("Frame", At(0, 0, 400, 300),
                                   MenuBar(SubMenu("&Edit", Feq(1), Item("&Paste", Feq(paste), Std(StdAction::Paste)))),
                                   ToolBar(At(0, 0, 400, 20), Button("New", Feq(3), At(2, 2, 40, 14)))),
                       Mor$paopen};
    Play({});
    const field& pasteItem = *frame->GetFieldData(paste);
    const auto choosePaste = [&] { SendMessageA(frame->hwnd, WM_COMMAND, Command(paste), 0); };
    const auto probeOf = [](const MdiThread& thread, int feq) -> ProbeControl& {
        return dynamic_cast<ProbeControl&>(*GetControlByEquate(thread.Window(), feq));
    };

    MdiThread first{
        Window("First", At(10, 10, 200, 120), Probe(Feq(10), At(5, 5, 50, 20)), Probe(Feq(11), At(5, 30, 50, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled(); }));
    ProbeControl& firstProbe = probeOf(first, 11);
    ASSERT_TRUE(first.RunAndWait([&] {
        firstProbe.possibleAction = StdAction::Paste;
        SetFocus(firstProbe.hwnd);
    }));
    ASSERT_TRUE(PumpUntil([&] { return pasteItem.enabled(); }));
    Listener firstHeard{firstProbe.hwnd, WM_PASTE};
    choosePaste();
    // The action is posted to another thread's control, which has it by the time its thread next runs an action.
    ASSERT_TRUE(first.RunAndWait([] {}));
    EXPECT_EQ(firstHeard.heard.size(), 1u);

    {
        MdiThread second{Window("Second", At(30, 30, 200, 120), Probe(Feq(10), At(5, 5, 50, 20)))};
        ASSERT_TRUE(PumpUntil([&] { return second.Settled() && !pasteItem.enabled(); }));
        const Listener secondHeard{probeOf(second, 10).hwnd, WM_PASTE};
        choosePaste();
        ASSERT_TRUE(second.RunAndWait([] {}));
        ASSERT_TRUE(first.RunAndWait([] {}));
        EXPECT_EQ(secondHeard.heard.size(), 1u);
        EXPECT_EQ(firstHeard.heard.size(), 1u);
        second.Finish();
        ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
    }
    // The first window takes the focus back, and with it the target.
    ASSERT_TRUE(PumpUntil([&] { return pasteItem.enabled(); }));
    choosePaste();
    ASSERT_TRUE(first.RunAndWait([] {}));
    EXPECT_EQ(firstHeard.heard.size(), 2u);

    first.Finish();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended(); }));
    EXPECT_FALSE(pasteItem.enabled());
    // Standing in for a control, the frame shows that it holds the target now.
    const FieldStandIn standIn{frame->hwnd, GetControlByEquate(frame.get(), 3)};
    const Listener frameHeard{frame->hwnd, WM_PASTE};
    choosePaste();
    EXPECT_EQ(frameHeard.heard.size(), 1u);
}

// The frame's fields with a standard action follow what the focused control of an MDI window on another thread can
// do, but only the frame's thread changes them: the window's thread goes on while the frame answers nothing, and the
// frame's entry and button take the state that the window's last change decided once the frame takes its messages.
TEST(MdiMenus, TheFramesStandardActionFieldsFollowAnotherThreadsControlWithoutHoldingItUp)
{
    constexpr int cut = 2;
    constexpr int cutButton = 3;
    constexpr int text = 10;
    // Bars that MDI windows neither share nor merge: the fields are the frame's alone.
    const Opened frame{
        Application(
            "Frame", At(0, 0, 400, 300),
            MenuBar(NoMerge, SubMenu("&Edit", Feq(1), Item("Cu&t", Feq(cut), Std(StdAction::Cut)))),
            ToolBar(NoMerge, At(0, 0, 400, 20), Button("Cut", Feq(cutButton), At(2, 2, 40, 14), Std(StdAction::Cut)))),
        Mor$paopen};
    Play({});
    const field& cutItem = *frame->GetFieldData(cut);
    const field& button = *frame->GetFieldData(cutButton);
    const auto frameFields = [&](bool enabled) { return cutItem.enabled() == enabled && button.enabled() == enabled; };
    char value[20] = "some text";
    MdiThread window{Window("Window", At(10, 10, 200, 120), Text(Feq(text), At(5, 5, 150, 60), Use(value)))};
    ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
    const HWND edit = GetControlByEquate(window.Window(), text)->hwnd;
    ASSERT_TRUE(window.RunAndWait([&] {
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, 4);
        Set(text, Prop::ReadOnly, 0);
    }));
    ASSERT_TRUE(PumpUntil([&] { return frameFields(true); }));

    // The frame's thread waits answering nothing while the window's thread changes what its TEXT can do three times.
    const Owned<HANDLE> changed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    window.RunOnThread([&, signal = changed.get()] {
        for (const int readOnly : {1, 0, 1})
            Set(text, Prop::ReadOnly, readOnly);
        SetEvent(signal);
    });
    ASSERT_EQ(WaitForSingleObject(changed.get(), hangBound), WAIT_OBJECT_0)
        << "the window's thread waited for the frame";
    EXPECT_TRUE(frameFields(true)) << "another thread changed the frame's fields";
    EXPECT_TRUE(PumpUntil([&] { return frameFields(false); }));

    // And back, with the frame answering.
    EXPECT_TRUE(window.RunAndWait([&] { Set(text, Prop::ReadOnly, 0); }));
    EXPECT_TRUE(PumpUntil([&] { return frameFields(true); }));

    window.Finish();
    ASSERT_TRUE(PumpUntil([&] { return window.Ended(); }));
}

// The frame shows the bar of the active MDI window, and a window that opens or activates keeps it frozen meanwhile.
// Round after round a window with a bar of its own, on a thread of its own, activates itself and closes, destroying
// its bar, while the next one opens on another thread, having frozen that bar; with `activating` a third window
// activates itself meanwhile too. The freezes must end without touching the bar that has gone.
void OpeningWhileTheShownBarCloses(bool activating)
{
    constexpr int rounds = 25;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    const auto withBar = [] {
        return Window("Closing", At(40, 40, 150, 100), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))));
    };
    std::unique_ptr<MdiThread> steady;
    if (activating) {
        steady = std::make_unique<MdiThread>(Window("Steady", At(0, 0, 150, 100)));
        ASSERT_TRUE(PumpUntil([&] { return steady->Settled(); }));
    }

    auto closing = std::make_unique<MdiThread>(withBar());
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(PumpUntil([&] { return closing->Settled(); }, hangBound)) << round;
        if (steady)
            steady->RunOnThread([&steady = *steady] { steady.Window()->BringToFront(); });
        // The window closes once the next one has begun to open, a little later each round, so that the two
        // overlap at every stage of the opening.
        auto opening = std::make_shared<std::atomic<bool>>(false);
        closing->RunOnThread([&going = *closing, opening, round] {
            going.Window()->BringToFront();
            for (const DWORD start = GetTickCount(); !*opening && GetTickCount() - start < hangBound;)
                Sleep(0);
            Sleep(round % 10);
            going.Finish();
        });
        auto next = std::make_unique<MdiThread>(withBar(), [opening] { *opening = true; });
        ASSERT_TRUE(PumpUntil([&] { return closing->Ended(); }, hangBound)) << round;
        closing = std::move(next);
    }
    closing->Finish();
    ASSERT_TRUE(PumpUntil([&] { return closing->Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

TEST(MdiMenus, AWindowThatOpensWhileAnotherClosesWithTheShownBarLeavesThatBarAlone)
{
    OpeningWhileTheShownBarCloses(false);
}

// The frame may still show a closed window's menu when it takes that menu to destroy, or show none once that menu went
// with no bar to show in its place, while the bar that its client notes is its own: the client then gives the frame
// nothing as the frame shows its own bar again, since it has that bar already. The frame's own menu comes back, and no
// window is left without a menu bar.
TEST(MdiMenus, AFrameThatShowsAnotherMenuThanItsClientNotesGetsItsOwnBackAsItShowsItsBar)
{
    for (const bool closedMenuShown : {true, false}) {
        SCOPED_TRACE(closedMenuShown ? "the closed window's menu goes" : "the frame shows its bar again");
        const Opened frame{FrameOfFile(), Mor$paopen};
        Play({});
        const HMENU own = GetMenu(frame->hwnd);
        ASSERT_TRUE(own);
        if (closedMenuShown) {
            const HMENU left = CreateMenu();
            AppendMenuA(left, MF_STRING, 1, "&Closed");
            SetMenu(frame->hwnd, left);
            PostMessageA(frame->hwnd, QUERY_DESTROYMENU, reinterpret_cast<WPARAM>(left), 0);
            EXPECT_TRUE(PumpUntil([&] { return !IsMenu(left); })) << "the closed window's menu was not destroyed";
        } else {
            SetMenu(frame->hwnd, nullptr);
            ScreenOf(frame).UpdateMenu();
        }
        EXPECT_EQ(GetMenu(frame->hwnd), own);
    }
}

// With a third window activating, the race is met in nearly every run (a freed bar written to faults at once when
// the heap checks freed blocks).
TEST(MdiMenus, WindowsThatOpenAndActivateWhileAnotherClosesWithTheShownBarLeaveThatBarAlone)
{
    OpeningWhileTheShownBarCloses(true);
}

// Holds a window's thread inside its handling of a message, as the system may keep it there, and runs an action
// meanwhile, once, after the window's own handling of the first such message that the test accepts.
class MessageHold {
public:
    using Test = std::function<bool(UINT id, LPARAM lParam)>;

    MessageHold(HWND window, Test test, std::function<void()> action) : window{window}
    {
        accepts = std::move(test);
        held = std::move(action);
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageHold::Procedure)));
    }
    ~MessageHold() { SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    MessageHold(const MessageHold&) = delete;
    bool Held() const { return !held; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const LRESULT result = CallWindowProcA(previous, window, id, wParam, lParam);
        if (held && accepts(id, lParam))
            std::exchange(held, {})();
        return result;
    }
    static inline Test accepts;
    static inline std::function<void()> held;
    static inline WNDPROC previous = nullptr;
    HWND window;
};

// The frame shows the bars of the active window again and has the MDI client refresh its window list; meanwhile the
// window closes on its own thread and takes its menu bar away from the frame. The frame then marks the bar it shows
// now, not the one that has gone.
TEST(MdiMenus, AWindowThatClosesWhileTheFrameRefreshesItsWindowListLeavesTheFrameSound)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    auto* frameScreen = static_cast<FrameScreen*>(&ScreenOf(frame));
    MdiThread child{
        Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))), Status(40))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    const WindowStatusBar* lent = child.Window()->statusBar;
    ASSERT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == lent; }));

    // The frame forgets the window's bars all at once, the status bar with the menu bar.
    bool forgotten = false;
    const MessageHold hold{FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr),
                           [](UINT id, LPARAM) { return id == WM_MDIREFRESHMENU; },
                           [&] {
                               child.Finish();
                               forgotten =
                                   WaitServingSentMessages([&] { return frameScreen->ShownStatusBar() != lent; });
                           }};
    // In the frame's loop: a bar whose window list was marked as changed is rebuilt there before its list is
    // refreshed again.
    screen* shown = child.Window();
    Play({Until([&] {
        if (!hold.Held())
            frameScreen->RequestSetBars(shown, false);
        return hold.Held();
    })});
    ASSERT_TRUE(hold.Held());
    EXPECT_TRUE(forgotten);
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// Holds the frame's thread inside the drawing of a menu entry, where the library writes the entry's text, and runs an
// action meanwhile. With `drawnOnly` a measuring of the text, as a pass does outside the system's walk of the menu,
// does not count.
class TextDrawingHold {
public:
    TextDrawingHold(const char* text, std::function<void()> action, bool drawnOnly = false)
    {
        heldText = text;
        measuredToo = !drawnOnly;
        frameThread = GetCurrentThreadId();
        held = std::move(action);
        diversion.emplace("user32.dll", "DrawTextA", reinterpret_cast<void*>(&DrawHeld));
    }
    TextDrawingHold(const TextDrawingHold&) = delete;
    bool Diverted() const { return diversion->Diverted(); }
    bool Held() const { return !held; }

private:
    static int WINAPI DrawHeld(HDC dc, LPCSTR text, int length, LPRECT area, UINT format)
    {
        const bool entry = length == static_cast<int>(std::strlen(heldText)) &&
                           std::strncmp(text, heldText, length) == 0 && (measuredToo || !(format & DT_CALCRECT));
        if (entry && held && GetCurrentThreadId() == frameThread)
            std::exchange(held, {})();
        return DrawTextA(dc, text, length, area, format);
    }
    static inline const char* heldText = nullptr;
    static inline bool measuredToo = true;
    static inline DWORD frameThread = 0;
    static inline std::function<void()> held;
    // Made last, once what the replacement reads is set.
    std::optional<LibraryImportDiversion> diversion;
};

// The frame's thread draws the entries of the bar of the active MDI window, which the window's thread deletes when
// the window closes or the program destroys the entry; a maximised window's system menu and buttons stand in that bar
// too. Neither deletion is done while the frame is still drawing the entry: it waits until the drawing is over, and
// goes on then. The window's thread closes in a few milliseconds when nothing holds it, so two seconds without the
// deletion done show that it waits.
TEST(MdiMenus, AnEntryOfAWindowsBarIsDeletedOnlyOnceTheFrameHasDrawnIt)
{
    constexpr DWORD notWhileDrawn = 2000;
    const auto close = [](MdiThread& child, std::atomic<bool>&) { child.Finish(); };
    const auto closed = [](const MdiThread& child, const std::atomic<bool>&) { return child.Ended(); };
    struct Row {
        const char* name;
        bool maximised;
        std::function<void(MdiThread&, std::atomic<bool>&)> remove;
        std::function<bool(const MdiThread&, const std::atomic<bool>&)> removed;
    };
    const Row rows[] = {
        {"the window closes", false, close, closed},
        {"the maximised window closes", true, close, closed},
        {"the program destroys the entry", false,
         [](MdiThread& child, std::atomic<bool>& done) {
             child.RunOnThread([&done] {
                 Mor$DESTROY(20, 0);
                 done = true;
             });
         },
         [](const MdiThread&, const std::atomic<bool>& done) { return done.load(); }},
    };
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MdiThread child{
            Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Feq(20), Item("&Copy", Feq(21)))))};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
        if (row.maximised) {
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
            ASSERT_TRUE(PumpUntil([&] { return IsZoomed(child.Hwnd()); }));
            // Where the system leaves the decorations out, they are put in as it would; a pass takes them over.
            if (const HMENU bar = GetMenu(frame->hwnd); GetMenuItemCount(bar) == 2)
                Decorate(bar);
            Set(1, Prop::Text, "&File");
            Play({});
            ASSERT_EQ(GetMenuItemCount(GetMenu(frame->hwnd)), 6);
        }
        std::atomic<bool> done = false;
        bool removedWhileDrawn = true;
        const TextDrawingHold hold{"&Edit", [&] {
                                       row.remove(child, done);
                                       removedWhileDrawn = WaitServingSentMessages(
                                           [&] { return row.removed(child, done); }, notWhileDrawn);
                                   }};
        ASSERT_TRUE(hold.Diverted());
        ASSERT_TRUE(PumpUntil([&] {
            if (!hold.Held())
                RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            return hold.Held();
        }));
        EXPECT_FALSE(removedWhileDrawn);
        EXPECT_TRUE(PumpUntil([&] { return row.removed(child, done); }));
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
        EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
    }
}

// The frame rebuilds the bar of the active MDI window when it is idle, and has the MDI client refresh its window list
// first; meanwhile the window closes on its own thread. The bar is deleted only once the frame has done with it.
TEST(MdiMenus, AWindowsBarThatTheFrameRebuildsIsDeletedOnlyOnceTheRebuildIsDone)
{
    // A pause, since no event shows that something is not done: a busy machine can only make the check weaker.
    constexpr DWORD notWhileRebuilt = 2000;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    Play({});

    bool closedWhileRebuilt = true;
    const MessageHold hold{FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr),
                           [](UINT id, LPARAM) { return id == WM_MDIREFRESHMENU; },
                           [&] {
                               child.Finish();
                               closedWhileRebuilt =
                                   WaitServingSentMessages([&] { return child.Ended(); }, notWhileRebuilt);
                           }};
    PostMessageA(frame->hwnd, QUERY_REFRESHMENU, TRUE, 0);
    ASSERT_TRUE(PumpUntil([&] {
        Play({});
        return hold.Held();
    }));
    EXPECT_FALSE(closedWhileRebuilt);
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// The system may keep the frame in the MDI client's refresh of its window list, the first step of the frame's rebuild
// of the shown bar, for as long as another thread does not answer it. A window that closes meanwhile waits for the
// frame to let its bar go, however long that takes (here longer than a deletion ever waited before it went ahead
// regardless), and deletes nothing under the frame's use; once the system lets the frame go, the window ends and the
// frame shows its own bar again. Nothing is reported but, should a busy machine draw the wait out to 30 s, that it
// lasts and goes on.
TEST(MdiMenus, AWindowThatClosesWhileTheSystemKeepsTheFrameInTheRebuildWaitsForTheFrame)
{
    constexpr DWORD longerThanADeletionWaitedBefore = 20000;
    const std::string logName = RunOwnFile("menu_use_wait.log");
    std::remove(logName.c_str());
    WslDebug$SetLogFile(logName.c_str());
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    Play({});

    bool endedUnderTheUse = true;
    const MessageHold hold{FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr),
                           [](UINT id, LPARAM) { return id == WM_MDIREFRESHMENU; },
                           [&] {
                               child.Finish();
                               endedUnderTheUse = WaitServingSentMessages([&] { return child.Ended(); },
                                                                          longerThanADeletionWaitedBefore);
                           }};
    PostMessageA(frame->hwnd, QUERY_REFRESHMENU, TRUE, 0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            Play({});
            return hold.Held();
        },
        3 * longerThanADeletionWaitedBefore));
    EXPECT_FALSE(endedUnderTheUse) << "the closing window deleted its bar while the frame used it";
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
    WslDebug$SetLogFile("");
    std::ifstream log{logName};
    const std::string content{std::istreambuf_iterator<char>{log}, {}};
    // The closing window's deletion of its bar is the wait drawn out.
    EXPECT_EQ(ErrorsBut(content, {"the deletion of a menu has waited for another thread for "}),
              std::vector<std::string>{})
        << content;
    log.close();
    std::remove(logName.c_str());
}

// Runs an action on this thread once it takes its posted messages again.
class PostedAction {
public:
    explicit PostedAction(std::function<void()> action) : window{MessageWindow()}
    {
        pending = std::move(action);
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PostedAction::Procedure)));
    }
    ~PostedAction() { DestroyWindow(window); }
    PostedAction(const PostedAction&) = delete;
    void Post() const { PostMessageA(window, WM_APP, 0, 0); }
    bool Ran() const { return !pending; }

private:
    static HWND MessageWindow()
    {
        return CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_APP && pending)
            std::exchange(pending, {})();
        return CallWindowProcA(previous, hwnd, id, wParam, lParam);
    }
    static inline std::function<void()> pending;
    static inline WNDPROC previous = nullptr;
    HWND window;
};

// The MDI client's refresh of its window list, which comes first in the frame's rebuild of the shown bar, may write
// entries of the system's own into that bar; meanwhile another thread freezes the bar, as a window does while it
// activates, and lets it go without asking for a rebuild, as when the activation came to nothing. The rebuild that
// the frozen bar made the frame skip stays due, and takes the system's entries over once the bar is free.
TEST(MdiMenus, ARebuildThatAFrozenBarMadeTheFrameSkipStaysDue)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    Play({});
    const HMENU shown = GetMenu(frame->hwnd);
    WindowMenuBar& bar = *child.Window()->menuBar;
    constexpr UINT systemsEntry = 0x7100;
    const auto ownerDrawn = [&] {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        return GetMenuItemInfoA(shown, systemsEntry, FALSE, &info) && (info.fType & MFT_OWNERDRAW) != 0;
    };

    bool skipped = false;
    // Comes once the frame has done with the rebuild.
    const PostedAction letGo{[&] {
        skipped = !ownerDrawn();
        bar.Unfreeze(&ScreenOf(frame), false);
    }};
    std::atomic<bool> frozen = false;
    const MessageHold hold{FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr),
                           [](UINT id, LPARAM) { return id == WM_MDIREFRESHMENU; },
                           [&] {
                               AppendMenuA(shown, MF_STRING, systemsEntry, "&Listed");
                               child.RunOnThread([&] {
                                   bar.Freeze();
                                   frozen = true;
                               });
                               WaitServingSentMessages([&] { return frozen.load(); });
                               letGo.Post();
                           }};
    PostMessageA(frame->hwnd, QUERY_REFRESHMENU, TRUE, 0);
    ASSERT_TRUE(PumpUntil([&] {
        Play({});
        return letGo.Ran();
    }));
    ASSERT_TRUE(frozen);
    EXPECT_TRUE(skipped);
    EXPECT_TRUE(PumpUntil([&] {
        Play({});
        return ownerDrawn();
    })) << "the skipped rebuild was taken for done";
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// The same skip, in a rebuild that the frame's bars being marked dirty made due, where the thread that froze the bar
// lets it go as a pass of its own ends, posting nothing; nor does anything else come to the frame meanwhile, no timer
// either. The frame runs the rebuild that stays due by itself.
TEST(MdiMenus, ARebuildThatAFrozenBarMadeTheFrameSkipRunsOnceTheBarIsLetGoThoughNoMessageComes)
{
    constexpr EventCode loopEnds = Event::Base + 0xFFD;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    Play({});
    WindowMenuBar& bar = *child.Window()->menuBar;
    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
    const Listener refreshes{client, WM_MDIREFRESHMENU};

    std::atomic<bool> frozen = false, letGo = false;
    const MessageHold hold{client, [](UINT id, LPARAM) { return id == WM_MDIREFRESHMENU; },
                           [&] {
                               child.RunOnThread([&] {
                                   bar.Freeze();
                                   frozen = true;
                               });
                               WaitServingSentMessages([&] { return frozen.load(); });
                               // Once the frame has skipped the rebuild and gone back to wait for messages: it
                               // answers a sent message only there, where that message does not wake its loop.
                               child.RunOnThread([&] {
                                   Eventually([&] { return bar.refreshDue.load(); });
                                   DWORD_PTR answer = 0;
                                   SendMessageTimeoutA(frame->hwnd, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer);
                                   bar.Unfreeze(nullptr, false);
                                   letGo = true;
                               });
                           }};
    bool ranByItself = false;
    const PostedAction endLoop{[] { PostEvent(loopEnds); }};
    std::thread watcher{[&] {
        Eventually([&] { return letGo.load(); });
        ranByItself = Eventually([&] { return letGo && !bar.refreshDue; });
        endLoop.Post();
    }};
    PostMessageA(frame->hwnd, QUERY_DIRTYBARS, TRUE, 0);
    Accept([] { return CurrentEventCode() == loopEnds ? Delivery::Break : Delivery::NotTaken; });
    watcher.join();
    ASSERT_TRUE(hold.Held());
    ASSERT_TRUE(letGo);
    EXPECT_TRUE(ranByItself) << "the skipped rebuild waited for a message";
    EXPECT_EQ(refreshes.heard.size(), 2u);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// Holds a thread other than this one where the library makes a pop-up menu, the first time it does, and runs an
// action meanwhile.
class PopupMakingHold {
public:
    explicit PopupMakingHold(std::function<void()> action)
    {
        frameThread = GetCurrentThreadId();
        held = std::move(action);
        diversion.emplace("user32.dll", "CreatePopupMenu", reinterpret_cast<void*>(&MakeHeld));
    }
    PopupMakingHold(const PopupMakingHold&) = delete;
    bool Diverted() const { return diversion->Diverted(); }

private:
    static HMENU WINAPI MakeHeld()
    {
        if (GetCurrentThreadId() != frameThread && !taken.exchange(true))
            held();
        return CreatePopupMenu();
    }
    static inline DWORD frameThread = 0;
    static inline std::function<void()> held;
    static inline std::atomic<bool> taken = false;
    // Made last, once what the replacement reads is set.
    std::optional<LibraryImportDiversion> diversion;
};

// An MDI window with a bar of its own copies the frame's entries into that bar on its own thread as it opens, while
// the frame's program may destroy one of them. The entry is deleted only once the copy is done: the frame's thread
// waits until then.
TEST(MdiMenus, AnEntryOfTheFramesBarIsDeletedOnlyOnceAnOpeningWindowHasCopiedIt)
{
    // A pause, since no event shows that something is not done: a busy machine can only make the check weaker.
    constexpr DWORD notWhileCopied = 2000;
    const Opened frame{Application("Frame", At(0, 0, 400, 300),
                                   MenuBar(Item("&Help", Feq(3)), SubMenu("&File", Feq(1), Item("&Open", Feq(2))))),
                       Mor$paopen};
    Play({});
    std::atomic<bool> copying = false, destroyed = false;
    std::atomic<int> destroyedWhileCopied = -1;
    // The first pop-up that the window's thread makes is its copy of the frame's File, after that of Help.
    const PopupMakingHold hold{[&] {
        copying = true;
        destroyedWhileCopied = WaitServingSentMessages([&] { return destroyed.load(); }, notWhileCopied);
    }};
    ASSERT_TRUE(hold.Diverted());
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return copying.load(); }));
    Mor$DESTROY(3, 3);
    destroyed = true;
    ASSERT_TRUE(PumpUntil([&] { return destroyedWhileCopied.load() != -1; }));
    EXPECT_EQ(destroyedWhileCopied, 0);

    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    EXPECT_EQ(CommandsOf(ScreenOf(frame).menuBar->winmenu()), (std::vector<UINT>{0}));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The frame's thread draws an entry of the active MDI window's bar while that window's thread changes the menu style,
// which puts a new style object in place of the one the frame is drawing with. The old one, and the font it owns,
// go only once the frame has done with it; the frame then draws with the new one.
TEST(MdiMenus, AStyleThatAnotherThreadReplacesWhileTheFrameDrawsWithItGoesOnlyOnceTheDrawingIsDone)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    Play({});
    MenuStyle& style = Style();
    const bool custom = style.IsCustom() != 0;
    // The font belongs to the style object in force, and goes with it.
    const void* font = style.Font();
    ASSERT_NE(font, nullptr);
    const FreeWatch watch{font};
    ASSERT_TRUE(watch.Diverted());

    std::atomic<bool> changed = false;
    bool freedWhileDrawn = true, changedWhileDrawn = false;
    const TextDrawingHold hold{"&Edit", [&] {
                                   child.RunOnThread([&] {
                                       style.SetCustom(custom ? 0 : 1);
                                       changed = true;
                                   });
                                   changedWhileDrawn = WaitServingSentMessages([&] { return changed.load(); });
                                   freedWhileDrawn = watch.Freed();
                               }};
    ASSERT_TRUE(hold.Diverted());
    ASSERT_TRUE(PumpUntil([&] {
        if (!hold.Held())
            RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        return hold.Held();
    }));
    ASSERT_TRUE(changedWhileDrawn) << "the window's thread did not change the style";
    EXPECT_FALSE(freedWhileDrawn) << "the style was freed while the frame drew with it";
    EXPECT_TRUE(PumpUntil([&] { return watch.Freed(); })) << "the style replaced was never freed";
    EXPECT_NE(style.Font(), font);
    EXPECT_EQ(style.IsCustom() != 0, !custom);

    style.SetCustom(custom ? 1 : 0);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// A setting that one thread changes while another puts a new style object in place of the old one reaches the new
// one: it is neither written into the old one after that was copied, nor lost with it.
TEST(MdiMenus, ASettingChangedWhileAnotherThreadRebuildsTheStyleReachesTheNewStyle)
{
    constexpr std::int32_t normalText = 1;
    MenuStyle& style = Style();
    const bool custom = style.IsCustom() != 0;
    const std::int32_t colour = style.TextColour(normalText);
    const std::int32_t wanted = colour ^ 0x010101;
    std::thread setter;
    std::atomic<bool> set = false;
    const WaitWatch setterWaits;
    ASSERT_TRUE(setterWaits.Diverted());
    // The style object asks which thread owns its window as it takes in what it copied. The setter either makes its
    // setting at once or waits for the rebuild; the bound only ends a hang.
    const CallHold<DWORD WINAPI(HWND, LPDWORD)> hold{"GetWindowThreadProcessId", [&] {
                                                         setter = std::thread{[&] {
                                                             setterWaits.Arm();
                                                             style.SetTextColour(normalText, wanted);
                                                             set = true;
                                                         }};
                                                         Eventually([&] { return set || setterWaits.Waited(); });
                                                     }};
    ASSERT_TRUE(hold.Diverted());
    style.SetCustom(custom ? 0 : 1);
    ASSERT_TRUE(hold.Held()) << "the rebuild was not held";
    setter.join();
    EXPECT_EQ(style.TextColour(normalText), wanted) << "the setting went with the style replaced";
    style.SetCustom(custom ? 1 : 0);
    EXPECT_EQ(style.TextColour(normalText), wanted);
    style.SetTextColour(normalText, colour);
}

// One thread changes a setting of the menu style, which has the style take in the system's colours again, while
// another thread has the style rebuilt. The rebuild waits until the setting is made, copies it, and only then frees
// the style that was changed.
TEST(MdiMenus, AStyleThatOneThreadChangesIsRebuiltByAnotherOnlyOnceTheChangeIsMade)
{
    MenuStyle& style = Style();
    const bool custom = style.IsCustom() != 0;
    const std::int32_t flatMode = style.FlatMode();
    BOOL systemFlat = FALSE;
    SystemParametersInfoA(SPI_GETFLATMENU, 0, &systemFlat, 0);
    // The mode that turns the flat look the other way, so that the colours are taken in again.
    const std::int32_t wanted = (flatMode == 2 ? systemFlat != FALSE : flatMode == 1) ? 0 : 1;
    const void* font = style.Font();
    ASSERT_NE(font, nullptr);
    const FreeWatch watch{font};
    ASSERT_TRUE(watch.Diverted());
    std::thread rebuilder;
    std::atomic<bool> rebuilt = false;
    bool freedWhileChanged = true;
    const WaitWatch rebuilderWaits;
    ASSERT_TRUE(rebuilderWaits.Diverted());
    // The style asks for the system's brushes as it takes in the colours of the new flat mode. The rebuilder either
    // rebuilds at once or waits for the change; the bound only ends a hang.
    const CallHold<HBRUSH WINAPI(int)> hold{"GetSysColorBrush", [&] {
                                                rebuilder = std::thread{[&] {
                                                    rebuilderWaits.Arm();
                                                    style.SetCustom(custom ? 0 : 1);
                                                    rebuilt = true;
                                                }};
                                                Eventually([&] { return rebuilt || rebuilderWaits.Waited(); });
                                                freedWhileChanged = watch.Freed();
                                            }};
    ASSERT_TRUE(hold.Diverted());
    style.SetFlatMode(wanted);
    ASSERT_TRUE(hold.Held()) << "the style did not take in the system's colours";
    rebuilder.join();
    EXPECT_FALSE(freedWhileChanged) << "the style was freed while a setting of it was being changed";
    EXPECT_TRUE(watch.Freed()) << "the style replaced was never freed";
    EXPECT_EQ(style.FlatMode(), wanted) << "the setting went with the style replaced";
    EXPECT_EQ(style.IsCustom() != 0, !custom);
    style.SetCustom(custom ? 1 : 0);
    style.SetFlatMode(flatMode);
}

// The other way round: the frame's program deletes an entry of its bar while an MDI window opens and copies that bar.
// Once the deletion has begun to change the bar, the copy waits until it is done, and copies what is left.
TEST(MdiMenus, AWindowThatOpensWhileTheFramesBarLosesAnEntryCopiesTheBarOnlyOnceTheEntryHasGone)
{
    // A pause, since no event shows that something is not done: a busy machine can only make the check weaker.
    constexpr DWORD whileDeleting = 1500;
    const Opened frame{Application("Frame", At(0, 0, 400, 300),
                                   MenuBar(Item("&Help", Feq(3)), SubMenu("&File", Feq(1), Item("&Open", Feq(2))))),
                       Mor$paopen};
    Play({});
    std::optional<MdiThread> child;
    std::atomic<bool> openedWhileDeleting = false;
    const CallHold<BOOL WINAPI(HMENU, UINT, UINT)> hold{
        "DeleteMenu", [&] {
            child.emplace(Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21))))));
            openedWhileDeleting = WaitServingSentMessages([&] { return child->Opened(); }, whileDeleting);
        }};
    ASSERT_TRUE(hold.Diverted());
    Mor$DESTROY(3, 3);
    ASSERT_TRUE(hold.Held());
    EXPECT_FALSE(openedWhileDeleting) << "the window copied the bar while the frame deleted an entry of it";
    ASSERT_TRUE(PumpUntil([&] { return child->Settled(); }));
    const std::vector<UINT> shown = CommandsOf(GetMenu(frame->hwnd));
    EXPECT_EQ(std::ranges::count(shown, Command(3)), 0);
    EXPECT_EQ(std::ranges::count(shown, 0), 2) << "the copy of File and the window's Edit";
    child->Finish();
    ASSERT_TRUE(PumpUntil([&] { return child->Ended(); }));
}

// A window that moves an entry of its bar (FOLLOWS) while the frame's thread runs a pass over that bar changes the
// Windows menu only once the pass is done: the pass reads the entries by their positions.
TEST(MdiMenus, AnEntryThatAWindowMovesDuringTheFramesPassOverItsBarMovesOnceThePassIsDone)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22)), Item("T&hree", Feq(23))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    Play({});
    WindowMenuBar& bar = *child.Window()->menuBar;
    const HMENU menu = bar.winmenu();
    const std::vector<UINT> before = CommandsOf(menu);
    std::vector<UINT> duringPass;
    std::atomic<bool> moved = false;
    const WaitsOnThread waits{GetWindowThreadProcessId(child.Hwnd(), nullptr)};
    ASSERT_TRUE(waits.Diverted());
    // The menu is read once the window's thread has begun to wait for the pass, or has made its move without waiting.
    const CallHold<BOOL WINAPI(HMENU, UINT, BOOL, LPMENUITEMINFOA)> hold{
        "GetMenuItemInfoA", [&] {
            MoveOneAfterThree(child, moved);
            WaitServingSentMessages([&] { return WaitsOnThread::Begun() > 0 || moved; });
            duringPass = CommandsOf(menu);
        }};
    ASSERT_TRUE(hold.Diverted());
    bar.SetDirty(true);
    bar.Rebuild();
    ASSERT_TRUE(hold.Held());
    EXPECT_EQ(duringPass, before);
    ASSERT_TRUE(PumpUntil([&] { return moved.load(); }));
    std::vector<UINT> after = before;
    std::erase(after, Command(21));
    after.insert(std::ranges::find(after, Command(23)) + 1, Command(21));
    EXPECT_EQ(CommandsOf(menu), after);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The pass may change the bar while the window waits for it to end, as the system's MDI code does on the frame's
// thread when it puts a maximized window's buttons in front of the window's entries: the entry is then moved from
// where it stands once the pass is done, and the entries that the pass added stay.
TEST(MdiMenus, AnEntryThatAWindowMovesWhileTheFramesPassAddsToItsBarMovesFromWhereItStandsAfterThePass)
{
    constexpr UINT addedByThePass = 0x7F00;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22)), Item("T&hree", Feq(23))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    Play({});
    WindowMenuBar& bar = *child.Window()->menuBar;
    const HMENU menu = bar.winmenu();
    std::vector<UINT> expected = CommandsOf(menu);
    ASSERT_EQ(std::ranges::count(expected, Command(21)), 1);
    std::atomic<bool> moved = false;
    bool childWaited = false;
    const WaitsOnThread waits{GetWindowThreadProcessId(child.Hwnd(), nullptr)};
    ASSERT_TRUE(waits.Diverted());
    const CallHold<BOOL WINAPI(HMENU, UINT, BOOL, LPMENUITEMINFOA)> hold{
        "GetMenuItemInfoA", [&] {
            MoveOneAfterThree(child, moved);
            childWaited = WaitServingSentMessages([] { return WaitsOnThread::Begun() > 0; });
            InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, addedByThePass, "Added");
        }};
    ASSERT_TRUE(hold.Diverted());
    bar.SetDirty(true);
    bar.Rebuild();
    ASSERT_TRUE(hold.Held());
    ASSERT_TRUE(PumpUntil([&] { return moved.load(); }));
    EXPECT_TRUE(childWaited) << "the window did not wait for the pass";
    std::erase(expected, Command(21));
    expected.insert(std::ranges::find(expected, Command(23)) + 1, Command(21));
    expected.insert(expected.begin(), addedByThePass);
    EXPECT_EQ(CommandsOf(menu), expected);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Runs `act` on the window's thread and holds that thread as it hands its first change to the frame's thread (this
// one), until this thread has run `first`: as the frame's thread may run other threads' calls, or the system's MDI
// code, before it comes to the window's. `first` is sent to this thread, as those calls are, so that it runs wherever
// this thread answers what is sent to it: in its loop, or in a wait of the library's in which the window's change
// keeps it, as a use of the bar waits for the change to end. `whileHeld` runs on the window's thread, holding the
// change, before `first` is sent. False when the act ended without handing a change over, or did not end.
bool ActFirstOnTheFramesThread(MdiThread& child, const std::function<void()>& act, const std::function<void()>& first,
                               const std::function<void()>& whileHeld = {})
{
    const SentWork onFramesThread;
    std::atomic<bool> firstRan = false;
    const CallHold<BOOL WINAPI(HWND, UINT, WPARAM, LPARAM)> hold{
        "SendNotifyMessageA",
        [&] {
            if (whileHeld)
                whileHeld();
            firstRan = onFramesThread.Run(first);
        },
        [](HWND, UINT id, WPARAM, LPARAM) { return id == QUERY_FRAMECALL; }};
    hold.Arm(0);
    std::atomic<bool> done = false;
    child.RunOnThread([&] {
        hold.Arm(GetCurrentThreadId());
        act();
        done = true;
    });
    const bool ended = PumpUntil([&] { return done.load(); });
    return ended && hold.Diverted() && firstRan.load();
}

// Before the frame's thread comes to a change that an MDI window's thread hands to it, it may run others that reached
// it first: the system's MDI code for another window puts a maximized window's system menu in front of the entries of
// the bar that the frame shows. Each change finds its entry where it stands when the change is made, also when the
// frame's thread comes to it, and to the others, inside its wait for the change: a refresh of the frame's menu bar
// that reaches the frame meanwhile waits for the change of the entries to end.
TEST(MdiMenus, AWindowsChangeOfTheShownBarFindsItsEntryWhereTheFrameLeftIt)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22)), Item("T&hree", Feq(23))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HMENU menu = child.Window()->menuBar->winmenu();
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == menu; }));
    ASSERT_TRUE(child.RunAndWait([] { Set(22, Prop::Check, 1); }));
    const auto checkedOf = [&] {
        std::vector<UINT> checked;
        for (int at = 0; at < GetMenuItemCount(menu); ++at) {
            if (GetMenuState(menu, at, MF_BYPOSITION) & MF_CHECKED)
                checked.push_back(GetSubMenu(menu, at) ? 0 : GetMenuItemID(menu, at));
        }
        return checked;
    };
    // The pictures of the entries that the frame put first, which stand for a maximized window's buttons.
    constexpr UINT firstAdded = 0x7F01;
    const auto picturesPutFirst = [&] {
        std::vector<HBITMAP> pictures;
        for (int at = 0; at < GetMenuItemCount(menu); ++at) {
            MENUITEMINFOA entry{};
            entry.cbSize = sizeof entry;
            entry.fMask = MIIM_ID | MIIM_BITMAP;
            if (GetMenuItemInfoA(menu, at, TRUE, &entry) && entry.wID >= firstAdded && entry.wID < firstAdded + 16)
                pictures.push_back(entry.hbmpItem);
        }
        return pictures;
    };

    const struct {
        const char* what;
        std::function<void()> act;
        std::function<void(std::vector<UINT>&)> expect;
        std::vector<UINT> checked;
        bool frameWaits = false;
    } rows[] = {
        {"CHECKED", [] { Set(22, Prop::Checked, 1); }, [](std::vector<UINT>&) {}, {Command(22)}},
        {"a new text", [] { Set(22, Prop::Text, "T&wo again"); }, [](std::vector<UINT>&) {}, {Command(22)}},
        {"LEFTOFFSET of the first entry",
         [] { Set(1, Prop::LeftOffSet, 4); },
         [](std::vector<UINT>&) {},
         {Command(22)}},
        {"FOLLOWS",
         [] { Set(21, Prop::Follows, 23); },
         [](std::vector<UINT>& bar) {
             std::erase(bar, Command(21));
             bar.insert(std::ranges::find(bar, Command(23)) + 1, Command(21));
         },
         {Command(22)}},
        {"DESTROY",
         [] { Mor$DESTROY(23, 23); },
         [](std::vector<UINT>& bar) { std::erase(bar, Command(23)); },
         {Command(22)}},
        {"FOLLOWS while the frame waits for the change",
         [] { Set(22, Prop::Follows, 21); },
         [](std::vector<UINT>& bar) {
             std::erase(bar, Command(22));
             bar.insert(std::ranges::find(bar, Command(21)) + 1, Command(22));
         },
         {Command(22)},
         true},
        {"DESTROY while the frame waits for the change",
         [] { Mor$DESTROY(21, 21); },
         [](std::vector<UINT>& bar) { std::erase(bar, Command(21)); },
         {Command(22)},
         true},
    };
    UINT added = firstAdded - 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<UINT> expected = CommandsOf(menu);
        row.expect(expected);
        expected.insert(expected.begin(), ++added);
        std::optional<WaitsOnThread> framesWaits;
        std::atomic<bool> frameWaited = false;
        std::function<void()> whileHeld;
        if (row.frameWaits) {
            framesWaits.emplace(GetCurrentThreadId());
            ASSERT_TRUE(framesWaits->Diverted());
            whileHeld = [&] {
                PostMessageA(frame->hwnd, QUERY_REFRESHMENU, FALSE, 0);
                frameWaited = WaitServingSentMessages([] { return WaitsOnThread::Begun() > 0; });
            };
        }
        ASSERT_TRUE(ActFirstOnTheFramesThread(
            child, row.act,
            [&] {
                InsertMenuA(menu, 0, MF_BYPOSITION | MF_BITMAP, added, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_RESTORE));
            },
            whileHeld))
            << "the change was not handed to the frame";
        EXPECT_EQ(frameWaited.load(), row.frameWaits) << "the frame's thread did not wait for the change";
        EXPECT_EQ(CommandsOf(menu), expected);
        EXPECT_EQ(checkedOf(), row.checked);
        EXPECT_EQ(picturesPutFirst(), std::vector<HBITMAP>(added - firstAdded + 1, HBMMENU_MBAR_RESTORE));
    }
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A pass on the window's own thread over its bar that the frame shows takes out a system menu that a maximized window
// left in front; the frame's thread may put an entry in front of it before it comes to the removal. The system menu
// goes, and the entry stays.
TEST(MdiMenus, AWindowsPassTakesOutOnlyTheDecorationThoughTheFramePutAnEntryBeforeIt)
{
    constexpr UINT putFirst = 0x7F00;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    WindowMenuBar& bar = *child.Window()->menuBar;
    const HMENU menu = bar.winmenu();
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == menu; }));
    std::vector<UINT> expected = CommandsOf(menu);
    expected.insert(expected.begin(), putFirst);
    const HMENU systemMenu = CreatePopupMenu();
    InsertMenuA(menu, 0, MF_BYPOSITION | MF_BITMAP | MF_POPUP, reinterpret_cast<UINT_PTR>(systemMenu),
                reinterpret_cast<LPCSTR>(HBMMENU_SYSTEM));

    ASSERT_TRUE(ActFirstOnTheFramesThread(
        child,
        [&] {
            bar.SetDirty(true);
            bar.Rebuild();
        },
        [&] { InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, putFirst, "First"); }))
        << "the pass handed no removal to the frame";
    EXPECT_EQ(CommandsOf(menu), expected);
    DestroyMenu(systemMenu);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The frame's thread may stay inside the system's walk of the bar, drawing an entry, for longer than a window's thread
// waits for it to begin a change: answering what is sent to it there, but making no change of the bar until the walk
// is over, or answering nothing for a while, as a thread that the machine does not run. The window's thread waits for
// the walk to end either way, and does not make the change itself meanwhile.
TEST(MdiMenus, AWindowsChangeOfTheBarThatTheFrameDrawsWaitsForTheDrawingHoweverLong)
{
    // How long the frame's thread goes on drawing, or is not run, once the window's thread has begun to wait for it.
    // A pause, since no event shows that something is not done: a busy machine can only make the check weaker.
    constexpr DWORD drawingFor = 1500;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(SubMenu("&Edit", Feq(20), Item("&Copy", Feq(21))), Item("&Go", Feq(22))))};
    const HMENU shown = BarShownByFrame(frame->hwnd, child);
    ASSERT_NE(shown, nullptr);
    FrameMenuChanges changes{frame->hwnd};
    ASSERT_TRUE(changes.Diverted());

    const struct {
        const char* what;
        bool answering;
        std::function<void()> act;
        bool grayed;
    } rows[] = {
        {"the frame answers what is sent", true, [] { Mor$DISABLE(22, 22); }, true},
        {"the frame answers nothing", false, [] { Mor$ENABLE(22, 22); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::atomic<bool> done = false;
        bool doneWhileDrawn = true;
        std::vector<std::string> offThreadWhileDrawn;
        const WaitWatch childWaits;
        ASSERT_TRUE(childWaits.Diverted());
        const TextDrawingHold hold{
            "&Edit",
            [&] {
                child.RunOnThread([&] {
                    childWaits.Arm();
                    row.act();
                    done = true;
                });
                // The pause begins once the change has come to its wait, or has been made without one; the bound only
                // ends a hang.
                const auto waitingOrDone = [&] { return childWaits.Waited() || done.load(); };
                if (row.answering) {
                    WaitServingSentMessages(waitingOrDone);
                    doneWhileDrawn = WaitServingSentMessages([&] { return done.load(); }, drawingFor);
                } else {
                    Eventually(waitingOrDone);
                    for (const DWORD start = GetTickCount(); !done.load() && GetTickCount() - start < drawingFor;)
                        Sleep(10);
                    doneWhileDrawn = done.load();
                }
                offThreadWhileDrawn = changes.Take(GetCurrentThreadId()).first;
            },
            true};
        ASSERT_TRUE(hold.Diverted());
        ASSERT_TRUE(PumpUntil([&] {
            if (!hold.Held())
                RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            return hold.Held();
        }));
        EXPECT_FALSE(doneWhileDrawn);
        EXPECT_EQ(offThreadWhileDrawn, std::vector<std::string>{});
        ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
        // What follows the held drawing is not checked here: a frame's thread that the machine does not run for a while
        // after it may still leave the change to the window's thread.
        EXPECT_EQ((GetMenuState(shown, Command(22), MF_BYCOMMAND) & MF_GRAYED) != 0, row.grayed);
    }
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Notes whether the system's MDI code, which adds and takes away the buttons of a maximized window in the frame's bar,
// runs on the frame's thread while the system is walking that bar there: inside the frame's WM_MEASUREITEM or
// WM_DRAWITEM for one of its entries.
class MdiDefaultsInsideTheWalk {
public:
    explicit MdiDefaultsInsideTheWalk(HWND frame)
        : frame{frame}, diversion{"user32.dll", "DefMDIChildProcA", reinterpret_cast<void*>(&Default)}
    {
        frameThread = GetWindowThreadProcessId(frame, nullptr);
        depth = 0;
        inside = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MdiDefaultsInsideTheWalk::Procedure)));
    }
    ~MdiDefaultsInsideTheWalk() { SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    MdiDefaultsInsideTheWalk(const MdiDefaultsInsideTheWalk&) = delete;
    bool Diverted() const { return diversion.Diverted(); }
    static bool Walking() { return depth.load() > 0; }
    static int Inside() { return inside; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const bool walk = (id == WM_MEASUREITEM && reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlType == ODT_MENU) ||
                          (id == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlType == ODT_MENU);
        depth += walk;
        const LRESULT result = CallWindowProcA(previous, window, id, wParam, lParam);
        depth -= walk;
        return result;
    }
    static LRESULT CALLBACK Default(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (GetCurrentThreadId() == frameThread && depth > 0)
            ++inside;
        return DefMDIChildProcA(window, id, wParam, lParam);
    }
    HWND frame;
    static inline DWORD frameThread = 0;
    static inline WNDPROC previous = nullptr;
    static inline std::atomic<int> depth = 0;
    static inline std::atomic<int> inside = 0;
    LibraryImportDiversion diversion;
};

// The frame's thread may wait inside its drawing of an entry of the bar, answering what other threads send. A window
// whose bar it shows changes that bar meanwhile, and another window is resized and hands its size to the frame's
// thread, whose part of it (the system's MDI code) changes the bar that the system is walking. Both are done once the
// walk is over, on the frame's thread.
TEST(MdiMenus, AWindowResizedWhileTheFrameDrawsTheBarHasTheFrameFollowOnlyOnceTheDrawingIsDone)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread resized{Window("Resized", At(150, 80, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return resized.Settled(); }));
    MdiThread changing{Window("Changing", At(10, 10, 120, 80),
                              MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22)), Item("T&hree", Feq(23))))};
    ASSERT_TRUE(PumpUntil([&] { return changing.Settled(); }));
    Play({});
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == changing.Window()->menuBar->winmenu(); }));

    const MdiDefaultsInsideTheWalk defaults{frame->hwnd};
    ASSERT_TRUE(defaults.Diverted());
    const FrameCallsHanded handed;
    ASSERT_TRUE(handed.Diverted());
    FrameMenuChanges changes{frame->hwnd};
    ASSERT_TRUE(changes.Diverted());
    std::atomic<bool> moved = false, resizedDone = false;
    bool resizeSent = false;
    const CallHold<int WINAPI(HDC, LPCSTR, int, LPRECT, UINT)> hold{
        "DrawTextA",
        [&] {
            MoveOneAfterThree(changing, moved);
            resized.RunOnThread([&] {
                Set(resized.Window(), Prop::Width, 200);
                resizedDone = true;
            });
            // The change waits for the frame's use of the bar that it draws; the resize waits for nothing, and sends
            // the frame its part.
            resizeSent = WaitServingSentMessages(
                [&] { return handed.SentWorkBy(GetWindowThreadProcessId(resized.Hwnd(), nullptr)); }, hangBound);
        },
        [](HDC, LPCSTR, int, LPRECT, UINT) { return MdiDefaultsInsideTheWalk::Walking(); }};
    ASSERT_TRUE(hold.Diverted());
    ASSERT_TRUE(PumpUntil([&] {
        if (!hold.Held())
            RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        return hold.Held();
    }));
    EXPECT_TRUE(resizeSent);
    ASSERT_TRUE(PumpUntil([&] { return moved.load() && resizedDone.load(); }, hangBound));
    EXPECT_EQ(MdiDefaultsInsideTheWalk::Inside(), 0) << "the system's MDI code ran inside the walk of the bar";
    EXPECT_EQ(changes.Take(GetCurrentThreadId()).first, std::vector<std::string>{});
    ASSERT_TRUE(PumpUntil([&] { return moved.load(); }));
    const HMENU bar = changing.Window()->menuBar->winmenu();
    const std::vector<UINT> shown = CommandsOf(bar);
    EXPECT_EQ(std::ranges::count(shown, Command(21)), 1);
    EXPECT_GT(std::ranges::find(shown, Command(21)), std::ranges::find(shown, Command(23)));
    RECT place{};
    GetWindowRect(resized.Hwnd(), &place);
    EXPECT_GT(place.right - place.left, 120);
    resized.Finish();
    changing.Finish();
    ASSERT_TRUE(PumpUntil([&] { return resized.Ended() && changing.Ended(); }));
}

// A window's change of its bar waits for the frame's pass over it however long the pass lasts (here longer than a
// change ever waited before it went ahead regardless), and nothing is reported but, should a busy machine draw the wait
// out to 30 s, that it lasts and goes on. The pass goes on to its end, the change follows, and the bar can be rebuilt
// afterwards.
TEST(MdiMenus, ABarsChangeWaitsForTheFramesPassHoweverLongAndTheBarCanBeRebuiltAfter)
{
    constexpr DWORD longerThanAChangeWaitedBefore = 20000;
    const std::string logName = RunOwnFile("menu_change_wait.log");
    std::remove(logName.c_str());
    WslDebug$SetLogFile(logName.c_str());
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22)), Item("T&hree", Feq(23))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    Play({});
    WindowMenuBar& bar = *child.Window()->menuBar;
    std::atomic<bool> moved = false;
    std::atomic<bool> passDone = false;
    std::atomic<int> rebuiltAfter = -1;
    bool movedUnderThePass = true;
    const CallHold<BOOL WINAPI(HMENU, UINT, BOOL, LPMENUITEMINFOA)> hold{
        "GetMenuItemInfoA", [&] {
            child.RunOnThread([&] {
                Set(21, Prop::Follows, 23);
                moved = true;
                // Once the pass is done, the window's thread rebuilds the bar itself.
                WaitServingSentMessages([&] { return passDone.load(); });
                bar.SetDirty(true);
                rebuiltAfter = !bar.IsFrozen() && bar.Rebuild();
            });
            movedUnderThePass = WaitServingSentMessages([&] { return moved.load(); }, longerThanAChangeWaitedBefore);
        }};
    ASSERT_TRUE(hold.Diverted());
    bar.SetDirty(true);
    EXPECT_TRUE(bar.Rebuild());
    passDone = true;
    ASSERT_TRUE(hold.Held());
    EXPECT_FALSE(movedUnderThePass) << "the change went ahead under the pass";
    ASSERT_TRUE(PumpUntil([&] { return moved.load(); }, hangBound)) << "the change did not follow the pass";
    ASSERT_TRUE(PumpUntil([&] { return rebuiltAfter.load() != -1; }));
    EXPECT_EQ(rebuiltAfter.load(), 1) << "the bar stays frozen and busy with the pass";
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    WslDebug$SetLogFile("");
    std::ifstream log{logName};
    const std::string content{std::istreambuf_iterator<char>{log}, {}};
    // The window's change of its bar is the wait drawn out.
    EXPECT_EQ(ErrorsBut(content, {"the change of a menu has waited for another thread for "}),
              std::vector<std::string>{})
        << content;
    log.close();
    std::remove(logName.c_str());
}

// The frame's thread may be kept in a pass over an MDI window's bar for longer than a closing window ever waited for it
// before it deleted the bar regardless: the window now waits for the pass to end, the pass runs to its end over the
// bar, and the window ends after.
TEST(MdiMenus, AWindowThatClosesDuringAPassOverItsBarWaitsForThePass)
{
    constexpr DWORD longerThanADeletionWaitedBefore = 20000;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    Play({});
    WindowMenuBar& bar = *child.Window()->menuBar;
    bool endedDuringPass = true;
    const CallHold<BOOL WINAPI(HMENU, UINT, BOOL, LPMENUITEMINFOA)> hold{
        "GetMenuItemInfoA", [&] {
            child.Finish();
            endedDuringPass = WaitServingSentMessages([&] { return child.Ended(); }, longerThanADeletionWaitedBefore);
        }};
    ASSERT_TRUE(hold.Diverted());
    bar.SetDirty(true);
    const bool done = bar.Rebuild();
    ASSERT_TRUE(hold.Held());
    EXPECT_FALSE(endedDuringPass) << "the bar was deleted under the pass";
    EXPECT_TRUE(done) << "the pass did not run to its end";
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }, hangBound));
}

// Keeps a block that the library frees, marked all over, in place of freeing it, so that a test can see whether the
// library writes into it after.
class KeptFreed {
public:
    explicit KeptFreed(const void* block)
    {
        watched = block;
        kept = false;
        diversion.emplace("msvcrt.dll", "free", reinterpret_cast<void*>(&Keeping));
    }
    ~KeptFreed()
    {
        diversion.reset();
        if (kept)
            std::free(const_cast<void*>(watched.load()));
    }
    KeptFreed(const KeptFreed&) = delete;
    bool Diverted() const { return diversion->Diverted(); }
    bool Kept() const { return kept.load(); }
    // Whether the byte, inside the block, was written after the block was freed.
    bool Written(const void* at) const { return *static_cast<const unsigned char*>(at) != mark; }

private:
    static void __cdecl Keeping(void* block)
    {
        if (block && block == watched.load()) {
            std::memset(block, mark, _msize(block));
            kept = true;
            return;
        }
        std::free(block);
    }
    static constexpr unsigned char mark = 0xA5;
    static inline std::atomic<const void*> watched = nullptr;
    static inline std::atomic<bool> kept = false;
    std::optional<LibraryImportDiversion> diversion;
};

// Holds the frame's thread where a pass over a bar looks at one of its entries, once it has tidied the bar's MDI
// decorations, the first time it does, and runs an action meanwhile.
class EntryLookHold {
public:
    explicit EntryLookHold(std::function<void()> action)
    {
        frameThread = GetCurrentThreadId();
        held = std::move(action);
        diversion.emplace("user32.dll", "GetMenuItemInfoA", reinterpret_cast<void*>(&Looking));
    }
    EntryLookHold(const EntryLookHold&) = delete;
    bool Diverted() const { return diversion->Diverted(); }
    bool Held() const { return !held; }

private:
    static BOOL WINAPI Looking(HMENU menu, UINT at, BOOL byPosition, LPMENUITEMINFOA entry)
    {
        if (entry->fMask == (MIIM_FTYPE | MIIM_DATA) && held && GetCurrentThreadId() == frameThread)
            std::exchange(held, {})();
        return GetMenuItemInfoA(menu, at, byPosition, entry);
    }
    static inline DWORD frameThread = 0;
    static inline std::function<void()> held;
    std::optional<LibraryImportDiversion> diversion;
};

// The frame's rebuild of an MDI window's bar is kept in the pass for longer than a closing window ever waited for it
// before it deleted the bar regardless. The window now deletes the bar only once the rebuild is over, and the frame
// writes nothing into the bar after that and shows its own bar again.
TEST(MdiMenus, AWindowThatClosesDuringTheFramesRebuildOfItsBarDeletesTheBarOnlyAfterIt)
{
    constexpr DWORD longerThanADeletionWaitedBefore = 20000;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    Play({});
    WindowMenuBar& bar = *child.Window()->menuBar;
    const KeptFreed kept{&bar.Object()};
    ASSERT_TRUE(kept.Diverted());
    bool endedDuringPass = true, freedDuringPass = true;
    const EntryLookHold hold{[&] {
        child.Finish();
        endedDuringPass = WaitServingSentMessages([&] { return child.Ended(); }, longerThanADeletionWaitedBefore);
        freedDuringPass = kept.Kept();
    }};
    ASSERT_TRUE(hold.Diverted());
    PostMessageA(frame->hwnd, QUERY_REFRESHMENU, TRUE, 0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            Play({});
            return hold.Held();
        },
        3 * longerThanADeletionWaitedBefore));
    EXPECT_FALSE(endedDuringPass) << "the window ended under the rebuild";
    EXPECT_FALSE(freedDuringPass) << "the bar was deleted under the rebuild";
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }, hangBound));
    ASSERT_TRUE(kept.Kept()) << "the bar was not deleted";
    EXPECT_TRUE(PumpUntil([&] {
        Play({});
        return GetMenu(frame->hwnd) == own;
    }));
    EXPECT_FALSE(kept.Written(&bar.refreshDue)) << "the frame wrote into the deleted bar";
}

// The frame skips a rebuild of an MDI window's bar while that window's thread runs a pass of its own over it that has
// not frozen the bar yet, here while it takes in a change of the menu style. The rebuild stays due, and the frame runs
// it by itself once the pass is over, though nothing comes to the frame meanwhile.
TEST(MdiMenus, ARebuildThatAPassOfTheBarsOwnThreadMadeTheFrameSkipRunsOnceThatPassIsOver)
{
    constexpr EventCode loopEnds = Event::Base + 0xFFD;
    constexpr std::int32_t normalText = 1;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    Play({});
    WindowMenuBar& bar = *child.Window()->menuBar;
    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);

    std::atomic<bool> frameTried = false, passOver = false;
    const MessageHold tried{client, [](UINT id, LPARAM) { return id == WM_MDIREFRESHMENU; },
                            [&] { frameTried = true; }};
    // The style object asks which thread owns its window as it takes in a change.
    const CallHold<DWORD WINAPI(HWND, LPDWORD)> hold{"GetWindowThreadProcessId", [&] {
                                                         Eventually([&] { return frameTried.load(); });
                                                         // Until the frame has skipped the rebuild and gone back to
                                                         // wait for messages: it answers a sent message only there,
                                                         // where that message does not wake its loop.
                                                         DWORD_PTR answer = 0;
                                                         SendMessageTimeoutA(frame->hwnd, WM_NULL, 0, 0, SMTO_NORMAL,
                                                                             hangBound, &answer);
                                                     }};
    ASSERT_TRUE(hold.Diverted());
    MenuStyle& style = Style();
    const std::int32_t colour = style.TextColour(normalText);
    child.RunOnThread([&] {
        style.SetTextColour(normalText, colour ^ 0x010101);
        hold.Arm(GetCurrentThreadId());
        bar.SetDirty(true);
        bar.Rebuild();
        passOver = true;
    });
    bool ranByItself = false;
    const PostedAction endLoop{[] { PostEvent(loopEnds); }};
    std::thread watcher{[&] {
        Eventually([&] { return passOver.load(); });
        ranByItself = Eventually([&] { return passOver && !bar.refreshDue; });
        endLoop.Post();
    }};
    Eventually([&] { return hold.Held(); });
    PostMessageA(frame->hwnd, QUERY_DIRTYBARS, TRUE, 0);
    Accept([] { return CurrentEventCode() == loopEnds ? Delivery::Break : Delivery::NotTaken; });
    watcher.join();
    ASSERT_TRUE(hold.Held());
    ASSERT_TRUE(tried.Held());
    ASSERT_TRUE(passOver);
    EXPECT_TRUE(ranByItself) << "the skipped rebuild waited for a message";
    style.SetTextColour(normalText, colour);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// While another thread holds the bar that the frame must rebuild, for a second here, the frame's loop waits instead of
// waking again and again to try: the thread that lets the bar go wakes it, and the frame then runs the rebuild though
// nothing else comes to it. The bar is held in three ways: frozen by another thread while the frame's rebuild runs, so
// that the frame skips it; frozen before the rebuild comes due, so that the frame's idle work finds it frozen; and in a
// pass of the bar's own thread that has not frozen the bar yet, as while it takes in a change of the menu style.
enum class BarHeld { FrozenDuringTheRebuild, FrozenBeforeTheRebuildIsDue, InAPassOfItsOwnThread };

TEST(MdiMenus, TheFrameWaitsWithoutSpinningWhileAnotherThreadHoldsTheBarItMustRebuild)
{
    // How long the bar is held is the point of the test, not a wait for another thread.
    constexpr DWORD heldFor = 1000;
    // Letting the bar go wakes the frame, and the loop may be woken for what else came to it; a frame that spins is
    // woken, and tries the rebuild, hundreds of times a second.
    constexpr std::size_t fewWakes = 10, fewTries = 5;
    constexpr EventCode loopEnds = Event::Base + 0xFFD;
    constexpr std::int32_t normalText = 1;
    const struct {
        const char* name;
        BarHeld way;
    } rows[] = {
        {"frozen during the rebuild", BarHeld::FrozenDuringTheRebuild},
        {"frozen before the rebuild is due", BarHeld::FrozenBeforeTheRebuildIsDue},
        {"in a pass of its own thread", BarHeld::InAPassOfItsOwnThread},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{
            Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))))),
            Mor$paopen};
        Play({});
        const HMENU own = GetMenu(frame->hwnd);
        MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
        Play({});
        WindowMenuBar& bar = *child.Window()->menuBar;
        const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);

        std::atomic<bool> frozen = false, frameTried = false, letGo = false;
        // On the window's thread, once the frame has made the rebuild due.
        const auto freezeAWhile = [&] {
            bar.Freeze();
            frozen = true;
            Eventually([&] { return bar.refreshDue.load(); });
            Sleep(heldFor);
            bar.Unfreeze(nullptr, false);
            letGo = true;
        };
        const MessageHold firstTry{client, [](UINT id, LPARAM) { return id == WM_MDIREFRESHMENU; },
                                   [&] {
                                       frameTried = true;
                                       if (row.way == BarHeld::FrozenDuringTheRebuild) {
                                           child.RunOnThread(freezeAWhile);
                                           WaitServingSentMessages([&] { return frozen.load(); });
                                       }
                                   }};
        // The style object asks which thread owns its window as it takes in a change.
        std::optional<CallHold<DWORD WINAPI(HWND, LPDWORD)>> pass;
        MenuStyle& style = Style();
        const std::int32_t colour = style.TextColour(normalText);
        if (row.way == BarHeld::FrozenBeforeTheRebuildIsDue) {
            child.RunOnThread(freezeAWhile);
            ASSERT_TRUE(PumpUntil([&] { return frozen.load(); }));
        } else if (row.way == BarHeld::InAPassOfItsOwnThread) {
            pass.emplace("GetWindowThreadProcessId", [&] {
                Eventually([&] { return frameTried.load(); });
                Sleep(heldFor);
            });
            ASSERT_TRUE(pass->Diverted());
            child.RunOnThread([&] {
                style.SetTextColour(normalText, colour ^ 0x010101);
                pass->Arm(GetCurrentThreadId());
                bar.SetDirty(true);
                bar.Rebuild();
                letGo = true;
            });
            ASSERT_TRUE(Eventually([&] { return pass->Held(); }));
        }

        const Listener wakes{frame->hwnd, QUERY_WAKE};
        // The refresh of the window list comes first in each of the frame's tries.
        const Listener tries{client, WM_MDIREFRESHMENU};
        bool ranByItself = false;
        const PostedAction endLoop{[] { PostEvent(loopEnds); }};
        std::thread watcher{[&] {
            Eventually([&] { return letGo.load(); });
            ranByItself = Eventually([&] { return letGo && !bar.refreshDue; });
            endLoop.Post();
        }};
        PostMessageA(frame->hwnd, QUERY_DIRTYBARS, TRUE, 0);
        Accept([] { return CurrentEventCode() == loopEnds ? Delivery::Break : Delivery::NotTaken; });
        watcher.join();
        ASSERT_TRUE(letGo);
        EXPECT_TRUE(frameTried);
        EXPECT_TRUE(ranByItself) << "the skipped rebuild waited for a message";
        EXPECT_LE(wakes.heard.size(), fewWakes) << "the frame's loop spun while the bar was held";
        EXPECT_LE(tries.heard.size(), fewTries) << "the frame tried the rebuild again and again";
        if (pass)
            style.SetTextColour(normalText, colour);
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
        EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
    }
}

// Holds the frame's thread where the library asks for a system metric, the first time it asks for that one, and runs
// an action meanwhile.
class MetricHold {
public:
    MetricHold(int metric, std::function<void()> action)
    {
        heldMetric = metric;
        frameThread = GetCurrentThreadId();
        held = std::move(action);
        diversion.emplace("user32.dll", "GetSystemMetrics", reinterpret_cast<void*>(&MetricHeld));
    }
    MetricHold(const MetricHold&) = delete;
    bool Diverted() const { return diversion->Diverted(); }
    bool Held() const { return !held; }

private:
    static int WINAPI MetricHeld(int metric)
    {
        if (metric == heldMetric && held && GetCurrentThreadId() == frameThread)
            std::exchange(held, {})();
        return GetSystemMetrics(metric);
    }
    static inline int heldMetric = 0;
    static inline DWORD frameThread = 0;
    static inline std::function<void()> held;
    // Made last, once what the replacement reads is set.
    std::optional<LibraryImportDiversion> diversion;
};

// When the user reaches a pop-up of the bar of the active MDI window, the frame's thread shows the menu's message and
// lays out its columns, while the window's thread may close the window and delete its menus. The menu is deleted
// only once the frame has done with it: the window's thread waits until then.
TEST(MdiMenus, AWindowsMenuThatTheUserReachesIsDeletedOnlyOnceTheFrameHasLaidItOut)
{
    // A pause, since no event shows that something is not done: a busy machine can only make the check weaker.
    constexpr DWORD notWhileLaidOut = 2000;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)), Item("&Paste", Feq(22)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    const HMENU shown = GetMenu(frame->hwnd);
    const int last = GetMenuItemCount(shown) - 1;
    ASSERT_TRUE(IsMenu(GetSubMenu(shown, last)));

    bool closedWhileLaidOut = true;
    const MetricHold hold{SM_CYCAPTION, [&] {
                              child.Finish();
                              closedWhileLaidOut =
                                  WaitServingSentMessages([&] { return child.Ended(); }, notWhileLaidOut);
                          }};
    ASSERT_TRUE(hold.Diverted());
    SendMessageA(frame->hwnd, WM_MENUSELECT, MAKEWPARAM(last, MF_POPUP), reinterpret_cast<LPARAM>(shown));
    ASSERT_TRUE(hold.Held());
    EXPECT_FALSE(closedWhileLaidOut);
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// The frame shows the bar of an MDI window on another thread, and the system draws a menu bar without holding the
// menu; so once the frame has drawn that bar, while it still shows it, the window closes on its own thread and its bar
// goes, but the bar's Windows menu stays until the frame shows another. Then it goes too. A close that begins while the
// frame draws the bar waits for the drawing to end: taking the window out of the MDI client changes the bar that the
// system walks, and so does the frame's showing of another bar.
enum class FrameMeanwhile { TakesNoPostedMessage, DrawsTheBar };

class ClosingWhileTheFrameShowsTheBar : public testing::TestWithParam<FrameMeanwhile> {};

TEST_P(ClosingWhileTheFrameShowsTheBar, LeavesTheMenuUntilTheFrameShowsAnother)
{
    // A pause, since no event shows that something is not done: a busy machine can only make the check weaker.
    constexpr DWORD notWhileDrawn = 2000;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21))), SubMenu("&View", Item("&All", Feq(22)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    const HMENU shown = GetMenu(frame->hwnd);
    const int entries = GetMenuItemCount(shown);
    const HMENU popup = GetSubMenu(shown, entries - 1);
    ASSERT_TRUE(IsMenu(popup));

    if (GetParam() == FrameMeanwhile::DrawsTheBar) {
        bool closedWhileDrawn = false;
        const MessageHold hold{
            frame->hwnd,
            [](UINT id, LPARAM lParam) {
                return id == WM_DRAWITEM && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType == ODT_MENU;
            },
            [&] {
                child.Finish();
                closedWhileDrawn = WaitServingSentMessages([&] { return child.Ended(); }, notWhileDrawn);
            }};
        RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_TRUE(hold.Held());
        EXPECT_FALSE(closedWhileDrawn) << "the window was taken out of the client while the system drew the bar";
    } else {
        child.Finish();
    }
    ASSERT_TRUE(WaitServingSentMessages([&] { return child.Ended(); }));
    EXPECT_TRUE(IsMenu(shown));
    EXPECT_TRUE(IsMenu(popup));
    EXPECT_EQ(GetMenuItemCount(shown), entries);

    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
    EXPECT_TRUE(PumpUntil([&] { return !IsMenu(shown) && !IsMenu(popup); }));
}

INSTANTIATE_TEST_SUITE_P(MdiMenus, ClosingWhileTheFrameShowsTheBar,
                         testing::Values(FrameMeanwhile::TakesNoPostedMessage, FrameMeanwhile::DrawsTheBar),
                         [](const testing::TestParamInfo<FrameMeanwhile>& row) {
                             return row.param == FrameMeanwhile::DrawsTheBar ? "DrawsTheBar" : "TakesNoPostedMessage";
                         });

// A maximized MDI window closes on its own thread while the system draws the frame's bar, which shows the window's
// icon and buttons: the system's MDI code that takes the window out of the client takes them out of that bar, whose
// entries the system walks as it found them. So the close waits for the drawing to end, and the bar keeps its entries
// until then.
TEST(MdiMenus, AMaximizedWindowThatClosesWhileTheFrameDrawsTheBarLeavesTheBarWholeUntilTheDrawingEnds)
{
    // A pause, since no event shows that something is not done: a busy machine can only make the check weaker.
    constexpr DWORD notWhileDrawn = 2000;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    const HMENU own = GetMenu(frame->hwnd);
    MdiThread child{
        Window("Child", At(10, 10, 200, 120), Max, Resize, MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && GetMenu(frame->hwnd) != own; }));
    const HWND window = child.Hwnd();
    SendMessageA(FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr), WM_MDIMAXIMIZE,
                 reinterpret_cast<WPARAM>(window), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(window) && child.Settled(); }));
    Play({});
    const HMENU shown = GetMenu(frame->hwnd);
    const int entries = GetMenuItemCount(shown);

    bool closedWhileDrawn = false;
    int entriesWhileDrawn = -1;
    const MessageHold hold{frame->hwnd,
                           [](UINT id, LPARAM lParam) {
                               return id == WM_DRAWITEM &&
                                      reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType == ODT_MENU;
                           },
                           [&] {
                               child.Finish();
                               closedWhileDrawn = WaitServingSentMessages([&] { return child.Ended(); }, notWhileDrawn);
                               entriesWhileDrawn = GetMenuItemCount(shown);
                           }};
    RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(hold.Held());
    EXPECT_FALSE(closedWhileDrawn) << "the window was taken out of the client while the system drew the bar";
    EXPECT_EQ(entriesWhileDrawn, entries) << "the bar changed while the system drew it";
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; }));
}

// Holds the frame's thread, once, in the system's painting of the frame's non-client area, where it draws the bar
// between the library's callbacks for its entries, and runs an action meanwhile.
class FramePaintHold {
public:
    explicit FramePaintHold(std::function<void()> action)
        : diversion{"user32.dll", "DefFrameProcA", reinterpret_cast<void*>(&Painting)}
    {
        held = std::move(action);
        armed = GetCurrentThreadId();
    }
    FramePaintHold(const FramePaintHold&) = delete;
    ~FramePaintHold() { armed = 0; }
    bool Diverted() const { return diversion.Diverted(); }
    bool Held() const { return !held; }

private:
    static LRESULT WINAPI Painting(HWND window, HWND client, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_NCPAINT && GetCurrentThreadId() == armed.load()) {
            armed = 0;
            std::exchange(held, {})();
        }
        return DefFrameProcA(window, client, id, wParam, lParam);
    }
    static inline std::atomic<DWORD> armed = 0;
    static inline std::function<void()> held;
    LibraryImportDiversion diversion;
};

// A frame's thread that the machine leaves unrun while it paints its frame, between the system's reading of one entry
// of the bar and the next, answers nothing: a window's change of that bar waits for the painting to end all the same.
TEST(MdiMenus, AWindowsChangeOfTheBarWaitsForTheFrameThatPaintsItsFrameAnsweringNothing)
{
    // How long the frame's thread is not run once the window's thread has begun to wait for it. A pause, since no
    // event shows that something is not done: a busy machine can only make the check weaker.
    constexpr DWORD paintingFor = 1500;
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(Item("&Go", Feq(22))))};
    const HMENU shown = BarShownByFrame(frame->hwnd, child);
    ASSERT_NE(shown, nullptr);
    FrameMenuChanges changes{frame->hwnd};
    ASSERT_TRUE(changes.Diverted());
    std::atomic<bool> started = false, done = false;
    const Owned<HANDLE> painting{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const WaitWatch childWaits;
    ASSERT_TRUE(childWaits.Diverted());
    child.RunOnThread([&] {
        started = true;
        WaitForSingleObject(painting.get(), hangBound);
        childWaits.Arm();
        Mor$DISABLE(22, 22);
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    bool doneWhilePainted = true;
    std::vector<std::string> offThreadWhilePainted;
    const FramePaintHold hold{[&] {
        SetEvent(painting.get());
        // The pause begins once the change has come to its wait, or has been made without one; the bound only ends a
        // hang.
        Eventually([&] { return childWaits.Waited() || done.load(); });
        for (const DWORD start = GetTickCount(); !done.load() && GetTickCount() - start < paintingFor;)
            Sleep(10);
        doneWhilePainted = done.load();
        offThreadWhilePainted = changes.Take(GetCurrentThreadId()).first;
    }};
    ASSERT_TRUE(hold.Diverted());
    ASSERT_TRUE(PumpUntil([&] {
        if (!hold.Held())
            RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        return hold.Held();
    }));
    EXPECT_FALSE(doneWhilePainted);
    EXPECT_EQ(offThreadWhilePainted, std::vector<std::string>{});
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    EXPECT_TRUE(GetMenuState(shown, Command(22), MF_BYCOMMAND) & MF_GRAYED);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

} // namespace

// The width that the system's menu font gives a text, with its mnemonic marker taken out.
int MenuTextWidth(const char* text)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const Owned<HFONT> font{CreateFontIndirectA(&metrics.lfMenuFont)};
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font.get());
    RECT bounds{};
    DrawTextA(dc, text, -1, &bounds, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return bounds.right - bounds.left;
}

// The width of the entry of the bar that the frame shows, or of the entry of that bar's drop-down, opened for the
// reading with the mouse.
int ShownEntryWidth(HWND frame, int inBar, int inDropDown)
{
    RECT entry{};
    if (inDropDown < 0) {
        GetMenuItemRect(frame, GetMenu(frame), inBar, &entry);
        return entry.right - entry.left;
    }
    Play({[&] {
              GetMenuItemRect(frame, GetMenu(frame), inBar, &entry);
              user::Click({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
          },
          Until([] { return ShownMenu() != nullptr; }),
          [&] {
              const auto popup = reinterpret_cast<HMENU>(SendMessageA(ShownMenu(), MN_GETHMENU, 0, 0));
              if (!GetMenuItemRect(nullptr, popup, inDropDown, &entry))
                  entry = {};
              user::Press(VK_ESCAPE);
              user::Press(VK_ESCAPE);
          },
          Until([] { return ShownMenu() == nullptr; })});
    return entry.right - entry.left;
}

// A new text of a menu or an entry is measured for the bar or drop-down that shows it, at once: the frame's own bar,
// the copy of the frame's menus in an MDI window's merged bar, and the window's own menus there.
TEST(MdiMenus, ANewTextIsMeasuredInTheBarThatShowsIt)
{
    const struct {
        const char* what;
        bool inWindow;       // an MDI window with a bar of its own is open, and the frame shows its merged bar
        bool onWindowThread; // the window's thread sets the text, else the frame's
        int feq;
        int inBar;      // where the frame shows the menu, or the menu of the entry
        int inDropDown; // the entry's place in that menu's drop-down; -1 for the bar's own entry
        const char* before;
        const char* after;
    } cases[] = {
        {"the frame's menu in its own bar", false, false, 1, 0, -1, "&File", "&File and more"},
        {"the frame's entry in its own bar", false, false, 3, 1, -1, "&Help", "&Help me now"},
        {"an entry of the frame's drop-down", false, false, 2, 0, 0, "&Open", "&Open another file"},
        {"the frame's menu in a merged bar", true, false, 1, 0, -1, "&File", "&File and more"},
        {"the frame's entry in a merged bar", true, false, 3, 1, -1, "&Help", "&Help me now"},
        {"an entry of the frame's drop-down in a merged bar", true, false, 2, 0, 0, "&Open", "&Open another file"},
        {"the window's menu in its merged bar", true, true, 20, 2, -1, "&Edit", "&Edit and more"},
        {"an entry of the window's drop-down", true, true, 21, 2, 0, "&Copy", "&Copy all of it"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const Opened frame{FrameOfFileAndHelp(), Mor$paopen};
        Play({});
        std::optional<MdiThread> child;
        if (row.inWindow) {
            child.emplace(
                Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Feq(20), Item("&Copy", Feq(21))))));
            ASSERT_NE(BarShownByFrame(frame->hwnd, *child), nullptr);
        }
        const HWND shower = frame->hwnd;
        const int before = ShownEntryWidth(shower, row.inBar, row.inDropDown);
        ASSERT_GT(before, 0);
        const auto setText = [&row] { Set(row.feq, Prop::Text, row.after); };
        if (row.onWindowThread) {
            ASSERT_TRUE(child->RunAndWait(setText));
        } else {
            setText();
        }
        if (child) {
            ASSERT_TRUE(child->RunAndWait([] {})); // the frame's change has reached the window's copy
        }
        // The frame's loop runs the pass over the bar that the change made due.
        const int grown = MenuTextWidth(row.after) - MenuTextWidth(row.before);
        int after = 0;
        const auto measured = [&] {
            after = ShownEntryWidth(shower, row.inBar, row.inDropDown);
            return std::abs(after - before - grown) <= 1;
        };
        if (row.inDropDown < 0) {
            Play({Until(measured)});
        } else {
            Play({});
            measured();
        }
        EXPECT_NEAR(after - before, grown, 1) << "from " << before << " to " << after;
        if (child) {
            child->Finish();
            ASSERT_TRUE(PumpUntil([&] { return child->Ended(); }));
        }
    }
}

// Every heap of the process is sound.
bool HeapsAreSound()
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    return std::ranges::all_of(heaps, [](HANDLE heap) { return HeapValidate(heap, 0, nullptr) != FALSE; });
}

// An MDI window's thread gives an entry of its bar new texts, short ones kept in place and long ones that need room
// of their own, over and over, while the frame's thread measures and draws the bar it shows again and again: the
// frame never reads a text while it is replaced, and the bar ends showing the last one, measured for it.
TEST(MdiMenus, TextsThatAWindowsThreadSetsWhileTheFrameRedrawsItsBarStayWhole)
{
    const Opened frame{FrameOfFileAndHelp(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Feq(20), Item("&Copy", Feq(21)))))};
    ASSERT_NE(BarShownByFrame(frame->hwnd, child), nullptr);
    const HWND shower = frame->hwnd;
    const int before = ShownEntryWidth(shower, 2, -1);
    ASSERT_GT(before, 0);

    constexpr int rounds = 2000;
    std::atomic<int> set = 0;
    std::string last;
    child.RunOnThread([&] {
        for (int n = 0; n < rounds; ++n) {
            // The long texts take more room than the short ones, and more than the text kept in place.
            const std::string text = n % 2 ? "&Edit this entry " + std::to_string(n) : std::string("&E");
            Set(20, Prop::Text, text.c_str());
            if (n + 1 == rounds)
                last = Get(20, Prop::Text);
            ++set;
        }
    });
    // The frame measures its bar again at each redraw, answering the changes that the window's thread hands it.
    // A bound against a hang only: the rounds wait for each other, not for the clock.
    ASSERT_TRUE(PumpUntil(
        [&] {
            DrawMenuBar(shower);
            RedrawWindow(shower, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            return set.load() == rounds;
        },
        4 * hangBound))
        << set.load() << " of " << rounds << " texts set";
    const std::string expected = "&Edit this entry " + std::to_string(rounds - 1);
    EXPECT_EQ(last, expected);
    EXPECT_TRUE(HeapsAreSound());

    const int grown = MenuTextWidth(expected.c_str()) - MenuTextWidth("&Edit");
    int after = 0;
    Play({Until([&] {
        after = ShownEntryWidth(shower, 2, -1);
        return std::abs(after - before - grown) <= 1;
    })});
    EXPECT_NEAR(after - before, grown, 1) << "from " << before << " to " << after;
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// An MDI window's thread takes the only KEY of its bar, an entry's in one of its menus, away and gives it back, over
// and over, while the frame's thread looks up a key that reaches it in that bar, which it shows, again and again: the
// frame never reads the bar's keys while they are replaced (a list whose entries have gone while its count is not yet
// written is read as a crash), and the bar ends answering the key that it was given last.
TEST(MdiMenus, AKeyThatAWindowsThreadTakesAwayWhileTheFrameLooksUpKeysInItsBarLeavesTheKeysWhole)
{
    const Opened frame{FrameOfFile(), Mor$paopen};
    Play({});
    MdiThread child{
        Window("Child", At(10, 10, 200, 120),
               MenuBar(SubMenu("&Edit", Feq(21), Item("&Copy", Feq(22), HotKey(VK_F2))), SubMenu("&View", Feq(23))))};
    ASSERT_NE(BarShownByFrame(frame->hwnd, child), nullptr);

    constexpr int rounds = 20000;
    std::atomic<int> set = 0;
    child.RunOnThread([&] {
        for (int n = 0; n < rounds; ++n) {
            Set(22, Prop::Key, n % 2 ? VK_F2 : 0);
            ++set;
        }
    });
    // A key of no entry: each look-up reads all of the bar's keys and sends nothing. A bound against a hang only.
    MSG other{frame->hwnd, WM_KEYDOWN, VK_F3, 0, 0, {}};
    int matched = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (int n = 0; n < 200; ++n)
                matched += ScreenOf(frame).AlertKeys(other) ? 1 : 0;
            return set.load() == rounds;
        },
        4 * hangBound))
        << set.load() << " of " << rounds << " keys set";
    EXPECT_EQ(matched, 0);
    EXPECT_TRUE(HeapsAreSound());

    // The last round gave the key back: F2 reaches the entry through the frame.
    MSG key{frame->hwnd, WM_KEYDOWN, VK_F2, 0, 0, {}};
    EXPECT_TRUE(ScreenOf(frame).AlertKeys(key));
    ASSERT_TRUE(child.RunAndWait([] {}));
    EXPECT_EQ(Only(child.Heard(), {Event::Accepted}), (Events{{Event::Accepted, 22}}));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}
