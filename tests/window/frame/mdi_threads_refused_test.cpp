// MDI windows on threads of their own whose messages and reports the system refuses to hand over.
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
#include <ranges>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace decl;

// Stands in for the system's delivery of the calls handed to the frame's thread, and refuses the first that the
// closing window's thread hands over once the window is hidden on its way out: the taking of the window out of the
// client, which comes after the frame has been told of the close.
class HandingOfTheDestroyRefused {
public:
    explicit HandingOfTheDestroyRefused(HWND closing)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Sending)}
    {
        HandingOfTheDestroyRefused::closing = closing;
        closingThread = GetWindowThreadProcessId(closing, nullptr);
        refusals = 0;
        armed = true;
    }
    HandingOfTheDestroyRefused(const HandingOfTheDestroyRefused&) = delete;
    bool Diverted() const { return diversion.Diverted(); }
    int Refusals() const { return refusals.load(); }

private:
    static BOOL WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == QUERY_FRAMECALL && GetCurrentThreadId() == closingThread && IsWindow(closing) &&
            !IsWindowVisible(closing) && armed.exchange(false)) {
            ++refusals;
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        return SendNotifyMessageA(window, id, wParam, lParam);
    }
    static inline HWND closing = nullptr;
    static inline DWORD closingThread = 0;
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<int> refusals = 0;
    LibraryImportDiversion diversion;
};

// The system refuses the message that hands the taking of a closing, maximized MDI window out of the client to the
// frame's thread. The window's thread neither drops it nor destroys the window with the system's MDI code running on
// its own thread, which would take the window's buttons out of the frame's bar off the frame's thread: the frame's
// thread takes the window out of the client all the same, and the bar and the caption lose what the window put there.
TEST(MdiThreads, AClosingMdiWindowWhoseTakingOutTheSystemRefusesToHandOverIsTakenOutOnTheFramesThreadAllTheSame)
{
    CaughtDiagnostics log{"mdi_destroy_refused.log"};
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return BarHoldsChildButtons(frame->hwnd); }));
    const HWND closing = child.Hwnd();
    Listener client{MdiClientOf(frame->hwnd), WM_MDIDESTROY};
    const HandingOfTheDestroyRefused refused{closing};
    ASSERT_TRUE(refused.Diverted());
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(refused.Refusals(), 1) << "the system was not asked to hand the taking out over";
    EXPECT_EQ(std::ranges::count(client.heard, reinterpret_cast<WPARAM>(closing)), 1)
        << "the frame's thread did not take the window out of the client";
    EXPECT_FALSE(IsWindow(closing));
    EXPECT_FALSE(BarHoldsChildButtons(frame->hwnd));
    EXPECT_EQ(CaptionOf(frame->hwnd), "Frame");
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
}

// Stands in for the system's delivery of the calls handed to the frame's thread, and refuses every one that a closing
// window's thread hands over once it holds the turn to destroy windows and has begun to tell the others that the window
// goes, for as long as it is armed, as the system does with a queue that stays full. The first is held until let go,
// so that the frame's thread can come to its wait for the turn first.
class TurnHoldersCallsRefused {
public:
    TurnHoldersCallsRefused(HWND closing, const screen* window)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Sending)}
    {
        TurnHoldersCallsRefused::closing = closing;
        TurnHoldersCallsRefused::window = window;
        closingThread = GetWindowThreadProcessId(closing, nullptr);
        refusals = 0;
        ResetEvent(reached);
        ResetEvent(letGo);
        armed = true;
    }
    TurnHoldersCallsRefused(const TurnHoldersCallsRefused&) = delete;
    ~TurnHoldersCallsRefused()
    {
        Disarm();
        LetGo();
    }
    bool Diverted() const { return diversion.Diverted(); }
    int Refusals() const { return refusals.load(); }
    bool HasReached() const { return WaitForSingleObject(reached, 0) == WAIT_OBJECT_0; }
    void LetGo() const { SetEvent(letGo); }
    void Disarm() const { armed = false; }

private:
    static BOOL WINAPI Sending(HWND to, UINT id, WPARAM wParam, LPARAM lParam)
    {
        // The window's object lives while its handle does, and only its own thread reads the flag.
        if (id == QUERY_FRAMECALL && GetCurrentThreadId() == closingThread && armed && IsWindow(closing) &&
            window->goneForOthers) {
            if (refusals == 0) {
                SetEvent(reached);
                WaitForSingleObject(letGo, 3 * hangBound);
            }
            if (armed) {
                ++refusals;
                SetLastError(ERROR_NOT_ENOUGH_QUOTA);
                return FALSE;
            }
        }
        return SendNotifyMessageA(to, id, wParam, lParam);
    }
    static inline HWND closing = nullptr;
    static inline const screen* window = nullptr;
    static inline DWORD closingThread = 0;
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<int> refusals = 0;
    static inline HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static inline HANDLE letGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    LibraryImportDiversion diversion;
};

