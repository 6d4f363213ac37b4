/*
 * Checks how colours are resolved, mixed and adjusted, how brushes are shared by colour, and how a
 * background chooses between a solid, gradient, image or handed-over brush. Most tests judge a
 * brush by its effect: it fills a small canvas whose pixels are read back as colours or letters.
 * Sharing is judged by comparing records and by asking Windows whether a handle still names an
 * object. The exit-jump test runs in a child process, because its program ends the process.
 */
#include "support/canvas.h"
#include "support/child_process.h"
#include "support/compiled_module.h"
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/slots.h"
#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/background_brush.h>
#include <morvane/brushes.h>
#include <morvane/close_down.h>
#include <morvane/modules.h>
#include <morvane/properties.h>
#include <morvane/standard_library.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace {

// A COLORREF keeps red in its lowest byte and blue in its third, so the hexadecimal digits read
// blue, green, red.
constexpr ColourValue red = 0x0000FF;
constexpr ColourValue blue = 0xFF0000;

// Fills a single pixel and reads it back. A brush that paints nothing leaves Canvas::untouched,
// which callers can tell from a painted colour.
COLORREF Painted(HBRUSH brush)
{
    const Canvas canvas{1, 1};
    FillRect(canvas.dc(), &canvas.area, brush);
    return canvas.At(0, 0);
}

TEST(Colours, BlendAndAdjust)
{
    // The top byte is replaced by 0x02, the mark of a PALETTERGB value; the three colour bytes
    // stay.
    EXPECT_EQ(ResolveColour(0x7F123456), 0x02123456u);
    EXPECT_EQ(ResolveColour(SystemColour(COLOR_HIGHLIGHT)), GetSysColor(COLOR_HIGHLIGHT));
    // Each channel goes 25 percent of the way to the second colour: red 200 - 100 * 25 / 100 =
    // 175, green 0 + 40 * 25 / 100 = 10.
    EXPECT_EQ(BlendColours(RGB(200, 0, 100), RGB(100, 40, 100), 25), RGB(175, 10, 100));
    // Percentages beyond either end are held to 0 and 100, so 150 gives the whole second colour
    // and -5 the whole first.
    EXPECT_EQ(BlendColours(red, blue, 150), COLORREF{blue});
    EXPECT_EQ(BlendColours(red, blue, -5), COLORREF{red});
    EXPECT_EQ(AdjustColour(0x123456, 0, 0), 0x123456u);
    EXPECT_EQ(AdjustColour(red, 100, 0), RGB(255, 255, 255));
    // Without saturation, red becomes the grey midway between its highest and lowest channel: (255
    // + 0) / 2, rounded down to 127.
    EXPECT_EQ(AdjustColour(red, 0, -100), RGB(127, 127, 127));
}

TEST(Brushes, OneBrushServesAllUsersOfAColourUntilTheLastGoes)
{
    auto first = std::make_unique<ColourTriple>();
    ColourTriple second;
    first->SetColour(0, 0x102030);
    second.SetColour(2, 0x102030);
    ASSERT_EQ(first->Entry(0), second.Entry(2));

    // The bare handle is copied out because it is used after the triple it came from has gone, and
    // again after its last user has gone.
    const HBRUSH brush = *first->Entry(0);
    first.reset();
    EXPECT_EQ(Painted(brush), 0x102030u);
    second.SetColour(2, NoColour);
    // GetObjectType gives 0 for a handle that no longer names an object, which shows that clearing
    // the last entry deleted the brush.
    EXPECT_EQ(GetObjectType(brush), 0u);
}

// An exit jump made on another thread stops the main thread wherever it is, and the main thread then runs the exit
// procedures. Stopped while it changed the brush cache under the cache's lock, it would leave the lock held, and a
// thread that shares brushes meanwhile, which the exit procedure waits for, would wait for it for ever.
std::atomic<bool> sharing = false;
std::atomic<bool> stopSharing = false;
// Deleted by the exit procedure, since the function that creates it never returns.
TestThread* sharer = nullptr;

