#include "window/frame/frame_support.h"

#include "support/call_hold.h"
#include "support/window/client_pixels.h"
#include "support/window/properties.h"

#include "window/attachments/frame_screen.h"
#include "window/attachments/window_status_bar.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/status_bar.h"

#include <morvane/open_close.h>
#include <morvane/properties.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

struct BarPixels {
    int top;    // of the bar, in the client area of the window that shows it
    int bottom; // of that client area
};

BarPixels BarOf(HWND shower, const WindowStatusBar& bar)
{
    RECT client;
    GetClientRect(shower, &client);
    return {client.bottom - bar.Height(), client.bottom};
}

// How many pixels of the rectangle differ from the colour.
int PixelsOtherThan(HWND window, RECT area, COLORREF colour)
{
    const HDC dc = GetDC(window);
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += GetPixel(dc, x, y) != colour ? 1 : 0;
    ReleaseDC(window, dc);
    return count;
}

TEST(StatusBar, KeepsItsZonesAndAppendsOneAtATime)
{
    const Opened window{Window("Zones", At(0, 0, 300, 120), Status(40, -20, -20))};
    Play({});
    WindowStatusBar* bar = ScreenOf(window).statusBar;
    ASSERT_TRUE(bar);
    const auto widths = [&] {
        std::vector<int> found;
        for (int zone = 0; bar->ZoneWidth(zone) != 0; ++zone)
            found.push_back(bar->ZoneWidth(zone));
        return found;
    };
    EXPECT_EQ(widths(), (std::vector<int>{40, -20, -20}));

    struct Row {
        int zone, width;
        bool changed;
        std::vector<int> after;
    };
    const Row rows[] = {
        {1, -20, false, {40, -20, -20}},     // the same width again
        {7, 30, true, {40, -20, -20, 30}},   // beyond the end: appended as the next zone
        {-1, 25, false, {40, -20, -20, 30}}, // a negative zone is no zone
        {9, 0, false, {40, -20, -20, 30}},   // no such zone to remove
        {-3, 0, false, {40, -20, -20, 30}},
        {2, 0, true, {40, -20}}, // removes it and those after it
        {1, 15, true, {40, 15}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(bar->SetZoneWidth(row.zone, row.width), row.changed) << row.zone << " " << row.width;
        EXPECT_EQ(widths(), row.after) << row.zone << " " << row.width;
    }
    EXPECT_TRUE(bar->SetZoneText(1, "Ready"));
    EXPECT_FALSE(bar->SetZoneText(1, "Ready"));
    EXPECT_FALSE(bar->SetZoneText(2, "Nowhere"));
    EXPECT_FALSE(bar->SetZoneText(-1, "Nowhere"));
    EXPECT_EQ(bar->ZoneText(1), "Ready");
    EXPECT_EQ(bar->ZoneText(5), "");
    EXPECT_EQ(bar->ZoneWidth(-2), 0);
}

TEST(StatusBar, StretchingZonesShareTheSpareRoomTheFirstTakingTheOddPixels)
{
    const Opened window{Window("Layout", At(0, 0, 300, 120), Status(40, -20, -20, 8))};
    Play({});
    auto* bar = static_cast<StatusBar*>(ScreenOf(window).statusBar);
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->ZoneCount(), 4);
    // 40 dialog units are ten base units, 20 five and 8 two; every zone and the left edge take 8u of room more.
    const int base = bar->ZonePixels(0) / 10;
    ASSERT_GT(base, 0);
    ASSERT_EQ(bar->ZonePixels(0), 10 * base);
    ASSERT_EQ(bar->ZonePixels(3), 2 * base);
    const int u = GetSystemMetrics(SM_CYBORDER);
    for (const int width : {331, 332, 333}) {
        SetWindowPos(window->hwnd, nullptr, 0, 0, width, 200, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(window->hwnd, &client);
        const int spare = client.right - (8 * u + 4 * 8 * u + 10 * base + 5 * base + 5 * base + 2 * base);
        ASSERT_GT(spare, 0);
        EXPECT_EQ(bar->ZonePixels(1), 5 * base + spare / 2 + spare % 2) << client.right;
        EXPECT_EQ(bar->ZonePixels(2), 5 * base + spare / 2) << client.right;
        EXPECT_EQ(bar->ZonePixels(3), 2 * base) << "a zone of fixed width stays";
    }
}

TEST(StatusBar, PaintsItsFramesAndShowsTheMessageOfTheFocusedControl)
{
    std::array<char, 10> name{};
    const Opened window{Window("Messages", At(0, 0, 300, 120), Status(60, -20),
                               Entry("@s10", Feq(1), At(4, 4, 60, 12), Use(name), Msg("Type the customer's name")),
                               Button("Plain", Feq(2), At(4, 30, 60, 14)))};
    Play({});
    const HWND shower = window->hwnd;
    WindowStatusBar* bar = ScreenOf(window).statusBar;
    ASSERT_TRUE(bar);
    ASSERT_GT(bar->Height(), 0);
    UpdateWindow(shower);
    const BarPixels pixels = BarOf(shower, *bar);
    const int u = GetSystemMetrics(SM_CYBORDER);
    EXPECT_EQ(ClientPixel(shower, 20, pixels.top), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(ClientPixel(shower, 20, pixels.top + u), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ClientPixel(shower, 2 * u, pixels.top + 6 * u), GetSysColor(COLOR_BTNFACE)) << "the left margin";
    EXPECT_EQ(ClientPixel(shower, 8 * u, pixels.top + 6 * u), GetSysColor(COLOR_BTNSHADOW)) << "zone 0's left line";
    EXPECT_EQ(ClientPixel(shower, 20, pixels.bottom - 3 * u), GetSysColor(COLOR_BTNHIGHLIGHT))
        << "zone 0's bottom line";

    const RECT text{11 * u, pixels.top + 5 * u, 11 * u + 40, pixels.bottom - 3 * u};
    EXPECT_GT(PixelsOtherThan(shower, text, GetSysColor(COLOR_BTNFACE)), 0) << "the entry has the focus";
    Play({[&] { SetFocus(HwndOf(window, 2)); }});
    UpdateWindow(shower);
    EXPECT_EQ(PixelsOtherThan(shower, text, GetSysColor(COLOR_BTNFACE)), 0) << "the button has no MSG";
}

TEST(StatusBar, ZoneZeroShowsTheHoveredMessageOverTheFocusedOneAndItsOwnTextLast)
{
    std::array<char, 10> first{};
    std::array<char, 10> second{};
    const Opened window{Window("Messages", At(0, 0, 300, 140), Status(100, -20),
                               Entry("@s10", Feq(1), At(4, 4, 60, 12), Use(first), Msg("i")),
                               // A control that the focus skips shows its MSG while the mouse is over it.
                               Entry("@s10", Feq(2), At(4, 24, 60, 12), Use(second), Skip, Msg("WWWWWWWWWWWW")),
                               Button("Plain", Feq(3), At(4, 50, 60, 14)))};
    Play({});
    const HWND shower = window->hwnd;
    WindowStatusBar* bar = ScreenOf(window).statusBar;
    ASSERT_TRUE(bar);
    const int u = GetSystemMetrics(SM_CYBORDER);
    // Zone 0's text rectangle: it starts 8u from the left edge, its text 1u further in.
    const auto inked = [&] {
        UpdateWindow(shower);
        const BarPixels pixels = BarOf(shower, *bar);
        const RECT text{9 * u, pixels.top + 5 * u, 9 * u + 120, pixels.bottom - 3 * u};
        return PixelsOtherThan(shower, text, GetSysColor(COLOR_BTNFACE));
    };
    const int focused = inked();
    ASSERT_GT(focused, 0) << "the first entry has the focus";

    Play({[&] { user::MoveTo(user::CentreOf(HwndOf(window, 2))); }});
    EXPECT_TRUE(PumpUntil([&] { return inked() > focused; })) << "the longer message of the entry under the mouse";
    Play({[&] { user::MoveTo(user::PointIn(shower, 250, 60)); }});
    EXPECT_TRUE(PumpUntil([&] { return inked() == focused; })) << "the focused entry's again";

    Play({[&] { SetFocus(HwndOf(window, 3)); }});
    EXPECT_TRUE(PumpUntil([&] { return inked() == 0; })) << "the button has no MSG and the zone no text";
    ScreenOf(window).SetIndexProperty(Prop::StatusText, 0, "WWWW");
    EXPECT_TRUE(PumpUntil([&] { return inked() > 0; })) << "the zone's own text";
}

TEST(StatusBar, DrawsItsTextInTheFontsColourAndNeverInTheButtonFace)
{
    const Opened window{Window("Colours", At(0, 0, 300, 100), Status(120))};
    Play({});
    const HWND shower = window->hwnd;
    screen& owner = ScreenOf(window);
    WindowStatusBar* bar = owner.statusBar;
    ASSERT_TRUE(bar);
    owner.SetIndexProperty(Prop::StatusText, 0, "WWWWWWWW");
    const int u = GetSystemMetrics(SM_CYBORDER);
    const auto count = [&](COLORREF colour) {
        UpdateWindow(shower);
        const BarPixels pixels = BarOf(shower, *bar);
        const RECT text{9 * u, pixels.top + 5 * u, 9 * u + 100, pixels.bottom - 3 * u};
        return (text.right - text.left) * (text.bottom - text.top) - PixelsOtherThan(shower, text, colour);
    };
    struct Row {
        std::int32_t fontColour;
        COLORREF shown;
    };
    const Row rows[] = {
        {0x0000FF, RGB(255, 0, 0)},
        {static_cast<std::int32_t>(0x80000000 | COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHT)}, // a system colour
        {static_cast<std::int32_t>(GetSysColor(COLOR_BTNFACE)), GetSysColor(COLOR_BTNTEXT)},     // would not show
    };
    for (const Row& row : rows) {
        owner.SetProperty(int{Prop::FontColor} + Prop::StatusFont, std::to_string(row.fontColour).c_str());
        EXPECT_TRUE(PumpUntil([&] { return count(row.shown) > 10; })) << std::hex << row.fontColour;
    }
}

// The bar's height and its zones' widths follow its font, and the window's client area gives the bar its new height.
TEST(StatusBar, GrowsAndShrinksWithTheFontSetThroughTheWindow)
{
    const Opened window{Window("Fonts", At(0, 0, 300, 120), Status(40, -20))};
    Play({});
    auto* bar = static_cast<StatusBar*>(ScreenOf(window).statusBar);
    ASSERT_TRUE(bar);
    const int u = GetSystemMetrics(SM_CYBORDER);
    const auto clientLeavesRoom = [&] {
        RECT outer, client;
        GetClientRect(window->hwnd, &outer);
        GetWindowRect(HwndOf(window), &client);
        MapWindowPoints(nullptr, window->hwnd, reinterpret_cast<POINT*>(&client), 2);
        return client.bottom <= outer.bottom - bar->Height();
    };
    const HDC screenDc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screenDc, LOGPIXELSY);
    ReleaseDC(nullptr, screenDc);
    const std::string original = Get(window.get(), int{Prop::FontSize} + Prop::StatusFont);
    const int height = bar->Height();
    const int pixels = bar->ZonePixels(0);

    Set(window.get(), int{Prop::FontSize} + Prop::StatusFont, 30L);
    // A font of 30 points is at least 30/72 of an inch high, and the zones' text rectangles are 8u less than the bar.
    EXPECT_GE(bar->Height(), MulDiv(30, dpi, 72) + 8 * u);
    EXPECT_GT(bar->ZonePixels(0), pixels);
    EXPECT_TRUE(PumpUntil(clientLeavesRoom));

    Set(window.get(), int{Prop::FontSize} + Prop::StatusFont, original);
    EXPECT_EQ(bar->Height(), height);
    EXPECT_EQ(bar->ZonePixels(0), pixels);
    EXPECT_TRUE(PumpUntil(clientLeavesRoom));
}

TEST(StatusBar, AnMdiWindowsBarIsShownByTheFrameWhileItHasZones)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(50)), Mor$paopen};
    Play({});
    const auto* frameScreen = static_cast<const FrameScreen*>(&ScreenOf(frame));
    WindowStatusBar* own = frameScreen->statusBar;
    ASSERT_TRUE(own);
    EXPECT_EQ(frameScreen->ShownStatusBar(), own);

    MdiThread child{Window("Child", At(0, 0, 150, 80), Status(30, 30))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    WindowStatusBar* lent = child.Window()->statusBar;
    ASSERT_TRUE(lent);
    EXPECT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == lent; }));

    child.RunOnThread([&] { child.Window()->SetIndexProperty(Prop::Status, 0, "0"); });
    EXPECT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == own; }))
        << "without zones the frame's own returns";
}

