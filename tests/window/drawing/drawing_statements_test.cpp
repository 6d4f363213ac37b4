// The drawing statements through the DLL: what they leave in a window's drawing and in a report's pages.
#include "../../reports/report_files.h"
#include "support/canvas.h"
#include "support/pictures/picture_files.h"
#include "support/queues.h"
#include "support/run_files.h"
#include "support/language_threads.h"
#include "support/window/painted_letters.h"
#include "support/window/window_script.h"

#include "images/comments/meta_comments.h"

#include <morvane/drawing.h>
#include <morvane/graphic_object.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <tuple>

namespace {

using namespace decl;

constexpr ColourValue Red = RGB(255, 0, 0);
constexpr ColourValue Blue = RGB(0, 0, 255);
constexpr ColourValue Yellow = RGB(255, 255, 0);

std::string Painted(const Opened& window, std::initializer_list<POINT> points)
{
    return PaintedLetters(HwndOf(window), points);
}

Node White(const auto&... parts)
{
    return Window("Drawing", Pixels, At(0, 0, 200, 120), Color(ColourOfLetter('W')), parts...);
}

GraphicObject& DrawingOf(const Opened& window)
{
    return *ScreenOf(window).getmetatarget();
}

using Bounds = std::tuple<long, long, long, long>;

std::vector<Bounds> MarkerBounds(GraphicObject& drawing)
{
    std::vector<Bounds> bounds;
    drawing.ForEachMarker([&](const ObjectMarker& marker) {
        bounds.emplace_back(marker.bounds.left, marker.bounds.top, marker.bounds.right, marker.bounds.bottom);
    });
    return bounds;
}

std::vector<ColourValue> MarkerFills(GraphicObject& drawing)
{
    std::vector<ColourValue> fills;
    drawing.ForEachMarker([&](const ObjectMarker& marker) { fills.push_back(marker.fillColour); });
    return fills;
}

void Annotated(const char* annotation = "")
{
    Mor$PushCString(annotation);
}

// What lies on the value stack under a statement's texts must still be there after it.
std::string Beneath()
{
    char text[32] = {};
    Mor$PopCString(text, sizeof text);
    return text;
}

TEST(DrawingStatements, BlankRemovesTheFirstOfTwoBoxesAndTheSecondSurvivesARepaint)
{
    const Opened window{White()};
    Mor$SETPENCOLOR(NoColour);
    Annotated();
    Mor$BOX(10, 10, 30, 30, Red, 0);
    Annotated();
    Mor$BOX(60, 10, 30, 30, Blue, 0);
    const std::initializer_list<POINT> samples{{20, 20}, {70, 20}, {50, 20}};
    EXPECT_EQ(Painted(window, samples), "RBW");

    Mor$BLANK(5, 0, 5, 0, 40, 0, 40, 0);
    EXPECT_EQ(Painted(window, samples), "WBW");
    // A real repaint of the window, from the system.
    RedrawWindow(HwndOf(window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(Painted(window, samples), "WBW");
    EXPECT_EQ(MarkerFills(DrawingOf(window)).back(), Blue);

    Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);
    EXPECT_EQ(Painted(window, samples), "WWW");
    EXPECT_TRUE(MarkerBounds(DrawingOf(window)).empty());
}

TEST(DrawingStatements, WithoutATargetTheyPopTheirTextsAndDoNothing)
{
    ASSERT_EQ(Wsl$GetTargetWindow(), nullptr);
    EXPECT_EQ(static_cast<unsigned>(Mor$PENCOLOR()), 0x80000008u);
    EXPECT_EQ(Mor$PENWIDTH(), 0);
    Mor$SETPENWIDTH(4);
    EXPECT_EQ(Mor$PENWIDTH(), 0);
    Mor$SETPENSTYLE(PS_DOT);
    EXPECT_EQ(Mor$PENSTYLE(), 0);
    const std::pair<int, std::function<void()>> statements[] = {
        {1, [] { Mor$BOX(0, 0, 5, 5, Red, 0); }},
        {1, [] { Mor$LINE(0, 0, 5, 5, 0); }},
        {1, [] { Mor$ARC(0, 0, 5, 5, 0, 900, 0); }},
        {1, [] { Mor$POLYGON(0, nullptr, Red, 0); }},
        {1, [] { Mor$PIE(0, 0, 5, 5, 0, nullptr, 0, nullptr, 0, 0, 0, 0); }},
        {2, [] { Mor$SHOW(0, 0); }},
        {1, [] { Mor$StackTYPE(); }},
        {2, [] { Mor$IMAGE(0, 0, 0, 0, 0); }},
    };
    for (const auto& [texts, statement] : statements) {
        Mor$PushCString("beneath");
        for (int n = 0; n < texts; ++n)
            Mor$PushCString("text");
        statement();
        EXPECT_EQ(Beneath(), "beneath");
    }
    EXPECT_EQ(Wsl$DrawCopy(Canvas{1, 1}.dc()), 0);
}

TEST(DrawingStatements, MarkersHoldTheBoundsThatThePenAndTheDirectionGive)
{
    const Opened window{White()};
    GraphicObject& drawing = DrawingOf(window);
    Mor$SETPENWIDTH(3);
    EXPECT_EQ(Mor$PENWIDTH(), 3);
    Annotated();
    Mor$BOX(10, 20, 30, 40, NoColour, 0);
    Mor$SETPENWIDTH(0);
    Annotated();
    Mor$LINE(50, 10, -20, 5, 0);
    Annotated();
    Mor$BOX(100, 100, 0, 0, Red, 0);
    const std::int32_t triangle[] = {5, 5, 25, 5, 15, 30, 99};
    Annotated();
    Mor$POLYGON(7, triangle, Yellow, 0);
    Annotated();
    Mor$POLYGON(1, triangle, Yellow, 0);
    EXPECT_EQ(MarkerBounds(drawing),
              (std::vector<Bounds>{{7, 17, 43, 63}, {30, 10, 50, 15}, {100, 100, 101, 101}, {5, 5, 25, 30}}));
    EXPECT_EQ(Painted(window, {{15, 10}, {15, 28}, {3, 3}}), "YYW");
}

TEST(DrawingStatements, ThePenStyleDecidesWhetherALineShows)
{
    const Opened window{White()};
    Mor$SETPENCOLOR(Red);
    EXPECT_EQ(Mor$PENSTYLE(), PS_SOLID);
    Mor$SETPENSTYLE(PS_NULL);
    EXPECT_EQ(Mor$PENSTYLE(), PS_NULL);
    Annotated();
    Mor$LINE(10, 60, 100, 0, 0);
    Mor$SETPENSTYLE(PS_SOLID);
    Annotated();
    Mor$LINE(10, 70, 100, 0, 0);
    EXPECT_EQ(Painted(window, {{50, 60}, {50, 70}}), "WR");
}

TEST(DrawingStatements, ArcsChordsAndRoundBoxes)
{
    const Opened window{White()};
    GraphicObject& drawing = DrawingOf(window);
    Mor$SETPENCOLOR(Red);
    Annotated();
    Mor$ARC(10, 10, 40, 40, 450, 450, 0); // equal angles: an empty object
    EXPECT_EQ(MarkerBounds(drawing).size(), 1u);
    EXPECT_EQ(Painted(window, {{50, 30}, {30, 10}, {10, 30}, {30, 50}}), "WWWW");
    Annotated();
    Mor$ARC(10, 10, 41, 41, 0, 3600, 0); // a whole turn draws the whole outline
    EXPECT_EQ(Painted(window, {{50, 30}, {30, 10}, {10, 30}, {30, 50}, {30, 30}}), "RRRRW");
    Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);

    // The chord from 12 to 6 o'clock counterclockwise covers the left half.
    Mor$SETPENCOLOR(NoColour);
    Annotated();
    Mor$CHORD(100, 10, 40, 40, 900, 2700, Blue, 0);
    EXPECT_EQ(Painted(window, {{110, 30}, {130, 30}}), "BW");
    Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);
    Annotated();
    Mor$ROUNDBOX(10, 10, 100, 50, Blue, 0);
    Annotated();
    Mor$ELLIPSE(120, 10, 40, 40, Yellow, 0);
    // The corners of a round box and of an ellipse stay empty; their middles are filled.
    EXPECT_EQ(Painted(window, {{10, 10}, {60, 35}, {121, 11}, {140, 30}}), "WBWY");
}

