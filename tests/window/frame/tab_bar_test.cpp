#include "window/frame/frame_support.h"

#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/dialog_driver.h"
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/window/client_pixels.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"
#include "window/frame/tab_bar.h"

#include <morvane/events.h>
#include <morvane/open_close.h>
#include <morvane/properties.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <string>

namespace {

using namespace decl;

// Switches the frame's tab bar on, and answers it, or null when the frame made none.
const TabBar* SwitchTabBarOn(screen& frame)
{
    frame.SetProperty(Prop::TabBarVisible, "1");
    return TabBarOf(frame.hwnd);
}

// Clicks a point of the bar's client area.
void ClickBar(HWND bar, int x, int y)
{
    POINT point{x, y};
    ClientToScreen(bar, &point);
    user::Click(point);
}

// A property that nobody answers leaves nothing to pop, and reads as the null value.
std::optional<int> PropertyOf(screen& window, int prop, int index)
{
    if (!window.GetIndexProperty(prop, index))
        return std::nullopt;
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
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 8), -1);

    window.SetProperty(Prop::TabBarVisible, "1");
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 0), static_cast<int>(0x8000000F)) << "the button face";
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 7), 0xA8CCF9);
    EXPECT_TRUE(window.SetIndexProperty(Prop::TabBarColor, 7, "255"));
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 7), 255);
    for (const int outside : {-1, 8}) {
        EXPECT_FALSE(window.SetIndexProperty(Prop::TabBarColor, outside, "255"));
        EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, outside), -1) << outside;
    }
    EXPECT_EQ(Get(frame.get(), Prop::TabBarColor, 9), "-1") << "the language counts from 1";
    window.SetProperty(Prop::TabBarVisible, "0");
    EXPECT_FALSE(TabBarWindow(frame->hwnd));
}

// The tab bar is the frame's thread's also when an MDI window's thread switches it on, styles and colours it through
// the frame's properties: its window is the frame thread's and stays when the MDI window's thread ends, and what that
// thread set it reads back the same, there and on the frame's thread.
TEST(TabBar, SwitchedOnAndSetFromAnMdiWindowsThreadStaysTheFramesThreads)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    std::string shown, style, colour;
    HWND bar = nullptr;
    {
        MdiThread child{Window("Child", At(0, 0, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        ASSERT_TRUE(child.RunAndWait([&] {
            Set(&window, Prop::TabBarVisible, 1);
            Set(&window, Prop::TabBarStyle, 2);
            Set(&window, Prop::TabBarColor, 255, 8);
            shown = Get(&window, Prop::TabBarVisible);
            style = Get(&window, Prop::TabBarStyle);
            colour = Get(&window, Prop::TabBarColor, 8);
        }));
        bar = TabBarWindow(frame->hwnd);
        ASSERT_TRUE(bar);
        EXPECT_EQ(GetWindowThreadProcessId(bar, nullptr), GetCurrentThreadId()) << "the frame's thread made it";
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    }
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(style, "2");
    EXPECT_EQ(colour, "255");
    EXPECT_TRUE(IsWindow(bar)) << "gone with the MDI window's thread";
    EXPECT_TRUE(window.GetProperty(Prop::TabBarVisible));
    EXPECT_EQ(Mor$PopLong(), 1);
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 7), 255);
    window.SetProperty(Prop::TabBarVisible, "0");
    EXPECT_FALSE(TabBarWindow(frame->hwnd));
}