// Runs as the main program: one thread shares brushes, a second makes the exit jump, and the main
// thread shares brushes until the jump stops it.
void ShareBrushesUntilStopped()
{
    sharer = new TestThread{[] {
        for (int round = 0; !stopSharing; ++round) {
            // The 64 colours here and the 64 of the main loop do not overlap, so neither thread
            // keeps the other's brush in use: each brush goes at the end of its round, and the
            // cache gains and loses records all the time.
            const SharedBrush brush{static_cast<ColourValue>(0x100000 + round % 64)};
            sharing = true;
        }
    }};
    Mor$RESUME(Mor$START(
        [] {
            // Holds the jump back until the other thread has had its first brush, so that the
            // cache is in use when the main thread is stopped.
            while (!sharing)
                Sleep(0);
            RTLExitJump(6);
        },
        0));
    for (int round = 0;; ++round)
        const SharedBrush brush{static_cast<ColourValue>(0x200000 + round % 64)};
}

TEST(Brushes, AreLeftFreeByAnExitJumpThatStopsTheMainThreadFromAnother)
{
    const auto program = [] {
        EndIfHung();
        (new CompiledModule{{}})->RegisterAsProgram();
        StdAtExit([] {
            // The flag comes before the delete: the thread's loop ends on nothing else, and the
            // delete waits for the thread.
            stopSharing = true;
            delete sharer;
            Trace("exited ");
        });
        ExitProcess(__sysstart(ShareBrushesUntilStopped));
    };
    // The exit code is the number given to the exit jump, and the trace shows that the exit
    // procedure got past its wait.
    EXPECT_CHILD(program(), 6, "exited ");
}

TEST(Brushes, SystemColoursFollowAChange)
{
    const int index = COLOR_INFOBK;
    const COLORREF before = GetSysColor(index);
    const SharedBrush shared{SystemColour(index)};
    BlendBrush blend{SystemColour(index), 0, false};
    EXPECT_EQ(Painted(*shared.get()), before);
    // Makes the mixed brush from the old colour, so that the later check needs it to be made anew.
    blend.GetBrush();

    const COLORREF after = RGB(20, 41, 60);
    SetSysColors(1, &index, &after);
    // Tells the cache of the change, which has to be in force by then for the new colour to be
    // found.
    BrushCache::SysColourChanged();
    EXPECT_EQ(Painted(*shared.get()), after);
    EXPECT_EQ(Painted(*StockSysBrushes.infoBackground), after);
    // An even mixture with black halves each channel, and 41 / 2 is rounded down to 20.
    EXPECT_EQ(Painted(blend.GetBrush()), RGB(10, 20, 30));
    // The colour was changed for the whole desktop, so the old one is put back. The checks above
    // are EXPECTs, which go on after a failure and so still lead here.
    SetSysColors(1, &index, &before);
}

TEST(Brushes, TheStockBrushesAreThoseOfTheirSystemColours)
{
    const auto& stock = StockSysBrushes;
    // The numbers are the indexes that GetSysColor and GetSysColorBrush take.
    const std::pair<BrushDescriptor*, int> expected[] = {
        {stock.windowFrame, 6},      {stock.window, 5},        {stock.windowText, 8},      {stock.buttonFace, 15},
        {stock.buttonHighlight, 20}, {stock.buttonShadow, 16}, {stock.buttonText, 18},     {stock.highlightText, 14},
        {stock.highlight, 13},       {stock.greyText, 17},     {stock.infoBackground, 24}, {stock.secondShadow, 16},
        {stock.light3D, 22}};
    for (const auto& [brush, index] : expected) {
        ASSERT_NE(brush, nullptr) << index;
        EXPECT_EQ(static_cast<HBRUSH>(*brush), GetSysColorBrush(index)) << index;
        EXPECT_EQ(brush->rgb(), GetSysColor(index)) << index;
        EXPECT_FALSE(brush->IsNull()) << index;
    }
    // Both stand for index 16 and so have the same handle, yet each has a record of its own.
    EXPECT_NE(stock.secondShadow, stock.buttonShadow);
}