TEST(DrawingStatements, PiesDropTrailingZerosAndDrawCutFacesAndRims)
{
    const Opened window{White()};
    GraphicObject& drawing = DrawingOf(window);
    Mor$SETPENCOLOR(NoColour);
    const std::uint32_t halves[] = {1, 1, 0, 0};
    const std::int32_t colours[] = {Red, Blue};
    Annotated();
    Mor$PIE(0, 0, 81, 81, 4, halves, 2, colours, 0, 0, 0, 0);
    // The first half runs clockwise from 12 o'clock, the right side; the second is the left.
    EXPECT_EQ(MarkerFills(drawing), (std::vector<ColourValue>{Red, Blue}));
    EXPECT_EQ(Painted(window, {{60, 40}, {20, 40}}), "RB");
    Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);

    const std::uint32_t quarter[] = {1};
    Annotated();
    Mor$PIE(100, 0, 81, 101, 1, quarter, 2, colours, 20, 4, 0, 0);
    // The cut face at 3 o'clock comes first, then the slice from 12 to 3 o'clock, which has no rim on the upper half.
    EXPECT_EQ(MarkerFills(drawing), (std::vector<ColourValue>{Red, Red}));
    EXPECT_EQ(Painted(window, {{160, 20}, {120, 20}, {160, 60}}), "RWW");
    Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);

    // Three values and two colours: the third slice takes the first colour. The whole is their sum.
    const std::uint32_t thirds[] = {1, 1, 2};
    Annotated();
    Mor$PIE(0, 0, 81, 81, 3, thirds, 2, colours, 0, 0, 0, 0);
    EXPECT_EQ(MarkerFills(drawing), (std::vector<ColourValue>{Red, Blue, Red}));
    EXPECT_EQ(Painted(window, {{60, 20}, {60, 60}, {20, 40}}), "RBR");
    Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);

    // Only zeros and no whole: nothing.
    const std::uint32_t zeros[] = {0, 0};
    Mor$PushCString("beneath");
    Annotated();
    Mor$PIE(0, 0, 81, 81, 2, zeros, 2, colours, 0, 0, 0, 0);
    EXPECT_EQ(Beneath(), "beneath");
    EXPECT_TRUE(MarkerBounds(drawing).empty());
}