// The system refuses, for as long as the close lasts, the messages that hand the closing MDI window's calls to the
// frame's thread (its report of the close, the taking of the window out of the client) while the frame's thread waits
// for the turn to destroy windows that the closing thread holds: its cascade lists the client's children. That wait
// takes nothing from the frame's queue, where the refused calls lie posted, and the holder lets the turn go only once
// they have run; so the frame's thread runs them in its wait, and the close ends without waiting for a bound to pass.
TEST(MdiThreads, CallsOfTheTurnsHolderThatTheSystemRefusesRunInTheFramesWaitForTheTurn)
{
    CaughtDiagnostics log{"mdi_holder_calls_refused.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread child{Window("Child", At(0, 0, 150, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HWND closing = child.Hwnd();
    const TurnHoldersCallsRefused refused{closing, child.Window()};
    ASSERT_TRUE(refused.Diverted());
    child.Finish();
    // Serving what the closing thread sends on its way to the turn, but taking nothing from the queue.
    ASSERT_TRUE(WaitServingSentMessages([&] { return refused.HasReached(); }));

    // Lets the holder go on once the frame's thread answers in its wait, and waits for the close itself; the bound
    // only reports.
    std::atomic<bool> seenWaiting = false;
    std::atomic<bool> closedInTime = false;
    std::atomic<bool> letterDone = false;
    std::thread letter{[&] {
        DWORD_PTR answer = 0;
        seenWaiting = SendMessageTimeoutA(client, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer) != 0;
        refused.LetGo();
        closedInTime = WaitServingSentMessages([&] { return !IsWindow(closing); });
        refused.Disarm();
        letterDone = true;
    }};
    SendMessageA(client, WM_MDICASCADE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return letterDone.load(); }, 2 * hangBound));
    letter.join();
    EXPECT_TRUE(seenWaiting.load()) << "the frame's thread did not wait";
    EXPECT_TRUE(closedInTime.load()) << "the close waited for the bound against a hang to pass";
    EXPECT_GE(refused.Refusals(), 1) << "the system was not asked to hand a call over";
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
}

// The system refuses every message by which an MDI window's thread hands the frame its calls while the window maximizes
// and restores itself: the requests of the system's MDI code among them are handed again, not dropped, and the window
// ends maximized and then restored, with the frame's caption following it.
TEST(MdiThreads, AMaximizeAndARestoreWhoseRequestsTheSystemRefusesToHandOverAreCarriedOut)
{
    CaughtDiagnostics log{"mdi_requests_refused.log"};
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    std::atomic<DWORD> refusedThread = 0;
    const SendsRefused refused{
        [&](UINT id) { return id == QUERY_FRAMECALL && GetCurrentThreadId() == refusedThread.load(); }};
    ASSERT_TRUE(refused.Diverted());
    const std::pair<int, const char*> steps[] = {{1, "Frame - [Child]"}, {0, "Frame"}};
    for (const auto& [maximized, caption] : steps) {
        SCOPED_TRACE(caption);
        const int before = refused.Refusals();
        ASSERT_TRUE(child.RunAndWait([&, maximized] {
            refusedThread = GetCurrentThreadId();
            Set(child.Window(), Prop::Maximize, maximized);
            refusedThread = 0;
        }));
        EXPECT_GT(refused.Refusals(), before) << "the system was not asked to hand the request over";
        EXPECT_TRUE(PumpUntil([&] { return (IsZoomed(child.Hwnd()) != FALSE) == (maximized != 0); }))
            << "the request was dropped";
        EXPECT_TRUE(PumpUntil([&] { return CaptionOf(frame->hwnd) == caption; })) << CaptionOf(frame->hwnd);
    }
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The system refuses the messages that hand the calls of a closing MDI window's thread to the frame's thread until the
// window is hidden on its way out, its report of the close to the frame among them. The report is not dropped: the
// frame no longer shows the bars of the window that goes, and looks as it did before the window opened.
TEST(MdiThreads, TheFrameIsToldOfAClosingMdiWindowWhoseReportTheSystemRefusesToHandOver)
{
    CaughtDiagnostics log{"mdi_close_report_refused.log"};
    const Opened frame{
        Application("Frame", At(0, 0, 400, 300), Status(160), MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))))),
        Mor$paopen};
    Play({});
    const FrameBarsLook before = LookOfFrameBars(frame->hwnd);
    const auto barEntries = [&] { return GetMenuItemCount(GetMenu(frame->hwnd)); };
    const int entriesBefore = barEntries();
    {
        MdiThread child{Window("Own", At(10, 10, 150, 80), Status(20, 20),
                               MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))),
                               ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14))))};
        ASSERT_TRUE(MadeActive(frame->hwnd, child));
        ASSERT_TRUE(PumpUntil([&] {
            return !(LookOfFrameBars(frame->hwnd) == before) && barEntries() != entriesBefore;
        })) << "the frame does not show the window's bars";
        const HWND closing = child.Hwnd();
        const DWORD closingThread = GetWindowThreadProcessId(closing, nullptr);
        const SendsRefused refused{[closing, closingThread](UINT id) {
            return id == QUERY_FRAMECALL && GetCurrentThreadId() == closingThread && IsWindow(closing) &&
                   IsWindowVisible(closing);
        }};
        ASSERT_TRUE(refused.Diverted());
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
        EXPECT_GE(refused.Refusals(), 1) << "the system was not asked to hand the report over";
    }
    const bool restored = PumpUntil([&] { return LookOfFrameBars(frame->hwnd) == before; });
    EXPECT_TRUE(restored) << "the frame still shows the bars of the window that went";
    EXPECT_TRUE(PumpUntil([&] { return barEntries() == entriesBefore; }))
        << "the frame's menu bar still holds the menus of the window that went";
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
}

