// The frames, button faces, bit set and visual-styles layer that the controls share, drawn into a bitmap of their
// own. Expected pixels are the system's colours, and their averages worked out by hand.
#include "controls/common/borders.h"
#include "controls/common/button_painters.h"
#include "window/themes/themes.h"

#include "support/canvas.h"
#include "support/not_here.h"

#include <morvane/bit_set.h>
#include <morvane/properties.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The tests paint real frames, button faces and themed parts into a small in-memory canvas, then
// read pixels back and compare them with expected strips. The helpers below turn a row or column
// into a list of colours and build the expected list from runs, so one comparison covers a whole
// edge with its corners. Many calls also shrink the rectangle they are given to the interior left
// over, and that is checked as text. A pixel still equal to this constant was never painted, which
// is how the tests show that something was left alone.
constexpr COLORREF Blank = Canvas::untouched;

// The colours along a row or a column, from `from` up to `to`.
std::vector<COLORREF> Row(const Canvas& canvas, int y, int from, int to)
{
    std::vector<COLORREF> colours;
    for (int x = from; x < to; ++x)
        colours.push_back(canvas.At(x, y));
    return colours;
}

std::vector<COLORREF> Column(const Canvas& canvas, int x, int from, int to)
{
    std::vector<COLORREF> colours;
    for (int y = from; y < to; ++y)
        colours.push_back(canvas.At(x, y));
    return colours;
}

// Read from the system at run time, so expectations follow the colour scheme of the machine
// instead of fixed values.
COLORREF Sys(int index)
{
    return GetSysColor(index);
}

