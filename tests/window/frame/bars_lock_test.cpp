// The lock over the frame's shown bars, which threads wait for keeping the program's thread lock, and the frame's
// active window beside it, which no lock guards.
#include "window/frame/frame_support.h"
#include "window/frame/thread_lock_waiting.h"

#include "support/call_hold.h"
#include "support/program_thread_lock.h"
#include "support/test_thread.h"
#include "support/window/properties.h"

#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "window/activation/activation_sync.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/description.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/reportscreen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

namespace {

using namespace decl;

// Holds the bars lock on a thread of its own while this thread, the frame's, runs `waitOnFrame`, which waits for the
// lock, answering what is sent to it. Inside that wait, as the holder lets the lock go, `inWait` runs on this thread,
// before the frame's thread can have the lock. True when the frame's thread came to its wait.
bool RunInTheFramesWaitForTheBars(const std::function<void()>& waitOnFrame, const std::function<void()>& inWait)
{
    SentWork work;
    const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> waiting = false;
    {
        const TestThread holder{[&] {
            const BarsLock bars;
            SetEvent(holding.get());
            // The frame's thread answers nothing that is sent to it until it waits for the lock.
            if (!work.Run([&] { waiting = true; }))
                return;
            // Still in that wait, the frame's thread runs what may take the bars lock itself.
            work.Send([&] {
                SetEvent(letGo.get());
                inWait();
            });
            WaitForSingleObject(letGo.get(), hangBound);
        }};
        if (WaitForSingleObject(holding.get(), hangBound) == WAIT_OBJECT_0)
            waitOnFrame();
    }
    return waiting;
}

// What came of a wait of the frame's thread for the bars lock, inside which an MDI window was closed and freed.
struct FreedInWait {
    bool waited = false; // the frame's thread came to its wait for the lock
    bool freed = false;  // and inside it the window's thread ended, having freed the window
};

// The frame's thread runs `waitOnFrame`, which waits for the bars lock while another thread holds it, and inside that
// wait the child's window is closed and freed, and its thread ends, before the frame's thread can have the lock.
FreedInWait FreeWhileTheFrameWaitsForTheBars(MdiThread& child, const std::function<void()>& waitOnFrame)
{
    const Owned<HANDLE> childThread{OpenThread(SYNCHRONIZE, FALSE, GetWindowThreadProcessId(child.Hwnd(), nullptr))};
    bool freed = false;
    // The close takes the bars lock on both threads.
    const bool waited = RunInTheFramesWaitForTheBars(waitOnFrame, [&] {
        child.Finish();
        freed = childThread &&
                WaitServingSentMessages([&] { return WaitForSingleObject(childThread.get(), 0) == WAIT_OBJECT_0; });
    });
    return {waited, freed};
}

// An MDI window whose own toolbar holds button 20, which its copy of the toolbar of FrameWithANewButton then holds
// after button 10.
auto OwnWindowWithAPrintButton()
{
    return Window("Own", At(60, 60, 150, 80), ToolBar(At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))));
}

// An MDI window of another thread, open and active, whose reports of its activation the frame has carried out.
bool ActiveAndSettled(MdiThread& child)
{
    return PumpUntil([&] { return child.Settled() && application.activeWindow == child.Window(); }) &&
           child.RunAndWait([] {});
}

// A button on the frame's toolbar, pressed while an MDI window of another thread is active, waits on the frame's
// thread for the bars lock, answering what is sent to it: the active window may close and be freed meanwhile. Here it
// does, before the frame gets the lock, and the frame looks at it no more once it has the lock.
TEST(FrameToolbar, ACommandThatWaitsForTheBarsWhileTheActiveWindowIsFreedReadsNothingOfIt)
{
    const FreedBlockReads freedReads{sizeof(mdiscreen)};
    ASSERT_TRUE(freedReads.Diverted());
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    ASSERT_TRUE(ScreenOf(frame).toolbar);
    const HWND frameToolbar = ScreenOf(frame).toolbar->ToolbarHwnd();
    MdiThread child{Window("Child", At(10, 10, 200, 120)), [&] { freedReads.OnThisThread(); }};
    ASSERT_TRUE(ActiveAndSettled(child));
    ASSERT_EQ(freedReads.Block(), child.Window()) << "the window is not the block watched";

    const FreedInWait seen =
        FreeWhileTheFrameWaitsForTheBars(child, [&] { SendMessageA(frameToolbar, WM_COMMAND, 0, 0); });

    EXPECT_TRUE(seen.waited);
    EXPECT_TRUE(seen.freed && freedReads.Freed()) << "the window was not freed while the frame waited for the bars";
    EXPECT_EQ(freedReads.Reads(), 0) << "the frame read the freed window";
    EXPECT_EQ(application.activeWindow, &ScreenOf(frame));
}