// The system refuses every report by which MDI windows' threads tell the frame's tab bar that a window opened, was
// renamed or closed. None is dropped: each is posted instead, and the bar, which reads the windows and their titles
// again at any report, follows them all the same, also for a window that closes while another one is active.
TEST(MdiThreads, TheTabBarFollowsWindowsWhoseReportsTheSystemRefusesToSend)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    const auto titles = [tabs] {
        std::vector<std::string> shown;
        for (const TabBar::TabEntry& tab : tabs->Tabs())
            shown.push_back(tab.title);
        std::ranges::sort(shown);
        return shown;
    };
    const SendsRefused refused{[](UINT id) { return id == QUERY_TABBARCHANGE; }};
    ASSERT_TRUE(refused.Diverted());
    MdiThread staying{Window("Staying", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled(); }));
    {
        MdiThread going{Window("Going", At(40, 40, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        EXPECT_TRUE(PumpUntil([&] {
            return titles() == std::vector<std::string>{"Going", "Staying"};
        })) << "a window that opened has no tab";
        going.RunOnThread([&] { going.Window()->settext("Renamed"); });
        EXPECT_TRUE(PumpUntil([&] {
            return titles() == std::vector<std::string>{"Renamed", "Staying"};
        })) << "a window that was renamed keeps its old title";
        ASSERT_TRUE(MadeActive(frame->hwnd, staying));
        going.Finish();
        ASSERT_TRUE(PumpUntil([&] { return going.Ended(); }));
    }
    EXPECT_TRUE(PumpUntil([&] { return titles() == std::vector<std::string>{"Staying"}; }))
        << "a window that closed keeps its tab";
    EXPECT_GE(refused.Refusals(), 4) << "the system was not asked to send the reports";
}

// The system refuses every request by which an MDI window's thread asks the frame to show its bars anew, as the
// window's status bar loses its zones and gets them back. Neither is dropped: the frame shows its own status bar while
// the window has no zones, and the window's once it has them again.
TEST(MdiThreads, TheFrameShowsTheBarsOfAWindowWhoseRequestsTheSystemRefusesToSend)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(50)), Mor$paopen};
    Play({});
    const auto* frameScreen = static_cast<const FrameScreen*>(&ScreenOf(frame));
    WindowStatusBar* own = frameScreen->statusBar;
    ASSERT_TRUE(own);
    MdiThread child{Window("Child", At(0, 0, 150, 80), Status(30, 30))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    WindowStatusBar* lent = child.Window()->statusBar;
    ASSERT_TRUE(lent);
    ASSERT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == lent; }));
    const SendsRefused refused{[](UINT id) { return id == QUERY_SETBARS; }};
    ASSERT_TRUE(refused.Diverted());
    child.RunOnThread([&] { child.Window()->SetIndexProperty(Prop::Status, 0, "0"); });
    EXPECT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == own; }))
        << "the frame still shows the bar of a window that has no zones";
    child.RunOnThread([&] { child.Window()->SetIndexProperty(Prop::Status, 0, "30"); });
    EXPECT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == lent; }))
        << "the frame does not show the bar of a window that has zones again";
    EXPECT_GE(refused.Refusals(), 2) << "the system was not asked to send the requests";
}

