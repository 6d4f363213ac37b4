// PROGRESS: its range mapped onto the system bar, its USE variable and its look.
#include "support/canvas.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace decl;

Node Dialog(const auto&... parts)
{
    return Window("Progress", Pixels, At(0, 0, 300, 200), parts...);
}

int BarPosition(HWND bar)
{
    return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
}

int BarHigh(HWND bar)
{
    return static_cast<int>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
}

TEST(Progress, TheRecordsRangeIsTruncatedAndAnEmptyOneIsAHundred)
{
    int value = 0;
    const Opened window{Dialog(Progress(Feq(1), At(10, 10, 100, 20)),
                               Progress(Feq(2), At(10, 40, 100, 20), Range(0.9, 10.7), Use(value)))};
    EXPECT_EQ(Get(1, Prop::RangeLow), "0");
    EXPECT_EQ(Get(1, Prop::RangeHigh), "100");
    EXPECT_EQ(BarHigh(HwndOf(window, 1)), 100);
    EXPECT_EQ(Get(2, Prop::RangeLow), "0");
    EXPECT_EQ(Get(2, Prop::RangeHigh), "10");
    EXPECT_EQ(BarHigh(HwndOf(window, 2)), 10);
}

TEST(Progress, FollowsItsUseVariableAndWritesTheBarBack)
{
    int value = 30;
    const Opened window{Dialog(Progress(Feq(1), At(10, 10, 100, 20), Range(-50, 150), Use(value)))};
    const HWND bar = HwndOf(window, 1);
    EXPECT_EQ(BarPosition(bar), 80);
    value = 60;
    Mor$DISPLAY(1, 1);
    EXPECT_EQ(BarPosition(bar), 110);
    EXPECT_EQ(Get(1, Prop::Progress), "60");
    Set(1, Prop::Progress, 75);
    EXPECT_EQ(value, 60);
    Mor$UPDATE(1, 1);
    EXPECT_EQ(value, 75);

    // A new range keeps the value, as far as the bar can hold it.
    Set(1, Prop::RangeHigh, 200);
    EXPECT_EQ(Get(1, Prop::Progress), "75");
    Set(1, Prop::RangeLow, 100);
    EXPECT_EQ(Get(1, Prop::Progress), "100");
}

TEST(Progress, AWideSpanIsScaledAndItsUpperPartStillFills)
{
    const Opened window{Dialog(Progress(Feq(1), At(10, 10, 100, 20)))};
    const HWND bar = HwndOf(window, 1);
    Set(1, Prop::RangeLow, INT_MIN);
    Set(1, Prop::RangeHigh, INT_MAX);
    // The span 4294967295 is shown in hundreds.
    EXPECT_EQ(BarHigh(bar), 42949672);
    const std::pair<int, std::pair<int, int>> cases[] = {
        {2000000000, {41474836, 1999999952}}, // (2000000000 + 2147483648) / 100, and back
        {INT_MAX, {42949672, 2147483552}},
        {-2000000000, {1474836, -2000000048}},
        {0, {21474836, -48}},
    };
    for (const auto& [given, expected] : cases) {
        Set(1, Prop::Progress, given);
        EXPECT_EQ(BarPosition(bar), expected.first) << given;
        EXPECT_EQ(GetNumber(1, Prop::Progress), expected.second) << given;
    }

    // A reversed range is a wide span too, and does no harm.
    Set(1, Prop::RangeLow, 100);
    Set(1, Prop::RangeHigh, 0);
    EXPECT_EQ(BarHigh(bar), 42949671); // (0 - 100) as 32 bits unsigned, in hundreds
    Set(1, Prop::Progress, 50);
    EXPECT_EQ(BarPosition(bar), 0);
    EXPECT_EQ(Get(1, Prop::Progress), "100");
}

