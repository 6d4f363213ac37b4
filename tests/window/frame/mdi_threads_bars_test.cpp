// The frame's menu bar, status bar and caption icons for MDI windows on threads of their own.
#include "window/frame/mdi_threads_support.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "support/description/probe_control.h"
#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/dialog_driver.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/window/frame_bar.h"
#include "support/window/mdi_client.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
#include "support/window/user_input.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/tab_bar.h"

#include <morvane/control.h>
#include <morvane/deferred_moves.h>
#include <morvane/diagnostics.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/error_codes.h>
#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/open_close.h>
#include <morvane/palette.h>
#include <morvane/reportscreen.h>
#include <morvane/scrolling.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <ranges>
#include <string>
#include <vector>

namespace {

using namespace decl;

LRESULT CALLBACK PlainChildProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// The library draws an MDI window's caption icon itself; it shows where, and as, the system draws that of a plain MDI
// child with the same icon, style and size, whether the window is active or not, in a frame that sizes or not.
TEST(MdiThreads, AnMdiWindowShowsItsCaptionIconAsThePlainChildOfTheSystemDoes)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    const struct {
        const char* name;
        decl::Node window;
    } looks[] = {{"sizing frame", Window("Same", At(0, 0, 150, 80), Max, Resize)},
                 {"fixed frame", Window("Same", At(0, 0, 150, 80), Max)}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        MdiThread child{look.window};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        const auto icon = reinterpret_cast<HICON>(SendMessageA(child.Hwnd(), WM_GETICON, ICON_SMALL, 0));
        ASSERT_NE(icon, nullptr);

        const PlainChildClass plainClass{"PlainMdiChild", PlainChildProcedure, icon};
        RECT size;
        GetWindowRect(child.Hwnd(), &size);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(child.Hwnd(), GWL_STYLE)) & ~(WS_MAXIMIZE | WS_MINIMIZE);
        const auto makePlain = [&](int x) {
            return CreateMDIWindowA("PlainMdiChild", "Same", style | WS_VISIBLE, x, 150, size.right - size.left,
                                    size.bottom - size.top, client, GetModuleHandleA(nullptr), 0);
        };
        const HWND plain = makePlain(0);
        const HWND other = makePlain(200);

        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(plain), 0);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == plain; }));
        const auto plainActive = CaptionStart(plain);
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other), 0);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == other; }));
        EXPECT_TRUE(PumpUntil([&] { return CaptionStart(child.Hwnd()) == CaptionStart(plain); }, hangBound))
            << "inactive";

        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == child.Hwnd(); }));
        EXPECT_TRUE(PumpUntil([&] { return CaptionStart(child.Hwnd()) == plainActive; }, hangBound)) << "active";
        EXPECT_NE(plainActive, CaptionStart(plain)) << "the states look different";

        DestroyWindow(plain);
        DestroyWindow(other);
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    }
}

// An icon that another part of the program gives an MDI window with WM_SETICON is the one its caption shows and the
// one it answers, as with any window; the icon it replaced is handed back.
TEST(MdiThreads, AnMdiWindowShowsAndAnswersTheSmallIconThatWmSetIconGaveIt)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("Iconed", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HWND window = child.Hwnd();
    const auto own = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_SMALL, 0));
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    const HICON first = SolidIcon(red);
    const HICON second = SolidIcon(green);
    // Waits for the colour to show; with a pause as the limit, it checks that the colour does not come back in that
    // time, a check that a busy machine can only make weaker.
    const auto shows = [&](COLORREF colour, DWORD limit = hangBound) {
        return PumpUntil([&] { return std::ranges::count(CaptionStart(window), colour) > 0; }, limit);
    };

    EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(first)),
              reinterpret_cast<LRESULT>(own));
    EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(first));
    EXPECT_TRUE(shows(red)) << "the first icon given";
    EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    EXPECT_TRUE(shows(green)) << "the second icon given";
    EXPECT_FALSE(shows(red, 3000)) << "the icon replaced";

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    DestroyIcon(first);
    DestroyIcon(second);
}

