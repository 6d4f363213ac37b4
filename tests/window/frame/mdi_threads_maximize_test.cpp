// MDI windows on threads of their own that maximize, restore and are renamed, and what the frame's bar and caption show
// of them.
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
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace decl;

TEST(MdiThreads, MaximizingOneMaximizesTheOthersAndRestoringRestoresThem)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread first{Window("First", At(0, 0, 120, 80), Max)};
    MdiThread second{Window("Second", At(40, 40, 120, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));

    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(second.Hwnd()); }));
    RECT area;
    GetClientRect(client, &area);
    EXPECT_TRUE(PumpUntil([&] {
        RECT other;
        GetWindowRect(first.Hwnd(), &other);
        return other.right - other.left >= area.right;
    })) << "the other child fills the client too";

    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd() && IsZoomed(first.Hwnd()); }));

    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(first.Hwnd()) && !IsZoomed(second.Hwnd()); }));
    RECT restored;
    GetWindowRect(second.Hwnd(), &restored);
    EXPECT_LT(restored.right - restored.left, area.right);
}

// The MDI client's children as the system lists them, the one in front first.
std::vector<HWND> FrontFirst(HWND client)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

std::vector<HWND> Except(std::vector<HWND> windows, HWND left)
{
    std::erase(windows, left);
    return windows;
}

// The frame tells the other children of a maximize and of a restore one after another, and what each does then may
// depend on which is in front: the active one, and the one to be activated next. So they hear of it in the client's
// Z order, front first, not in the order in which their threads began.
TEST(MdiThreads, TheFrameTellsItsChildrenOfAMaximizeAndARestoreFrontFirst)
{
    const ReceivedOrder::Noting noting;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    std::vector<std::unique_ptr<MdiThread>> children;
    for (int index = 0; index < 4; ++index) {
        children.push_back(std::make_unique<MdiThread>(
            Window("Child " + std::to_string(index), At(index * 20, index * 10, 120, 80), Max, Resize)));
        ASSERT_TRUE(PumpUntil([&] { return children.back()->Settled(); }));
    }
    const auto hwnd = [&](int index) { return children[static_cast<std::size_t>(index)]->Hwnd(); };
    // Front first that is neither the order in which the threads began nor its reverse.
    for (const int picked : {1, 3, 0}) {
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd(picked)), 0);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == hwnd(picked); }));
    }
    ASSERT_EQ(FrontFirst(client), (std::vector<HWND>{hwnd(0), hwnd(3), hwnd(1), hwnd(2)}));
    for (const auto& child : children)
        ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::Watch(window); }));

    const HWND last = hwnd(2);
    const std::vector<HWND> beforeMaximize = FrontFirst(client);
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(last), 0);
    const std::vector<HWND> maximized = FrontFirst(client);
    ASSERT_TRUE(IsZoomed(last));
    EXPECT_EQ(ReceivedOrder::Take(QUERY_MDIPREMAX), beforeMaximize);
    EXPECT_EQ(ReceivedOrder::Take(QUERY_SAFEMAXIMIZE), Except(maximized, last));

    ASSERT_EQ(ActiveChild(client), last);
    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(last), 0);
    ASSERT_FALSE(IsZoomed(last));
    std::vector<HWND> restored = Except(maximized, last);
    restored.push_back(last);
    EXPECT_EQ(ReceivedOrder::Take(QUERY_SAFERESTORE), restored);

    for (const auto& child : children)
        ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::LetGo(window); }));
}

// A maximized window with MAX whose maximize box is gone has its own thread put it back when the frame shows its bars:
// the frame does not change another thread's style itself, which would wait for that thread.
TEST(MdiThreads, TheFrameHasAMaximizedWindowPutItsMaximizeBoxBackWithoutWaitingForItsThread)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread boxed{Window("Boxed", At(0, 0, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return boxed.Settled(); }));
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(boxed.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(boxed.Hwnd()) && boxed.Settled(); }));
    const HWND hwnd = boxed.Hwnd();
    const auto hasBox = [hwnd] { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) != 0; };
    // The frame shows the window's bars first: the request for them that the maximize left behind would otherwise lay
    // the frame out again while the window's thread is held below, and moving the client of maximized windows waits
    // for their threads.
    SendMessageA(frame->hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(hwnd));
    Play({});
    ASSERT_TRUE(PumpUntil([&] { return boxed.Settled(); }));
    // The box goes on the window's thread, which is then held: a request for the bars may still come to the frame at
    // any time, and only the window's thread may give the box back.
    const auto dropBox = [hwnd] { SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) & ~WS_MAXIMIZEBOX); };
    bool droppedWhileHeld = false;
    EXPECT_TRUE(boxed.StepDoesNotWaitForIt(
        [&] {
            droppedWhileHeld = !hasBox();
            SendMessageA(frame->hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(hwnd));
        },
        dropBox));
    EXPECT_TRUE(droppedWhileHeld);
    EXPECT_TRUE(PumpUntil(hasBox));
}