TEST(Brushes, NoColourPaintsNothing)
{
    const SharedBrush none{LOGBRUSH{BS_SOLID, CLR_INVALID, 0}};
    EXPECT_TRUE(none->IsNull());
    EXPECT_EQ(Painted(*none.get()), Canvas::untouched);
    EXPECT_EQ(Painted(BlendBrush(red, NoColour, false).GetBrush()), Canvas::untouched);
    // Only a solid brush reports its colour; a hatched one gives 0 although its description says
    // red.
    EXPECT_EQ(SharedBrush(LOGBRUSH{BS_HATCHED, red, HS_CROSS})->rgb(), 0u);
}

TEST(ColourTriple, ServesItsThreeProperties)
{
    ColourTriple colours;
    // The property is left on the stack as text, and the comma operator makes the popped text the
    // result.
    const auto read = [&](int property) { return colours.PushProperty(property), Pop(); };
    EXPECT_TRUE(colours.SetProperty(Prop::SelectedColor, "255"));
    // Setting the value already held reports false, as nothing changes; the next two numbers lie
    // just outside the three properties and are refused.
    EXPECT_FALSE(colours.SetProperty(Prop::SelectedColor, "255"));
    EXPECT_FALSE(colours.SetProperty(Prop::Color - 1, "1"));
    EXPECT_FALSE(colours.SetProperty(Prop::Color + 3, "1"));
    // This is 0x8000000F as a signed number: the system colour mark with index 15, COLOR_BTNFACE.
    EXPECT_TRUE(colours.SetProperty(Prop::Color, "-2147483633"));
    EXPECT_EQ(read(Prop::SelectedColor), "255");
    EXPECT_EQ(read(Prop::Color), "-2147483633");
    EXPECT_EQ(colours.GetRGB(0), GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(colours.SetProperty(Prop::SelectedColor, "-1"));
    EXPECT_EQ(read(Prop::SelectedColor), "-1");
    EXPECT_EQ(colours.GetRGB(1), CLR_INVALID);
}

TEST(BackgroundBrush, ChoosesItsKind)
{
    using enum BackgroundKind;
    // Sets the gradient through slot 7, a different way in from the constructor used by the other
    // cases.
    const auto gradient = [](ColourValue first, ColourValue second) {
        BackgroundBrush background;
        CallSlot<void>(&background, 7, first, second, GradientType::Down);
        return background;
    };
    // A gradient needs two different colours. With one missing or both equal it becomes solid, and
    // both getters then give the colour that is left: {NoColour, blue, 1} reads back as blue and
    // blue. Type 0 is solid in the first colour and forgets the second.
    const struct {
        BackgroundBrush background;
        BackgroundKind kind;
        ColourValue first, second;
    } cases[] = {
        {{NoColour, blue, 1}, Solid, blue, blue},   {{NoColour, NoColour, 1}, None, NoColour, NoColour},
        {{red, blue, 0}, Solid, red, red},          {{red, blue, 3}, Gradient, red, blue},
        {gradient(red, red), Solid, red, red},      {gradient(red, NoColour), Solid, red, red},
        {gradient(NoColour, red), Solid, red, red}, {gradient(blue, red), Gradient, blue, red},
    };
    for (const auto& [background, kind, first, second] : cases) {
        EXPECT_EQ(background.Kind(), kind);
        EXPECT_EQ(background.GetFirstColour(), first);
        EXPECT_EQ(background.GetSecondColour(), second);
    }
    // Both are solid red, one made with type 0 and one from a gradient of equal colours: equality
    // goes by the outcome, not by the way there.
    EXPECT_TRUE(cases[2].background.Equals(&cases[4].background));
    EXPECT_FALSE(cases[0].background.Equals(&cases[4].background));
    EXPECT_FALSE(cases[3].background.Equals(&cases[7].background));
    // A gradient cannot be expressed as one brush handle, so the stock brush that paints nothing
    // stands in.
    EXPECT_EQ(cases[3].background.GetBrush(), GetStockObject(NULL_BRUSH));
}

TEST(BackgroundBrush, GradientsRunInTheirDirections)
{
    // The corners clockwise from the top left, then the centre: first colour, second colour or their mixture.
    const char* const expected[] = {"RRBBm", "RBBRm", "RRRRB", "RRRRB", "RmBmm", "mBmRm", "mRmBm", "BmRmm"};
    for (int type = 1; type <= 8; ++type) {
        // An odd side gives the canvas a true centre pixel, (20, 20).
        const Canvas canvas{41, 41};
        BackgroundBrush{red, blue, type}.Fill(canvas.dc(), &canvas.area);
        std::string seen;
        for (const POINT at : {POINT{1, 1}, {39, 1}, {39, 39}, {1, 39}, {20, 20}}) {
            // Pure red gives 255, pure blue -255 and an even mixture about 0, so the limit of 150
            // leaves room for the ends being slightly mixed one pixel inside the edge.
            const int redness = GetRValue(canvas.At(at.x, at.y)) - GetBValue(canvas.At(at.x, at.y));
            seen += redness > 150 ? 'R' : redness < -150 ? 'B' : 'm';
        }
        EXPECT_EQ(seen, expected[type - 1]) << "type " << type;
    }
}

TEST(BackgroundBrush, TilesAnImage)
{
    const std::string tile = RunOwnFile("tile.bmp");
    std::ofstream{tile, std::ios::binary} << BmpFile("RG/BY", 24);
    BackgroundBrush background;
    background.SetImage(tile.c_str());
    // With the file gone before anything is painted, the image must have been loaded by SetImage.
    DeleteFileA(tile.c_str());
    EXPECT_STREQ(background.GetImageName(), tile.c_str());

    const Canvas canvas{4, 3};
    background.Frame(canvas.dc(), &canvas.area);
    // Frame paints only the outermost pixels, so the two inner ones of the middle row stay
    // untouched. The tile is two pixels high, so the third row repeats the first.
    EXPECT_EQ(canvas.Letters(), "RGRG/B..Y/RGRG");
    background.Fill(canvas.dc(), &canvas.area);
    EXPECT_EQ(canvas.Letters(), "RGRG/BYBY/RGRG");

    background.SetImage("");
    EXPECT_EQ(background.Kind(), BackgroundKind::Image);
    EXPECT_EQ(background.GetImageName(), nullptr);
}

} // namespace