// The system's MDI code draws the frame's caption on the MDI windows' own threads whenever a maximized window's state
// or title changes, and the system draws a caption's icon holding a lock that a thread placing a window waits for
// while it holds another that the drawing needs. So the frame's icon is the library's to draw, as the MDI windows'
// are: the system keeps one that it cannot draw, and the caption still shows the icon the frame was given.
TEST(MdiThreads, TheFramesCaptionShowsItsIconWhileTheSystemKeepsOneThatItCannotDraw)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), System, Resize), Mor$paopen};
    Play({});
    const HWND window = frame->hwnd;
    const HWND client = MdiClientOf(window);
    const COLORREF red = RGB(255, 0, 0);
    const HICON given = SolidIcon(red);
    const auto own = SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(given));
    EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(given));
    ICONINFO kept{};
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(DefWindowProcA(window, WM_GETICON, ICON_SMALL, 0)), &kept))
        << "the system keeps an icon that it draws";
    DeleteObject(kept.hbmColor);
    DeleteObject(kept.hbmMask);

    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const auto showsGiven = [&] {
        return PumpUntil([&] { return std::ranges::count(CaptionStart(window), red) > 0; });
    };
    for (const UINT change : {WM_MDIMAXIMIZE, WM_MDIRESTORE}) {
        SendMessageA(client, change, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
        ASSERT_TRUE(PumpUntil([&] { return (IsZoomed(child.Hwnd()) != FALSE) == (change == WM_MDIMAXIMIZE); }));
        EXPECT_TRUE(showsGiven()) << (change == WM_MDIMAXIMIZE ? "maximized" : "restored");
    }

    // A maximized frame keeps its caption, unlike a maximized MDI window.
    ShowWindow(window, SW_MAXIMIZE);
    EXPECT_TRUE(showsGiven()) << "the frame maximized";
    ShowWindow(window, SW_RESTORE);

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, own), reinterpret_cast<LRESULT>(given));
    DestroyIcon(given);
}