// A minimize that the library did not ask for reaches the system's MDI code as the maximize that the window was in, so
// the frame's bar keeps the window's buttons and its caption the window's name. For a window on a thread of its own
// the frame's part must carry that size, not what the window looks like by then.
TEST(MdiThreads, AMaximizedWindowOnAnotherThreadThatTheSystemMinimizesStaysMaximizedInTheFramesBar)
{
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] {
        return BarHoldsChildButtons(frame->hwnd) && CaptionOf(frame->hwnd) == "Frame - [Child]";
    })) << CaptionOf(frame->hwnd);
    defaults.TakeOffThread(GetCurrentThreadId());

    ASSERT_TRUE(child.RunAndWait([&] { ShowWindow(child.Hwnd(), SW_MINIMIZE); }));
    ASSERT_TRUE(PumpUntil([&] { return !defaults.SizeKinds(child.Hwnd(), GetCurrentThreadId()).empty(); }));
    EXPECT_EQ(defaults.SizeKinds(child.Hwnd(), GetCurrentThreadId()), std::vector<WPARAM>{SIZE_MAXIMIZED});
    EXPECT_TRUE(BarHoldsChildButtons(frame->hwnd));
    EXPECT_EQ(CaptionOf(frame->hwnd), "Frame - [Child]");
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Watches a window's thread setting one title: whether its WM_SETTEXT has begun, and whether it has ended.
// The hooks are set on the window's thread itself: one set on it from another thread is called there only once it has
// taken a message from its queue after, and a thread that goes on from the message it took before to set its titles
// would set them unseen.
class TitleSetting {
public:
    TitleSetting(MdiThread& child, const char* title)
    {
        watched = child.Hwnd();
        text = title;
        begun = false;
        ended = false;
        installed = child.RunAndWait([this] {
            hooks[0] = SetWindowsHookExA(WH_CALLWNDPROC, Before, nullptr, GetCurrentThreadId());
            hooks[1] = SetWindowsHookExA(WH_CALLWNDPROCRET, After, nullptr, GetCurrentThreadId());
        });
    }
    ~TitleSetting()
    {
        for (const HHOOK hook : hooks)
            UnhookWindowsHookEx(hook);
        watched = nullptr;
    }
    TitleSetting(const TitleSetting&) = delete;

    // Both hooks are set on the window's thread.
    bool Installed() const { return installed && hooks[0] && hooks[1]; }
    static bool Begun() { return begun.load(); }
    static bool Ended() { return ended.load(); }

private:
    static bool IsWatched(HWND window, UINT id, LPARAM lParam)
    {
        return window == watched.load() && id == WM_SETTEXT && lParam &&
               std::string{reinterpret_cast<const char*>(lParam)} == text;
    }
    static LRESULT CALLBACK Before(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && IsWatched(sent->hwnd, sent->message, sent->lParam))
            begun = true;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK After(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && IsWatched(sent->hwnd, sent->message, sent->lParam))
            ended = true;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hooks[2] = {};
    bool installed = false;
    static inline std::atomic<HWND> watched = nullptr;
    static inline std::string text;
    static inline std::atomic<bool> begun = false;
    static inline std::atomic<bool> ended = false;
};

