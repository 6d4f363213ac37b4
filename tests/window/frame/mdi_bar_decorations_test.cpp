// The frame's passes over its bar and what the system puts there for a maximized MDI window: its icon in front and its
// buttons at the end.
#include "window/frame/frame_support.h"
#include "window/frame/held_elsewhere.h"

#include "foundation/support/owned.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_screen.h"
#include "window/menus/menu_handle.h"
#include "window/screens/destroy_turn.h"
#include "window/support/window_objects.h"

#include "window/services/dialog_driver.h"

#include "support/child_process.h"
#include "support/import_diversion.h"

#include "support/window/frame_bar.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"

#include <gtest/gtest.h>

#include <morvane/events.h>
#include <morvane/window_class.h>
#include <morvane/open_close.h>
#include <morvane/properties.h>
#include <morvane/system.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// An APPLICATION with a File and a Help menu, and the bar as it must stand while an MDI window is maximized.
struct FrameWithMenus {
    FrameWithMenus()
        : frame{decl::Application(
                    "Frame", decl::At(0, 0, 500, 400), decl::Resize,
                    decl::MenuBar(decl::SubMenu("&File", decl::Feq(1), decl::Item("&Open", decl::Feq(2))),
                                  decl::SubMenu("&Help", decl::Feq(3), decl::Item("&About", decl::Feq(4))))),
                Mor$paopen},
          own{(Play({}), FrameMenus::Of(frame->hwnd, {"File", "Help"}))},
          client{ApplicationFrame::Current()->clientHwnd}, bar{GetMenu(frame->hwnd)}
    {
    }

    bool Maximized() const { return FrameBarEntries(frame->hwnd, own) == maximizedBar; }