// The system keeps a menu's entries with no lock that its drawing takes, and its MDI handling of a window's new size or
// a maximized window's new text changes the frame's bar and draws it on the thread that calls it: a bar drawn on the
// frame's thread meanwhile would read and write entries that the change had freed. So that handling runs on the
// frame's thread, however a window on its own thread comes to be maximized, renamed or restored, and the bar and the
// caption still show each change.
TEST(MdiThreads, TheSystemChangesTheFramesMenuBarForAnMdiWindowOnlyOnTheFramesThread)
{
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    MdiThread first{Window("First", At(0, 0, 150, 80), Max, Resize)};
    MdiThread second{Window("Second", At(40, 40, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    defaults.TakeOffThread(GetCurrentThreadId());

    struct Step {
        const char* what;
        MdiThread& thread;
        std::function<void(screen*)> act;
        bool buttons;
        const char* caption;
    };
    const Step steps[] = {
        {"the first window's thread maximizes it", first, [](screen* window) { Set(window, Prop::Maximize, 1); }, true,
         "Frame - [First]"},
        {"the maximized window's thread renames it", first, [](screen* window) { Set(window, Prop::Text, "Renamed"); },
         true, "Frame - [Renamed]"},
        {"the first window's thread restores it", first, [](screen* window) { Set(window, Prop::Maximize, 0); }, false,
         "Frame"},
        {"the second window's thread maximizes it", second, [](screen* window) { Set(window, Prop::Maximize, 1); },
         true, "Frame - [Second]"},
        {"the second window's thread restores it", second, [](screen* window) { Set(window, Prop::Maximize, 0); },
         false, "Frame"},
    };
    std::size_t handled = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.thread.RunAndWait([&] { step.act(step.thread.Window()); }));
        EXPECT_TRUE(PumpUntil([&] {
            return BarHoldsChildButtons(frame->hwnd) == step.buttons && CaptionOf(frame->hwnd) == step.caption;
        })) << CaptionOf(frame->hwnd);
        auto [offThread, count] = defaults.TakeOffThread(GetCurrentThreadId());
        EXPECT_EQ(offThread, std::vector<std::string>{});
        handled += count;
    }
    EXPECT_GT(handled, 0u) << "the system's handling was never called";
    first.Finish();
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

// An APPLICATION frame, open and past its first events, whose menu bar holds File, Window and Help; the Window menu
// lists the MDI windows, and holds `windowItems` after that.
struct FrameWithThreeMenus {
    explicit FrameWithThreeMenus(const std::vector<Node>& windowItems = {})
        : opened{Application("Frame", At(0, 0, 500, 400), Resize,
                             MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                     SubMenu("&Window", Feq(3), Std(StdAction::WindowList), windowItems),
                                     SubMenu("&Help", Feq(5), Item("&About", Feq(6))))),
                 Mor$paopen},
          hwnd{opened->hwnd}
    {
        Play({});
        own = FrameMenus::Of(hwnd, {"File", "Window", "Help"});
        client = MdiClientOf(hwnd);
    }

    const Opened opened;
    const HWND hwnd;
    // The frame's own menus, as its bar shows them before any MDI window opens.
    FrameMenus own;
    HWND client = nullptr;
};

// Windows on threads of their own maximize, restore and take the activation all at once, each in its own order, while
// others open maximized and close, so that the system's MDI code and the library's tidying of the bar cross each other
// on the frame's thread. Once they
// are at rest the bar holds the frame's menus, all and in order, and a maximized window's icon and buttons exactly
// once, just while one is maximized; the caption names that window.
TEST(MdiThreads, TheFramesMenuBarIsRightOnceWindowsOnManyThreadsHaveMaximizedRestoredAndBeenActivated)
{
    const FrameWithThreeMenus frame{{Item("&Tile", Feq(4), Std(StdAction::TileWindow))}};
    const FrameMenus& own = frame.own;
    ASSERT_EQ(own.menus.size(), 3u);
    const HWND client = frame.client;
    constexpr int windows = 4;
    constexpr int rounds = 20;
    std::vector<std::unique_ptr<MdiThread>> children;
    for (int index = 0; index < windows; ++index) {
        const std::string name = "Child " + std::to_string(index + 1);
        children.push_back(
            std::make_unique<MdiThread>(Window(name.c_str(), At(10 * index, 10 * index, 150, 80), Max, Resize)));
    }
    ASSERT_TRUE(
        PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Settled(); }); }));
    // The system puts a window's own small icon in the bar while it is maximized, and the library draws that entry.
    std::vector<HICON> icons;
    for (const auto& child : children) {
        icons.push_back(SolidIcon(RGB(40 * static_cast<int>(icons.size()), 0, 200)));
        SendMessageA(child->Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.back()));
    }

    // Each row leaves the windows as its last steps do: restored, or one of them maximized.
    struct Ending {
        const char* what;
        int maximizedLast; // the window that is maximized and activated after the others are done, or -1
    };
    const Ending endings[] = {{"every window restored at the end", -1}, {"the second window maximized at the end", 1}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<int> done = 0;
        for (int index = 0; index < windows; ++index) {
            MdiThread& child = *children[index];
            child.RunOnThread([&, index] {
                WaitAnsweringSent(go.get());
                for (int round = 0; round < rounds; ++round) {
                    screen* window = child.Window();
                    const bool maximize = (round + index) % 2 == 0;
                    Set(window, Prop::Maximize, maximize ? 1 : 0);
                    Set(SystemTarget, Prop::Active, children[(index + 1 + round) % windows]->ThreadNumber());
                    Set(window, Prop::Active, 1);
                    if (round % 3 == index % 3)
                        Set(window, Prop::Maximize, maximize ? 0 : 1);
                }
                ++done;
            });
        }
        SetEvent(go.get());
        // Meanwhile windows open, are maximized and close again, a few at once, as a user's forms do.
        for (int batch = 0; batch < 4; ++batch) {
            std::vector<std::unique_ptr<MdiThread>> passing;
            for (int index = 0; index < 3; ++index)
                passing.push_back(std::make_unique<MdiThread>(Window("Passing", At(5, 5, 120, 70), Max, Resize)));
            ASSERT_TRUE(PumpUntil(
                [&] { return std::ranges::all_of(passing, [](const auto& child) { return child->Settled(); }); }));
            for (const auto& child : passing) {
                SendMessageA(child->Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.front()));
                child->RunOnThread([&child] {
                    Set(child->Window(), Prop::Maximize, 1);
                    child->Finish();
                });
            }
            ASSERT_TRUE(PumpUntil(
                [&] { return std::ranges::all_of(passing, [](const auto& child) { return child->Ended(); }); }));
        }
        ASSERT_TRUE(PumpUntil([&] { return done == windows; }));
        // Whichever window the crossing left maximized, the others follow it back.
        for (const auto& child : children)
            ASSERT_TRUE(child->RunAndWait([&] { Set(child->Window(), Prop::Maximize, 0); }));
        if (ending.maximizedLast >= 0) {
            MdiThread& last = *children[ending.maximizedLast];
            ASSERT_TRUE(last.RunAndWait([&] {
                Set(last.Window(), Prop::Maximize, 1);
                Set(last.Window(), Prop::Active, 1);
            }));
        }
        std::string fault;
        EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame.hwnd, client, own, "Frame")).empty(); }))
            << fault;
        BOOL maximized = FALSE;
        const auto active =
            reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
        EXPECT_EQ(maximized != FALSE, ending.maximizedLast >= 0);
        if (ending.maximizedLast >= 0) {
            EXPECT_EQ(active, children[ending.maximizedLast]->Hwnd());
        }
    }
    for (const auto& child : children)
        child->Finish();
    ASSERT_TRUE(
        PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); }); }));
    for (const HICON icon : icons)
        DestroyIcon(icon);
}