// A maximized window on its own thread is renamed again and again while the frame is still busy with the first new
// title, which holds the second back until the frame's write of the first is made: the frame's caption and the
// window's own text end at the last title, not at one that the frame came to late.
TEST(MdiThreads, AMaximizedWindowRenamedOverAndOverEndsAtItsLastTitle)
{
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return CaptionOf(frame->hwnd) == "Frame - [Child]"; })) << CaptionOf(frame->hwnd);

    const TitleSetting second{child, "Title 2"};
    ASSERT_TRUE(second.Installed());
    std::atomic<bool> allSet = false;
    defaults.HoldNextText(GetCurrentThreadId(), [] { return TitleSetting::Begun(); });
    ASSERT_TRUE(child.RunAndWait([&] {
        for (int title = 1; title <= 8; ++title)
            Set(child.Window(), Prop::Text, "Title " + std::to_string(title));
        allSet = true;
    }));
    EXPECT_TRUE(PumpUntil([&] { return CaptionOf(frame->hwnd) == "Frame - [Title 8]"; })) << CaptionOf(frame->hwnd);
    EXPECT_EQ(CaptionOf(child.Hwnd()), "Title 8");
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A frame, the system's MDI code for the frame's part of a child's size or title noted by thread, and an MDI window on
// its own thread, maximized, whose setting of a newer title is watched once it is.
struct FrameWithAMaximizedChild {
    [[nodiscard]] bool Ready(const char* newerTitle)
    {
        if (!defaults.Diverted() || !PumpUntil([&] { return child.Settled(); }) ||
            !child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }) ||
            !PumpUntil([&] { return IsZoomed(child.Hwnd()) != FALSE; }))
            return false;
        newer.emplace(child, newerTitle);
        return newer->Installed();
    }

    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    const bool played = (Play({}), true);
    const FrameChangingDefaults defaults;
    MdiThread child{Window("Child", At(0, 0, 120, 80), Resize, Max)};
    std::optional<TitleSetting> newer;
};

// The frame decides to write a maximized window's late title while that title is the window's latest, and the window's
// thread sets a newer one before the write is made: the newer one is set only after that write, so that no title whose
// setting has ended is ever written over by an older one, and the window and the frame's caption end with the newer.
TEST(MdiThreads, TheFramesLateWriteOfATitleIsNeverMadeOverANewerOne)
{
    FrameWithAMaximizedChild maximized;
    ASSERT_TRUE(maximized.Ready("Newer"));
    const Opened& frame = maximized.frame;
    const FrameChangingDefaults& defaults = maximized.defaults;
    MdiThread& child = maximized.child;
    const HWND window = child.Hwnd();
    bool asked = false;
    bool newerEndedBeforeTheWrite = false;
    std::string shownAfterTheWrite;
    std::atomic<bool> written = false;
    defaults.HoldNextText(
        GetCurrentThreadId(),
        [&] {
            if (!std::exchange(asked, true))
                child.RunOnThread([window] { SetWindowTextA(window, "Newer"); });
            if (!TitleSetting::Begun())
                return false;
            // Answered once the window's thread has set the newer title, or while it waits to.
            DWORD_PTR answer = 0;
            EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer), 0);
            newerEndedBeforeTheWrite = TitleSetting::Ended();
            return true;
        },
        [&] {
            shownAfterTheWrite = CaptionOf(window);
            written = true;
        });
    child.RunOnThread([window] { SetWindowTextA(window, "Older"); });
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }));
    EXPECT_FALSE(newerEndedBeforeTheWrite && shownAfterTheWrite != "Newer")
        << "the frame wrote " << shownAfterTheWrite << " over a newer title that had been set";
    EXPECT_TRUE(PumpUntil([&] { return TitleSetting::Ended() && CaptionOf(frame->hwnd) == "Frame - [Newer]"; }))
        << CaptionOf(frame->hwnd);
    std::string title;
    ASSERT_TRUE(child.RunAndWait([&] { title = CaptionOf(window); }));
    EXPECT_EQ(title, "Newer");
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A window's thread that waits for the titles lock answers what is sent to it, and the frame maximizes the window
// there: whether its new title changes the frame is decided once the lock is held, so the system's code for a maximized
// window's title, which draws the frame's caption, still runs on the frame's thread alone.
TEST(MdiThreads, AWindowMaximizedWhileItWaitsToSetItsTitleLeavesTheFramesPartToTheFrame)
{
    FrameWithAMaximizedChild maximized;
    ASSERT_TRUE(maximized.Ready("Newer"));
    const Opened& frame = maximized.frame;
    const FrameChangingDefaults& defaults = maximized.defaults;
    MdiThread& child = maximized.child;
    const HWND client = MdiClientOf(frame->hwnd);
    const HWND window = child.Hwnd();
    defaults.TakeOffThread(GetCurrentThreadId());

    // The frame holds the titles lock over its write of the older title; meanwhile it restores the window, which then
    // sets the newer one and waits for the lock, and the frame maximizes it inside that wait.
    bool restored = false;
    bool zoomedInTheWait = false;
    std::atomic<bool> written = false;
    defaults.HoldNextText(
        GetCurrentThreadId(),
        [&] {
            if (!std::exchange(restored, true)) {
                SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
                child.RunOnThread([window] { SetWindowTextA(window, "Newer"); });
            }
            if (!TitleSetting::Begun())
                return false;
            // Answered once the window's thread waits for the lock.
            DWORD_PTR answer = 0;
            EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer), 0);
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window), 0);
            zoomedInTheWait = IsZoomed(window) && !TitleSetting::Ended();
            return true;
        },
        [&] { written = true; });
    child.RunOnThread([window] { SetWindowTextA(window, "Older"); });
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }));
    ASSERT_TRUE(PumpUntil([] { return TitleSetting::Ended(); }));
    EXPECT_TRUE(zoomedInTheWait);
    EXPECT_TRUE(PumpUntil([&] { return CaptionOf(frame->hwnd) == "Frame - [Newer]"; })) << CaptionOf(frame->hwnd);
    EXPECT_EQ(defaults.TakeOffThread(GetCurrentThreadId()).first, std::vector<std::string>{});
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A frame with four menus of its own, each known by the command of its first entry.
decl::Node FrameWithFourMenus()
{
    return Application(
        "Frame", At(0, 0, 560, 420), Resize,
        MenuBar(SubMenu("&File", Item("&Open", Feq(11))), SubMenu("&Browse", Item("&Customers", Feq(12))),
                SubMenu("&Window", Item("&Tile", Feq(13), Std(StdAction::TileWindow)), Std(StdAction::WindowList)),
                SubMenu("&Help", Item("&About", Feq(14)))));
}