// The system refuses every message by which another thread than the frame's hands the frame its sets and reads of the
// tab bar's properties, made on that thread: each is handed again, not dropped, so the bar is made and styled as the
// thread set it, and a read answers what the bar holds.
TEST(TabBar, SetAndReadFromAnMdiWindowsThreadWhoseCallsTheSystemRefusesToHandOver)
{
    CaughtDiagnostics log{"tab_bar_calls_refused.log"};
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    MdiThread child{Window("Child", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    long shown = 0, style = 0, colour = 0;
    std::atomic<DWORD> refusedThread = 0;
    {
        const SendsRefused refused{
            [&](UINT id) { return id == QUERY_FRAMECALL && GetCurrentThreadId() == refusedThread.load(); }};
        ASSERT_TRUE(refused.Diverted());
        ASSERT_TRUE(child.RunAndWait([&] {
            refusedThread = GetCurrentThreadId();
            window.SetProperty(Prop::TabBarVisible, "1");
            window.SetProperty(Prop::TabBarStyle, "2");
            window.SetIndexProperty(Prop::TabBarColor, 7, "255");
            window.GetProperty(Prop::TabBarVisible);
            shown = Mor$PopLong();
            window.GetProperty(Prop::TabBarStyle);
            style = Mor$PopLong();
            window.GetIndexProperty(Prop::TabBarColor, 7);
            colour = Mor$PopLong();
            refusedThread = 0;
        }));
        EXPECT_GE(refused.Refusals(), 6) << "the system was not asked to hand each property over";
    }
    EXPECT_TRUE(TabBarWindow(frame->hwnd)) << "the bar was not switched on";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(style, 2);
    EXPECT_EQ(colour, 255);
    EXPECT_EQ(PropertyOf(window, Prop::TabBarColor, 7), 255);
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

TEST(TabBar, TakesItsRoomAndFollowsActivatesAndClosesChildren)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    const HWND client = window.clientHwnd;
    window.SetProperty(Prop::TabBarVisible, "1");
    const HWND bar = TabBarWindow(frame->hwnd);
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

TEST(TabBar, SwitchedOnBeforeTheFrameShowsItTakesItsRoom)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    screen& window = ScreenOf(frame);
    ASSERT_FALSE(IsWindowVisible(window.hwnd)) << "the frame shows when its loop starts";
    window.SetProperty(Prop::TabBarVisible, "1");
    EXPECT_TRUE(window.GetProperty(Prop::TabBarVisible));
    EXPECT_EQ(Mor$PopLong(), 1);
    Play({});
    const HWND bar = TabBarWindow(frame->hwnd);
    ASSERT_TRUE(bar);
    RECT barRect;
    GetWindowRect(bar, &barRect);
    RECT clientRect;
    GetWindowRect(window.clientHwnd, &clientRect);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(clientRect.top, barRect.bottom) << "above the MDI client";
}

// The width of a title in the bar's bold font, as GDI measures it.
int BoldWidth(const std::string& text)
{
    LOGFONTA description{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    description.lfWeight = FW_BOLD;
    const HFONT bold = CreateFontIndirectA(&description);
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bold);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(bold);
    return size.cx;
}

TEST(TabBar, MeasuresItsTabsAgainWhenAChildsTitleChanges)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    const TabBar* bar = SwitchTabBarOn(window);
    ASSERT_TRUE(bar);
    MdiThread first{Window("One", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && bar->Tabs().size() == 1; }));
    MdiThread second{Window("Two", At(30, 30, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return second.Settled() && bar->Tabs().size() == 2; }));

    // A tab is as wide as its title in bold plus the icon's room (icon width + 5); the next one begins the icon's
    // width further right; the first begins at 20.
    const int cx = GetSystemMetrics(SM_CXSMICON) - 2;
    const auto expectPlaces = [&] {
        int left = 20;
        for (const TabBar::TabEntry& tab : bar->Tabs()) {
            EXPECT_EQ(tab.rect.left, left) << tab.title;
            EXPECT_EQ(tab.rect.right - tab.rect.left, BoldWidth(tab.title) + cx + 5) << tab.title;
            EXPECT_EQ(tab.rect.top, 10) << tab.title;
            left = tab.rect.right + cx;
        }
    };
    expectPlaces();
    const std::string longer = "A much longer title";
    first.RunOnThread([&] { first.Window()->settext(longer.c_str()); });
    EXPECT_TRUE(PumpUntil([&] {
        return std::ranges::any_of(bar->Tabs(), [&](const TabBar::TabEntry& tab) { return tab.title == longer; });
    }));
    expectPlaces();
}

