/*
 * Opens real windows from declared descriptions and compares what Windows reports of them with
 * what the library's own GetPosition and properties answer. The helpers keep two windows apart:
 * OuterOf and StyleOf read the outer one through hwnd, while ClientSize reads the client one
 * through HwndOf. A test opens a node as an Opened, moves or changes it by property, position or
 * message, and reads it back. Pixels makes the numbers given to At directly comparable with those
 * from Windows. Where events matter, the steps run through Play, which returns the events seen.
 */
#include "support/values.h"
#include "support/window/window_script.h"

#include <morvane/screen.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;
using Place = std::array<int, 4>;

// Same order as At: left, top, width, height, so the result compares directly with the declared
// numbers.
Place PlaceOf(const Opened& window)
{
    Place place{};
    window->GetPosition(place[0], place[1], place[2], place[3]);
    return place;
}

RECT OuterOf(const Opened& window)
{
    RECT rect{};
    GetWindowRect(window->hwnd, &rect);
    return rect;
}

// A client rectangle starts at 0, 0, so its right and bottom are the width and the height.
std::pair<int, int> ClientSize(const Opened& window)
{
    RECT rect{};
    GetClientRect(HwndOf(window), &rect);
    return {rect.right, rect.bottom};
}

DWORD StyleOf(const Opened& window)
{
    return GetWindowLongA(window->hwnd, GWL_STYLE);
}

RECT WorkArea()
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

TEST(Placement, AtGivesTheClientSizeWhateverTheFrame)
{
    // Only these bits are compared, as a window carries others too. WS_CAPTION contains the
    // WS_BORDER bit, so a bare WS_BORDER for the untitled window also says that the rest of the
    // caption is absent.
    constexpr DWORD looked = WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME;
    const std::pair<Node, DWORD> cases[] = {
        {Window("T"), WS_CAPTION},
        {Window(), WS_BORDER},
        {Window(NoFrame), 0},
        {Window(Resize), WS_CAPTION | WS_THICKFRAME},
        {Window("T", Double, System), WS_CAPTION | WS_SYSMENU | DS_MODALFRAME},
        {Window("T", Double, Max), WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX},
        {Window("T", Icon("none.ico")), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX},
    };
    // Copied out of the const array, because Pixels and At change the node that they are applied
    // to.
    for (auto [node, style] : cases) {
        Pixels(node);
        At(30, 40, 200, 100)(node);
        const Opened window{node};
        EXPECT_EQ(StyleOf(window) & looked, style);
        EXPECT_EQ(PlaceOf(window), (Place{30, 40, 200, 100})) << std::hex << style;
        EXPECT_EQ(ClientSize(window), std::pair(200, 100)) << std::hex << style;
    }
}