// Each channel is halved on its own with integer division, which rounds down: 255 and 200 give
// 227. Expected shades match exactly only if the painter rounds the same way.
COLORREF Average(COLORREF a, COLORREF b)
{
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

// Runs of equal colours, as {count, colour}.
std::vector<COLORREF> Runs(std::initializer_list<std::pair<int, COLORREF>> runs)
{
    std::vector<COLORREF> colours;
    // The counts must add up to the length of the strip being compared, since vectors of different
    // lengths are never equal.
    for (const auto& [count, colour] : runs)
        colours.insert(colours.end(), count, colour);
    return colours;
}

// RECT has no equality operator of its own; text gives one, and a failure then prints the
// coordinates.
std::string Text(const RECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

TEST(BitSet, GrowsByWholeBytesAndKeepsItsFlags)
{
    BitSet set;
    EXPECT_EQ(set.bytes, 0u);
    set.Grow(1);
    EXPECT_EQ(set.bytes, 1u);
    set.Set(7, 5);
    EXPECT_EQ(set.IsSet(7), 1) << "any non-zero sets";
    set.Grow(8);
    EXPECT_EQ(set.bytes, 1u);
    set.Grow(9);
    ASSERT_EQ(set.bytes, 2u);
    EXPECT_EQ(set.bits[1], 0) << "the new byte is clear";
    // Flag 7 is the top bit of byte 0, so flags count up from the lowest bit. Growing to 9 must
    // carry this byte over.
    EXPECT_EQ(set.bits[0], 0x80);
    set.Grow(4);
    EXPECT_EQ(set.bytes, 2u) << "never shrinks";
    // Flag 9 is bit 1 of the second byte, the one that the growth to 9 added.
    set.Toggle(9);
    EXPECT_EQ(set.IsSet(9), 1);
    set.Toggle(9);
    EXPECT_EQ(set.IsSet(9), 0);
    set.Set(7, 0);
    EXPECT_EQ(set.bits[0], 0);
}

TEST(Bevel, StylesConvertAndFollowTheSignsOfTheWidths)
{
    // One hex digit per side: left, top, right, bottom. The sign picks raised or sunken and the
    // size does not matter, so -3 and -1 give the same outer bits. The rings combine by OR: outer
    // 1 is 0x1122, inner -1 adds 0x8844, together 0x9966. An outer width of 0 gives no style at
    // all, even with an inner width of 3.
    const struct {
        int outer, inner;
        std::uint32_t programLayout;
    } cases[] = {{0, 3, 0},       {2, 0, 0x1122},   {1, 1, 0x55AA}, {1, -1, 0x9966},
                 {-1, 0, 0x2211}, {-3, -1, 0xAA55}, {-1, 2, 0x6699}};
    for (const auto& row : cases)
        EXPECT_EQ(DefaultBevelStyle(row.outer, row.inner), ConvertBevelStyle(row.programLayout))
            << row.outer << " " << row.inner;
    // Worked through: 0x1F1234 is cut to 0x1234, and the upper byte 0x12 stays. In the lower byte
    // each digit swaps its two-bit halves: 3 (0011) becomes C (1100) and 4 (0100) becomes 1
    // (0001).
    EXPECT_EQ(ConvertBevelStyle(0x1F1234), 0x12C1u) << "the sides swap halves; bits above 15 go";
    EXPECT_EQ(MakeBorderStyle(1, 2, 3, 4), 0x1234u);
}

TEST(Bevel, ASunkenFrameOfTwoPixelsShowsShadowAboveAndHighlightBelow)
{
    Canvas canvas{20, 20};
    RECT rect{2, 2, 18, 18};
    // The last two arguments are the inner width and then the outer one, the reverse of
    // DefaultBevelStyle. Here the inner ring is absent and the outer one is two pixels, sunken.
    PaintBevelFrameColoured(canvas.dc(), 0, NoColour, rect, 0, -2);
    EXPECT_EQ(Text(rect), "4,4,16,16");
    const COLORREF shadow = Sys(COLOR_BTNSHADOW), light = Sys(COLOR_BTNHIGHLIGHT);
    // The right and bottom sides win the corners they share with the left and top: the lowest
    // pixel of the left edge is already highlight.
    EXPECT_EQ(Column(canvas, 2, 2, 18), Runs({{15, shadow}, {1, light}}));
    // The second line of the ring is mitred: x = 2 to 15 is shadow, and both pixels of the right
    // side, 16 and 17, are highlight.
    EXPECT_EQ(Row(canvas, 3, 2, 18), Runs({{14, shadow}, {2, light}}));
    EXPECT_EQ(Row(canvas, 17, 2, 18), Runs({{16, light}}));
    EXPECT_EQ(canvas.At(1, 1), Blank);
    EXPECT_EQ(canvas.At(10, 10), Blank) << "without a colour the interior is left alone";
}

TEST(Bevel, ARaisedColouredFrameOfTwoRingsShadesItsOwnColour)
{
    constexpr COLORREF face = RGB(200, 100, 0);
    Canvas canvas{10, 10};
    RECT rect{0, 0, 10, 10};
    PaintBevelFrameColoured(canvas.dc(), 0, face, rect, 1, 1);
    EXPECT_EQ(Text(rect), "2,2,8,8");
    const COLORREF highlight = Sys(COLOR_BTNHIGHLIGHT), frame = Sys(COLOR_WINDOWFRAME);
    // Only the inner ring is blended with the face colour; the outer ring keeps the plain system
    // colours.
    const COLORREF light = Average(highlight, face), shadow = Average(frame, face);
    EXPECT_EQ(Row(canvas, 0, 0, 10), Runs({{9, highlight}, {1, frame}}));
    EXPECT_EQ(Row(canvas, 1, 0, 10), Runs({{1, highlight}, {7, light}, {1, shadow}, {1, frame}}));
    EXPECT_EQ(Column(canvas, 1, 0, 10), Runs({{1, highlight}, {7, light}, {1, shadow}, {1, frame}}));
    EXPECT_EQ(Row(canvas, 8, 0, 10), Runs({{1, highlight}, {8, shadow}, {1, frame}}));
    EXPECT_EQ(Row(canvas, 9, 0, 10), Runs({{10, frame}}));
    EXPECT_EQ(Row(canvas, 5, 2, 8), Runs({{6, face}}));
}

TEST(Bevel, WidthsThatTheStyleNeedsAreOnePixelAndABareSideStillGivesWay)
{
    constexpr COLORREF face = RGB(0, 0, 200);
    Canvas canvas{12, 12};
    // In the program's layout: left and top a raised outer and inner ring, right and bottom none.
    RECT rect{0, 0, 12, 12};
    BevelRecord bevel;
    // The property takes its value as decimal text, in the program's layout, so it passes through
    // the conversion. No widths are set, which leaves the style alone to decide them.
    ASSERT_TRUE(bevel.SetProperty(Prop::BevelStyle, "21760")); // 0x5500
    bevel.Paint(canvas.dc(), face, rect);
    // Left and top lose two pixels, one for each ring. Right and bottom draw nothing yet lose one,
    // so column 11 stays unpainted and the face fill ends at column 10.
    EXPECT_EQ(Text(rect), "2,2,11,11") << "the rings are one pixel; a bare side loses the outer width";
    EXPECT_EQ(canvas.At(0, 6), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(canvas.At(1, 6), Average(Sys(COLOR_BTNHIGHLIGHT), face));
    EXPECT_EQ(canvas.At(11, 6), Blank);
    EXPECT_EQ(canvas.At(10, 6), face);

    Canvas bare{8, 8};
    RECT plain{0, 0, 8, 8};
    // Inner width 3 with outer width 0: the rectangle keeps its size, but the interior is still
    // filled.
    PaintBevelFrameColoured(bare.dc(), 0, face, plain, 3, 0);
    EXPECT_EQ(Text(plain), "0,0,8,8") << "no outer width, no frame";
    EXPECT_EQ(Row(bare, 0, 0, 8), Runs({{8, face}}));
}

TEST(Bevel, ThinFramesKeepTheirRectangleOnRequestAndIgnoreTheOrderOfCorners)
{
    const std::uint32_t raised = ConvertBevelStyle(0x1122);
    Canvas first{10, 10}, second{10, 10};
    RECT rect{1, 1, 9, 9};
    BorderBrushes brushes;
    // BorderOnly is what keeps the rectangle as it was; the same style without it, further down,
    // shrinks the rectangle by one pixel on each side.
    PaintThinFrame(first.dc(), raised | BorderOnly, brushes, rect);
    EXPECT_EQ(Text(rect), "1,1,9,9");
    // The same frame with its corners given bottom right first; it must come out identical pixel
    // for pixel.
    PaintBorderBetween(second.dc(), raised | BorderOnly, NoColour, 9, 9, 1, 1);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(Row(first, y, 0, 10), Row(second, y, 0, 10)) << "row " << y;
    EXPECT_EQ(first.At(1, 5), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(first.At(8, 5), Sys(COLOR_WINDOWFRAME));

    RECT filled{1, 1, 9, 9};
    PaintBorder(first.dc(), raised, RGB(0, 200, 0), filled);
    EXPECT_EQ(Text(filled), "2,2,8,8");
}

TEST(Bevel, AZigzagBandSwingsOutAndBackByItsAmplitude)
{
    Canvas canvas{30, 27};
    // Only the left ring, a raised one, so that each segment shows where it starts.
    PaintZigzagBand(canvas.dc(), 0x1000, {10, 0, 14, 27}, true, 2, 3);
    // Nine segments of three pixels fill the height of 27. A full swing takes eight of them, out
    // to +2, back through 0 to -2, so the ninth is at 0 again.
    const int offsets[] = {0, 1, 2, 1, 0, -1, -2, -1, 0};
    for (int segment = 0; segment < 9; ++segment) {
        // Samples the middle line of each segment. The pixel to its left must be blank, which
        // proves that the ring starts exactly at x.
        const int y = segment * 3 + 1, x = 10 + offsets[segment];
        EXPECT_EQ(canvas.At(x, y), Sys(COLOR_BTNHIGHLIGHT)) << "segment " << segment;
        EXPECT_EQ(canvas.At(x - 1, y), Blank) << "segment " << segment;
    }
}

TEST(ButtonFace, PushedFlatIsOneShadowRingAndPressedIsASunkenBevel)
{
    const ButtonPaintFlags bevel = FaceFlag::AllSides | FaceFlag::Edge | FaceFlag::Bevel;
    // Sides are sampled at their middles, away from the corners, and the inner ring one pixel
    // further in. Pressed is the plain bevel with its light and dark sides exchanged; SoftBevel
    // swaps only the two light shades at the top and left. A lone top side moves only the top of
    // the rectangle.
    const struct {
        ButtonPaintFlags flags;
        COLORREF top, left, right, bottom, innerTop, innerRight;
        const char* interior;
    } cases[] = {
        {bevel | FaceFlag::Pushed, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW),
         Sys(COLOR_BTNSHADOW), Blank, Blank, "1,1,9,9"},
        {bevel | FaceFlag::Pressed, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT),
         Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW), Sys(COLOR_3DLIGHT), "2,2,8,8"},
        {bevel, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DDKSHADOW),
         Sys(COLOR_3DLIGHT), Sys(COLOR_BTNSHADOW), "2,2,8,8"},
        {bevel | FaceFlag::SoftBevel, Sys(COLOR_3DLIGHT), Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW),
         Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW), "2,2,8,8"},
        {FaceFlag::TopSide | FaceFlag::Edge, Sys(COLOR_BTNHIGHLIGHT), Blank, Blank, Blank, Blank, Blank, "0,1,10,10"},
    };
    for (const auto& row : cases) {
        Canvas canvas{10, 10};
        RECT rect{0, 0, 10, 10};
        DrawButtonFrame(canvas.dc(), &rect, row.flags);
        EXPECT_EQ(Text(rect), row.interior) << std::hex << row.flags;
        EXPECT_EQ(canvas.At(5, 0), row.top) << std::hex << row.flags;
        EXPECT_EQ(canvas.At(0, 5), row.left) << std::hex << row.flags;
        EXPECT_EQ(canvas.At(9, 5), row.right) << std::hex << row.flags;
        EXPECT_EQ(canvas.At(5, 9), row.bottom) << std::hex << row.flags;
        EXPECT_EQ(canvas.At(5, 1), row.innerTop) << std::hex << row.flags;
        EXPECT_EQ(canvas.At(8, 5), row.innerRight) << std::hex << row.flags;
    }
}

