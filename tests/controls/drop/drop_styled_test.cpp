// The drop COMBO under visual styles.
#include "drop_fixture.h"

#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace decl;

// The colours of one column of the screen, from top to bottom (exclusive).
std::set<COLORREF> ColoursDown(int x, int top, int bottom)
{
    std::set<COLORREF> colours;
    const HDC screen = GetDC(nullptr);
    for (int y = top; y < bottom; ++y)
        colours.insert(GetPixel(screen, x, y));
    ReleaseDC(nullptr, screen);
    return colours;
}

// The drop button stands right of the entry line, whole: both its sides are straight lines without marks, and the
// window that takes its clicks leaves the entry line alone.
TEST(StyledCombo, TheDropButtonStandsWholeBesideTheEntryLine)
{
    const Opened window{
        Dialog(DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(5), FromText("apple|banana|cherry")),
               DropCombo("@s8", Feq(2), At(10, 50, 140, 30), Drop(5), FromText("apple|banana|cherry")))};
    for (const int feq : {1, 2}) {
        const HWND combo = HwndOf(window, feq);
        Play({[&] { RedrawWindow(combo, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW); }});
        RECT client{};
        GetClientRect(combo, &client);
        MapWindowPoints(combo, nullptr, reinterpret_cast<POINT*>(&client), 2);
        RECT outer{};
        GetWindowRect(combo, &outer);
        const HWND drop = GetWindow(combo, GW_CHILD);
        ASSERT_NE(drop, nullptr);
        RECT button{};
        GetWindowRect(drop, &button);
        EXPECT_GE(button.left, client.right) << feq << ": the button's window lies outside the entry line";
        EXPECT_LE(button.right, outer.right) << feq;
        // Away from the rounded corners, each side is one colour all the way down: the first column right of the
        // entry line, and the one inside the right side.
        const int left = client.right;
        const int top = button.top + 4;
        const int bottom = button.bottom - 4;
        EXPECT_EQ(ColoursDown(left, top, bottom).size(), 1u) << feq << ": the left side";
        EXPECT_EQ(ColoursDown(button.right - 2, top, bottom).size(), 1u) << feq << ": inside the right side";
        EXPECT_NE(ColoursDown(left, top, bottom), ColoursDown(left + 2, top, bottom))
            << feq << ": the left side is drawn";
    }
}

} // namespace