    // The program renames an entry of the bar, and the frame, laying its frame out, goes over the bar.
    void PassOverTheBar()
    {
        Set(2, Prop::Text, "&Open file " + std::to_string(++renames));
        SetWindowPos(frame->hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    const std::vector<std::string> maximizedBar{"icon", "File", "Help", "minimize", "restore", "close"};
    const Owned<HICON> icon{SolidIcon(RGB(0, 120, 40))};
    const Opened frame;
    const FrameMenus own;
    const HWND client;
    const HMENU bar;
    int renames = 0;
};

// Two MDI windows that may be maximized, each on a thread of its own and with an icon of its own: First at (0, 0) and
// Second at (20, 20).
struct MaximizableWithIcons : FrameWithMenus {
    MaximizableWithIcons()
        : first{decl::Window("First", decl::At(0, 0, 150, 80), decl::Max, decl::Resize)},
          second{decl::Window("Second", decl::At(20, 20, 150, 80), decl::Max, decl::Resize)}
    {
    }

    ~MaximizableWithIcons()
    {
        for (MdiThread* window : {&first, &second})
            window->Finish();
        PumpUntil([&] { return first.Ended() && second.Ended(); });
    }

    // Gives both their icons, has First maximize and activate itself, and waits until it is the client's active child
    // and the bar is that of its maximize.
    [[nodiscard]] bool FirstMaximized()
    {
        if (!PumpUntil([&] { return first.Settled() && second.Settled(); }))
            return false;
        for (const MdiThread* window : {&first, &second})
            SendMessageA(window->Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.get()));
        return first.RunAndWait([&] {
            Set(first.Window(), Prop::Maximize, 1);
            Set(first.Window(), Prop::Active, 1);
        }) && PumpUntil([&] { return ActiveChild(client) == first.Hwnd() && IsZoomed(first.Hwnd()) && Maximized(); });
    }

    MdiThread first;
    MdiThread second;
};

// The picture of the bar's entry, which the system keeps as the entry's bitmap.
HBITMAP PictureAt(HMENU bar, int at)
{
    MENUITEMINFOA entry{};
    entry.cbSize = sizeof entry;
    entry.fMask = MIIM_BITMAP;
    return GetMenuItemInfoA(bar, at, TRUE, &entry) ? entry.hbmpItem : nullptr;
}

bool IsBitmap(HBITMAP picture)
{
    return GetObjectType(picture) == OBJ_BITMAP;
}

// An icon in front of the bar as the system puts one there for a child: a picture that it made, of the child's system
// menu. The picture is handed over to the bar.
HBITMAP PutIconInFront(HMENU bar, HMENU popup)
{
    const HBITMAP picture = CreateBitmap(16, 16, 1, 1, nullptr);
    InsertMenuA(bar, 0, MF_BYPOSITION | MF_BITMAP | MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                reinterpret_cast<LPCSTR>(picture));
    return picture;
}

// Whether the bar has an entry whose pop-up is the menu.
bool InBar(HMENU bar, HMENU popup)
{
    for (int at = 0; at < GetMenuItemCount(bar); ++at) {
        if (GetSubMenu(bar, at) == popup)
            return true;
    }
    return false;
}

// The system deletes the picture that it made for a child's icon only as it takes the icon out itself. An icon that a
// pass takes out, of a child still there or of one that has gone since a pass saw it, goes with its picture; a picture
// that may be the program's stays.
TEST(MdiBarDecorations, AnIconThatAPassTakesOutGoesWithThePictureThatTheSystemMadeForIt)
{
    {
        SCOPED_TRACE("an icon of a child that is still there, while another is maximized");
        MaximizableWithIcons windows;
        ASSERT_TRUE(windows.FirstMaximized());
        for (int round = 0; round < 3; ++round) {
            const HMENU popup = GetSystemMenu(windows.second.Hwnd(), FALSE);
            const HBITMAP picture = PutIconInFront(windows.bar, popup);
            ASSERT_TRUE(InBar(windows.bar, popup));
            windows.PassOverTheBar();
            ASSERT_TRUE(PumpUntil([&] { return !InBar(windows.bar, popup); }));
            EXPECT_FALSE(IsBitmap(picture)) << "round " << round;
            EXPECT_TRUE(windows.Maximized());
        }
    }
    {
        SCOPED_TRACE("the icon of a maximized child that went while the bar had no buttons");
        MaximizableWithIcons windows;
        ASSERT_TRUE(windows.FirstMaximized());
        const HBITMAP picture = PictureAt(windows.bar, 0);
        ASSERT_TRUE(IsBitmap(picture));
        // The system finds no buttons as it destroys the child, and so leaves the icon, and its picture, in the bar.
        for (int button = 0; button < 3; ++button)
            RemoveMenu(windows.bar, GetMenuItemCount(windows.bar) - 1, MF_BYPOSITION);
        windows.first.Finish();
        ASSERT_TRUE(PumpUntil([&] { return windows.first.Ended(); }));
        windows.PassOverTheBar();
        EXPECT_TRUE(PumpUntil(
            [&] { return FrameBarFault(windows.frame->hwnd, windows.client, windows.own, "Frame").empty(); }));
        EXPECT_FALSE(IsBitmap(picture));
    }
    {
        SCOPED_TRACE("a picture of the program's whose pop-up it destroyed");
        MaximizableWithIcons windows;
        ASSERT_TRUE(windows.FirstMaximized());
        const HMENU popup = CreatePopupMenu();
        const Owned<HBITMAP> picture{PutIconInFront(windows.bar, popup)};
        Discard(popup);
        windows.PassOverTheBar();
        ASSERT_TRUE(PumpUntil([&] { return windows.Maximized(); }));
        EXPECT_TRUE(IsBitmap(picture.get()));
    }
}

// An icon in front of the bar of a pop-up that has been destroyed, as the system leaves one for a maximized child that
// went while the bar had no buttons; a pass takes it out, and so shows that it has run. Null when the bar did not take
// it.
HMENU PutIconOfAGoneChildInFront(HMENU bar, Owned<HBITMAP>& picture)
{
    const HMENU popup = CreatePopupMenu();
    picture.reset(PutIconInFront(bar, popup));
    Discard(popup);
    return PictureAt(bar, 0) == picture.get() ? popup : nullptr;
}

// The system shows the icon and buttons of a maximized MDI child that the program made itself, by the system's own
// calls, as it does those of a window of the library: the frame's passes keep them, pass after pass.
TEST(MdiBarDecorations, APassKeepsTheIconAndButtonsOfAMaximizedChildThatTheProgramMadeItself)
{
    FrameWithMenus shown;
    const PlainChildClass plainClass{"PlainInTheBar", DefMDIChildProcA, shown.icon.get()};
    const HWND plain = CreateMDIWindowA(plainClass.name, "Plain", WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, 0, 0,
                                        150, 80, shown.client, GetModuleHandleA(nullptr), 0);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(plain) && shown.Maximized(); }));
    for (int round = 0; round < 3; ++round) {
        Owned<HBITMAP> picture;
        ASSERT_TRUE(PutIconOfAGoneChildInFront(shown.bar, picture));
        shown.PassOverTheBar();
        ASSERT_TRUE(PumpUntil([&] { return PictureAt(shown.bar, 0) != picture.get(); }));
        EXPECT_TRUE(shown.Maximized()) << "round " << round;
        EXPECT_TRUE(IsZoomed(plain));
    }
    SaveScreenshot(shown.frame->hwnd, "bar_of_a_plain_child_maximized");
    SendMessageA(shown.client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(plain), 0);
    EXPECT_TRUE(PumpUntil([&] { return FrameBarFault(shown.frame->hwnd, shown.client, shown.own, "Frame").empty(); }));
}