// The frame lays out and marks for painting the status bar of the active MDI window, which that window's thread deletes
// as it closes. The window closes while the frame is in the midst of that: the bar goes only once the frame has done
// with it. The window's thread is seen to wait, and closes in a few milliseconds when nothing holds it, so two seconds
// more without the bar freed show that it waits for the frame; a busy machine can only make that check weaker. The
// window's thread reports its bars to the frame meanwhile, and the frame answers nothing, as it answers nothing while
// it holds its bars: the report's handler looks the window up in the window list, which comes before the bars.
TEST(StatusBar, AnMdiWindowsBarThatTheFrameIsUsingGoesOnlyOnceTheFrameHasDoneWithIt)
{
    constexpr DWORD notWhileUsed = 2000;
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(50)), Mor$paopen};
    Play({});
    auto* frameScreen = static_cast<FrameScreen*>(&ScreenOf(frame));
    const HWND shower = frame->hwnd;
    struct Row {
        const char* name;
        std::function<void()> use;
    };
    const Row rows[] = {
        {"the frame is resized",
         [&] {
             RECT outer;
             GetWindowRect(shower, &outer);
             SetWindowPos(shower, nullptr, 0, 0, outer.right - outer.left + 20, outer.bottom - outer.top,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        {"the frame's field under the mouse shows no message", [&] { frameScreen->ShowFieldStatus(nullptr, true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MdiThread child{Window("Child", At(0, 0, 150, 80), Status(30, 30))};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        WindowStatusBar* lent = child.Window()->statusBar;
        ASSERT_TRUE(lent);
        ASSERT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == lent; }));
        child.RunAndWait([&] { lent->SetZoneMessage("Hint", true); });
        const int height = lent->Height();
        const FreeWatch watch{dynamic_cast<const void*>(lent), FreeWatch::Block::Kept};
        ASSERT_TRUE(watch.Diverted());
        const WaitWatch waits;
        ASSERT_TRUE(waits.Diverted());
        ASSERT_TRUE(child.RunAndWait([&] { waits.Arm(); }));

        // Checked inside the hold: a frame that goes on with a bar freed under it may fault before the test ends.
        bool waitedForTheFrame = false;
        const CallHold<BOOL WINAPI(HWND, const RECT*, BOOL)> hold{
            "InvalidateRect",
            [&] {
                child.Finish();
                EXPECT_TRUE(Eventually([&] { return waits.Waited() || watch.Freed(); }));
                waitedForTheFrame = waits.Waited();
                // Answered in that wait, it has the window's thread ask the frame's client for its active child and
                // then report the window's bars to the frame.
                SendNotifyMessageA(child.Hwnd(), QUERY_REPORTACTIVATION,
                                   static_cast<WPARAM>(ActivationReport::BarsChanged), 0);
                EXPECT_FALSE(Eventually([&] { return watch.Freed(); }, notWhileUsed))
                    << "the bar was freed while the frame used it";
            },
            [&](HWND window, const RECT* area, BOOL) {
                RECT client;
                GetClientRect(shower, &client);
                return window == shower && area && area->top >= client.bottom - height && area->bottom <= client.bottom;
            }};
        ASSERT_TRUE(hold.Diverted());
        row.use();
        ASSERT_TRUE(hold.Held()) << "the frame did not mark the bar";
        EXPECT_TRUE(waitedForTheFrame);
        EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
        EXPECT_TRUE(watch.Freed()) << "the bar never went";
        EXPECT_EQ(frameScreen->ShownStatusBar(), frameScreen->statusBar);
    }
}

// The frame paints the status bar of the active MDI window, or its own while that window has none, and the window's
// thread changes that bar meanwhile: its zones, which the frame walks, their texts and font, which it draws, or the
// pointer to the bar, which it reads as it chooses the bar to show. The change waits until the frame has done: the
// frame is held inside its painting of the bar, and the window's thread is seen to wait rather than change the bar
// under it.
TEST(StatusBar, AnMdiWindowChangesTheBarThatTheFramePaintsOnlyOnceTheFrameHasDoneWithIt)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(50)), Mor$paopen};
    Play({});
    auto* frameScreen = static_cast<FrameScreen*>(&ScreenOf(frame));
    const HWND shower = frame->hwnd;
    struct Row {
        const char* name;
        bool withBar;
        std::function<void(screen&)> change;
        std::function<bool(const screen&)> done;
    };
    const Row rows[] = {
        {"a zone is added", true, [](screen& window) { window.SetIndexProperty(Prop::Status, 2, "30"); },
         [](const screen& window) { return window.statusBar->ZoneWidth(2) == 30; }},
        {"a zone's text is set", true, [](screen& window) { window.SetIndexProperty(Prop::StatusText, 1, "Ready"); },
         [](const screen& window) { return window.statusBar->ZoneText(1) == "Ready"; }},
        {"the bar's font is set", true,
         [](screen& window) { Set(&window, int{Prop::FontSize} + Prop::StatusFont, 30L); },
         [](const screen& window) { return window.statusBar->Height() > 40; }},
        {"the zones are removed", true, [](screen& window) { window.SetIndexProperty(Prop::Status, 0, "0"); },
         [](const screen& window) { return window.statusBar->ZoneWidth(0) == 0; }},
        {"a window without a bar makes one", false,
         [](screen& window) { window.SetIndexProperty(Prop::Status, 0, "30"); },
         [](const screen& window) { return window.statusBar && window.statusBar->ZoneWidth(0) == 30; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MdiThread child{row.withBar ? Window("Child", At(0, 0, 150, 80), Status(30, 30))
                                    : Window("Child", At(0, 0, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        WindowStatusBar* painted = row.withBar ? child.Window()->statusBar : frameScreen->statusBar;
        ASSERT_TRUE(painted);
        ASSERT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == painted; }));
        // Once the window's loop serves actions, it needs nothing more of the frame's thread.
        ASSERT_TRUE(child.RunAndWait([] {}));
        Play({});
        const int height = painted->Height();
        const WaitWatch waits;
        ASSERT_TRUE(waits.Diverted());
        std::atomic<bool> changed = false;
        bool waitedForTheFrame = false;
        bool changedUnderTheFrame = false;
        const CallHold<int WINAPI(HDC, const RECT*, HBRUSH)> hold{
            "FillRect",
            [&] {
                child.RunOnThread([&] {
                    waits.Arm();
                    row.change(*child.Window());
                    changed = true;
                });
                // Without answering messages: the frame answers nothing while it holds its bars.
                EXPECT_TRUE(Eventually([&] { return waits.Waited() || changed; }));
                waitedForTheFrame = waits.Waited();
                changedUnderTheFrame = changed;
            },
            [&](HDC, const RECT* area, HBRUSH) {
                RECT client;
                GetClientRect(shower, &client);
                return area && area->top >= client.bottom - height && area->bottom <= client.bottom;
            }};
        ASSERT_TRUE(hold.Diverted());
        InvalidateRect(shower, nullptr, FALSE);
        UpdateWindow(shower);
        ASSERT_TRUE(hold.Held()) << "the frame did not paint the bar";
        EXPECT_TRUE(waitedForTheFrame);
        EXPECT_FALSE(changedUnderTheFrame) << "the bar changed while the frame painted it";
        EXPECT_TRUE(PumpUntil([&] { return changed.load(); }));
        EXPECT_TRUE(row.done(*child.Window()));
        child.Finish();
        EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
    }
}
} // namespace