// A button of the frame's toolbar pressed while no window is the active one: the frame
// becomes the active window, so that the button's command is routed to the frame and raises its event.
TEST(FrameToolbar, AButtonPressedWhileNoWindowIsActiveMakesTheFrameTheActiveWindow)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    ASSERT_TRUE(ScreenOf(frame).toolbar);
    const HWND bar = ScreenOf(frame).toolbar->ToolbarHwnd();
    application.activeWindow = nullptr;
    const Events seen = Play({[&] { SendMessageA(bar, WM_COMMAND, MAKEWPARAM(ControlIdBase + 10, BN_CLICKED), 0); }});
    EXPECT_EQ(application.activeWindow, &ScreenOf(frame));
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, 10}}));
}

// An MDI window of another thread whose own toolbar holds button 20 after its copy of the frame's button 10.
auto WindowWithAPrintButton()
{
    return Window("Own", At(60, 60, 150, 80),
                  ToolBar(Feq(5), At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))));
}

// The size of a button's block, as the heap has it: the frame's own button 10's.
std::size_t ButtonBlockSize(const Opened& frame)
{
    return _msize(GetControlByEquate(&ScreenOf(frame), 10, true));
}

// Button 30 on the toolbar of the window, made on the window's thread in the block that the watch gives pages of its
// own; null when it is not that block.
control* WatchedButton(MdiThread& child, const FreedBlockReads& freedReads)
{
    control* made = nullptr;
    const bool ran = child.RunAndWait([&] {
        freedReads.OnThisThread();
        if (Mor$CREATE(30, static_cast<int>(ObjectType::Button), 5, 0) == 30)
            made = GetControlByEquate(child.Window(), 30, true);
    });
    return ran && made && made == freedReads.Block() ? made : nullptr;
}

// A control on the toolbar of an MDI window of another thread tells the frame that it took the focus and goes on
// without waiting: the frame's thread comes to the notice only once the control has been destroyed and freed, and
// reads nothing of it.
TEST(FrameToolbar, AFocusNoticeThatTheFrameTakesAfterTheControlWasFreedReadsNothingOfIt)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    const FreedBlockReads freedReads{ButtonBlockSize(frame), FreedBlockReads::Thread::Later};
    ASSERT_TRUE(freedReads.Diverted());
    MdiThread child{WindowWithAPrintButton()};
    ASSERT_TRUE(ActiveAndSettled(child));
    control* const button = WatchedButton(child, freedReads);
    ASSERT_TRUE(button) << "no button in the block watched";

    // This thread, the frame's, answers nothing sent to it until the control is freed; the window's thread waits
    // meanwhile, so that the frame's thread alone takes the notice.
    const Owned<HANDLE> freed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    child.RunOnThread([&] {
        button->NotifyFocus();
        Mor$DESTROY(30, 30);
        SetEvent(freed.get());
        WaitForSingleObject(goOn.get(), hangBound);
    });
    ASSERT_EQ(WaitForSingleObject(freed.get(), hangBound), WAIT_OBJECT_0);
    const int readsBefore = freedReads.Reads();
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    const int reads = freedReads.Reads() - readsBefore;
    SetEvent(goOn.get());

    EXPECT_TRUE(freedReads.Freed());
    EXPECT_EQ(readsBefore, 0) << "the window's thread read the freed control";
    EXPECT_EQ(reads, 0) << "the frame read the freed control";
    EXPECT_TRUE(child.RunAndWait([] {})) << "the window's thread did not go on";
}

// The notice of the MDI window's copy of a field of the frame's names the frame's own field, which the frame selects,
// holding nothing of another thread's. A later notice that names a field of the frame by a number that none of its
// fields has (one gone since, say) leaves that choice alone, and the active window, whose the control is, is told.
TEST(FrameToolbar, AFocusNoticeOfAnMdiWindowsCopyOfAFrameButtonSelectsTheFramesOwn)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    screen& shown = ScreenOf(frame);
    const control* own = GetControlByEquate(&shown, 10, true);
    ASSERT_TRUE(own);
    MdiThread child{WindowWithAPrintButton()};
    ASSERT_TRUE(ActiveAndSettled(child));
    std::atomic<const control*> copy = nullptr;
    std::atomic<const control*> print = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] {
        print = GetControlByEquate(child.Window(), 20, true);
        control* found = GetControlByEquate(child.Window(), 10, true);
        copy = found;
        if (found)
            found->NotifyFocus();
    }));
    ASSERT_TRUE(copy.load());
    ASSERT_NE(copy.load(), own);

    EXPECT_TRUE(PumpUntil([&] { return shown.focusedField == own; }))
        << "the frame holds " << static_cast<const void*>(shown.focusedField) << ", the copy is "
        << static_cast<const void*>(copy.load());
    EXPECT_EQ(shown.statusField, own);

    ASSERT_TRUE(print.load());
    constexpr int noFieldOfTheFrame = 99;
    SendMessageA(frame->hwnd, QUERY_SELECTED, reinterpret_cast<WPARAM>(print.load()->hwnd), noFieldOfTheFrame);
    EXPECT_EQ(shown.focusedField, own) << "the frame let go of its field for a number it could not match";
    const auto windowHoldsIt = [&] {
        bool holds = false;
        return child.RunAndWait([&] { holds = child.Window()->focusedField == print.load(); }) && holds;
    };
    EXPECT_TRUE(PumpUntil(windowHoldsIt)) << "the window was not told";
}