// A window of another copy of the library in the process, as a close leaves it for its thread to destroy: of a
// screen class that the other copy registered (the name that every copy's screens have, under the other copy's
// module), with no object left in its extra bytes, and hidden.
class AnotherCopysLeftWindow {
public:
    // Maximized, as the system made it, then hidden; or made hidden and never maximized.
    enum Kind { Maximized, Restored };
    AnotherCopysLeftWindow(HWND client, HICON icon, Kind kind = Maximized)
        // The library's file mapped once more, without starting it: a module of the library's that is not this copy.
        : client{client}, otherCopy{LoadLibraryExA("MorRUN.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES)}
    {
        if (!otherCopy || otherCopy == classbase::Instance())
            return;
        WNDCLASSA otherCopys{};
        otherCopys.lpfnWndProc = DefMDIChildProcA;
        otherCopys.cbWndExtra = 2 * sizeof(void*);
        otherCopys.hInstance = otherCopy;
        otherCopys.hIcon = icon;
        otherCopys.lpszClassName = className;
        registered = RegisterClassA(&otherCopys) != 0;
        if (registered) {
            const DWORD style = kind == Maximized ? WS_VISIBLE | WS_MAXIMIZE : 0;
            window =
                CreateMDIWindowA(className, "Left", WS_OVERLAPPEDWINDOW | style, 0, 0, 150, 80, client, otherCopy, 0);
        }
        if (!window || kind != Maximized || !PumpUntil([&] { return IsZoomed(window); }))
            return;
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ~AnotherCopysLeftWindow()
    {
        if (window)
            SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
        if (registered)
            UnregisterClassA(className, otherCopy);
        if (otherCopy)
            FreeLibrary(otherCopy);
    }
    AnotherCopysLeftWindow(const AnotherCopysLeftWindow&) = delete;

    [[nodiscard]] bool Left() const { return window && IsZoomed(window) && !IsWindowVisible(window); }
    HWND Hwnd() const { return window; }

private:
    static constexpr char className[] = "MorWinOfAnotherCopy";
    const HWND client;
    const HMODULE otherCopy;
    bool registered = false;
    HWND window = nullptr;
};

// The program may give the library another instance once its windows are open: they stay this copy's MDI windows, and
// another copy's window, of a screen class's name under another module, is none of them.
TEST(MdiBarDecorations, ThisCopysMdiWindowsStayItsOwnWhateverInstanceTheProgramGivesTheLibraryLater)
{
    MaximizableWithIcons windows;
    ASSERT_TRUE(windows.FirstMaximized());
    const AnotherCopysLeftWindow other{windows.client, windows.icon.get(), AnotherCopysLeftWindow::Restored};
    ASSERT_TRUE(other.Hwnd());
    const HINSTANCE instance = Wsl$GetLibInstance();
    ASSERT_NE(instance, GetModuleHandleA("user32.dll"));
    Wsl$SetLibInstance(GetModuleHandleA("user32.dll"));
    const bool ownStays = IsLibraryMdiWindow(windows.first.Hwnd());
    const bool othersIsNone = !IsLibraryMdiWindow(other.Hwnd());
    Wsl$SetLibInstance(instance);
    EXPECT_TRUE(ownStays) << "this copy's window counts as its own no more";
    EXPECT_TRUE(othersIsNone) << "another copy's window counts as this copy's";
}

// Out of sight, another copy's window that a close left counts as maximized no more than this copy's own window left
// so: a pass takes the icon and buttons that the system put in the bar for it out.
TEST(MdiBarDecorations, APassCountsNoMaximizedWindowOfAnotherCopyOfTheLibraryThatACloseLeft)
{
    FrameWithMenus shown;
    const AnotherCopysLeftWindow left{shown.client, shown.icon.get()};
    ASSERT_TRUE(left.Left());
    ASSERT_TRUE(shown.Maximized()) << "hidden, the window's icon and buttons left the bar";
    shown.PassOverTheBar();
    EXPECT_TRUE(PumpUntil([&] {
        ApplicationFrame::Current()->IdleRefresh();
        return FrameBarEntries(shown.frame->hwnd, shown.own) == std::vector<std::string>{"File", "Help"};
    })) << "the bar keeps the icon and buttons of the window left hidden";
    EXPECT_TRUE(IsZoomed(left.Hwnd()));
}

// Nor is such a window a child that the program made itself, which the frame brings to where the library's windows
// are, filling the client while they are maximized, and keeps a rectangle of: left hidden and never shown again, it
// stays as it is, with nothing kept for it.
TEST(MdiBarDecorations, TheFramesCatchUpOfItsPlainChildrenLeavesAWindowOfAnotherCopyThatACloseLeftAsItIs)
{
    MaximizableWithIcons windows;
    ASSERT_TRUE(windows.FirstMaximized());
    const AnotherCopysLeftWindow left{windows.client, windows.icon.get(), AnotherCopysLeftWindow::Restored};
    ASSERT_TRUE(left.Hwnd() && !IsWindowVisible(left.Hwnd()) && !IsZoomed(left.Hwnd()));
    RECT before;
    GetWindowRect(left.Hwnd(), &before);
    SendMessageA(windows.client, QUERY_PLAINCHILDREN, 0, 0);
    RECT after;
    GetWindowRect(left.Hwnd(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "the left window was made to fill the client";
    EXPECT_FALSE(HasKeptPlacement(left.Hwnd())) << "a rectangle is kept for the left window";
    EXPECT_FALSE(IsWindowVisible(left.Hwnd()));
}

// The other program of the test below: this test program again, told by its environment the client to put a window
// of its own in and the file to report that window in. The window has an MDI child's style and is maximized, but no
// MDI code of this program's puts anything in the frame's bar for it. It ends as its window is closed.
constexpr char foreignClientVariable[] = "MORRUN_FOREIGN_CLIENT";
constexpr char foreignReportVariable[] = "MORRUN_FOREIGN_REPORT";

} // namespace

int RunSecondProgram()
{
    char client[32] = "";
    char report[MAX_PATH] = "";
    if (!GetEnvironmentVariableA(foreignClientVariable, client, sizeof client) ||
        !GetEnvironmentVariableA(foreignReportVariable, report, sizeof report))
        return 2;
    EndIfHung();
    const PlainChildClass foreignClass{"ForeignInTheClient", DefWindowProcA, nullptr};
    const HWND parent = reinterpret_cast<HWND>(std::strtoull(client, nullptr, 10));
    const HWND window = CreateWindowExA(0, foreignClass.name, "Foreign", WS_CHILD | WS_VISIBLE | WS_MAXIMIZE, 0, 0, 150,
                                        80, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return 3;
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_MDICHILD);
    std::ofstream{report} << reinterpret_cast<std::uintptr_t>(window) << "\n";
    MSG message;
    while (IsWindow(window) && GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == window && message.message == WM_CLOSE)
            DestroyWindow(window);
        DispatchMessageA(&message);
    }
    return 0;
}

namespace {

// A maximized window of another program's in the client, with an MDI child's style, is none that the system shows in
// the bar: a pass takes out the buttons that a child of this program's left there, as if none were maximized.
TEST(MdiBarDecorations, APassCountsNoWindowOfAnotherProgramInTheClient)
{
    FrameWithMenus shown;
    char name[MAX_PATH];
    GetModuleFileNameA(nullptr, name, sizeof name);
    const std::filesystem::path report =
        std::filesystem::temp_directory_path() / ("foreign_child_" + std::to_string(GetCurrentProcessId()) + ".txt");
    std::filesystem::remove(report);
    SetEnvironmentVariableA(foreignClientVariable,
                            std::to_string(reinterpret_cast<std::uintptr_t>(shown.client)).c_str());
    SetEnvironmentVariableA(foreignReportVariable, report.string().c_str());
    std::string line = "\"" + std::string{name} + "\" --second-program";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const BOOL ran =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started);
    SetEnvironmentVariableA(foreignClientVariable, nullptr);
    SetEnvironmentVariableA(foreignReportVariable, nullptr);
    ASSERT_TRUE(ran);
    const Owned<HANDLE> process{started.hProcess};
    CloseHandle(started.hThread);
    // A test stopped half-way ends the other program with it, rather than at that program's bound against a hang.
    struct EndedWithTheTest {
        HANDLE process;
        ~EndedWithTheTest()
        {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
                TerminateProcess(process, 1);
        }
    } const ended{process.get()};
    HWND foreign = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        std::ifstream in{report};
        std::uintptr_t value = 0;
        foreign = in >> value ? reinterpret_cast<HWND>(value) : nullptr;
        return foreign != nullptr;
    }));
    std::filesystem::remove(report);
    ASSERT_EQ(GetParent(foreign), shown.client);
    ASSERT_TRUE(IsZoomed(foreign));
    // The buttons that a maximized child of this program's left at the end of the bar.
    for (const auto& [command, button] :
         {std::pair{SC_MINIMIZE, HBMMENU_MBAR_MINIMIZE}, std::pair{SC_RESTORE, HBMMENU_MBAR_RESTORE},
          std::pair{SC_CLOSE, HBMMENU_MBAR_CLOSE}})
        AppendMenuA(shown.bar, MF_BITMAP, command, reinterpret_cast<LPCSTR>(button));
    Owned<HBITMAP> picture;
    ASSERT_TRUE(PutIconOfAGoneChildInFront(shown.bar, picture));
    shown.PassOverTheBar();
    ASSERT_TRUE(PumpUntil([&] { return PictureAt(shown.bar, 0) != picture.get(); }));
    EXPECT_EQ(FrameBarEntries(shown.frame->hwnd, shown.own), (std::vector<std::string>{"File", "Help"}));
    PostMessageA(foreign, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }));
}