// Which quarters of the bar look filled, as the bar paints itself: "LR" when the left half is, "B" for the bottom.
// The look itself, colours included, is the system's or the theme's.
std::string FilledHalf(HWND bar)
{
    RECT client;
    GetClientRect(bar, &client);
    const Canvas canvas{client.right, client.bottom};
    SendMessageA(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT | PRF_ERASEBKGND);
    const int w = client.right;
    const int h = client.bottom;
    const COLORREF leftUpper = canvas.At(w / 4, h / 4);
    const COLORREF leftLower = canvas.At(w / 4, 3 * h / 4);
    const COLORREF rightUpper = canvas.At(3 * w / 4, h / 4);
    const COLORREF rightLower = canvas.At(3 * w / 4, 3 * h / 4);
    if (leftUpper == leftLower && rightUpper == rightLower && leftUpper != rightUpper)
        return "L";
    if (leftUpper == rightUpper && leftLower == rightLower && leftUpper != leftLower)
        return "B";
    return "?";
}

TEST(Progress, VerticalAndSmoothChangeTheLiveBar)
{
    const Opened window{
        Dialog(Progress(Feq(1), At(10, 10, 120, 60), Color(ColourOfLetter('W'), NoColour, ColourOfLetter('R'))),
               Progress(Feq(2), At(10, 80, 20, 100), Flags{Attr::Left}))};
    const HWND bar = HwndOf(window, 1);
    // The colours go to the bar, which uses them where no theme paints it.
    EXPECT_EQ(SendMessageA(bar, PBM_GETBKCOLOR, 0, 0) & 0xFFFFFF, ColourOfLetter('W'));
    EXPECT_EQ(SendMessageA(bar, PBM_GETBARCOLOR, 0, 0) & 0xFFFFFF, ColourOfLetter('R'));
    Set(1, Prop::Color, NoColour);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(bar, PBM_GETBKCOLOR, 0, 0)), CLR_DEFAULT);
    Set(1, Prop::Smooth, 1);
    EXPECT_EQ(Get(1, Prop::Smooth), "1");
    EXPECT_TRUE(GetWindowLongA(bar, GWL_STYLE) & PBS_SMOOTH);
    Set(1, Prop::Progress, 50);
    EXPECT_EQ(FilledHalf(bar), "L");
    Set(1, Prop::Vertical, 1);
    EXPECT_EQ(HwndOf(window, 1), bar);
    EXPECT_TRUE(GetWindowLongA(bar, GWL_STYLE) & PBS_VERTICAL);
    EXPECT_EQ(Get(1, Prop::Vertical), "1");
    EXPECT_EQ(FilledHalf(bar), "B");
    Set(1, Prop::Vertical, 0);
    EXPECT_EQ(Get(1, Prop::Vertical), "");
    EXPECT_EQ(FilledHalf(bar), "L");

    // Either of the record's two vertical bits makes a vertical bar.
    EXPECT_EQ(Get(2, Prop::Vertical), "1");
    EXPECT_TRUE(GetWindowLongA(HwndOf(window, 2), GWL_STYLE) & PBS_VERTICAL);
}

TEST(Progress, ATransparentBarLeavesItsBackgroundToTheWindow)
{
    const Opened window{Dialog(Progress(Feq(1), At(10, 10, 100, 20), Trn), Progress(Feq(2), At(10, 40, 100, 20)))};
    const Canvas canvas{10, 10};
    EXPECT_EQ(SendMessageA(HwndOf(window, 1), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0), 1);
    EXPECT_EQ(canvas.At(5, 5), Canvas::untouched);
    // The visual-styles switch is accepted and changes nothing: the bar keeps the look it had.
    const std::string themed = Get(2, Prop::ThemeActive);
    Set(2, Prop::NoTheme, 1);
    EXPECT_EQ(Get(2, Prop::ThemeActive), themed);
}

TEST(Progress, ACloneKeepsTheWideRange)
{
    const Opened window{Dialog(Progress(Feq(1), At(10, 10, 100, 20)))};
    Set(1, Prop::RangeLow, INT_MIN);
    Set(1, Prop::RangeHigh, INT_MAX);
    ASSERT_EQ(Mor$CLONE(5, 1, 0, 0, nullptr), 5);
    EXPECT_EQ(BarHigh(HwndOf(window, 5)), 42949672);
    Set(5, Prop::Progress, 2000000000);
    EXPECT_EQ(GetNumber(5, Prop::Progress), 1999999952);
}

} // namespace