// The frame's menu bar as names: each of the frame's menus by the first entry's command, the system menu of one of the
// windows, and the buttons of a maximized window by their commands.
std::vector<std::string> BarEntries(HWND frame, std::span<MdiThread* const> children)
{
    const std::map<UINT, std::string> menus{
        {0x4000 + 11, "File"}, {0x4000 + 12, "Browse"}, {0x4000 + 13, "Window"}, {0x4000 + 14, "Help"}};
    const std::map<UINT, std::string> buttons{{SC_MINIMIZE, "minimize"}, {SC_RESTORE, "restore"}, {SC_CLOSE, "close"}};
    std::vector<std::string> entries;
    const HMENU bar = GetMenu(frame);
    for (int at = 0; bar && at < GetMenuItemCount(bar); ++at) {
        if (const HMENU menu = GetSubMenu(bar, at)) {
            const auto own = menus.find(GetMenuItemID(menu, 0));
            const bool system = std::ranges::any_of(
                children, [&](const MdiThread* child) { return GetSystemMenu(child->Hwnd(), FALSE) == menu; });
            entries.push_back(own != menus.end() ? own->second : system ? "system menu" : "other menu");
        } else {
            const auto button = buttons.find(GetMenuItemID(bar, at));
            entries.push_back(button != buttons.end() ? button->second : "other entry");
        }
    }
    return entries;
}