// The reads of the system menus of the client's children, counted as the thread that reads one holds the turn to
// destroy windows and as it does not.
std::atomic<int> readUnderTheTurn = 0;
std::atomic<int> readOutsideTheTurn = 0;

HMENU WINAPI CountingSystemMenuReads(HWND window, BOOL revert)
{
    static const auto read = reinterpret_cast<decltype(&GetSystemMenu)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetSystemMenu")));
    if (const ApplicationFrame* frame = ApplicationFrame::Current(); frame && GetParent(window) == frame->clientHwnd)
        ++(DestroyTurn::HeldHere() ? readUnderTheTurn : readOutsideTheTurn);
    return read(window, revert);
}

// A pass reads the client's children under the try of the turn that lists them: a window that another thread
// destroys meanwhile is either read whole before it goes or not listed at all.
TEST(MdiBarDecorations, APassReadsTheChildrenUnderTheTurnThatListsThem)
{
    MaximizableWithIcons windows;
    ASSERT_TRUE(windows.FirstMaximized());
    readUnderTheTurn = 0;
    readOutsideTheTurn = 0;
    const LibraryImportDiversion counting{"user32.dll", "GetSystemMenu",
                                          reinterpret_cast<void*>(&CountingSystemMenuReads)};
    ASSERT_TRUE(counting.Diverted());
    Owned<HBITMAP> picture;
    ASSERT_TRUE(PutIconOfAGoneChildInFront(windows.bar, picture));
    windows.PassOverTheBar();
    ASSERT_TRUE(PumpUntil([&] { return PictureAt(windows.bar, 0) != picture.get(); }));
    EXPECT_GE(readUnderTheTurn.load(), 2) << "the pass read neither child's system menu";
    EXPECT_EQ(readOutsideTheTurn.load(), 0) << "the pass read a child after it let the turn go";
    EXPECT_TRUE(windows.Maximized());
}