// The frame routes the command of an MDI window's own button to the window's thread while it holds the program's
// thread lock, as it does in its ACCEPT loop, and the window's thread is waiting in the program's hook to take that
// lock, where it answers nothing: the frame posts the command and goes on holding the lock, and the window runs the
// command, once, when it has the lock.
TEST(FrameCommands, ACommandRoutedToAnMdiWindowWaitingForTheProgramsThreadLockRunsOnceItHasTheLock)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread child{Window("Own", At(60, 60, 150, 80), Button("Go", Feq(30), At(4, 4, 40, 14)))};
    ASSERT_TRUE(ActiveAndSettled(child));
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    WaitingForTheThreadLock waiting{child};
    ASSERT_TRUE(waiting.Began());
    SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(ControlIdBase + 30, BN_CLICKED), 0);
    EXPECT_FALSE(waiting.HadIt()) << "the frame let the lock go to wait for the window";
    EXPECT_TRUE(waiting.LetGo());
    const auto accepted = [&] { return Only(child.Heard(), {Event::Accepted}); };
    EXPECT_TRUE(PumpUntil([&] { return !accepted().empty(); }));
    // The window's loop has dealt with everything that it was posted by the time it next runs an action.
    EXPECT_TRUE(child.RunAndWait([] {}));
    EXPECT_TRUE(waiting.HadIt());
    EXPECT_EQ(accepted(), (Events{{Event::Accepted, 30}}));
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0);
}

// A button on a toolbar takes no focus and posts its window a request to give it back: the button is destroyed and
// freed before the window takes the request, which then reads nothing of it.
TEST(FrameToolbar, AControlThatGivesTheFocusBackAndIsFreedBeforeItsWindowTakesTheRequestIsNotRead)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    const FreedBlockReads freedReads{ButtonBlockSize(frame), FreedBlockReads::Thread::Later};
    ASSERT_TRUE(freedReads.Diverted());
    MdiThread child{WindowWithAPrintButton()};
    ASSERT_TRUE(ActiveAndSettled(child));
    control* const button = WatchedButton(child, freedReads);
    ASSERT_TRUE(button) << "no button in the block watched";
    bool posted = false;
    bool destroyed = false;
    bool taken = false;
    ASSERT_TRUE(child.RunAndWait([&] {
        if (!(posted = button->PostLoseFocus()))
            return;
        Mor$DESTROY(30, 30);
        destroyed = !GetControlByEquate(child.Window(), 30, true);
        // The request alone is taken, so that little else runs on this thread once the button is freed.
        MSG message;
        taken = PeekMessageA(&message, nullptr, QUERY_LOSEFOCUS, QUERY_LOSEFOCUS, PM_REMOVE);
        if (taken)
            DispatchMessageA(&message);
    }));

    ASSERT_TRUE(posted);
    ASSERT_TRUE(destroyed && freedReads.Freed());
    ASSERT_TRUE(taken) << "the request was not in the queue";
    EXPECT_EQ(freedReads.Reads(), 0) << "the window read the freed button";
}

// The frame's thread is handed an MDI window that it found open and waits for the bars lock to show its bars,
// answering what is sent to it: the window closes and is freed in that wait. Once the frame has the lock it reads
// nothing of the window, shows none of its bars and, the window being gone, changes nothing.
TEST(FrameBars, ShowingTheBarsOfAWindowFreedWhileTheFrameWaitsForTheLockReadsNothingOfIt)
{
    const FreedBlockReads freedReads{sizeof(mdiscreen)};
    ASSERT_TRUE(freedReads.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(-1)), Mor$paopen};
    Play({});
    auto& applicationFrame = static_cast<ApplicationFrame&>(ScreenOf(frame));
    MdiThread child{Window("Child", At(10, 10, 200, 120), Status(80, -1),
                           ToolBar(At(0, 0, 180, 20), Button("Go", Feq(11), At(2, 2, 40, 14)))),
                    [&] { freedReads.OnThisThread(); }};
    ASSERT_TRUE(ActiveAndSettled(child));
    screen* const window = child.Window();
    ASSERT_EQ(freedReads.Block(), window) << "the window is not the block watched";
    ASSERT_TRUE(window->toolbar && window->statusBar);
    ASSERT_EQ(applicationFrame.ShownToolbar(), window->toolbar);
    ASSERT_EQ(applicationFrame.ShownStatusBar(), window->statusBar);

    bool changed = true;
    const FreedInWait seen =
        FreeWhileTheFrameWaitsForTheBars(child, [&] { changed = applicationFrame.SetBars(window); });

    EXPECT_TRUE(seen.waited);
    EXPECT_TRUE(seen.freed && freedReads.Freed()) << "the window was not freed while the frame waited for the bars";
    EXPECT_EQ(freedReads.Reads(), 0) << "the frame read the freed window";
    EXPECT_FALSE(changed);
    EXPECT_EQ(applicationFrame.ShownToolbar(), nullptr);
    EXPECT_EQ(applicationFrame.ShownStatusBar(), applicationFrame.statusBar);
}