// MDI windows on threads of their own maximize, rename, resize, restore and activate themselves all at once while the
// frame draws its bar. The system's changes of the bar for each of them reach the frame in the order in which each
// window made them: once they have settled, the frame's menus are all there in their order, with one system menu and
// one set of buttons while a window is maximized and none while none is, and the caption names the maximized window.
TEST(MdiThreads, TheFramesBarAndCaptionFollowWindowsThatMaximizeRestoreResizeAndRenameAtOnce)
{
    const Opened frame{FrameWithFourMenus(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    std::vector<std::unique_ptr<MdiThread>> owned;
    for (int at = 0; at < 4; ++at)
        owned.push_back(std::make_unique<MdiThread>(
            Window(("Child " + std::to_string(at)).c_str(), At(10 * at, 10 * at, 150, 90), Max, Resize)));
    std::vector<MdiThread*> children;
    for (const auto& child : owned)
        children.push_back(child.get());
    ASSERT_TRUE(PumpUntil([&] { return std::ranges::all_of(children, &MdiThread::Settled); }));
    const std::vector<std::string> plain{"File", "Browse", "Window", "Help"};
    const std::vector<std::string> maximized{"system menu", "File",     "Browse",  "Window",
                                             "Help",        "minimize", "restore", "close"};
    const auto settlesAs = [&](const std::vector<std::string>& entries, const std::string& caption) {
        const bool settled =
            PumpUntil([&] { return BarEntries(frame->hwnd, children) == entries && CaptionOf(frame->hwnd) == caption; },
                      hangBound);
        const std::vector<std::string> shown = BarEntries(frame->hwnd, children);
        return settled ? testing::AssertionSuccess()
                       : testing::AssertionFailure()
                             << "caption \"" << CaptionOf(frame->hwnd) << "\", bar: " << testing::PrintToString(shown);
    };
    const auto maximize = [](MdiThread* child, int on) { Set(child->Window(), Prop::Maximize, on); };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<int> busy = static_cast<int>(children.size());
        for (std::size_t at = 0; at < children.size(); ++at) {
            MdiThread* child = children[at];
            child->RunOnThread([&, child, at] {
                for (int step = 0; step < 6; ++step) {
                    maximize(child, 1);
                    Set(child->Window(), Prop::Text, "Child " + std::to_string(at) + "." + std::to_string(step));
                    Set(child->Window(), Prop::Width, 160 + 10 * step);
                    Set(child->Window(), Prop::Active, 1);
                    maximize(child, 0);
                    Set(child->Window(), Prop::Width, 150 + 10 * step);
                }
                --busy;
            });
        }
        // Meanwhile windows open maximized and close at once, one after the other, and the frame draws its bar all
        // the while, so that the windows' changes come also while the system walks it.
        std::unique_ptr<MdiThread> passing;
        int passed = 0;
        ASSERT_TRUE(PumpUntil([&] {
            if (!passing) {
                passing = std::make_unique<MdiThread>(Window("Passing", At(5, 5, 120, 70), Max, Resize, Maximize));
            } else if (passing->Ended()) {
                passing.reset();
                ++passed;
            } else if (passing->Settled()) {
                passing->Finish();
            }
            RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            return busy.load() == 0 && !passing;
        }));
        EXPECT_GT(passed, 0);
        for (MdiThread* child : children)
            ASSERT_TRUE(child->RunAndWait([&] { maximize(child, 0); }));
        EXPECT_TRUE(settlesAs(plain, "Frame"));

        MdiThread* first = children[round % children.size()];
        ASSERT_TRUE(first->RunAndWait([&] {
            maximize(first, 1);
            Set(first->Window(), Prop::Text, "Maximized");
        }));
        EXPECT_TRUE(settlesAs(maximized, "Frame - [Maximized]"));
        MdiThread* second = children[(round + 1) % children.size()];
        ASSERT_TRUE(second->RunAndWait([&] {
            Set(second->Window(), Prop::Text, "Next");
            maximize(second, 1);
        }));
        EXPECT_TRUE(settlesAs(maximized, "Frame - [Next]"));
        ASSERT_TRUE(second->RunAndWait([&] { maximize(second, 0); }));
        EXPECT_TRUE(settlesAs(plain, "Frame"));
    }
    EXPECT_EQ(defaults.TakeOffThread(GetCurrentThreadId()).first, std::vector<std::string>{});
    for (MdiThread* child : children)
        child->Finish();
    ASSERT_TRUE(PumpUntil([&] { return std::ranges::all_of(children, &MdiThread::Ended); }));
}

// A window that maximizes or restores itself while the frame's thread draws the frame's menu bar: the system's MDI code
// for it changes that bar, so it must not run inside the drawing, where the frame's thread answers what other threads
// send it. The window's thread waits until the drawing is over, and the bar and caption end as the window left them.
TEST(MdiThreads, AWindowThatMaximizesOrRestoresItselfWhileTheFrameDrawsItsBarWaitsUntilTheBarIsDrawn)
{
    const struct {
        const char* what;
        bool maximizedBefore;
        const char* caption;
    } rows[] = {{"restore", true, "Frame"}, {"maximize", false, "Frame - [Child B]"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Opened frame{FrameWithFourMenus(), Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File", "Browse", "Window", "Help"});
        MdiThread other{Window("Child A", At(0, 0, 150, 90), Max, Resize)};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread child{Window("Child B", At(20, 20, 150, 90), Max, Resize)};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled() && ActiveChild(client) == child.Hwnd(); }));
        if (row.maximizedBefore) {
            ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
        }
        std::string fault;
        const auto settled = [&] {
            return PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); });
        };
        ASSERT_TRUE(settled()) << fault;

        // The frame's thread is held in its WM_NCPAINT, where the system draws the bar, until the window has made its
        // change there, as it did before, or its thread waits for the frame to come to it.
        const WaitWatch watch;
        ASSERT_TRUE(watch.Diverted());
        std::atomic<bool> changed = false;
        bool changedInside = true;
        const CallHold<LRESULT WINAPI(HWND, HWND, UINT, WPARAM, LPARAM)> hold{
            "DefFrameProcA",
            [&] {
                child.RunOnThread([&] {
                    watch.Arm();
                    Set(child.Window(), Prop::Maximize, row.maximizedBefore ? 0 : 1);
                    changed = true;
                });
                WaitServingSentMessages([&] { return changed.load() || watch.Waited(); });
                changedInside = changed.load();
            },
            [](HWND, HWND, UINT id, WPARAM, LPARAM) { return id == WM_NCPAINT; }};
        ASSERT_TRUE(hold.Diverted());
        RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_TRUE(hold.Held());
        EXPECT_FALSE(changedInside) << "the window's " << row.what << " ran inside the frame's drawing of its bar";
        ASSERT_TRUE(PumpUntil([&] { return changed.load(); }));
        EXPECT_EQ(IsZoomed(child.Hwnd()) != FALSE, !row.maximizedBefore);
        EXPECT_TRUE(settled()) << fault;
        EXPECT_EQ(CaptionOf(frame->hwnd), row.caption);
        other.Finish();
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return other.Ended() && child.Ended(); }));
    }
}