// The rebuild of its bar posted to the frame that it has not taken yet: whether it is forced. None when none waits.
std::optional<bool> RefreshPosted(HWND frame)
{
    MSG waiting;
    if (!PeekMessageA(&waiting, frame, QUERY_REFRESHMENU, QUERY_REFRESHMENU, PM_NOREMOVE))
        return std::nullopt;
    return waiting.wParam != 0;
}

// While another thread destroys a window, the client's children cannot be listed: a pass leaves the bar as it is, and
// the frame runs another once the turn is free, which takes out what the system left. That is the pass made again, a
// rebuild of the bar as it stands, not a forced one.
TEST(MdiBarDecorations, APassWhileAnotherThreadDestroysAWindowLeavesTheBarForTheNextOne)
{
    MaximizableWithIcons windows;
    ASSERT_TRUE(windows.FirstMaximized());
    const HMENU popup = GetSystemMenu(windows.second.Hwnd(), FALSE);
    HBITMAP picture = nullptr;
    {
        const TurnHeldElsewhere destroying;
        ASSERT_TRUE(destroying.Taken());
        picture = PutIconInFront(windows.bar, popup);
        windows.PassOverTheBar();
        DispatchPosted();
        EXPECT_TRUE(InBar(windows.bar, popup));
        EXPECT_TRUE(IsZoomed(windows.first.Hwnd()));
        EXPECT_EQ(RefreshPosted(windows.frame->hwnd), std::nullopt);
    }
    // The frame's loop, which the test does not run, would take the message and go over the bar as it falls idle; the
    // wait leaves it in the queue.
    ASSERT_TRUE(WaitServingSentMessages([&] { return RefreshPosted(windows.frame->hwnd).has_value(); }));
    EXPECT_EQ(RefreshPosted(windows.frame->hwnd), false) << "the pass is made again as a forced rebuild";
    DispatchPosted();
    ApplicationFrame::Current()->IdleRefresh();
    EXPECT_FALSE(InBar(windows.bar, popup));
    EXPECT_TRUE(windows.Maximized());
    EXPECT_FALSE(IsBitmap(picture));
}

