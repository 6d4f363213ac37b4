// BOX, ELLIPSE, PANEL and LINE: painted by their window, never shown as windows of their own.
#include "../../reports/report_files.h"
#include "support/canvas.h"
#include "support/queues.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

constexpr ColourValue Red = RGB(255, 0, 0);
constexpr ColourValue Green = RGB(0, 255, 0);
constexpr ColourValue Blue = RGB(0, 0, 255);
constexpr ColourValue Yellow = RGB(255, 255, 0);

Node White(const auto&... parts)
{
    return Window("Shapes", Pixels, At(0, 0, 240, 160), Color(ColourOfLetter('W')), parts...);
}

// The client area as its window paints it into a DC.
class Snapshot {
public:
    explicit Snapshot(const Opened& window) : canvas_{Width(window), Height(window)}
    {
        SendMessageA(HwndOf(window), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas_.dc()), 0);
        SendMessageA(HwndOf(window), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas_.dc()), PRF_CLIENT);
        letters_ = canvas_.Letters();
    }

    std::string operator()(std::initializer_list<POINT> points) const
    {
        std::string letters;
        for (const POINT point : points)
            letters += letters_[point.y * (canvas_.area.right + 1) + point.x];
        return letters;
    }
    COLORREF At(int x, int y) const { return canvas_.At(x, y); }

private:
    static int Width(const Opened& window)
    {
        RECT client;
        GetClientRect(HwndOf(window), &client);
        return client.right;
    }
    static int Height(const Opened& window)
    {
        RECT client;
        GetClientRect(HwndOf(window), &client);
        return client.bottom;
    }

    Canvas canvas_;
    std::string letters_;
};