TEST(TabBar, HoldingAScrollButtonScrollsToTheStripsEndAndLetsTheMouseGo)
{
    const Opened frame{Application("Frame", At(0, 0, 150, 200)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    window.SetProperty(Prop::TabBarVisible, "1");
    const HWND barWindow = TabBarWindow(frame->hwnd);
    ASSERT_TRUE(barWindow);
    const TabBar* bar = TabBarOf(frame->hwnd);
    MdiThread first{Window("The first window of several", At(0, 0, 100, 60))};
    MdiThread second{Window("The second window of several", At(10, 10, 100, 60))};
    // Titles whose strip need not end on a multiple of the 4-pixel step.
    MdiThread third{Window("The third window of several.", At(20, 20, 100, 60))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled() && third.Settled(); }));
    ASSERT_TRUE(PumpUntil([&] { return bar->Tabs().size() == 3; }));
    // The buttons are cx wide with 4 pixels between them, the close button 3 from the right edge; the tabs show up
    // to 4 pixels left of the scroll-left button.
    RECT area;
    GetClientRect(barWindow, &area);
    const int cx = GetSystemMetrics(SM_CXSMICON) - 2;
    const int cy = GetSystemMetrics(SM_CYSMICON) - 2;
    const int scrollLeftX = area.right - 3 - cx - 2 * (cx + 4);
    const int end = bar->StripWidth() - (scrollLeftX - 4);
    ASSERT_GT(end, 8) << "the tabs do not fit";

    const auto centre = [&](int which) {
        POINT point{scrollLeftX + (which == TabBar::ScrollRightButton ? cx + 4 : 0) + cx / 2,
                    (area.bottom - 6 - cy) / 2 + cy / 2};
        ClientToScreen(barWindow, &point);
        return point;
    };
    // The active tab, the last one made, was scrolled into view: holding scroll-left goes back to the start.
    Play({[&] { user::ButtonDown(centre(TabBar::ScrollLeftButton)); }});
    EXPECT_TRUE(PumpUntil([&] { return bar->ScrollOffset() == 0 && GetCapture() == nullptr; }));
    Play({[&] { user::ButtonUp(centre(TabBar::ScrollLeftButton)); }});

    Play({[&] { user::ButtonDown(centre(TabBar::ScrollRightButton)); }});
    EXPECT_TRUE(PumpUntil([&] { return bar->ScrollOffset() >= end && GetCapture() == nullptr; }))
        << bar->ScrollOffset() << " of " << end;
    Play({[&] { user::ButtonUp(centre(TabBar::ScrollRightButton)); }});
    EXPECT_EQ(bar->ScrollOffset(), end) << "no further than the strip's end";

    Play({[&] { user::Click(centre(TabBar::ScrollLeftButton)); }});
    EXPECT_TRUE(PumpUntil([&] { return bar->ScrollOffset() < end && GetCapture() == nullptr; }));
}

// The colours a rectangle of the bar shows, counted.
int CountOf(HWND bar, const RECT& area, COLORREF colour, int tolerance = 0)
{
    const HDC dc = GetDC(bar);
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF pixel = GetPixel(dc, x, y);
            count += std::abs(GetRValue(pixel) - GetRValue(colour)) <= tolerance &&
                             std::abs(GetGValue(pixel) - GetGValue(colour)) <= tolerance &&
                             std::abs(GetBValue(pixel) - GetBValue(colour)) <= tolerance
                         ? 1
                         : 0;
        }
    ReleaseDC(bar, dc);
    return count;
}

void ExpectNear(COLORREF found, COLORREF wanted, const char* what)
{
    EXPECT_NEAR(GetRValue(found), GetRValue(wanted), 3) << what;
    EXPECT_NEAR(GetGValue(found), GetGValue(wanted), 3) << what;
    EXPECT_NEAR(GetBValue(found), GetBValue(wanted), 3) << what;
}