// A window without a maximize box does not take over the maximize of the one before it: activated while another
// window is maximized, it becomes the active child at its own size, and the other is restored first, to where it was,
// with its icon and buttons out of the frame's bar and its name out of the caption. Activated again, the other takes
// the maximize back. So whichever thread asks. (Two windows on one thread do not meet so: the one opened first is
// disabled below the other, and the program cannot activate it.)
TEST(MdiThreads, AWindowWithoutAMaximizeBoxActivatedWhileAnotherIsMaximizedHasThatOneRestoredFirst)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize,
                                   MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                           SubMenu("&Help", Feq(5), Item("&About", Feq(6))))),
                       Mor$paopen};
    Play({});
    const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File", "Help"});
    const HWND client = MdiClientOf(frame->hwnd);
    enum class Asker { WindowsThread, FramesThread, WindowList };
    struct Row {
        const char* what;
        Asker asker;
    };
    const Row rows[] = {
        {"the program asks on B's thread", Asker::WindowsThread},
        {"the program asks on the frame's thread", Asker::FramesThread},
        {"the user picks B from the frame's list of windows", Asker::WindowList},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MdiThread aThread{Window("A", At(0, 0, 150, 80), Max, Resize)};
        MdiThread bThread{Window("B", At(20, 20, 150, 80), Resize)};
        // The windows' threads end however the row went.
        const auto run = [&] {
            ASSERT_TRUE(PumpUntil([&] { return aThread.Settled() && bThread.Settled(); }));
            screen* const a = aThread.Window();
            screen* const b = bThread.Window();
            ASSERT_EQ(GetWindowLongA(b->hwnd, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
            RECT normal{};
            GetWindowRect(a->hwnd, &normal);

            const auto settles = [&](HWND active, bool maximized) {
                std::string fault;
                BOOL reported = FALSE;
                const bool settled = PumpUntil([&] {
                    fault = FrameBarFault(frame->hwnd, client, own, "Frame");
                    const auto now = reinterpret_cast<HWND>(
                        SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&reported)));
                    return fault.empty() && now == active && (reported != FALSE) == maximized &&
                           (IsZoomed(a->hwnd) != FALSE) == (maximized && active == a->hwnd) && !IsZoomed(b->hwnd);
                });
                return settled ? testing::AssertionSuccess()
                               : testing::AssertionFailure()
                                     << fault << "active " << ActiveChild(client) << " (A " << a->hwnd << ", B "
                                     << b->hwnd << "), reported maximized " << reported << ", A zoomed "
                                     << IsZoomed(a->hwnd) << ", B zoomed " << IsZoomed(b->hwnd);
            };
            ASSERT_TRUE(aThread.RunAndWait([&] {
                Set(a, Prop::Active, 1);
                Set(a, Prop::Maximize, 1);
            }));
            ASSERT_TRUE(settles(a->hwnd, true));

            const auto activateB = [&] { Set(b, Prop::Active, 1); };
            switch (row.asker) {
            case Asker::WindowsThread: ASSERT_TRUE(bThread.RunAndWait(activateB)); break;
            case Asker::FramesThread: activateB(); break;
            case Asker::WindowList: SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b->hwnd), 0); break;
            }
            EXPECT_TRUE(settles(b->hwnd, false));
            RECT restored{};
            GetWindowRect(a->hwnd, &restored);
            EXPECT_TRUE(EqualRect(&restored, &normal))
                << "A at " << restored.left << "," << restored.top << " " << restored.right - restored.left << "x"
                << restored.bottom - restored.top;

            ASSERT_TRUE(aThread.RunAndWait([&] { Set(a, Prop::Active, 1); }));
            EXPECT_TRUE(settles(a->hwnd, true));
        };
        run();
        aThread.Finish();
        bThread.Finish();
        EXPECT_TRUE(PumpUntil([&] { return aThread.Ended() && bThread.Ended(); }));
    }
}