TEST(ButtonFace, ASmallArrowIsDrawnByHandAndALargeOneByTheSystem)
{
    // 16 by 16, pointing down: the width rounds down to 14, so the tip is at (7, 12) and the base runs along y = 3
    // from x = 3 to x = 11.
    Canvas small{16, 16};
    const RECT box{0, 0, 16, 16};
    ArrowButtonPainter{nullptr, Arrow::Down, nullptr}.Paint(small.dc(), &box, 0);
    const COLORREF text = Sys(COLOR_BTNTEXT), face = Sys(COLOR_BTNFACE);
    EXPECT_EQ(small.At(0, 0), face);
    EXPECT_EQ(small.At(7, 12), text);
    EXPECT_EQ(small.At(7, 13), face);
    EXPECT_EQ(Row(small, 3, 2, 13), Runs({{1, face}, {9, text}, {1, face}}));
    // Painted over the first arrow on the same canvas, so the grey pixel also shows that the
    // second paint replaces the first.
    ArrowButtonPainter{nullptr, Arrow::Down, nullptr}.Paint(small.dc(), &box, FaceFlag::Disabled);
    EXPECT_EQ(small.At(7, 8), Sys(COLOR_GRAYTEXT));

    Canvas large{20, 20}, system{20, 20};
    const RECT tall{0, 0, 20, 20};
    ArrowButtonPainter{nullptr, Arrow::Up, nullptr}.Paint(large.dc(), &tall, FaceFlag::Pressed);
    // DrawFrameControl takes a rectangle that is not const, hence the copy.
    RECT reference = tall;
    DrawFrameControl(system.dc(), &reference, DFC_SCROLL, DFCS_SCROLLUP | DFCS_FLAT | DFCS_PUSHED);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(Row(large, y, 0, 20), Row(system, y, 0, 20)) << "row " << y;
}