// A maximized window restored on its own thread sends the frame its part of the restore, which takes the window's icon
// and buttons out of the bar; the frame may go over its bar before that part comes in, and finds a window that is
// maximized no more. What it takes out of the bar then, and what the system takes out after it, leave the bar as the
// frame's menus alone, and the window's system menu whole: a picture of the window's system menu left in front of the
// bar would have the system take the buttons out of that menu, not out of the bar, at the window's next restore.
TEST(MdiThreads, TheFramesBarLosesAMaximizedWindowsIconAndButtonsWhenTheFrameTidiesItBeforeTheSystemRestoresIt)
{
    const FrameWithThreeMenus frame;
    const FrameMenus& own = frame.own;
    ASSERT_EQ(own.menus.size(), 3u);
    const HWND client = frame.client;
    MdiThread child{Window("Child", At(10, 10, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && ActiveChild(client) == child.Hwnd(); }));
    const HICON icon = SolidIcon(RGB(200, 0, 40));
    SendMessageA(child.Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    std::string fault;
    const auto settled = [&] {
        return PumpUntil([&] { return (fault = FrameBarFault(frame.hwnd, client, own, "Frame")).empty(); });
    };
    // Which of the commands that the bar's buttons carry the window's system menu holds.
    const auto systemCommands = [&] {
        const HMENU system = GetSystemMenu(child.Hwnd(), FALSE);
        std::vector<UINT> held;
        for (const UINT command : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}) {
            if (GetMenuState(system, command, MF_BYCOMMAND) != static_cast<UINT>(-1))
                held.push_back(command);
        }
        return held;
    };
    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(settled()) << fault;
    const std::vector<UINT> commands = systemCommands();
    ASSERT_FALSE(commands.empty());
    const auto systemMenuWhole = [&] { return systemCommands() == commands; };

    // The window's thread is held after the window is restored, before it sends the frame its part; meanwhile the frame
    // goes over its bar.
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const HWND window = child.Hwnd();
    const CallHold<LRESULT WINAPI(HWND, UINT, WPARAM, LPARAM)> hold{
        "DefWindowProcA",
        [&] {
            SetEvent(held.get());
            EXPECT_TRUE(WaitAnsweringSent(go.get())) << "the window's thread was never let go";
        },
        [window](HWND to, UINT id, WPARAM kind, LPARAM) {
            return to == window && id == WM_SIZE && kind == SIZE_RESTORED;
        }};
    ASSERT_TRUE(hold.Diverted());
    hold.Arm(0);
    child.RunOnThread([&] {
        hold.Arm(GetCurrentThreadId());
        ShowWindow(window, SW_RESTORE);
    });
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(held.get(), 0) == WAIT_OBJECT_0; }));
    EXPECT_FALSE(IsZoomed(window));
    // The program renames an entry of the bar, and the frame, laying its frame out, rebuilds the bar.
    Set(2, Prop::Text, "&Open a file");
    SetWindowPos(frame.hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(std::ranges::count(FrameBarEntries(frame.hwnd, own), std::string{"close"}), 0);
    SetEvent(go.get());
    EXPECT_TRUE(settled()) << fault;
    EXPECT_TRUE(systemMenuWhole());

    // Maximized and restored again, as the program asks, the window leaves the bar as it found it each time.
    for (const int maximize : {1, 0}) {
        SCOPED_TRACE(maximize ? "maximized again" : "restored again");
        ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, maximize); }));
        EXPECT_EQ(IsZoomed(window) != FALSE, maximize != 0);
        EXPECT_TRUE(settled()) << fault;
        EXPECT_TRUE(systemMenuWhole()) << "the system took the buttons out of the window's system menu";
    }
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    DestroyIcon(icon);
}