// The same wait, for the bars of a window that stays open while another one closes and is freed in it: the frame
// cannot tell at once which window went, looks for its own again, and shows its bars. The window that closes hands
// the activation to a third one, whose bars the frame shows when it carries that out: in the wait, or in what the
// frame sends once it has shown the bars asked for. Either way, once all is settled the frame shows the active
// window's toolbar and that one alone is in sight; the one asked for, shown first, is not left in sight beside it.
TEST(FrameBars, ShowingTheBarsOfAWindowWhileAnotherIsFreedInTheWaitShowsThem)
{
    const FreedBlockReads freedReads{sizeof(mdiscreen)};
    ASSERT_TRUE(freedReads.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    auto& applicationFrame = static_cast<ApplicationFrame&>(ScreenOf(frame));
    const auto withToolbar = [](const char* name, int x) {
        return Window(name, At(x, 10, 200, 120), ToolBar(At(0, 0, 180, 20), Button("Go", Feq(11), At(2, 2, 40, 14))));
    };
    MdiThread shown{withToolbar("Shown", 10)};
    ASSERT_TRUE(ActiveAndSettled(shown));
    MdiThread next{withToolbar("Next", 60)};
    ASSERT_TRUE(ActiveAndSettled(next));
    MdiThread going{withToolbar("Going", 110), [&] { freedReads.OnThisThread(); }};
    ASSERT_TRUE(ActiveAndSettled(going));
    ASSERT_EQ(freedReads.Block(), going.Window()) << "the closing window is not the block watched";
    screen* const window = shown.Window();
    ASSERT_EQ(applicationFrame.ShownToolbar(), going.Window()->toolbar);

    bool changed = false;
    const FreedInWait seen =
        FreeWhileTheFrameWaitsForTheBars(going, [&] { changed = applicationFrame.SetBars(window); });

    EXPECT_TRUE(seen.waited);
    EXPECT_TRUE(seen.freed && freedReads.Freed())
        << "the other window was not freed while the frame waited for the bars";
    EXPECT_EQ(freedReads.Reads(), 0) << "the frame read the freed window";
    EXPECT_TRUE(changed) << "the bars asked for were not shown";
    ASSERT_TRUE(ActiveAndSettled(next));
    EXPECT_EQ(applicationFrame.ShownToolbar(), next.Window()->toolbar);
    EXPECT_TRUE(IsWindowVisible(next.Window()->toolbar->ToolbarHwnd()));
    EXPECT_FALSE(IsWindowVisible(window->toolbar->ToolbarHwnd())) << "the toolbar asked for is left in sight";
}

// Two MDI windows of other threads, each with a menu bar and a toolbar of its own, whose entry and button have other
// numbers than the other window's, and the second one active. The first one's thread asks the frame to show its bars,
// as it does once its bars changed while it found its window the active one, a moment before the frame made the other
// active. The frame goes on showing the active window's bars, however the request reaches it, and the entry and the
// button that it shows are the active window's events.
TEST(FrameBars, ARequestForTheBarsOfAWindowNoLongerActiveLeavesTheActiveOnesShown)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    auto& applicationFrame = static_cast<ApplicationFrame&>(ScreenOf(frame));
    const auto withBars = [](const char* name, int at, int entry, int button) {
        return Window(name, At(at, at, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(entry)))),
                      ToolBar(At(0, 0, 180, 20), Button("Go", Feq(button), At(2, 2, 40, 14))));
    };
    MdiThread former{withBars("Former", 10, 31, 32)};
    ASSERT_TRUE(ActiveAndSettled(former));
    MdiThread active{withBars("Active", 60, 21, 22)};
    ASSERT_TRUE(ActiveAndSettled(active));
    HMENU activeMenu = nullptr;
    const WindowToolbar* activeToolbar = nullptr;
    ASSERT_TRUE(active.RunAndWait([&] {
        activeMenu = active.Window()->menuBar->winmenu();
        activeToolbar = active.Window()->toolbar;
    }));
    const HWND formerToolbar = former.Window()->toolbar->ToolbarHwnd();
    ASSERT_TRUE(PumpUntil([&] {
        return GetMenu(frame->hwnd) == activeMenu && applicationFrame.ShownToolbar() == activeToolbar &&
               !IsWindowVisible(formerToolbar);
    }));

    const HWND named = former.Hwnd();
    const auto lParam = reinterpret_cast<LPARAM>(named);
    const struct {
        const char* how;
        std::function<void()> ask;
    } requests[] = {
        {"sent without waiting", [&] { SendNotifyMessageA(frame->hwnd, QUERY_SETBARS, 0, lParam); }},
        {"posted", [&] { PostMessageA(frame->hwnd, QUERY_SETBARS, 0, lParam); }},
        {"sent", [&] { SendMessageA(frame->hwnd, QUERY_SETBARS, 0, lParam); }},
    };
    const auto accepted = [](const MdiThread& window) { return Only(window.Heard(), {Event::Accepted}); };
    Events expected;
    for (const auto& request : requests) {
        // What the window's thread sends after its request is answered after it.
        ASSERT_TRUE(former.RunAndWait([&] {
            request.ask();
            SendMessageA(frame->hwnd, WM_NULL, 0, 0);
        })) << request.how;
        MSG queued;
        while (PeekMessageA(&queued, frame->hwnd, QUERY_SETBARS, QUERY_SETBARS, PM_REMOVE))
            DispatchMessageA(&queued);
        // A toolbar that the frame shows or hides, its own thread shows or hides once it runs again.
        ASSERT_TRUE(former.RunAndWait([] {}));
        ASSERT_TRUE(active.RunAndWait([] {}));
        EXPECT_EQ(GetMenu(frame->hwnd), activeMenu) << request.how;
        EXPECT_EQ(applicationFrame.ShownToolbar(), activeToolbar) << request.how;
        EXPECT_FALSE(IsWindowVisible(formerToolbar)) << request.how;

        // The entry of the menu bar that the frame shows, and the button of its toolbar, as the user picks them.
        const HMENU shownMenu = GetMenu(frame->hwnd);
        const UINT entry = shownMenu ? GetMenuItemID(GetSubMenu(shownMenu, 0), 0) : 0;
        HWND button = nullptr;
        {
            const BarsLock held;
            if (const WindowToolbar* shown = applicationFrame.ShownToolbar())
                button = GetWindow(shown->ToolbarHwnd(), GW_CHILD);
        }
        SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(entry, 0), 0);
        SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(button ? GetDlgCtrlID(button) : 0, BN_CLICKED), 0);
        expected.push_back({Event::Accepted, 21});
        expected.push_back({Event::Accepted, 22});
        EXPECT_TRUE(PumpUntil([&] { return accepted(active).size() >= expected.size(); })) << request.how;
        // Each window's loop has dealt with everything that it was posted by the time it next runs an action.
        ASSERT_TRUE(active.RunAndWait([] {}));
        ASSERT_TRUE(former.RunAndWait([] {}));
        EXPECT_EQ(accepted(active), expected) << request.how;
        EXPECT_EQ(accepted(former), Events{}) << request.how;
    }
    former.Finish();
    active.Finish();
    ASSERT_TRUE(PumpUntil([&] { return former.Ended() && active.Ended(); }));
}