TEST(DrawingStatements, TypeGoesOnAfterShowAndWrapsAtTheRightEdge)
{
    const Opened window{White()};
    GraphicObject& drawing = DrawingOf(window);
    RECT client;
    GetClientRect(HwndOf(window), &client);
    Annotated();
    Mor$PushCString("Ab");
    Mor$SHOW(0, 0);
    const auto [left, top, right, bottom] = MarkerBounds(drawing).at(0);
    EXPECT_EQ(std::pair(left, top), std::pair(0L, 0L));
    Mor$PushCString("Ab");
    Mor$StackTYPE();
    EXPECT_EQ(MarkerBounds(drawing).at(1), (Bounds{right, 0, right + (right - left), bottom}));

    // Two texts wider than half the client area: the second goes to a new line at the left.
    std::string wide = "W";
    for (;;) {
        Annotated();
        Mor$PushCString(wide.c_str());
        Mor$SHOW(0, 50);
        const long width = std::get<2>(MarkerBounds(drawing).back());
        Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);
        if (2 * width > client.right)
            break;
        wide += "W";
    }
    Mor$PushCString(wide.c_str());
    Mor$StackTYPE();
    Mor$PushCString(wide.c_str());
    Mor$StackTYPE();
    const std::vector<Bounds> typed = MarkerBounds(drawing);
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(std::get<0>(typed[1]), 0);
    EXPECT_EQ(std::get<1>(typed[1]), std::get<3>(typed[0]));
}

TEST(DrawingStatements, AnImageTakesItsOwnSizeAndABrokenOneDrawsNothing)
{
    const PictureFile drawn{RunOwnFile("drawn.bmp"), BmpFile("RG/BY", 24)};
    const PictureFile broken{RunOwnFile("broken.bmp"), "BM this is no bitmap"};
    const Opened window{White()};
    GraphicObject& drawing = DrawingOf(window);
    Annotated();
    Mor$PushCString(drawn.name().c_str());
    Mor$IMAGE(10, 20, 0, 0, 0);
    EXPECT_EQ(MarkerBounds(drawing), (std::vector<Bounds>{{10, 20, 12, 22}}));
    EXPECT_EQ(Painted(window, {{10, 20}, {11, 20}, {10, 21}, {11, 21}}), "RGBY");
    for (const char* name : {broken.name().c_str(), "missing.bmp"}) {
        Mor$PushCString("beneath");
        Annotated();
        Mor$PushCString(name);
        Mor$IMAGE(30, 30, 0, 0, 0);
        EXPECT_EQ(Beneath(), "beneath");
    }
    EXPECT_EQ(MarkerBounds(drawing).size(), 1u);
    // Stretched to a given size.
    Annotated();
    Mor$PushCString(drawn.name().c_str());
    Mor$IMAGE(50, 50, 20, 20, 0);
    EXPECT_EQ(Painted(window, {{51, 51}, {68, 68}}), "RY");

    const Canvas copy{100, 100, ColourOfLetter('W')};
    EXPECT_NE(Wsl$DrawCopy(copy.dc()), 0);
    EXPECT_EQ(copy.At(11, 21), ColourOfLetter('Y'));
}

constexpr int detailFeq = 10;

// Prints the report's detail band, ends the page and answers the picture of the first page that its preview stored;
// nothing when it stored none.
std::vector<unsigned char> PrintedFirstPage(reportscreen* report, DeclaredQueue& pages)
{
    Mor$PRINTreport(report, detailFeq);
    Mor$ENDPAGE(report, 0);
    std::string names = pages.Column("Name");
    names = names.substr(0, names.find(' '));
    return names.empty() ? std::vector<unsigned char>{} : ReadPreviewFile(names).metafile;
}

