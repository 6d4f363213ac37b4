// The frame's tab bar beside MDI windows on threads of their own that open and close.
#include "window/frame/mdi_threads_support.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "support/description/probe_control.h"
#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/dialog_driver.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/window/mdi_client.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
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
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ranges>
#include <string>
#include <vector>

namespace {

using namespace decl;

// Counts the reports of closing MDI windows that the library sends the frame's thread, and sets an event once the
// wanted number has gone out.
class ClosingReports {
public:
    explicit ClosingReports(int wanted)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Notify)}
    {
        left = wanted;
        ResetEvent(all.get());
    }
    ClosingReports(const ClosingReports&) = delete;

    bool Diverted() const { return diversion.Diverted(); }
    static bool AllSent() { return WaitForSingleObject(all.get(), hangBound) == WAIT_OBJECT_0; }

private:
    static BOOL WINAPI Notify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const BOOL sent = SendNotifyMessageA(window, id, wParam, lParam);
        if (id == QUERY_TABBARCHANGE && wParam == static_cast<WPARAM>(-1) && --left == 0)
            SetEvent(all.get());
        return sent;
    }

    static inline std::atomic<int> left = 0;
    static inline const Owned<HANDLE> all{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    LibraryImportDiversion diversion;
};

// The tab bar paints while another thread holds the list of windows, in which it looks for its tabs' icons, and the
// reports of three MDI windows that have begun to close wait for the frame's thread. Its wait for the list answers
// them, and they rebuild the tabs: the bar paints the two tabs that they leave, not the five it found before.
TEST(MdiThreads, TheTabBarPaintsTheTabsThatClosingWindowsLeaveWhileAnotherThreadHoldsTheListOfWindows)
{
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const HWND bar = TabBarWindow(frame->hwnd);
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    std::vector<std::unique_ptr<MdiThread>> closing;
    for (const char* title : {"One", "Two", "Three"})
        closing.push_back(std::make_unique<MdiThread>(Window(title, At(0, 0, 150, 80))));
    MdiThread holder{Window("Holder", At(40, 40, 150, 80))};
    MdiThread other{Window("Other", At(80, 80, 150, 80))};
    const auto allClosed = [&] {
        return std::ranges::all_of(closing, [](const auto& child) { return child->Ended(); });
    };
    ASSERT_TRUE(PumpUntil([&] {
        return holder.Settled() && other.Settled() && tabs->Tabs().size() == 5 &&
               std::ranges::all_of(closing, [](const auto& child) { return child->Settled(); });
    }));
    std::atomic<int> otherNumber = 0;
    ASSERT_TRUE(other.RunAndWait([&] { otherNumber = Mor$THREAD(); }));
    const ListHolderWaitingForTheFrame stand{frame->hwnd};
    ASSERT_TRUE(stand.Diverted());
    const ClosingReports reports{static_cast<int>(closing.size())};
    ASSERT_TRUE(reports.Diverted());

    // From here until it paints, this thread answers nothing: the reports wait for it, and so does the holder's
    // message, sent after them.
    for (const auto& child : closing)
        child->RunOnThread([&going = *child] { going.Finish(); });
    ASSERT_TRUE(ClosingReports::AllSent());
    holder.RunOnThread([&] {
        ListHolderWaitingForTheFrame::Watch(GetCurrentThreadId());
        Mor$NOTIFY(1, otherNumber, 0);
    });
    ASSERT_TRUE(ListHolderWaitingForTheFrame::Holding(hangBound));
    ListHolderWaitingForTheFrame::GoOn();
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
    EXPECT_TRUE(ListHolderWaitingForTheFrame::answered.load()) << "the frame answered the holder as it painted";

    ASSERT_TRUE(PumpUntil([&] { return allClosed() && tabs->Tabs().size() == 2; }));
    EXPECT_TRUE(std::ranges::is_permutation(std::array{holder.Hwnd(), other.Hwnd()},
                                            tabs->Tabs() | std::views::transform(&TabBar::TabEntry::hwnd)));
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
    if (const char* folder = std::getenv("TAB_SHOTS")) {
        Play({});
        SaveScreen(std::string(folder) + "\\tabsleft.bmp");
    }
    // Each tab left shows its title, the active one in black on the window colour.
    const HDC dc = GetDC(bar);
    int onWindowColour = 0;
    for (const TabBar::TabEntry& tab : tabs->Tabs())
        for (LONG y = tab.rect.top; y < tab.rect.bottom; ++y)
            for (LONG x = tab.rect.left; x < tab.rect.right; ++x)
                onWindowColour += GetPixel(dc, x - tabs->ScrollOffset(), y) == GetSysColor(COLOR_WINDOW) ? 1 : 0;
    ReleaseDC(bar, dc);
    EXPECT_GT(onWindowColour, 20);
    ASSERT_TRUE(holder.RunAndWait([] {}));
}

