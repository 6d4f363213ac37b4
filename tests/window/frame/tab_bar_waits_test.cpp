// The tab bar's waits for the list of windows, in which the frame's thread answers what other threads send it: a switch
// of the bar answered there, and the program's code that unwinds out of one.
#include "window/frame/frame_support.h"
#include "window/frame/held_elsewhere.h"

#include "support/call_hold.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/properties.h"

#include "foundation/support/owned.h"
#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/frame/tab_bar.h"

#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/properties.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string_view>

namespace {

using namespace decl;

// The list of every thread's windows.
struct WindowListHeld {
    const std::scoped_lock<RankedLock> held{WindowListMutex()};
};
using ListHeldElsewhere = HeldElsewhere<WindowListHeld>;
using BarsHeldElsewhere = HeldElsewhere<BarsLock>;

// Runs an action on this thread, the frame's, in its next wait for another thread: where the frame answers what other
// threads send it, a call handed to it among them. Each action here lets the list go first, so that what it waits for
// itself is not held up by it.
using FrameWaitHold = CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)>;

// The list held elsewhere, and the program's code answered in the frame's next wait, which lets the list go and leaves
// by unwinding with the given fault. Made on the frame's thread, as it is to hold that one.
class UnwoundOutOfTheListWait {
public:
    explicit UnwoundOutOfTheListWait(int fault)
        : unwinding{"MsgWaitForMultipleObjectsEx", [this, fault] {
                        list.LetGo();
                        RaiseLong(fault);
                    }}
    {
    }
    UnwoundOutOfTheListWait(const UnwoundOutOfTheListWait&) = delete;
    bool Diverted() const { return unwinding.Diverted(); }

private:
    const ListHeldElsewhere list;
    const FrameWaitHold unwinding;
};

int TabBarWindows(HWND frame)
{
    int count = 0;
    for (HWND bar = nullptr; (bar = FindWindowExA(frame, bar, "MorMDITabsClass", nullptr)) != nullptr;)
        ++count;
    return count;
}

// The program's code that answers a message in the tab bar's wait for the list of windows, as it rebuilds its tabs,
// leaves by unwinding: the rebuild is over all the same, and a window opened after it has its tab. Wine swallows what a
// window procedure raises while the system calls it back, so the stand-in raises where that code would have run.
TEST(TabBarWaits, TheTabBarRebuildsItsTabsAgainAfterARebuildWasUnwoundOutOfItsWait)
{
    constexpr int programFault = 0x0F3B;
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    MdiThread first{Window("First", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && tabs->Tabs().size() == 1; }));

    std::optional<int> raised;
    {
        const UnwoundOutOfTheListWait unwinding{programFault};
        ASSERT_TRUE(unwinding.Diverted());
        raised = RaisedLong([&] { SendMessageA(frame->hwnd, QUERY_TABBARCHANGE, 1, 0); });
    }
    ASSERT_EQ(raised, programFault) << "the rebuild did not wait for the list";

    MdiThread second{Window("Second", At(40, 40, 150, 80))};
    EXPECT_TRUE(PumpUntil([&] { return second.Settled() && tabs->Tabs().size() == 2; }))
        << tabs->Tabs().size() << " tabs";
}

// The tab bar is switched on, and while the bar being made waits for the list of windows the frame answers a second
// switch, on or off: there is never a second bar, and the last switch holds.
TEST(TabBarWaits, ASecondSwitchOfTheTabBarAnsweredWhileTheBarIsMadeIsTheOneThatHolds)
{
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "switched on again" : "switched off");
        const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
        Play({});
        MdiThread child{Window("Child", At(0, 0, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));

        int barsAfterSecond = -1;
        bool secondAnswered = false;
        {
            const ListHeldElsewhere list;
            const FrameWaitHold switching{"MsgWaitForMultipleObjectsEx", [&] {
                                              list.LetGo();
                                              ScreenOf(frame).SetProperty(Prop::TabBarVisible, second ? "1" : "0");
                                              barsAfterSecond = TabBarWindows(frame->hwnd);
                                              secondAnswered = true;
                                          }};
            ASSERT_TRUE(switching.Diverted());
            ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
        }
        ASSERT_TRUE(secondAnswered) << "the bar was made without waiting for the list";
        EXPECT_EQ(barsAfterSecond, 1) << "bars once the second switch was answered";
        EXPECT_EQ(TabBarWindows(frame->hwnd), second ? 1 : 0);
        if (second) {
            const TabBar* tabs = TabBarOf(frame->hwnd);
            ASSERT_TRUE(tabs);
            EXPECT_TRUE(tabs->Enabled());
            EXPECT_TRUE(PumpUntil([&] { return tabs->Tabs().size() == 1; }));
        }
        EXPECT_EQ(ScreenOf(frame).GetProperty(Prop::TabBarVisible) ? Mor$PopLong() : -1, second ? 1 : 0);
    }
}