// The frame shows the toolbar and the status bar of its active MDI window, and lays its client out around them. Once
// that window has closed, the frame looks as it did before the window opened: its client takes back the room of a bar
// that the frame has none of its own for, and the frame's own status bar is drawn again where the window's was.
TEST(MdiThreads, TheFrameLooksAsItDidOnceTheWindowWhoseBarsItShowedHasClosed)
{
    const struct {
        const char* name;
        decl::Node (*frame)();
        decl::Node (*window)();
    } rows[] = {
        {"the window's toolbar", [] { return Application("Frame", At(0, 0, 400, 300)); },
         [] {
             return Window("Own", At(10, 10, 150, 80),
                           ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14))));
         }},
        {"the window's status bar", [] { return Application("Frame", At(0, 0, 400, 300)); },
         [] { return Window("Own", At(10, 10, 150, 80), Status(20, 20)); }},
        {"the window's status bar in place of the frame's",
         [] { return Application("Frame", At(0, 0, 400, 300), Status(160)); },
         [] { return Window("Own", At(10, 10, 150, 80), Status(20, 20)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{row.frame(), Mor$paopen};
        Play({});
        const FrameBarsLook before = LookOfFrameBars(frame->hwnd);
        {
            MdiThread child{row.window()};
            ASSERT_TRUE(MadeActive(frame->hwnd, child));
            ASSERT_TRUE(PumpUntil([&] { return !(LookOfFrameBars(frame->hwnd) == before); }))
                << "the frame does not show the window's bar";
            child.Finish();
            ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
        }
        const bool restored = PumpUntil([&] { return LookOfFrameBars(frame->hwnd) == before; });
        const FrameBarsLook after = LookOfFrameBars(frame->hwnd);
        EXPECT_TRUE(restored) << "the frame's MDI client lies at " << after.client.top << " to " << after.client.bottom
                              << ", and lay at " << before.client.top << " to " << before.client.bottom
                              << (after.bottom == before.bottom ? "" : "; the bottom strip is drawn otherwise");
    }
}

// Once a closing window has forgotten its bars and told the frame to lay out its client again, has the frame take a
// change of another window's bars, and notes the status bar that it shows then. The closing window is still the
// frame's active window at that moment.
class BarsChangeAsAWindowForgetsItsBars {
public:
    BarsChangeAsAWindowForgetsItsBars(const screen* closing, HWND other, const FrameScreen& frame)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Notify)}
    {
        BarsChangeAsAWindowForgetsItsBars::closing = closing;
        closingThread = GetWindowThreadProcessId(closing->hwnd, nullptr);
        BarsChangeAsAWindowForgetsItsBars::other = other;
        BarsChangeAsAWindowForgetsItsBars::frame = &frame;
        taken = false;
        shown = nullptr;
    }
    BarsChangeAsAWindowForgetsItsBars(const BarsChangeAsAWindowForgetsItsBars&) = delete;

    bool Diverted() const { return diversion.Diverted(); }
    static bool Taken() { return taken.load(); }
    static const WindowStatusBar* Shown() { return shown.load(); }