// The frame's tab bar, switched on, and then two MDI windows on threads of their own, one of which holds the list of
// windows later. The other opens once the holder has settled, so that it is the window opened last and the active one:
// opened at once, the threads would open their windows in whatever order they came to it.
struct TabBarBeside {
    explicit TabBarBeside(const Opened& frame) : bar{SwitchedOn(frame)}, tabs{TabBarOf(frame->hwnd)} {}

    // With the two tabs made, and the other window's thread numbered for the holder's event.
    bool Settled()
    {
        return tabs && holderSettled &&
               PumpUntil([&] { return holder.Settled() && other.Settled() && tabs->Tabs().size() == 2; }) &&
               other.RunAndWait([&] { otherNumber = Mor$THREAD(); });
    }
    // The holder takes the list and waits there for the frame's thread, which answers it once it waits for the list.
    bool Holding()
    {
        holder.RunOnThread([&] {
            ListHolderWaitingForTheFrame::Watch(GetCurrentThreadId());
            Mor$NOTIFY(1, otherNumber, 0);
        });
        if (!ListHolderWaitingForTheFrame::Holding(hangBound))
            return false;
        ListHolderWaitingForTheFrame::GoOn();
        return true;
    }

    static HWND SwitchedOn(const Opened& frame)
    {
        ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
        return TabBarWindow(frame->hwnd);
    }

    const HWND bar;
    const TabBar* const tabs;
    MdiThread holder{Window("Holder", At(0, 0, 150, 80))};
    const bool holderSettled = PumpUntil([&] { return holder.Settled(); });
    MdiThread other{Window("Other", At(40, 40, 150, 80))};
    std::atomic<int> otherNumber = 0;
};

// The frame answers another thread that switches the tab bar off while the bar waits for the list of windows, as it
// paints or rebuilds its tabs; either goes on after the wait, and the bar is freed only once it is over: nothing reads
// the freed bar.
void SwitchTheTabBarOffWhileItWaitsForTheListOfWindows(const std::function<void(HWND frame, HWND bar)>& waitForTheList)
{
    const FreedBlockReads freedReads{sizeof(TabBar)};
    ASSERT_TRUE(freedReads.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    TabBarBeside windows{frame};
    ASSERT_EQ(windows.tabs, freedReads.Block()) << "the bar is not the block watched";
    ASSERT_TRUE(windows.Settled());
    const ListHolderWaitingForTheFrame stand{frame->hwnd, [&] {
                                                 ScreenOf(frame).SetProperty(Prop::TabBarVisible, "0");
                                                 return !TabBarWindow(frame->hwnd);
                                             }};
    ASSERT_TRUE(stand.Diverted());

    // From here until the bar waits for the list, this thread answers nothing: the holder's request waits for it.
    ASSERT_TRUE(windows.Holding());
    waitForTheList(frame->hwnd, windows.bar);
    EXPECT_TRUE(ListHolderWaitingForTheFrame::answered.load()) << "the bar was not switched off in the wait";
    EXPECT_TRUE(freedReads.Freed());
    EXPECT_EQ(freedReads.Reads(), 0) << "the bar was read after it was freed";
    ASSERT_TRUE(windows.holder.RunAndWait([] {}));
}

TEST(MdiThreads, TheTabBarSwitchedOffWhileItWaitsForTheListOfWindowsIsFreedOnceItsPaintOrRebuildIsOver)
{
    {
        SCOPED_TRACE("painting");
        SwitchTheTabBarOffWhileItWaitsForTheListOfWindows([](HWND, HWND bar) {
            InvalidateRect(bar, nullptr, FALSE);
            UpdateWindow(bar);
        });
    }
    {
        SCOPED_TRACE("rebuilding, as a window's title changed");
        SwitchTheTabBarOffWhileItWaitsForTheListOfWindows(
            [](HWND frame, HWND) { SendMessageA(frame, QUERY_TABBARCHANGE, 0, 0); });
    }
}

// The report that a window which is not the active one has opened comes while the bar rebuilds its tabs and waits for
// the list of windows, as a report of another thread's window may come late: the rebuild, asked for again there, still
// selects the active window's tab, and draws it as the selected one.
TEST(MdiThreads, TheTabBarSelectsTheActiveWindowAfterAReportOfAnotherWindowAnsweredWhileItsRebuildWaits)
{
    const Owned<HANDLE> parked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> unpark{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    TabBarBeside windows{frame};
    ASSERT_TRUE(windows.Settled());
    const auto selected = [&] {
        const int active = windows.tabs->ActiveTab();
        return active >= 0 ? windows.tabs->Tabs()[static_cast<std::size_t>(active)].hwnd : nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return selected() == windows.other.Hwnd(); })) << "the last window opened is active";
    // The active window's thread answers only what is sent to it until the rebuild is over. The notice that the holder
    // posts it would have it report its bars, and the frame, setting them in the rebuild's wait too, would ask the bar,
    // after the report, to select the active window's tab.
    const Finally goOn{[&] { SetEvent(unpark.get()); }};
    windows.other.RunOnThread([&] {
        SetEvent(parked.get());
        WaitAnsweringSent(unpark.get());
    });
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(parked.get(), 0) == WAIT_OBJECT_0; }));
    const HWND reported = windows.holder.Hwnd();
    const HWND activeWindow = windows.other.Hwnd();
    const ListHolderWaitingForTheFrame stand{
        frame->hwnd, [&] {
            // Sent without waiting, as a window's thread reports; the message after it is answered once it has been.
            SendNotifyMessageA(frame->hwnd, QUERY_TABBARCHANGE, 1, reinterpret_cast<LPARAM>(reported));
            DWORD_PTR ignored = 0;
            return SendMessageTimeoutA(frame->hwnd, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &ignored) != 0;
        }};
    ASSERT_TRUE(stand.Diverted());

    // From here until it rebuilds the tabs, this thread answers nothing: the report waits for it.
    ASSERT_TRUE(windows.Holding());
    SendMessageA(frame->hwnd, QUERY_TABBARCHANGE, 0, 0);
    EXPECT_TRUE(ListHolderWaitingForTheFrame::answered.load()) << "the report was not answered in the rebuild";
    ASSERT_EQ(windows.tabs->Tabs().size(), 2U);
    EXPECT_EQ(selected(), activeWindow);
    InvalidateRect(windows.bar, nullptr, FALSE);
    UpdateWindow(windows.bar);
    if (const char* folder = std::getenv("TAB_SHOTS")) {
        Play({});
        SaveScreen(std::string(folder) + "\\tabselected.bmp");
    }
    // The active tab is drawn on the window colour.
    const auto found = std::ranges::find(windows.tabs->Tabs(), activeWindow, &TabBar::TabEntry::hwnd);
    ASSERT_NE(found, windows.tabs->Tabs().end());
    const HDC dc = GetDC(windows.bar);
    int onWindowColour = 0;
    for (LONG y = found->rect.top; y < found->rect.bottom; ++y)
        for (LONG x = found->rect.left; x < found->rect.right; ++x)
            onWindowColour += GetPixel(dc, x - windows.tabs->ScrollOffset(), y) == GetSysColor(COLOR_WINDOW) ? 1 : 0;
    ReleaseDC(windows.bar, dc);
    EXPECT_GT(onWindowColour, 20);
    ASSERT_TRUE(windows.holder.RunAndWait([] {}));
}