// Whether a rebuild of its bar posted to the frame and not taken yet is forced. The rebuilds stay posted, in order.
bool ForcedRefreshPosted(HWND frame)
{
    std::vector<MSG> posted;
    MSG waiting;
    while (PeekMessageA(&waiting, frame, QUERY_REFRESHMENU, QUERY_REFRESHMENU, PM_REMOVE))
        posted.push_back(waiting);
    bool forced = false;
    for (const MSG& message : posted) {
        forced = forced || message.wParam != 0;
        PostMessageA(frame, message.message, message.wParam, message.lParam);
    }
    return forced;
}

// Inside the system's walk of the bar a pass takes nothing out: the frame's loop runs the pass again once the walk is
// over, which takes out what the system left. That is the pass made again over this bar, marked due for it, not a
// forced rebuild of whatever bar the frame shows by then.
TEST(MdiBarDecorations, APassInsideTheSystemsWalkOfTheBarLeavesItForTheNextOne)
{
    MaximizableWithIcons windows;
    ASSERT_TRUE(windows.FirstMaximized());
    ApplicationFrame* const frame = ApplicationFrame::Current();
    DispatchPosted();
    frame->IdleRefresh();
    const HMENU popup = GetSystemMenu(windows.second.Hwnd(), FALSE);
    HBITMAP picture = nullptr;
    {
        const SystemMenuWalk walk;
        picture = PutIconInFront(windows.bar, popup);
        windows.PassOverTheBar();
        EXPECT_TRUE(InBar(windows.bar, popup)) << "the pass took an icon out inside the walk";
    }
    ASSERT_TRUE(RefreshPosted(windows.frame->hwnd).has_value()) << "no pass was asked for after the walk";
    EXPECT_FALSE(ForcedRefreshPosted(windows.frame->hwnd)) << "the pass is made again as a forced rebuild";
    DispatchPosted();
    frame->IdleRefresh();
    EXPECT_FALSE(InBar(windows.bar, popup));
    EXPECT_TRUE(windows.Maximized());
    EXPECT_FALSE(IsBitmap(picture));
}

// A forced rebuild of its bar that the frame has not made yet stays forced when a refresh that is not forced comes
// after it (a pass made again, above): the frame makes it as it falls idle, though nothing in the bar has changed.
TEST(MdiBarDecorations, AForcedRebuildStaysForcedWhenARefreshThatIsNotComesAfterIt)
{
    MaximizableWithIcons windows;
    ASSERT_TRUE(windows.FirstMaximized());
    ApplicationFrame* const frame = ApplicationFrame::Current();
    DispatchPosted();
    frame->IdleRefresh();
    Owned<HBITMAP> picture;
    ASSERT_TRUE(PutIconOfAGoneChildInFront(windows.bar, picture));
    PostMessageA(windows.frame->hwnd, QUERY_REFRESHMENU, TRUE, 0);
    PostMessageA(windows.frame->hwnd, QUERY_REFRESHMENU, FALSE, 0);
    DispatchPosted();
    frame->IdleRefresh();
    EXPECT_NE(PictureAt(windows.bar, 0), picture.get()) << "the forced rebuild was not made";
    EXPECT_TRUE(windows.Maximized());
}

} // namespace