// The frame is the active window, as an MDI window's thread leaves it when its window is deactivated to one that is no
// MDI window, and still shows the MDI window's bars. It takes a request for the active window's bars, naming none, and
// waits for the bars lock, answering what is sent to it: in that wait the MDI window, still the client's active child,
// reports its activation again, and the frame carries it out and shows that window's bars. Once it has the lock, the
// frame shows the bars of the window that is active now, whose commands it routes, not its own over them.
TEST(FrameBars, ARequestForTheActiveBarsThatWaitsWhileTheFrameIsActiveShowsTheWindowActivatedInTheWait)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    auto& applicationFrame = static_cast<ApplicationFrame&>(ScreenOf(frame));
    ASSERT_TRUE(applicationFrame.toolbar);
    const HWND frameToolbar = applicationFrame.toolbar->ToolbarHwnd();
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))),
                           ToolBar(At(0, 0, 180, 20), Button("Go", Feq(22), At(2, 2, 40, 14))))};
    ASSERT_TRUE(ActiveAndSettled(child));
    HMENU childMenu = nullptr;
    const WindowMenuBar* childMenuBar = nullptr;
    const WindowToolbar* childToolbar = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] {
        childMenuBar = child.Window()->menuBar;
        childMenu = child.Window()->menuBar->winmenu();
        childToolbar = child.Window()->toolbar;
    }));
    ASSERT_TRUE(PumpUntil([&] {
        return GetMenu(frame->hwnd) == childMenu && applicationFrame.ShownToolbar() == childToolbar &&
               !IsWindowVisible(frameToolbar);
    }));
    application.activeWindow = &applicationFrame;

    bool frameActive = false;
    bool carriedOut = false;
    const bool waited = RunInTheFramesWaitForTheBars(
        [&] {
            frameActive = application.activeWindow == &applicationFrame;
            SendMessageA(frame->hwnd, QUERY_SETBARS, 0, 0);
        },
        [&] {
            PostMessageA(child.Hwnd(), QUERY_REPORTACTIVATION, static_cast<WPARAM>(ActivationReport::Activated), 0);
            // The carrying-out names the window active as it begins, and has shown its bars once this wait sees that.
            carriedOut = WaitServingSentMessages([&] { return application.activeWindow == child.Window(); });
        });

    ASSERT_TRUE(frameActive);
    ASSERT_TRUE(waited);
    ASSERT_TRUE(carriedOut) << "the window's activation was not carried out in the frame's wait";
    EXPECT_EQ(application.activeWindow, child.Window());
    EXPECT_EQ(applicationFrame.MenuBarToShow(), childMenuBar)
        << "the frame shows another menu bar than the active window's";
    EXPECT_EQ(applicationFrame.ShownToolbar(), childToolbar)
        << "the frame shows another toolbar than the active window's";
    // A toolbar that the frame shows or hides, its own thread shows or hides once it runs again.
    ASSERT_TRUE(child.RunAndWait([] {}));
    EXPECT_TRUE(IsWindowVisible(childToolbar->ToolbarHwnd()));
    EXPECT_FALSE(IsWindowVisible(frameToolbar)) << "the frame's own toolbar is in sight over the active window's";
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The last MDI window closes while the frame shows no bar of its own, and the frame, whose active window it then is,
// asks itself for the active window's bars later. Before its loop comes to that request, a window of another thread
// opens and has its activation carried out, which shows its bars: the request, taken after, leaves them shown.
TEST(FrameBars, TheRequestThatTheCloseOfTheLastWindowLeavesBehindShowsTheWindowActiveWhenItIsTaken)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    auto& applicationFrame = static_cast<ApplicationFrame&>(ScreenOf(frame));
    ASSERT_TRUE(applicationFrame.toolbar);
    const HWND frameToolbar = applicationFrame.toolbar->ToolbarHwnd();
    MdiThread last{Window("Last", At(10, 10, 200, 120))};
    ASSERT_TRUE(ActiveAndSettled(last));
    ASSERT_EQ(applicationFrame.ShownToolbar(), applicationFrame.toolbar) << "the window does not share the frame's";
    // The next window's thread is begun now, since beginning it lets this thread's posted messages in, and held before
    // it opens its window.
    const Owned<HANDLE> open{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    MdiThread next{Window("Next", At(40, 40, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))),
                          ToolBar(At(0, 0, 180, 20), Button("Go", Feq(22), At(2, 2, 40, 14)))),
                   [&] { WaitForSingleObject(open.get(), hangBound); }};
    DispatchPosted();

    // From here on this thread, the frame's, answers what is sent to it but takes nothing that it is posted.
    last.Finish();
    ASSERT_TRUE(WaitServingSentMessages([&] { return last.Ended(); })) << "the window did not close";
    MSG queued;
    ASSERT_TRUE(PeekMessageA(&queued, frame->hwnd, QUERY_SETBARS, QUERY_SETBARS, PM_NOREMOVE))
        << "the close left no request for the bars";
    EXPECT_EQ(application.activeWindow, &applicationFrame);
    SetEvent(open.get());
    ASSERT_TRUE(WaitServingSentMessages([&] {
        const screen* window = next.Window();
        return next.Settled() && application.activeWindow == window &&
               applicationFrame.ShownToolbar() == window->toolbar &&
               applicationFrame.MenuBarToShow() == window->menuBar;
    })) << "the new window's activation was not carried out";
    const WindowToolbar* const nextToolbar = next.Window()->toolbar;
    const WindowMenuBar* const nextMenuBar = next.Window()->menuBar;
    // The window's thread has dealt with what it was sent and posted so far, and asks for nothing more, by the time it
    // next runs an action.
    std::atomic<bool> ran = false;
    next.RunOnThread([&] { ran = true; });
    ASSERT_TRUE(WaitServingSentMessages([&] { return ran.load(); }));
    // The new window's thread may have asked for its bars too, as it does when it finds its window active in time; the
    // close's request, first in the queue, is taken alone, as it is when the window asked for nothing.
    ASSERT_TRUE(PeekMessageA(&queued, frame->hwnd, QUERY_SETBARS, QUERY_SETBARS, PM_REMOVE))
        << "the request was taken with another";
    for (MSG later; PeekMessageA(&later, frame->hwnd, QUERY_SETBARS, QUERY_SETBARS, PM_REMOVE);) {
    }

    DispatchMessageA(&queued);
    EXPECT_EQ(application.activeWindow, next.Window());
    EXPECT_EQ(applicationFrame.MenuBarToShow(), nextMenuBar)
        << "the frame shows another menu bar than the active window's";
    EXPECT_EQ(applicationFrame.ShownToolbar(), nextToolbar)
        << "the frame shows another toolbar than the active window's";
    // A toolbar that the frame shows or hides, its own thread shows or hides once it runs again.
    ASSERT_TRUE(next.RunAndWait([] {}));
    EXPECT_TRUE(IsWindowVisible(nextToolbar->ToolbarHwnd()));
    EXPECT_FALSE(IsWindowVisible(frameToolbar)) << "the frame's own toolbar is in sight over the active window's";
    next.Finish();
    ASSERT_TRUE(PumpUntil([&] { return next.Ended(); }));
}