// Holds back the report that a watched thread's window has opened, which the library sends the frame's thread without
// waiting, as though the frame's thread came to it late; the test hands it on.
class OpenedReportHeldBack {
public:
    OpenedReportHeldBack() : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Notify)}
    {
        watched = 0;
        held = nullptr;
    }
    OpenedReportHeldBack(const OpenedReportHeldBack&) = delete;

    bool Diverted() const { return diversion.Diverted(); }
    // On the thread whose window's report is held, before it opens the window.
    static void Watch() { watched = GetCurrentThreadId(); }
    static HWND Held() { return held.load(); }

private:
    static BOOL WINAPI Notify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == QUERY_TABBARCHANGE && wParam == 1 && GetCurrentThreadId() == watched) {
            held = reinterpret_cast<HWND>(lParam);
            return TRUE;
        }
        return SendNotifyMessageA(window, id, wParam, lParam);
    }

    static inline std::atomic<DWORD> watched = 0;
    static inline std::atomic<HWND> held = nullptr;
    LibraryImportDiversion diversion;
};

// Two windows open on threads of their own, the second once the first has settled, and the first one's report that it
// opened reaches the frame only after the second has become the client's active child and has its tab selected, as the
// reports of two threads may come in the other order. The tab bar still selects the active window's tab.
TEST(MdiThreads, TheTabBarSelectsTheActiveWindowWhicheverWindowsReportOfItsOpeningComesLast)
{
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    const auto selected = [&] {
        const int active = tabs->ActiveTab();
        return active >= 0 ? tabs->Tabs()[static_cast<std::size_t>(active)].hwnd : nullptr;
    };
    const OpenedReportHeldBack held;
    ASSERT_TRUE(held.Diverted());
    MdiThread first{Window("First", At(0, 0, 150, 80)), [] { OpenedReportHeldBack::Watch(); }};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && OpenedReportHeldBack::Held() == first.Hwnd(); }));
    MdiThread second{Window("Second", At(40, 40, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] {
        return second.Settled() && ActiveChild(client) == second.Hwnd() && tabs->Tabs().size() == 2 &&
               selected() == second.Hwnd();
    }));

    // The held report comes from the first window's thread, and the message sent after it is answered once it has been.
    std::atomic<bool> answered = false;
    first.RunOnThread([&] {
        SendNotifyMessageA(frame->hwnd, QUERY_TABBARCHANGE, 1, reinterpret_cast<LPARAM>(OpenedReportHeldBack::Held()));
        DWORD_PTR ignored = 0;
        answered = SendMessageTimeoutA(frame->hwnd, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &ignored) != 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return answered.load(); }));
    EXPECT_EQ(ActiveChild(client), second.Hwnd());
    ASSERT_EQ(tabs->Tabs().size(), 2U);
    EXPECT_EQ(selected(), second.Hwnd()) << "the tab of the window whose report came last is selected";
    first.Finish();
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

} // namespace