// The box around the pixels in the colour; empty when there are none.
RECT BoxOf(const Canvas& canvas, COLORREF colour, const RECT& within)
{
    // Starts inside out, so the first match sets all four sides and no match leaves a box that
    // IsRectEmpty reports as empty. Right and bottom are exclusive: a single match at (7, 9) gives
    // 7,9,8,10.
    RECT box{within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y) {
        for (int x = within.left; x < within.right; ++x) {
            if (canvas.At(x, y) == colour)
                box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                       std::max<LONG>(box.bottom, y + 1)};
        }
    }
    return box;
}

TEST(ButtonFace, ANavigationIconShiftsWhenItsButtonIsPressed)
{
    // The search stays four pixels inside the button, so black in its edge cannot be taken for the
    // icon.
    const RECT button{0, 0, 40, 40}, inside{4, 4, 36, 36};
    Canvas normal{40, 40}, pressed{40, 40};
    IconButtonPainter{nullptr, ButtonIcon::Back, nullptr}.Paint(normal.dc(), &button, false, false);
    IconButtonPainter{nullptr, ButtonIcon::Back, nullptr}.Paint(pressed.dc(), &button, true, false);
    RECT drawn = BoxOf(normal, RGB(0, 0, 0), inside);
    ASSERT_FALSE(IsRectEmpty(&drawn)) << "the icon shows";
    OffsetRect(&drawn, 1, 1);
    EXPECT_EQ(Text(BoxOf(pressed, RGB(0, 0, 0), inside)), Text(drawn));
}