// The frame hides, shows and paints the toolbar of an MDI window without waiting for the window's thread, which may be
// waiting for something that the frame's thread holds and answer nothing meanwhile.
TEST(Toolbar, TheFrameHidesAndShowsTheToolbarOfAnMdiWindowWithoutWaitingForItsThread)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    auto& frameScreen = static_cast<ApplicationFrame&>(ScreenOf(frame));
    MdiThread own{OwnWindowWithAPrintButton()};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    WindowToolbar* merged = own.Window()->toolbar;
    ASSERT_TRUE(merged);
    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(own.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(merged->ToolbarHwnd()) && own.Settled(); }));
    // A report of the activation that the window's thread made as it settled may still be on its way to the frame, and
    // would show the window's bars again after the frame chose its own: the frame takes it first.
    ASSERT_EQ(CatchUp(own), "");

    for (const screen* shown : {static_cast<const screen*>(&frameScreen), static_cast<const screen*>(own.Window())}) {
        const bool frameShown = shown == &frameScreen;
        // The frame's own bars by the frame's own choice, as when no child can take the activation; the active
        // window's, the MDI window's, by a request.
        EXPECT_TRUE(own.StepDoesNotWaitForIt([&] {
            if (frameShown)
                frameScreen.SetBars(&frameScreen);
            else
                SendMessageA(frame->hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(shown->hwnd));
        })) << (frameShown ? "the frame's" : "the window's");
        EXPECT_TRUE(PumpUntil([&] {
            return IsWindowVisible(merged->ToolbarHwnd()) != frameShown &&
                   IsWindowVisible(frameScreen.toolbar->ToolbarHwnd()) == frameShown;
        })) << (frameShown ? "the frame's" : "the window's");
    }
    // The frame's loop, as it begins, paints what is due in the frame's own toolbar but leaves the window's to the
    // window's thread.
    EXPECT_TRUE(own.StepDoesNotWaitForIt([&] {
        InvalidateRect(merged->ToolbarHwnd(), nullptr, TRUE);
        Play({});
    })) << "the frame's loop";
}