// The program's code answered in the making's wait for the list of windows, as the tab bar is switched on, leaves by
// unwinding: the bar being made goes with it, and the next switch on makes the one bar.
TEST(TabBarWaits, ASwitchOnUnwoundOutOfTheMakingOfTheBarLeavesNoBarWindow)
{
    constexpr int programFault = 0x0F3C;
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    std::optional<int> raised;
    {
        const UnwoundOutOfTheListWait unwinding{programFault};
        ASSERT_TRUE(unwinding.Diverted());
        raised = RaisedLong([&] { ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1"); });
    }
    ASSERT_EQ(raised, programFault) << "the making did not wait for the list";
    EXPECT_EQ(TabBarWindows(frame->hwnd), 0) << "a bar window was left behind by the unwound making";
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    EXPECT_EQ(TabBarWindows(frame->hwnd), 1);
    EXPECT_EQ(ScreenOf(frame).GetProperty(Prop::TabBarVisible) ? Mor$PopLong() : -1, 1);
}

// Holds the frame's thread where it shows the tab bar's window, the first step of placing the bar, and runs an action
// there.
using ShowingHold = CallHold<BOOL WINAPI(HWND, HWND, int, int, int, int, UINT)>;

bool ShowsTheTabBar(HWND window, HWND, int, int, int, int, UINT flags)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return (flags & SWP_SHOWWINDOW) && std::string_view{name} == "MorMDITabsClass";
}

bool HidesTheTabBar(HWND window, HWND, int, int, int, int, UINT flags)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return (flags & SWP_HIDEWINDOW) && std::string_view{name} == "MorMDITabsClass";
}

// The program's code answered in the frame's wait for the bars as the tab bar is switched off, where the frame is laid
// out again without the dropped bar, leaves by unwinding: the bar goes all the same, with its window, and the next
// switch on makes the one bar. The bars are taken on another thread only once the bar is hidden, so that taking the
// bar out of the frame before does not wait.
TEST(TabBarWaits, ASwitchOffUnwoundOutOfTheDropOfTheBarLeavesNoBarWindow)
{
    constexpr int programFault = 0x0F3E;
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    ASSERT_EQ(TabBarWindows(frame->hwnd), 1);
    std::optional<BarsHeldElsewhere> bars;
    std::optional<FrameWaitHold> unwinding;
    std::optional<int> raised;
    {
        const ShowingHold hiding{"SetWindowPos",
                                 [&] {
                                     bars.emplace();
                                     unwinding.emplace("MsgWaitForMultipleObjectsEx", [&] {
                                         bars->LetGo();
                                         RaiseLong(programFault);
                                     });
                                 },
                                 HidesTheTabBar};
        ASSERT_TRUE(hiding.Diverted());
        raised = RaisedLong([&] { ScreenOf(frame).SetProperty(Prop::TabBarVisible, "0"); });
    }
    ASSERT_TRUE(unwinding && unwinding->Diverted());
    unwinding.reset();
    bars.reset();
    ASSERT_EQ(raised, programFault) << "the drop did not wait for the bars";
    EXPECT_EQ(TabBarWindows(frame->hwnd), 0) << "the dropped bar was left behind with its window";
    EXPECT_EQ(ScreenOf(frame).GetProperty(Prop::TabBarVisible) ? Mor$PopLong() : -1, 0);
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    EXPECT_EQ(TabBarWindows(frame->hwnd), 1);
}

// The program's code answered in the wait for the list of windows while the switched-on bar is placed, where its tabs
// are made again, leaves by unwinding: the bar stays, and it paints. The list is taken on another thread only once
// the bar is shown, so that the making of the bar before does not wait.
TEST(TabBarWaits, TheTabBarPaintsAfterItsPlacingWasUnwoundOutOfItsWait)
{
    constexpr int programFault = 0x0F3D;
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    std::optional<UnwoundOutOfTheListWait> unwinding;
    std::optional<int> raised;
    {
        const ShowingHold showing{"SetWindowPos", [&] { unwinding.emplace(programFault); }, ShowsTheTabBar};
        ASSERT_TRUE(showing.Diverted());
        raised = RaisedLong([&] { ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1"); });
    }
    ASSERT_TRUE(unwinding && unwinding->Diverted());
    unwinding.reset();
    ASSERT_EQ(raised, programFault) << "the placing did not wait for the list";

    const HWND bar = TabBarWindow(frame->hwnd);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(IsWindowVisible(bar));
    ASSERT_TRUE(ScreenOf(frame).SetIndexProperty(Prop::TabBarColor, 0, "13107200")); // RGB(0, 0, 200)
    UpdateWindow(bar);
    const HDC dc = GetDC(bar);
    const COLORREF corner = GetPixel(dc, 2, 2);
    ReleaseDC(bar, dc);
    EXPECT_EQ(corner, RGB(0, 0, 200)) << "the bar's background was not painted";
}

} // namespace
