// The LIST's header through the DLL, in the classic look and, built as the styled program, with visual styles.
#include "support/dialog_driver.h"
#include "support/themed/styled.h"
#include "support/window/properties.h"
#include "support/window/client_pixels.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/properties.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace decl;

// A group's caption is parted from its columns' captions by a line across the group, the last pixel row of the
// group's caption. A group without a caption, whose columns' captions fill the header's height, has none.
TEST(ListHeader, AGroupsCaptionIsUnderlinedAboveItsColumnsCaptions)
{
    const char* formats[] = {
        "[60L~A~60L~B~]~Group~[60L~C~]",
        "[60L60L~B~]~Group~[60L~C~]", // the line waits for the first column with a caption
    };
    for (int shot = 0; const char* format : formats) {
        SCOPED_TRACE(format);
        const Opened window{Window("T", Pixels, At(20, 20, 320, 200),
                                   List(Feq(1), At(10, 10, 260, 120), FromText("a|b"), Format(format)))};
        const HWND list = HwndOf(window, 1);
        const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
        ASSERT_GT(line, 6);
        if (const char* folder = std::getenv("LIST_SHOTS")) {
            Play({[] {}});
            SaveScreen(std::string(folder) + "\\header" + std::to_string(shot++) + (Styled() ? "s" : "") + ".bmp");
        }
        // The caption ends a line down and the line is its last row. With visual styles it is the bottom edge of a
        // normal header item and, on the row below, the top edge of a hot one; the theme's colours are its own, so
        // there the test asks only that the two rows differ from the caption's background above them.
        const int y = line - 1;
        const auto lineAt = [&](int x) {
            const COLORREF caption = PixelAt(list, x, y - 2);
            if (!Styled())
                return PixelAt(list, x, y) == GetSysColor(COLOR_WINDOWFRAME) &&
                       caption != GetSysColor(COLOR_WINDOWFRAME);
            return PixelAt(list, x, y) != caption || PixelAt(list, x, y + 1) != caption;
        };
        // C's caption, right of the first group, is two lines high.
        const int groupRight = static_cast<int>(GetNumber(1, int{ListProp::GroupBase} + ColumnAttr::Width, 1));
        ASSERT_GT(groupRight, 100);
        EXPECT_TRUE(lineAt(10));
        EXPECT_TRUE(lineAt(90));
        EXPECT_FALSE(lineAt(groupRight + 30)) << "under C's caption";
        EXPECT_FALSE(lineAt(groupRight + 80));
        if (Styled()) {
            // With visual styles the line keeps clear of the group's ends, 2 pixels at the left and 4 at the right.
            EXPECT_FALSE(lineAt(1)) << "left of the line";
            EXPECT_TRUE(lineAt(2)) << "the line's left end";
            EXPECT_TRUE(lineAt(groupRight - 5)) << "the line's right end";
            EXPECT_FALSE(lineAt(groupRight - 4)) << "right of the line";
        }
    }
}

} // namespace