RECT PlaceOf(HWND child)
{
    RECT place;
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

auto Edges(const RECT& area)
{
    return std::tuple{area.left, area.top, area.right, area.bottom};
}

control& ControlOf(const Opened& window, int feq)
{
    return *GetControlByEquate(window.get(), feq);
}

TEST(Shapes, FillsAndOutlinesFollowTheColours)
{
    const Opened window{White(Box(Feq(1), At(10, 10, 40, 30)),                        // no colours: black outline
                              Box(Feq(2), At(60, 10, 40, 30), Color(NoColour, Blue)), // filled, no outline
                              Oval(Feq(3), At(110, 10, 40, 40), Color(Red, Yellow)),
                              Box(Feq(4), At(160, 10, 40, 30), Color(Green), LineWidth(3)))};
    const Snapshot painted{window};
    EXPECT_EQ(painted({{10, 10}, {30, 25}, {49, 39}}), "KWK");
    // With no pen GDI leaves out the last row and column.
    EXPECT_EQ(painted({{60, 10}, {80, 25}, {98, 38}, {99, 39}, {59, 10}}), "BBBWW");
    // The corner of the ellipse's square stays white, its middle is filled, its rim is red.
    EXPECT_EQ(painted({{111, 11}, {130, 30}, {130, 10}}), "WYR");
    // A wide pen lies across the edge.
    EXPECT_EQ(painted({{160, 10}, {161, 11}, {163, 13}, {180, 25}}), "GGWW");
    for (const int feq : {1, 2, 3, 4})
        EXPECT_FALSE(IsWindowVisible(HwndOf(window, feq))) << feq;

    // Without colour and fill the outline is black; with a fill it goes. PROP:GradientToColor alone fills solidly.
    Set(4, Prop::Color, NoColour);
    Set(1, Prop::GradientToColor, Yellow);
    Set(2, Prop::Color, Red);
    EXPECT_EQ(Snapshot{window}({{160, 10}, {30, 25}, {10, 10}, {60, 10}}), "KYKR");
    Set(4, Prop::Fill, Green);
    EXPECT_EQ(Snapshot{window}({{160, 10}, {180, 25}}), "GG");
}

TEST(Shapes, TwoColoursAndAGradientTypeFillWithAGradientAndFrameTheRegion)
{
    const Opened window{White(Box(Feq(1), At(10, 10, 100, 40), Color(Green, Red), LineWidth(2)))};
    Set(1, Prop::GradientToColor, Blue);
    EXPECT_EQ(Snapshot{window}({{20, 30}, {100, 30}}), "RR") << "no gradient without a type";
    Set(1, Prop::GradientType, 2); // from left to right
    const Snapshot painted{window};
    const COLORREF left = painted.At(14, 30);
    const COLORREF right = painted.At(105, 30);
    EXPECT_GT(GetRValue(left), GetBValue(left));
    EXPECT_GT(GetBValue(right), GetRValue(right));
    // The frame of the region is as wide as the line.
    EXPECT_EQ(painted({{10, 30}, {11, 30}, {109, 30}, {60, 49}}), "GGGG");
    EXPECT_EQ(Get(1, Prop::GradientType), "2");
}

TEST(Shapes, HidingAndShowingRepaintsTheAreaButNeverShowsTheWindow)
{
    const Opened window{White(Box(Feq(1), At(10, 10, 40, 30), Color(NoColour, Blue)),
                              Box(Feq(2), At(30, 20, 40, 30), Color(NoColour, Red)))};
    Play({});
    // The later one lies on top, and is the one found at a point where both are.
    EXPECT_EQ(Snapshot{window}({{40, 25}, {15, 15}}), "RB");
    POINT both{40, 25};
    ClientToScreen(HwndOf(window), &both);
    EXPECT_EQ(ControlOf(window, 2).findgraphic(both), &ControlOf(window, 2));
    EXPECT_EQ(ControlOf(window, 1).findgraphic(both), &ControlOf(window, 1));

    ValidateRect(HwndOf(window), nullptr);
    Mor$HIDE(2, 2);
    RECT invalid{};
    EXPECT_TRUE(GetUpdateRect(HwndOf(window), &invalid, FALSE));
    EXPECT_EQ(Edges(invalid), Edges(RECT{30, 20, 70, 50}));
    EXPECT_EQ(Snapshot{window}({{40, 25}}), "B");
    EXPECT_EQ(ControlOf(window, 2).findgraphic(both), nullptr);
    Mor$UNHIDE(2, 2);
    EXPECT_FALSE(IsWindowVisible(HwndOf(window, 2)));
    EXPECT_EQ(Snapshot{window}({{40, 25}}), "R");
}

TEST(Shapes, TheSameColourRepaintsButTheSameFillDoesNot)
{
    const Opened window{White(Box(Feq(1), At(10, 10, 40, 30), Color(Red, Blue), LineWidth(5)))};
    Play({});
    const auto invalidAfter = [&](int prop, ColourValue value) {
        ValidateRect(HwndOf(window), nullptr);
        Set(1, prop, value);
        RECT invalid{};
        return GetUpdateRect(HwndOf(window), &invalid, FALSE) ? Edges(invalid) : Edges(RECT{});
    };
    // The area grows by half the line width on each side.
    EXPECT_EQ(invalidAfter(Prop::Color, Red), Edges(RECT{8, 8, 52, 42}));
    EXPECT_EQ(invalidAfter(Prop::Fill, Blue), Edges(RECT{}));
    EXPECT_EQ(invalidAfter(Prop::Fill, Green), Edges(RECT{8, 8, 52, 42}));
}

TEST(Shapes, LineWidthRoundAndThePanelsBevel)
{
    const Opened window{White(Box(Feq(1), At(10, 10, 40, 30), Round), Panel(Feq(2), At(60, 10, 40, 30)),
                              Box(Feq(3), At(110, 10, 40, 30)))};
    const int baseUnit = LOWORD(GetDialogBaseUnits());
    EXPECT_EQ(GetNumber(1, Prop::Round), baseUnit);
    const std::pair<int, int> rounds[] = {{0, 0}, {1, baseUnit}, {baseUnit + 7, baseUnit + 7}};
    for (const auto& [given, stored] : rounds) {
        Set(1, Prop::Round, given);
        EXPECT_EQ(GetNumber(1, Prop::Round), stored) << given;
    }
    Set(1, Prop::Round, 0);
    EXPECT_EQ(Snapshot{window}({{10, 10}}), "K");

    for (const int width : {0, -4}) {
        Set(3, Prop::LineWidth, width);
        EXPECT_EQ(Get(3, Prop::LineWidth), "0");
    }
    Set(3, Prop::LineWidth, 5);
    RECT drawn{};
    ControlOf(window, 3).getdrawrect(HwndOf(window), drawn);
    EXPECT_EQ(Edges(drawn), Edges(RECT{108, 8, 152, 42}));

    // A panel without bevel values still has its two raised rings: light at the top left, dark at the bottom
    // right. Without a fill its face has the system's 3-D colour.
    const Snapshot painted{window};
    EXPECT_EQ(painted.At(60, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_NE(painted({{99, 39}}), "W");
    EXPECT_NE(painted({{98, 38}}), "W");
    EXPECT_EQ(painted.At(80, 25), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(painted.At(97, 37), GetSysColor(COLOR_BTNFACE));
    Set(2, Prop::Fill, Yellow);
    Set(2, Prop::BevelOuter, -2);
    EXPECT_EQ(Get(2, Prop::BevelOuter), "-2");
    EXPECT_EQ(Snapshot{window}({{80, 25}}), "Y");
}

TEST(Shapes, ALineRunsInItsOwnDirectionAndMovesWithItsWindow)
{
    const Opened window{White(Line(Feq(1), At(100, 10, -50, 20)), Line(Feq(2), At(10, 100, 60, 0), Color(Red)),
                              Line(Feq(3), At(10, 120, 60, 0), Color(Blue)))};
    EXPECT_EQ(Edges(PlaceOf(HwndOf(window, 1))), Edges(RECT{50, 10, 100, 30}));
    const RECT flat = PlaceOf(HwndOf(window, 2));
    EXPECT_EQ(flat.bottom - flat.top, 1);
    EXPECT_EQ(Get(1, Prop::Width), "-50");
    Snapshot painted{window};
    // From (100, 10) down to the left towards (50, 30).
    EXPECT_EQ(painted({{100, 10}, {75, 20}, {50, 10}, {40, 100}, {40, 120}}), "KKWRB");

    // A line is never found under the mouse, so it never takes it from what lies beneath.
    POINT on{40, 100};
    ClientToScreen(HwndOf(window), &on);
    EXPECT_EQ(ControlOf(window, 2).findgraphic(on), nullptr);

    Set(2, Prop::Xpos, 20);
    Set(3, Prop::Color, NoColour);
    EXPECT_EQ(Snapshot{window}({{15, 100}, {25, 100}, {75, 100}, {40, 120}}), "WRRW");
}

// A toolbar below the top of the window shifts the lines on it by its own place, and by nothing else.
TEST(Shapes, ALineOnAToolbarKeepsItsPlaceWhateverItsWidth)
{
    const Opened window{White(ToolBar(At(0, 6, 240, 40), Line(Feq(1), At(10, 10, 60, 0), Color(Red)),
                                      Line(Feq(2), At(100, 4, -20, 30), Color(Blue), LineWidth(3))))};
    const HWND thin = HwndOf(window, 1);
    ASSERT_TRUE(thin);
    EXPECT_EQ(Edges(PlaceOf(thin)), Edges(RECT{10, 16, 70, 17}));
    EXPECT_EQ(Edges(PlaceOf(HwndOf(window, 2))), Edges(RECT{80, 10, 100, 40}));
    EXPECT_EQ(Get(1, Prop::Xpos), "10");
    EXPECT_EQ(Get(2, Prop::Width), "-20");
}

TEST(Shapes, AFullLineWithAnAutomaticWidthReachesTheRightEdge)
{
    const Opened window{White(Line(Feq(1), At(10, 50, NotGiven, 0), Full, Color(ColourOfLetter('B'))))};
    RECT client;
    GetClientRect(HwndOf(window), &client);
    Mor$DISPLAY(1, 1);
    ControlOf(window, 1).resize();
    const long right = client.right - 1;
    EXPECT_EQ(Snapshot{window}({{10, 50}, {POINT{right - 2, 50}}}), "BB");
}

TEST(Shapes, InAReportTheyPrintBetweenTheirComments)
{
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    const Description description{
        Report(At(0, 0, 300, 300), Points, Use(QueueField(pages, 1)),
               Detail(Feq(10), At(0, 0, 300, 100), Box(Feq(1), At(10, 10, 40, 30), Color(Red, Green), Extend("boxed")),
                      Oval(Feq(2), At(60, 10, 40, 30), Extend("round")),
                      Line(Feq(3), At(10, 50, 80, 0), Extend("ruled")), Panel(Feq(4), At(110, 10, 40, 30))))};
    std::vector<std::string> found;
    reportscreen* report = description.Declare(Mor$propen);
    for (const PageComment& comment : CommentsOf(PrintOnePage(report, 10, pages))) {
        if (comment.keyword == "BOX" || comment.keyword == "ELLIPSE" || comment.keyword == "LINE" ||
            comment.keyword == "PANEL")
            found.push_back(comment.keyword + ":" + comment.text);
    }
    // Each names itself with its EXTEND text; a PANEL writes no comment.
    EXPECT_EQ(found, (std::vector<std::string>{"BOX:boxed", "ELLIPSE:round", "LINE:ruled"}));
    Mor$freewindow(report);
}

} // namespace
