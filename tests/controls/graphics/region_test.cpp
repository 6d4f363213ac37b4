// REGION with the real mouse: its events with and without IMM, its look and its drag ids.
#include "support/canvas.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

// Drives a REGION control with real mouse moves and clicks in an opened window and compares the
// events, pixels and drag state that come back. Dialog builds the same window for the tests, with
// the region under test and an OK button that gives the mouse somewhere else to go. Play runs the
// mouse steps and returns the events, which Only, Without and Collapsed reduce to what a test
// compares. Painted turns the region's own painting into two letters, one for its corner and one
// for its middle.
constexpr int Area = 1;
constexpr int Okay = 2;
const std::initializer_list<EventCode> MouseEvents{Event::Accepted, Event::MouseIn, Event::MouseOut, Event::MouseMove,
                                                   Event::MouseUp};

Node Dialog(const auto&... parts)
{
    return Window("Region", Pixels, At(20, 20, 300, 200), Color(ColourOfLetter('W')), parts...,
                  Button("OK", Feq(Okay), At(10, 160, 80, 24)));
}

// Drops a repeat only when it directly follows its twin, so A A B A becomes A B A and the order of
// events can still be compared.
Events Collapsed(Events events)
{
    events.erase(std::unique(events.begin(), events.end()), events.end());
    return events;
}

TEST(Region, AClickAndADoubleClickAreAcceptedEvenWithNothingDrawn)
{
    const Opened window{Dialog(Region(Feq(Area), At(20, 20, 100, 60)))};
    const POINT inside = user::CentreOf(HwndOf(window, Area));
    EXPECT_EQ(Only(Play({[&] { user::Click(inside); }}), MouseEvents), (Events{{Event::Accepted, Area}}));
    EXPECT_EQ(Only(Play({[&] { user::DoubleClick(inside); }}), {Event::Accepted}),
              (Events{{Event::Accepted, Area}, {Event::Accepted, Area}}));
    // Without IMM, moving in and out tells nothing.
    const Events moved =
        Play({[&] { user::MoveTo(inside); }, [&] { user::MoveTo(user::CentreOf(HwndOf(window, Okay))); }});
    EXPECT_EQ(Only(moved, MouseEvents), (Events{}));
}

TEST(Region, WithImmItTellsOfTheMouseComingMovingGoingUpAndLeaving)
{
    const Opened window{Dialog(Region(Feq(Area), At(20, 20, 100, 60), Imm))};
    const HWND area = HwndOf(window, Area);
    const Events seen = Play({[&] { user::MoveTo(user::PointIn(area, 10, 10)); },
                              [&] { user::MoveTo(user::PointIn(area, 30, 20)); }, [] { user::ButtonDown(); },
                              [] { user::ButtonUp(); }, [&] { user::MoveTo(user::CentreOf(HwndOf(window, Okay))); }});
    const Events mouse = Collapsed(Only(seen, MouseEvents));
    // Stops here if too few events came, since the next line reads the second one.
    ASSERT_GE(mouse.size(), 2u);
    EXPECT_EQ(mouse[1], (SeenEvent{Event::MouseMove, Area}));
    // Taking out the moves can bring equal events side by side, so the list is collapsed a second
    // time.
    EXPECT_EQ(
        Collapsed(Without(mouse, {Event::MouseMove})),
        (Events{{Event::MouseIn, Area}, {Event::Accepted, Area}, {Event::MouseUp, Area}, {Event::MouseOut, Area}}));
}

std::string Painted(HWND area)
{
    const Canvas canvas{100, 60, ColourOfLetter('W')};
    SendMessageA(area, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    // A row is 100 letters and a separator, so 30 * 101 + 50 is the pixel at (50, 30), the middle
    // of the region.
    return std::string{canvas.Letters()[0]} + canvas.Letters()[30 * 101 + 50];
}

TEST(Region, FillColourAndBevelChangeItsLook)
{
    const Opened window{Dialog(Region(Feq(Area), At(20, 20, 100, 60)))};
    const HWND area = HwndOf(window, Area);
    Play({});
    EXPECT_EQ(Get(Area, Prop::Trn), "1");
    EXPECT_EQ(Painted(area), "WW");
    Set(Area, Prop::Fill, ColourOfLetter('G'));
    EXPECT_EQ(Get(Area, Prop::Trn), "");
    EXPECT_EQ(Painted(area), "GG");
    Set(Area, Prop::Color, ColourOfLetter('R'));
    // The colour draws only the border, so the fill still shows in the middle.
    EXPECT_EQ(Painted(area), "RG");
    Set(Area, Prop::Fill, NoColour);
    EXPECT_EQ(Get(Area, Prop::Trn), "1");
    EXPECT_EQ(Painted(area), "RW");
    Set(Area, Prop::BevelOuter, 2);
    EXPECT_EQ(Get(Area, Prop::BevelOuter), "2");
    // Asks only that the bevel covers the red corner, not which shade it has there.
    EXPECT_NE(Painted(area).substr(0, 1), "R");
}

TEST(Region, DragIdsMakeItADragSourceWhileItIsEnabled)
{
    const Opened window{Dialog(Region(Feq(Area), At(20, 20, 100, 60), DragId("first")))};
    control& region = *GetControlByEquate(window.get(), Area);
    EXPECT_EQ(Get(Area, Prop::DragID, 1), "first");
    EXPECT_EQ(Get(Area, Prop::DragID, 2), "");
    EXPECT_NE(region.DragHost(), nullptr);
    Set(Area, Prop::DragID, "", 1);
    EXPECT_EQ(region.DragHost(), nullptr);
    // The list of ids is empty by now, so an id written at place 5 lands at place 1.
    Set(Area, Prop::DragID, "second", 5);
    EXPECT_EQ(Get(Area, Prop::DragID, 1), "second");
    ASSERT_NE(region.DragHost(), nullptr);
    // No id is taken away here; disabling alone ends the region's part as a drag source.
    Set(Area, Prop::Disable, 1);
    EXPECT_EQ(region.DragHost(), nullptr);
}

TEST(Region, ACloneKeepsTheDragIdsAndARegionCannotFollowAnother)
{
    const Opened window{
        Dialog(Region(Feq(Area), At(20, 20, 100, 60), DragId("first", "second"), Color(ColourOfLetter('R'))))};
    ASSERT_EQ(Mor$CLONE(10, Area, 0, 0, nullptr), 10);
    EXPECT_EQ(Get(10, Prop::DragID, 1), "first");
    EXPECT_EQ(Get(10, Prop::DragID, 2), "second");
    EXPECT_EQ(Get(10, Prop::Color), std::to_string(ColourOfLetter('R')));
    EXPECT_NE(GetControlByEquate(window.get(), 10)->DragHost(), nullptr);
    EXPECT_FALSE(GetControlByEquate(window.get(), Area)->SetProperty(Prop::Follows, "2"));
}

} // namespace