// The program of an MDI window hides its toolbar on its own thread while the frame's show of that toolbar, decided
// from the toolbar's flags a moment before, is on its way to the thread: the toolbar stays out of sight.
TEST(Toolbar, AToolbarThatItsProgramHidesWhileTheFrameShowsItStaysHidden)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    auto& frameScreen = static_cast<ApplicationFrame&>(ScreenOf(frame));
    MdiThread own{Window("Own", At(60, 60, 150, 80),
                         ToolBar(Feq(7), At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))))};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    WindowToolbar* merged = own.Window()->toolbar;
    ASSERT_TRUE(merged && merged != frameScreen.toolbar);
    const HWND bar = merged->ToolbarHwnd();
    // The frame shows its own bars in place of the window's, by its own choice. A report of the window's activation
    // that the frame put off while it carried out another, and that the window's thread makes again as it settles, can
    // reach the frame after that and show the window's bars again, as it should for the active window: the frame
    // chooses its own again until the window's toolbar is out of sight.
    ASSERT_TRUE(PumpUntil([&] {
        if (IsWindowVisible(bar))
            frameScreen.SetBars(&frameScreen);
        return !IsWindowVisible(bar) && own.Settled();
    }));

    const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> waiting = false;
    std::atomic<bool> hidden = false;
    own.RunOnThread([&] {
        waiting = true;
        // Answers nothing until the frame has decided to show the toolbar.
        WaitForSingleObject(go.get(), hangBound);
        Set({7, own.Window()}, Prop::Hide, 1);
        hidden = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return waiting.load(); }));
    SendMessageA(frame->hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(own.Hwnd()));
    SetEvent(go.get());
    ASSERT_TRUE(PumpUntil([&] { return hidden.load(); }));
    // The frame's show, posted before the hide, has been taken once the thread has run a step after it.
    ASSERT_TRUE(own.RunAndWait([] {}));
    Play({});
    EXPECT_FALSE(merged->IsShown());
    EXPECT_FALSE(IsWindowVisible(bar)) << "a toolbar that its program hid is in sight";
}