// The system refuses every notice by which an MDI window's thread has the frame lay its client out again, as the window
// that the frame shows the toolbar and status bar of closes and the frame takes their room back. The notice is not
// dropped: the frame's MDI client lies where it lay before the window opened.
TEST(MdiThreads, TheFrameTakesBackTheRoomOfAClosingWindowsBarsWhenTheSystemRefusesTheNotice)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300), Status(160)), Mor$paopen};
    Play({});
    const FrameBarsLook before = LookOfFrameBars(frame->hwnd);
    {
        MdiThread child{Window("Own", At(10, 10, 150, 80), Status(20, 20),
                               ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14))))};
        ASSERT_TRUE(MadeActive(frame->hwnd, child));
        ASSERT_TRUE(PumpUntil([&] { return !(LookOfFrameBars(frame->hwnd) == before); }))
            << "the frame does not show the window's bars";
        const DWORD closingThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
        const SendsRefused refused{
            [closingThread](UINT id) { return id == QUERY_SIZEMOVE && GetCurrentThreadId() == closingThread; }};
        ASSERT_TRUE(refused.Diverted());
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
        EXPECT_GE(refused.Refusals(), 1) << "the system was not asked to send the notice";
    }
    const bool restored = PumpUntil([&] { return LookOfFrameBars(frame->hwnd) == before; });
    const FrameBarsLook after = LookOfFrameBars(frame->hwnd);
    EXPECT_TRUE(restored) << "the frame's MDI client lies at " << after.client.top << " to " << after.client.bottom
                          << ", and lay at " << before.client.top << " to " << before.client.bottom;
}

// The system refuses the first message by which an MDI window's thread reports its activation to the frame: handed
// over as the window opens and takes the activation, and sent without waiting as the client activates it again in
// place of another window. Neither report is dropped: the window does not wait for its activation for good, and the
// frame shows the status bar of the window that the client has made active, not the bars of the one before.
TEST(MdiThreads, TheFrameFollowsAnActivationWhoseReportTheSystemRefusesToDeliver)
{
    CaughtDiagnostics log{"mdi_activation_report_refused.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const FrameBarsLook withoutBar = LookOfFrameBars(frame->hwnd);
    std::atomic<DWORD> refusedThread = 0;
    std::atomic<UINT> refusedId = QUERY_FRAMECALL;
    {
        const SendsRefused refused{[&](UINT id) {
            UINT refusing = id;
            return id != 0 && GetCurrentThreadId() == refusedThread && refusedId.compare_exchange_strong(refusing, 0);
        }};
        ASSERT_TRUE(refused.Diverted());
        MdiThread first{Window("First", At(10, 10, 150, 80), Status(20, 20)),
                        [&] { refusedThread = GetCurrentThreadId(); }};
        EXPECT_TRUE(PumpUntil([&] { return first.Settled(); })) << "the window waits for its activation for good";
        EXPECT_EQ(refused.Refusals(), 1) << "the system was not asked to hand the report over";
        EXPECT_TRUE(PumpUntil([&] { return !(LookOfFrameBars(frame->hwnd) == withoutBar); }))
            << "the frame does not show the status bar of the window that opened";
        EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);

        MdiThread second{Window("Second", At(40, 40, 150, 80))};
        ASSERT_TRUE(MadeActive(frame->hwnd, second));
        ASSERT_TRUE(PumpUntil([&] { return LookOfFrameBars(frame->hwnd) == withoutBar; }))
            << "the frame shows a status bar for a window without one";
        refusedId = QUERY_CHILDACTIVATE;
        ASSERT_TRUE(MadeActive(frame->hwnd, first));
        EXPECT_EQ(refused.Refusals(), 2) << "the system was not asked to send the report";
        EXPECT_TRUE(PumpUntil([&] { return !(LookOfFrameBars(frame->hwnd) == withoutBar); }))
            << "the frame shows the bars of the window active before, not of the client's active one";
        first.Finish();
        second.Finish();
        ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
    }
}

} // namespace