TEST(DrawingStatements, EveryStatementDrawsIntoAReportBand)
{
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    const Description description{
        Report(At(0, 0, 300, 300), Points, Use(QueueField(pages, 1)), Detail(Feq(detailFeq), At(0, 0, 300, 200)))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    const PictureFile drawn{RunOwnFile("drawn.bmp"), BmpFile("RG/BY", 24)};

    Mor$SETTARGET(report, detailFeq);
    Mor$SETPENWIDTH(2);
    EXPECT_EQ(Mor$PENWIDTH(), 2);
    const std::int32_t points[] = {0, 0, 10, 0, 5, 10};
    const std::uint32_t values[] = {1, 2};
    const std::int32_t colours[] = {Red, Blue};
    const std::pair<const char*, std::function<void()>> statements[] = {
        {"BOX", [] { Mor$BOX(0, 0, 10, 10, Red, 0); }},
        {"BOX", [] { Mor$ROUNDBOX(20, 0, 10, 10, Red, 0); }},
        {"ELLIPSE", [] { Mor$ELLIPSE(40, 0, 10, 10, Red, 0); }},
        {"LINE", [] { Mor$LINE(60, 0, 10, 10, 0); }},
        {"ARC", [] { Mor$ARC(80, 0, 10, 10, 0, 900, 0); }},
        {"CHORD", [] { Mor$CHORD(100, 0, 10, 10, 0, 900, Red, 0); }},
        {"POLYGON", [&] { Mor$POLYGON(6, points, Blue, 0); }},
        {"PIE", [&] { Mor$PIE(120, 0, 20, 20, 2, values, 2, colours, 0, 0, 0, 0); }},
        {"IMAGE", [&] { Mor$PushCString(drawn.name().c_str()), Mor$IMAGE(150, 0, 0, 0, 0); }},
        {"STRING", [] { Mor$PushCString("shown"), Mor$SHOW(0, 50); }},
    };
    std::vector<std::string> expected;
    for (const auto& [keyword, statement] : statements) {
        const std::string note = std::string{keyword} + " note   ";
        // SHOW and IMAGE push their own text over it.
        Mor$PushCString(note.c_str());
        statement();
        expected.push_back(std::string{keyword} + ":" + keyword + " note");
    }
    Mor$PushCString("typed");
    Mor$StackTYPE();
    // Pen and pie with a rim: a report keeps that as one picture, without a comment.
    Mor$PushCString("rim");
    Mor$PIE(0, 100, 40, 40, 2, values, 2, colours, 10, 0, 0, 0);
    Mor$SETTARGET(nullptr, 0);

    const std::vector<unsigned char> page = PrintedFirstPage(report, pages);
    ASSERT_FALSE(page.empty());
    std::vector<std::string> found;
    for (const PageComment& comment : CommentsOf(page)) {
        for (const auto& [keyword, statement] : statements) {
            if (comment.keyword == keyword && !comment.text.empty()) {
                found.push_back(comment.keyword + ":" + comment.text);
                break;
            }
        }
    }
    EXPECT_EQ(found, expected);
    const std::vector<std::string> texts = DrawnTextsOf(page);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "shown"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "typed"), texts.end());
    Mor$freewindow(report);
}

// Aimed at the report itself, not at one of its bands, the drawing reaches the page too: drawn on the report's own
// thread, or by another thread whose target the report is, which hands the drawing to the report's thread.
TEST(DrawingStatements, TheReportsOwnDrawingIsPrinted)
{
    for (const bool byAnotherThread : {false, true}) {
        SCOPED_TRACE(byAnotherThread ? "drawn by another thread" : "drawn by the report's thread");
        DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
        const Description description{
            Report(At(0, 0, 300, 300), Points, Use(QueueField(pages, 1)), Detail(Feq(detailFeq), At(0, 0, 300, 200)))};
        reportscreen* report = description.Declare(Mor$propen);
        Mor$OPENwindow(report);
        const auto draw = [report] {
            Mor$SETTARGET(report, 0);
            Mor$PushCString("on the report");
            Mor$BOX(10, 10, 50, 50, Red, 0);
            Mor$SETTARGET(nullptr, 0);
        };
        if (byAnotherThread) {
            const Started other{[&] {
                // A thread with a window of its own, as a thread that draws has.
                const Opened own{White()};
                draw();
            }};
        } else {
            draw();
        }
        const std::vector<unsigned char> page = PrintedFirstPage(report, pages);
        ASSERT_FALSE(page.empty());
        std::vector<std::string> found;
        for (const PageComment& comment : CommentsOf(page))
            if (comment.keyword == "BOX")
                found.push_back(comment.text);
        EXPECT_EQ(found, std::vector<std::string>{"on the report"});
        Mor$freewindow(report);
    }
}

} // namespace