TEST(TabBar, PaintsItsStylesInTheColoursOfItsSlots)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    const HWND client = window.clientHwnd;
    window.SetProperty(Prop::TabBarVisible, "1");
    const HWND bar = TabBarWindow(frame->hwnd);
    ASSERT_TRUE(bar);
    MdiThread first{Window("One", At(0, 0, 150, 80))};
    MdiThread second{Window("Two", At(30, 30, 150, 80))};
    MdiThread third{Window("Three", At(60, 60, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled() && third.Settled(); }));
    // The leftmost tab made active, and the mouse away from the bar so that no tab is hot.
    const HWND before = ActiveChild(client);
    Play({[&] { ClickBar(bar, 24, 14); }, [&] { user::MoveTo(user::PointIn(client, 300, 200)); }});
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) != nullptr; })) << before;

    // A background of RGB(0, 0, 200): at HSL lightness 0.39 and full saturation, lightening it by half gives
    // lightness 0.70, RGB(100, 100, 255); by three quarters 0.85, RGB(177, 177, 255).
    ASSERT_TRUE(window.SetIndexProperty(Prop::TabBarColor, 0, "13107200"));
    const COLORREF background = RGB(0, 0, 200);
    const COLORREF half = RGB(100, 100, 255);
    const COLORREF threeQuarters = RGB(177, 177, 255);
    RECT area;
    GetClientRect(bar, &area);
    const RECT tabs{0, 0, area.right - 60, area.bottom};
    // Inside the leftmost tab's slanted edge, left of its icon, at y 20 (its top is 10, its slope 45 degrees).
    const POINT inFirst{16, 20};

    struct Row {
        int style;
        COLORREF corner;     // of the bar's background, at the top left
        COLORREF firstTab;   // the active tab's fill left of its icon, 0 where the style draws nothing there
        COLORREF otherTab;   // a colour that one of the others shows
        COLORREF anotherTab; // and another one
    };
    const COLORREF window_ = GetSysColor(COLOR_WINDOW);
    const Row rows[] = {
        {0, background, window_, half, half},
        {2, background, RGB(0xB3, 0xC7, 0xED), RGB(0xFF, 0xE6, 0x9F), RGB(0xD0, 0xDC, 0xBC)}, // slots 1, 2, 3
        {3, threeQuarters, 0, background, threeQuarters}, // the raised active tab in the background colour
        {4, background, 0, half, background},             // the active tab's box lightened by half
    };
    for (const Row& row : rows) {
        window.SetProperty(Prop::TabBarStyle, std::to_string(row.style).c_str());
        InvalidateRect(bar, nullptr, FALSE);
        UpdateWindow(bar);
        SCOPED_TRACE(row.style);
        if (const char* folder = std::getenv("TAB_SHOTS")) {
            Play({});
            SaveScreen(std::string(folder) + "\\tabs" + std::to_string(row.style) + ".bmp");
        }
        ExpectNear(ClientPixel(bar, 2, 2), row.corner, "the background");
        if (row.firstTab != 0)
            ExpectNear(ClientPixel(bar, inFirst.x, inFirst.y), row.firstTab, "the active tab");
        EXPECT_GT(CountOf(bar, tabs, row.otherTab, 3), 20);
        EXPECT_GT(CountOf(bar, tabs, row.anotherTab, 3), 20);
    }
    window.SetProperty(Prop::TabBarStyle, "0");
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
    ExpectNear(ClientPixel(bar, 2, area.bottom - 2), window_, "the active tab's strip spans the bar below the tabs");
    if (const char* folder = std::getenv("TAB_SHOTS")) {
        Play({});
        SaveScreen(std::string(folder) + "\\tabs.bmp");
    }
}