#ifdef MORVANE_CHECKED
// A holder of the bars lock that lets the program's thread lock go in a wait, and a thread that then takes the thread
// lock and waits for the bars: the holder would take the thread lock back before it let the bars go, so each would
// wait for the other. The checked build stops the waiter at once, naming the bars.
TEST(BarsLockDeathTest, AWaiterThatKeepsTheThreadLockFromAHolderThatLetItGoStopsTheCheckedBuild)
{
    const auto waitKeepingIt = [] {
        const TimedThreadLock programLock;
        const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const TestThread holder{[&] {
            Mor$LOCKTHREAD();
            {
                const BarsLock bars;
                SetEvent(holding.get());
                WaitAnsweringSentMessages(goOn.get(), {.limit = hangBound, .letThreadLockGo = true});
            }
            Mor$UNLOCKTHREAD();
        }};
        WaitForSingleObject(holding.get(), hangBound);
        // Had once the holder waits.
        Mor$LOCKTHREAD();
        {
            const BarsLock bars;
        }
        SetEvent(goOn.get());
        Mor$UNLOCKTHREAD();
    };
    EXPECT_DEATH(waitKeepingIt(), "waiting for \"the frame's bars\" \\(rank " +
                                      std::to_string(static_cast<int>(LockRank::FrameBars)) +
                                      "\\) keeping the program's thread lock");
}
#endif

// A deactivated MDI window's thread takes the frame's active window off its window while the frame's thread, which
// holds no lock for it, points it at a newer window: the newer one stays. The frame's store comes as the window's
// thread looks for the latest window of the activation order, which sees every MDI window hidden and finds none.
struct StoreInTheLook {
    static inline std::atomic<DWORD> armedThread = 0;
    static inline std::atomic<screen*> newer = nullptr;

    static BOOL WINAPI Visible(HWND window)
    {
        static const auto visible = reinterpret_cast<decltype(&IsWindowVisible)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "IsWindowVisible")));
        if (GetCurrentThreadId() != armedThread || GetParent(window) != systemSettings.mdiClientWindow)
            return visible(window);
        if (screen* store = newer.exchange(nullptr))
            application.activeWindow = store;
        return FALSE;
    }
};

TEST(FrameActiveWindow, AWindowDeactivatedAsTheFramePointsItAtANewerOneLeavesTheNewerOne)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread older{Window("Older", At(10, 10, 200, 120))};
    MdiThread newer{Window("Newer", At(40, 40, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return older.Settled() && newer.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, older));
    ASSERT_TRUE(PumpUntil([&] { return application.activeWindow == older.Window(); }));

    const LibraryImportDiversion visible{"user32.dll", "IsWindowVisible",
                                         reinterpret_cast<void*>(&StoreInTheLook::Visible)};
    ASSERT_TRUE(visible.Diverted());
    StoreInTheLook::newer = newer.Window();
    ASSERT_TRUE(older.RunAndWait([&] {
        StoreInTheLook::armedThread = GetCurrentThreadId();
        WinActivationSync::Instance().WindowDeactivated(older.Window());
        StoreInTheLook::armedThread = 0;
    }));
    ASSERT_EQ(StoreInTheLook::newer.load(), nullptr) << "the window's thread did not look for the latest window";
    EXPECT_EQ(application.activeWindow, newer.Window()) << "the newer window was overwritten";
    // Back to the window that the client still has active, as the frame would point it.
    application.activeWindow = older.Window();
}

// A window of another kind than the frame and its MDI windows, on a thread of its own, whose status bar a window of
// another thread that names it as its owner shows its field's messages in: its own thread's use of that bar waits, as
// the frame's and an MDI window's do, while another thread holds the bars lock, and goes on once the lock is let go.
TEST(StatusBars, AWindowOfAnotherKindUsesItsStatusBarOnlyUnderTheBarsLock)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    MdiThread owner{Window("Owner", At(0, 0, 200, 100), Status(40)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return owner.Opened(); }));
    ASSERT_FALSE(owner.Window()->IsMDIChild());
    WindowStatusBar* const bar = owner.Window()->statusBar;
    ASSERT_TRUE(bar);
    const WaitWatch watch;
    ASSERT_TRUE(watch.Diverted());
    // The window's thread uses its bar only once this one holds the lock, which it takes while that thread waits in a
    // call of its own: taken earlier, the lock would hold the window's own painting of its bar.
    const Owned<HANDLE> ready{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> lockTaken{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> used = false;
    owner.RunOnThread([&] {
        SetEvent(ready.get());
        if (WaitForSingleObject(lockTaken.get(), hangBound) != WAIT_OBJECT_0)
            return;
        watch.Arm();
        bar->SetZoneMessage("Busy", false);
        used = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return WaitForSingleObject(ready.get(), 0) == WAIT_OBJECT_0; }));
    {
        const BarsLock held;
        SetEvent(lockTaken.get());
        EXPECT_TRUE(WaitServingSentMessages([&] { return watch.Waited() || used.load(); }));
        EXPECT_TRUE(watch.Waited()) << "the window's thread used its bar without the lock";
        EXPECT_FALSE(used.load());
    }
    EXPECT_TRUE(WaitServingSentMessages([&] { return used.load(); })) << "the use did not go on once the lock was free";
    owner.Finish();
    EXPECT_TRUE(PumpUntil([&] { return owner.Ended(); }));
}

} // namespace