TEST(Themes, ClassesOutOfRangeHaveNoThemeAndEmptyHandlesNeedNoWork)
{
    for (const auto themeClass : {ThemeClass::None, static_cast<ThemeClass>(12), static_cast<ThemeClass>(-1)}) {
        EXPECT_EQ(ThemeOpen(GetDesktopWindow(), themeClass), nullptr);
        // The handle is null here as well, but a null handle with a valid class succeeds below, so
        // it is the class that makes this fail.
        EXPECT_FALSE(ThemeReset(nullptr, themeClass));
    }
    EXPECT_TRUE(ThemeClose(nullptr));
    EXPECT_TRUE(ThemeReset(nullptr, ThemeClass::Button));
    Canvas canvas{4, 4};
    const RECT rect{0, 0, 4, 4};
    EXPECT_FALSE(ThemeDrawBackground(nullptr, canvas.dc(), 1, 1, &rect, nullptr)) << "the caller paints classic";
    EXPECT_EQ(canvas.At(1, 1), Blank);
}

TEST(Themes, AClipThatMissesDrawsNothingAndOneThatMeetsLimitsTheDrawing)
{
    const HTHEME theme = ThemeOpen(GetDesktopWindow(), ThemeClass::Button);
    if (!theme)
        return NotRunHere("the system draws no visual styles here");
    const RECT rect{0, 0, 20, 20}, misses{30, 30, 40, 40}, meets{5, 5, 10, 10}, empty{};
    const Canvas missed{20, 20}, met{20, 20};
    // Nothing is drawn, yet the result is true: false would tell the caller to paint the classic
    // look instead.
    EXPECT_TRUE(ThemeDrawBackground(theme, missed.dc(), BP_PUSHBUTTON, PBS_NORMAL, &rect, &misses));
    EXPECT_EQ(missed.At(7, 7), Blank);
    EXPECT_TRUE(ThemeDrawBackground(theme, met.dc(), BP_PUSHBUTTON, PBS_NORMAL, &rect, &meets));
    EXPECT_NE(met.At(7, 7), Blank);
    // This point lies inside the rectangle but outside the clip.
    EXPECT_EQ(met.At(15, 15), Blank);
    // An empty clip is handed on as it is, and the system decides.
    EXPECT_TRUE(ThemeDrawBackground(theme, met.dc(), BP_PUSHBUTTON, PBS_NORMAL, &rect, &empty));
    EXPECT_TRUE(ThemeClose(theme));
}

} // namespace
