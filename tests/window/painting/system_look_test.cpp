// What SYSTEM takes from the desktop: reading order, work areas and the menu font.
#include "window/screens/system_look.h"
#include "window/system/system_fonts.h"

#include <morvane/fonts.h>
#include <morvane/window_utilities.h>

#include <gtest/gtest.h>

namespace {

TEST(SystemLook, LayoutsOfDeviceContextsAndOfTheProcess)
{
    ASSERT_TRUE(RightToLeftAvailable());
    const HDC dc = CreateCompatibleDC(nullptr);
    DWORD layout = 7;
    EXPECT_TRUE(SystemSetLayout(dc, LAYOUT_RTL));
    EXPECT_TRUE(SystemGetLayout(dc, &layout));
    EXPECT_EQ(layout, 1u);

    // A layout that keeps bitmaps as they are is no plain right-to-left one.
    SetLayout(dc, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    EXPECT_FALSE(SystemGetLayout(dc, &layout));
    EXPECT_EQ(layout, 0u);
    EXPECT_FALSE(SystemGetLayout(dc, nullptr));
    DeleteDC(dc);

    EXPECT_TRUE(SystemSetLayout(nullptr, LAYOUT_RTL));
    EXPECT_TRUE(SystemGetLayout(nullptr, &layout));
    EXPECT_EQ(layout, 1u);
    EXPECT_TRUE(SystemSetLayout(nullptr, 0));
    EXPECT_TRUE(SystemGetLayout(nullptr, &layout));
    EXPECT_EQ(layout, 0u);
}

TEST(SystemLook, PopUpsStayInTheWorkArea)
{
    RECT work;
    SystemWorkArea(&work);
    const int height = work.bottom - work.top;
    const struct {
        POINT at;
        SIZE size;
        RECT expected;
    } cases[] = {
        // Room below: nothing moves.
        {{work.left + 10, work.top + 10}, {50, 40}, {work.left + 10, work.top + 10, work.left + 60, work.top + 50}},
        // No room below, none above either: it ends at the bottom of the work area.
        {{work.left + 10, work.top + 10},
         {50, height},
         {work.left + 10, work.bottom - height, work.left + 60, work.bottom}},
        // Beyond the right edge: moved left, width kept.
        {{work.right - 5, work.top}, {40, 10}, {work.right - 40, work.top, work.right, work.top + 10}},
        // Left of the work area: only the left edge moves.
        {{work.left - 30, work.top}, {40, 10}, {work.left, work.top, work.left + 10, work.top + 10}},
    };
    for (const auto& row : cases) {
        RECT popup{row.at.x, row.at.y, row.at.x + row.size.cx, row.at.y + row.size.cy};
        FitRectToWorkArea(row.at.x, row.at.y, &popup);
        EXPECT_TRUE(EqualRect(&popup, &row.expected)) << row.at.x << "," << row.at.y << ": " << popup.left << ","
                                                      << popup.top << "," << popup.right << "," << popup.bottom;
    }

    int width = 0;
    int tall = 0;
    WorkAreaSizeAtPoint(work.left, work.top, &width, &tall);
    EXPECT_EQ(width, work.right - work.left);
    EXPECT_EQ(tall, height);
    RECT ofWindow{};
    MonitorWorkAreaOfWindow(nullptr, &ofWindow);
    EXPECT_TRUE(EqualRect(&ofWindow, &work));
}

TEST(SystemLook, WithoutAThemeTheMenuFontIsTheDesktops)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    LOGFONTA other{};
    other.lfHeight = -40;
    lstrcpyA(other.lfFaceName, "Courier New");
    SetMenuFont(other, 0x0000FF);
    EXPECT_STREQ(SystemMenuFontHolder().font->GetFace(), "Courier New");

    ReloadMenuFontFromTheme(nullptr);
    EXPECT_STREQ(SystemMenuFontHolder().font->GetFace(), metrics.lfMenuFont.lfFaceName);
    EXPECT_EQ(SystemMenuFontHolder().font->GetColour(), SystemColour(COLOR_MENUTEXT));
}

} // namespace