// The active maximized MDI window of a hidden frame, restored by its own thread, is restored as the active child is in
// a frame that is shown: the other window is not maximized in its place, neither window is hidden by the restore (in a
// hidden frame no child is visible, though only a window that is hidden itself is to stay so), and once the frame is
// shown again both are in sight, the restored one still the client's active child, and the frame's bar and caption
// carry nothing of a maximized child. The restore of the other window that ends the maximized group hid it for good.
TEST(MdiThreads, TheActiveMaximizedWindowOfAHiddenFrameIsRestoredAsTheActiveChild)
{
    CaughtDiagnostics log{"mdi_hidden_frame.log"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400), MenuBar(SubMenu("&File", Item("&Open", Feq(1))))),
                       Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File"});
    MdiThread other{Window("Other", At(0, 0, 120, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
    MdiThread restored{Window("Restored", At(40, 40, 120, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return restored.Settled() && ActiveChild(client) == restored.Hwnd(); }));
    ASSERT_TRUE(restored.RunAndWait([&] { Set(restored.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(restored.Hwnd()) && ActiveChild(client) == restored.Hwnd(); }));

    Set(frame.get(), Prop::Hide, 1);
    ASSERT_FALSE(IsWindowVisible(frame->hwnd));
    ASSERT_TRUE(restored.RunAndWait([&] { Set(restored.Window(), Prop::Maximize, 0); }));
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(restored.Hwnd()); })) << "left maximized";
    // What the frame asked of either thread for the restore, at once or from its own messages, has been carried out
    // once it has caught up with each.
    ASSERT_EQ(CatchUp(other), "");
    ASSERT_EQ(CatchUp(restored), "");
    EXPECT_FALSE(IsZoomed(other.Hwnd())) << "the other window maximized in its place";
    EXPECT_EQ(ActiveChild(client), restored.Hwnd());
    EXPECT_NE(GetWindowLongA(restored.Hwnd(), GWL_STYLE) & WS_VISIBLE, 0) << "hidden by its restore";
    EXPECT_NE(GetWindowLongA(other.Hwnd(), GWL_STYLE) & WS_VISIBLE, 0) << "the other window hidden by the restore";
    EXPECT_FALSE(IsWindowVisible(frame->hwnd)) << "the frame shown by the restore";

    Set(frame.get(), Prop::Hide, 0);
    EXPECT_TRUE(IsWindowVisible(restored.Hwnd()));
    EXPECT_TRUE(IsWindowVisible(other.Hwnd()));
    EXPECT_FALSE(IsZoomed(restored.Hwnd()));
    EXPECT_EQ(ActiveChild(client), restored.Hwnd());
    std::string fault;
    EXPECT_TRUE(PumpUntil([&] {
        fault = FrameBarFault(frame->hwnd, client, own, "Frame");
        return fault.empty();
    })) << fault;
    EXPECT_EQ(log.Text(), "");
    other.Finish();
    restored.Finish();
    EXPECT_TRUE(PumpUntil([&] { return other.Ended() && restored.Ended(); }));
}

} // namespace