// A tab shows the icon that its MDI window shows in its caption and answers to WM_GETICON: one that its ICON property
// set, one that WM_SETICON gave it over that, and the window's own again once WM_SETICON takes the given one back.
// Each change has the bar drawn again by itself: nothing else here draws it.
TEST(TabBar, ATabShowsTheIconThatItsWindowShowsInItsCaption)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    window.SetProperty(Prop::TabBarVisible, "1");
    const HWND bar = TabBarWindow(frame->hwnd);
    ASSERT_TRUE(bar);
    MdiThread child{Window("Iconed", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    RECT area;
    GetClientRect(bar, &area);
    const RECT tabs{0, 0, area.right - 60, area.bottom};
    // An icon is side - 2 pixels square in its tab; a third of that shown is far more than the tab's own drawing
    // could match by chance in those colours.
    const int side = GetSystemMetrics(SM_CXSMICON) - 2;
    const int shown = side * side / 3;
    const auto showing = [&](COLORREF colour) { return CountOf(bar, tabs, colour, 3); };

    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    const PictureFile file{RunOwnFile("blue.ico"), IconFile(Sketch{16, 16, std::string(16 * 16, 'B')})};
    ASSERT_TRUE(child.RunAndWait([&] { child.Window()->SetProperty(Prop::Icon, file.name().c_str()); }));
    EXPECT_TRUE(PumpUntil([&] { return showing(blue) >= shown; })) << "the icon of the ICON property";

    const HICON given = SolidIcon(red);
    SendMessageA(child.Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(given));
    EXPECT_TRUE(PumpUntil([&] { return showing(red) >= shown; })) << "the icon given with WM_SETICON";
    EXPECT_LT(showing(blue), shown) << "the icon that WM_SETICON replaced";
    if (const char* folder = std::getenv("TAB_SHOTS")) {
        Play({});
        SaveScreen(std::string(folder) + "\\tabicon.bmp");
    }

    SendMessageA(child.Hwnd(), WM_SETICON, ICON_SMALL, 0);
    EXPECT_TRUE(PumpUntil([&] { return showing(blue) >= shown; })) << "the window's own icon again";
    EXPECT_EQ(showing(red), 0) << "the icon taken back";

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    DestroyIcon(given);
}

// Another thread lays the frame's client area out, which takes the tab bar's room, while the frame's thread switches
// the bar off, which destroys it. The bar goes only once that layout has done with it: the other thread is held inside
// its measure of the bar, and the frame's thread is seen to wait rather than free the bar under it.
TEST(TabBar, GoesOnlyOnceAnotherThreadsLayoutOfTheFramesClientAreaHasDoneWithIt)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    screen& window = ScreenOf(frame);
    const TabBar* bar = SwitchTabBarOn(window);
    ASSERT_TRUE(bar);
    MdiThread child{Window("Child", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    // Once the child's loop serves actions, it needs nothing more of the frame's thread.
    ASSERT_TRUE(child.RunAndWait([] {}));
    Play({});

    const FreeWatch watch{bar, FreeWatch::Block::Kept};
    ASSERT_TRUE(watch.Diverted());
    const WaitWatch waits;
    std::atomic<bool> inside = false, switchedOff = false, laidOut = false;
    bool frameWaited = false;
    bool freedWhileMeasured = false;
    const CallHold<int WINAPI(int)> hold{"GetSystemMetrics",
                                         [&] {
                                             inside = true;
                                             EXPECT_TRUE(Eventually([&] { return waits.Waited() || switchedOff; }));
                                             frameWaited = waits.Waited();
                                             freedWhileMeasured = watch.Freed();
                                         },
                                         [](int index) { return index == SM_CYSMICON; }};
    ASSERT_TRUE(hold.Diverted());
    hold.Arm(0);
    child.RunOnThread([&] {
        hold.Arm(GetCurrentThreadId());
        RECT area{0, 0, 500, 300};
        window.AdjustClientRect(&area);
        laidOut = true;
    });
    // Without answering messages: the frame's own handling of one could wait for the layout's thread.
    ASSERT_TRUE(Eventually([&] { return inside.load(); }));
    waits.Arm();
    window.SetProperty(Prop::TabBarVisible, "0");
    switchedOff = true;
    EXPECT_TRUE(PumpUntil([&] { return laidOut.load(); }));
    EXPECT_TRUE(frameWaited);
    EXPECT_FALSE(freedWhileMeasured) << "the bar was freed while another thread measured it";
    EXPECT_TRUE(watch.Freed()) << "the bar never went";
    EXPECT_FALSE(TabBarWindow(frame->hwnd));
}

} // namespace