TEST(Placement, WhatIsLeftOutIsCentredOrCascaded)
{
    const RECT work = WorkArea();
    {
        // With no At at all: in a work area ending at 1920, 1040 the left edge is expected near
        // 480 and the height near 520.
        const Opened window{Window("T")};
        const RECT rect = OuterOf(window);
        EXPECT_NEAR(rect.left, work.right / 4, 1);
        EXPECT_NEAR(rect.bottom - rect.top, work.bottom / 2, 2);
    }
    const Opened centred{Window("T", Pixels, Center, At(NotGiven, 25, 200, 100))};
    const RECT first = OuterOf(centred);
    // The sum of two edges is twice their middle. In a work area from 0 to 1920, a window 206 wide
    // lies from 857 to 1063, which again adds up to 1920; the tolerance covers an odd remainder.
    EXPECT_NEAR(first.left + first.right, work.left + work.right, 1);
    EXPECT_EQ(first.top, 25);

    const Opened cascaded{Window("T", Pixels, At(NotGiven, NotGiven, 50, 50))};
    const RECT second = OuterOf(cascaded);
    // The step is measured from the centred window, which is still open. It is at least a caption
    // high, so that the title behind stays in view, and equal in both directions.
    EXPECT_GE(second.left - first.left, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(second.left - first.left, second.top - first.top);

    // Far wider than the work area, the window is cut to it, so both its edges are those of the
    // work area.
    const Opened wide{Window("T", Pixels, Center, At(NotGiven, NotGiven, 20000, 50))};
    EXPECT_EQ(std::pair(OuterOf(wide).left, OuterOf(wide).right), std::pair(work.left, work.right));
}

TEST(Placement, SetPositionKeepsWhatIsNotGivenAndSurvivesIconizing)
{
    const Opened window{Window("T", Pixels, Resize, At(30, 40, 200, 100))};
    Play({});
    // Only the top and the width are given: 30, 40, 200, 100 becomes 30, 60, 250, 100.
    window->SetPosition(NotGiven, 60, 250, NotGiven);
    EXPECT_EQ(PlaceOf(window), (Place{30, 60, 250, 100}));
    EXPECT_EQ(ClientSize(window), std::pair(250, 100));
    window->SetProperty(Prop::Iconize, "1");
    EXPECT_TRUE(IsIconic(window->hwnd));
    // Windows gives an iconized window a rectangle that has nothing to do with its normal place,
    // so GetPosition has to answer with the place it will be restored to.
    EXPECT_EQ(PlaceOf(window), (Place{30, 60, 250, 100}));
}

TEST(Placement, DraggingSnapsToTheNearestSize)
{
    const Opened window{Window(NoFrame, Pixels, At(0, 0, 200, 100))};
    // Indexes -1 and 10 must not become entries: the drags below propose exactly their 310 x 90,
    // which would then win with no distance at all.
    for (const auto& [index, width, height] :
         {std::tuple{0, "200", "100"}, {1, "400", "300"}, {-1, "310", "90"}, {10, "310", "90"}}) {
        window->SetIndexProperty(Prop::SnapWidth, index, width);
        window->SetIndexProperty(Prop::SnapHeight, index, height);
    }
    // WM_SIZING carries a pointer to the proposed rectangle, and the window snaps by rewriting it.
    // The rectangle is taken by value, so the answer is read from the lambda's own copy.
    const auto dragged = [&](WPARAM edge, RECT rect) {
        EXPECT_TRUE(SendMessageA(window->hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&rect)));
        return Place{rect.left, rect.top, rect.right, rect.bottom};
    };
    // A side edge compares widths alone: 310 is 90 from 400 and 110 from 200, so the second entry
    // wins and brings its height of 300 along. A corner weighs the height as well: 90 is 10 from
    // 100 but 210 from 300, so the first entry wins.
    EXPECT_EQ(dragged(WMSZ_RIGHT, {0, 0, 310, 90}), (Place{0, 0, 400, 300}));
    EXPECT_EQ(dragged(WMSZ_BOTTOMRIGHT, {0, 0, 310, 90}), (Place{0, 0, 200, 100}));
    // The corner opposite the dragged one stays put: 500 - 200 gives the left edge 300, and 500 -
    // 100 the top edge 400.
    EXPECT_EQ(dragged(WMSZ_TOPLEFT, {190, 410, 500, 500}), (Place{300, 400, 500, 500}));
}

TEST(Placement, SnapSizesAreClientSizesAndOneWithoutAHeightLeavesTheHeight)
{
    const Opened window{Window("T", Resize, Pixels, At(0, 0, 200, 100))};
    const RECT outer = OuterOf(window);
    const auto [clientWidth, clientHeight] = ClientSize(window);
    const SIZE frame{outer.right - outer.left - clientWidth, outer.bottom - outer.top - clientHeight};
    // Without a frame of some height, snapping the outer size could not be told from snapping the
    // client size.
    ASSERT_GT(frame.cy, 10) << "a caption and a frame";
    // A height of 0 makes the last entry one for the width only.
    for (const auto& [index, width, height] : {std::tuple{0, "200", "100"}, {1, "200", "130"}, {2, "300", "0"}}) {
        window->SetIndexProperty(Prop::SnapWidth, index, width);
        window->SetIndexProperty(Prop::SnapHeight, index, height);
    }
    // Sizes are the client's: the window drags its frame along.
    const struct {
        WPARAM edge;
        SIZE proposed, snapped;
    } cases[] = {
        {WMSZ_BOTTOMRIGHT, {200, 110}, {200, 100}}, // 10 from the first entry, 20 from the second
        {WMSZ_BOTTOMRIGHT, {280, 100}, {300, 100}}, // 20 from the width-only entry, which keeps the height
        {WMSZ_BOTTOM, {290, 125}, {200, 130}},      // the width-only entry has no height to offer
        {WMSZ_RIGHT, {260, 125}, {300, 125}},
    };
    // In the WMSZ_BOTTOM row heights alone count: 125 is 5 from 130 and 25 from 100, so the width
    // goes to 200 although 290 lies nearer to 300. In the WMSZ_RIGHT row 260 is 40 from 300 and 60
    // from 200.
    for (const auto& [edge, proposed, snapped] : cases) {
        RECT rect{0, 0, proposed.cx + frame.cx, proposed.cy + frame.cy};
        EXPECT_TRUE(SendMessageA(window->hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&rect)));
        EXPECT_EQ((Place{rect.left, rect.top, rect.right - frame.cx, rect.bottom - frame.cy}),
                  (Place{0, 0, snapped.cx, snapped.cy}))
            << edge << " at " << proposed.cx << " x " << proposed.cy;
    }
}