namespace {

// The caller may delete its brush once it has handed it over; the background still paints the pattern.
TEST(BackgroundBrush, KeepsAHandedOverPatternWhenTheCallerDeletesItsBrush)
{
    // A packed bitmap: header, colour table and pixels in one block. RGBQUAD starts with blue, so
    // the first entry is red. Each row of eight one-bit pixels is padded to 32 bits.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
        DWORD rows[8];
    } dib{{sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 255, 0}, {255, 0, 0, 0}}, {}};
    // Bottom-up rows of eight pixels: red (index 0) on odd rows, blue (index 1) on even ones.
    for (int row = 0; row < 8; row += 2)
        dib.rows[row] = 0xFF;
    const HBRUSH brush = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
    ASSERT_NE(brush, nullptr);
    BackgroundBrush background;
    CallSlot<void>(&background, 1, brush);
    DeleteObject(brush);
    // Wipes the source pixels and colours too, so a pattern still read from them could not come
    // out red and blue.
    dib = {};
    EXPECT_EQ(background.Kind(), BackgroundKind::OtherBrush);

    const Canvas canvas{40, 40};
    background.Fill(canvas.dc(), &canvas.area);
    // Counted from the top, canvas row 0 is bitmap row 7, which is red, and row 1 is bitmap row 6,
    // which is blue. Points past 7 lie in repeats of the tile: 34 % 8 = 2, red again.
    for (const POINT at : {POINT{0, 0}, {9, 2}, {4, 8}, {35, 34}})
        EXPECT_EQ(canvas.At(at.x, at.y), RGB(255, 0, 0)) << at.x << "," << at.y;
    for (const POINT at : {POINT{0, 1}, {9, 3}, {4, 9}, {36, 33}})
        EXPECT_EQ(canvas.At(at.x, at.y), RGB(0, 0, 255)) << at.x << "," << at.y;
}

} // namespace