private:
    static BOOL WINAPI Notify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const BOOL sent = SendNotifyMessageA(window, id, wParam, lParam);
        // The closing window's object is read on its own thread, before the close has freed it.
        if (id == QUERY_SIZEMOVE && window == frame.load()->hwnd && GetCurrentThreadId() == closingThread &&
            !taken.load() && closing.load()->closing) {
            taken = true;
            SendMessageA(window, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(other.load()));
            shown = frame.load()->ShownStatusBar();
        }
        return sent;
    }

    static inline std::atomic<const screen*> closing = nullptr;
    static inline std::atomic<DWORD> closingThread = 0;
    static inline std::atomic<HWND> other = nullptr;
    static inline std::atomic<const FrameScreen*> frame = nullptr;
    static inline std::atomic<bool> taken = false;
    static inline std::atomic<const WindowStatusBar*> shown = nullptr;
    LibraryImportDiversion diversion;
};

// An MDI window that closes stays the frame's active window for a moment after it has forgotten its bars, which go
// with it. A change of another window's bars that the frame takes in that moment shows the frame's own status bar in
// place of the closing window's.
TEST(MdiThreads, TheFrameShowsItsOwnStatusBarForAnActiveWindowThatIsClosing)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(160)), Mor$paopen};
    Play({});
    const auto& frameScreen = static_cast<const FrameScreen&>(ScreenOf(frame));
    MdiThread other{Window("Other", At(100, 100, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
    MdiThread going{Window("Going", At(10, 10, 150, 80), Status(20, 20))};
    ASSERT_TRUE(MadeActive(frame->hwnd, going));
    const WindowStatusBar* goingBar = nullptr;
    const screen* goingWindow = going.Window();
    ASSERT_TRUE(going.RunAndWait([&] { goingBar = goingWindow->statusBar; }));
    ASSERT_TRUE(goingBar);
    ASSERT_TRUE(PumpUntil([&] { return frameScreen.ShownStatusBar() == goingBar; }));
    {
        const BarsChangeAsAWindowForgetsItsBars watch{goingWindow, other.Hwnd(), frameScreen};
        ASSERT_TRUE(watch.Diverted());
        going.Finish();
        ASSERT_TRUE(PumpUntil([&] { return going.Ended(); }));
        ASSERT_TRUE(BarsChangeAsAWindowForgetsItsBars::Taken());
    }
    EXPECT_EQ(BarsChangeAsAWindowForgetsItsBars::Shown(), frameScreen.statusBar);
    EXPECT_TRUE(PumpUntil([&] { return frameScreen.ShownStatusBar() == frameScreen.statusBar; }));
}

} // namespace