TEST(Placement, AnImmWindowHearsOfStateChangesAndMayVetoThem)
{
    const Opened window{Window("T", Imm, Max, Resize, At(10, 10, 100, 50))};
    const auto states = [](const Events& events) {
        return Only(events, {Event::Maximize, Event::Maximized, Event::Restore, Event::Restored});
    };
    const auto command = [&](WPARAM which) {
        // The step runs after command has returned, so it holds its own copy of which.
        return [&, which] { SendMessageA(window->hwnd, WM_SYSCOMMAND, which, 0); };
    };
    // Taking Maximize is the veto: Maximized never follows, and the window stays as it was.
    EXPECT_EQ(states(Play({command(SC_MAXIMIZE)}, [] { return Delivery::Taken; })), (Events{{Event::Maximize}}));
    EXPECT_FALSE(IsZoomed(window->hwnd));
    EXPECT_EQ(states(Play({command(SC_MAXIMIZE), command(SC_RESTORE)})),
              (Events{{Event::Maximize}, {Event::Maximized}, {Event::Restore}, {Event::Restored}}));
    // A change made by property is not asked about first, only reported once done.
    EXPECT_EQ(states(Play({[&] { window->SetProperty(Prop::Maximize, "1"); }})), (Events{{Event::Maximized}}));
    // A new frame for a window that stays maximized is no change of state.
    EXPECT_EQ(states(Play({[&] { window->SetProperty(Prop::Resize, "0"); }})), Events{});
    EXPECT_TRUE(IsZoomed(window->hwnd));
    window->SetProperty(Prop::Resize, "1");
    window->SetProperty(Prop::Maximize, "0");
    // Compared without the filter: a pure move reports no Sized, and a pure change of size no
    // Moved.
    EXPECT_EQ(Play({[&] { window->SetPosition(20, 20, NotGiven, NotGiven); }}), (Events{{Event::Moved}}));
    EXPECT_EQ(Play({[&] { window->SetPosition(NotGiven, NotGiven, 120, 60); }}), (Events{{Event::Sized}}));
}

TEST(Placement, MaximizeWithoutMaxHasItsBoxOnlyWhileItLasts)
{
    const Opened window{Window("T", System, Resize, Maximize, Pixels, At(10, 10, 200, 100))};
    window->GetProperty(Prop::Maximize);
    EXPECT_EQ(Pop(), "1");
    Play({});
    EXPECT_TRUE(IsZoomed(window->hwnd));
    EXPECT_TRUE(StyleOf(window) & WS_MAXIMIZEBOX);
    window->SetProperty(Prop::Maximize, "0");
    EXPECT_FALSE(StyleOf(window) & WS_MAXIMIZEBOX);
    // Although the window opened maximized, the place from At was kept for its restoring.
    EXPECT_EQ(PlaceOf(window), (Place{10, 10, 200, 100}));
}

TEST(Placement, AHiddenWindowLeavesTheScreenAltogether)
{
    const Opened window{Window("T", Hide)};
    EXPECT_EQ(PlayFromStart(), (Events{{Event::OpenWindow}}));
    EXPECT_FALSE(IsWindowVisible(window->hwnd));
    window->SetProperty(Prop::Hide, "0");
    // IsWindowVisible is true for a child only if its parents are visible too, so asking the
    // client window covers both.
    EXPECT_TRUE(IsWindowVisible(HwndOf(window)));
    window->SetProperty(Prop::Hide, "1");
    EXPECT_FALSE(IsWindowVisible(window->hwnd));
}

} // namespace
