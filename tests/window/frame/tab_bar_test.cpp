#include "window/frame/frame_support.h"

#include <morvane/open_close.h>
#include <morvane/properties.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

HWND TabBarOf(HWND frame)
{
    return FindWindowExA(frame, nullptr, "MorMDITabsClass", nullptr);
}

HWND ActiveChild(HWND client)
{
    return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
}

// Clicks a point of the bar's client area.
void ClickBar(HWND bar, int x, int y)
{
    POINT point{x, y};
    ClientToScreen(bar, &point);
    user::Click(point);
}

int PropertyOf(screen& window, int prop, int index)
{
    EXPECT_TRUE(window.GetIndexProperty(prop, index));
    return Mor$PopLong();
}

TEST(TabBar, ColoursAnswerMinusOneWithoutABarAndOnlyEightAreKept)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 0), -1);
    EXPECT_TRUE(window.SetIndexProperty(Prop::TabBarColor, 0, "255")) << "ignored without a bar";
    EXPECT_FALSE(window.SetIndexProperty(Prop::TabBarColor, 8, "255"));
    EXPECT_FALSE(window.GetIndexProperty(Prop::TabBarColor, 8));

    window.SetProperty(Prop::TabBarVisible, "1");
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 0), static_cast<int>(0x8000000F)) << "the button face";
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 7), 0xA8CCF9);
    EXPECT_TRUE(window.SetIndexProperty(Prop::TabBarColor, 7, "255"));
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 7), 255);
    window.SetProperty(Prop::TabBarVisible, "0");
    EXPECT_FALSE(TabBarOf(frame->hwnd));
}

TEST(TabBar, TakesItsRoomAndFollowsActivatesAndClosesChildren)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    const HWND client = window.clientHwnd;
    window.SetProperty(Prop::TabBarVisible, "1");
    const HWND bar = TabBarOf(frame->hwnd);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT barRect;
    GetWindowRect(bar, &barRect);
    EXPECT_EQ(barRect.bottom - barRect.top, GetSystemMetrics(SM_CYSMICON) + 14);
    RECT clientRect;
    GetWindowRect(client, &clientRect);
    EXPECT_EQ(clientRect.top, barRect.bottom) << "above the MDI client";
    window.SetProperty(Prop::TabBarPosition, "1");
    GetWindowRect(bar, &barRect);
    GetWindowRect(client, &clientRect);
    EXPECT_EQ(clientRect.bottom, barRect.top) << "below it";
    window.SetProperty(Prop::TabBarPosition, "0");

    MdiThread first{Window("First", At(0, 0, 150, 80))};
    MdiThread second{Window("Second", At(60, 60, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == second.Hwnd(); }));

    // The first tab begins 20 pixels from the left and 10 from the top; the other one lies further right.
    const HWND leftmost = ActiveChild(client);
    Play({[&] { ClickBar(bar, 24, 14); }});
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) != leftmost || ActiveChild(client) == first.Hwnd(); }));
    const HWND picked = ActiveChild(client);

    RECT area;
    GetClientRect(bar, &area);
    const int cx = GetSystemMetrics(SM_CXSMICON) - 2;
    const int cy = GetSystemMetrics(SM_CYSMICON) - 2;
    const int closeX = area.right - 3 - cx / 2;
    const int closeY = (area.bottom - 6 - cy) / 2 + cy / 2;
    Play({[&] { ClickBar(bar, closeX, closeY); }});
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(picked); })) << "the close button closes the active child";
    MdiThread& remaining = picked == first.Hwnd() ? second : first;
    EXPECT_TRUE(IsWindow(remaining.Hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == remaining.Hwnd(); }));
}

} // namespace
