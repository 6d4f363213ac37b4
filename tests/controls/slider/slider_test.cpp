// SLIDER with real keys and mouse: its USE variable, its events, its selection, its ticks and the wheel.
#include "support/canvas.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/input.h>
#include <morvane/field_statements.h>
#include <morvane/reportscreen.h>
#include <morvane/scrolling.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace decl;

// Opens windows with sliders, drives them by keys, mouse, wheel, pan and property statements, and
// checks that the USE variable, the properties and the trackbar's own messages agree. Dialog
// builds the window, HwndOf finds the trackbar, and Play runs a list of steps and gives back the
// events that came of them. ChannelPoint and ThumbCentre turn positions into screen points for the
// mouse. A style change can replace the trackbar, so a handle fetched before such a change must be
// fetched again after it. The variable of a test is declared before its window, so that it
// outlives the control that writes to it.
constexpr int Slide = 1;
constexpr int Okay = 2;

// Takes whatever controls a test needs and puts the OK button after them. Pixels makes the
// declared places count in the same unit as the client rectangles and mouse points that the tests
// compute.
Node Dialog(const auto&... parts)
{
    return Window("Slider", Pixels, At(20, 20, 360, 240), parts..., Button("OK", Feq(Okay), At(10, 200, 80, 24)));
}

// Asks the trackbar itself, so a test can tell a control that moved from a variable that was
// merely written.
int Position(HWND slider)
{
    return static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0));
}

// The point of the channel at a position of the range.
POINT ChannelPoint(HWND slider, int position, int low, int high)
{
    RECT channel{};
    SendMessageA(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    RECT thumb{};
    SendMessageA(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The centre of the thumb stays half a thumb away from either end of the channel. With a
    // channel from 10 to 290 and a thumb 10 wide it travels from 15 to 285, so position 20 of 0 to
    // 100 lies at 15 + 54 = 69.
    const int half = (thumb.right - thumb.left) / 2;
    const int from = channel.left + half;
    const int to = channel.right - half;
    // MulDiv keeps the product in 64 bits and rounds to the nearest pixel. It needs high and low
    // to differ, since it gives -1 for a divisor of 0. The arithmetic runs along x, so this serves
    // horizontal sliders only.
    return user::PointIn(slider, from + MulDiv(position - low, to - from, high - low), (thumb.top + thumb.bottom) / 2);
}

// Reads the thumb's place at the moment of the call. The tests call it inside a step of Play, so
// that the press lands on the thumb where it is by then.
POINT ThumbCentre(HWND slider)
{
    RECT thumb{};
    SendMessageA(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    return user::PointIn(slider, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
}

TEST(Slider, AValueOutsideTheRangeIsClampedAndWrittenBack)
{
    int value = 250;
    // Opening the window is enough to bring 250 down to 100, in the variable as well as in the
    // trackbar.
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100), Use(value)))};
    EXPECT_EQ(value, 100);
    EXPECT_EQ(Position(HwndOf(window, Slide)), 100);
    value = -7;
    // The assignment alone tells the control nothing; DISPLAY makes it read the variable again,
    // clamp -7 to 0 and store the 0.
    Mor$DISPLAY(Slide, Slide);
    EXPECT_EQ(value, 0);
    Set(Slide, Prop::SliderPos, 42);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(Get(Slide, Prop::SliderPos), "42");
}

TEST(Slider, KeysAndTheMouseMoveItWithAnAcceptedAtTheEndOfEachAction)
{
    int value = 50;
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100), Step(10), Use(value)))};
    const HWND slider = HwndOf(window, Slide);
    // The right arrow moves by one position and Page Down by the step: 50 + 1 + 10 = 61. Both keys
    // end an action of their own, hence two Accepted events.
    const Events keys = Play({[&] { SetFocus(slider); }, [] { user::Press(VK_RIGHT); }, [] { user::Press(VK_NEXT); }});
    EXPECT_EQ(value, 61);
    EXPECT_EQ(Only(keys, {Event::Accepted, Event::NewSelection}),
              (Events{{Event::Accepted, Slide}, {Event::Accepted, Slide}}));

    const Events dragged = Play({[&] { user::MoveTo(ThumbCentre(slider)); }, [] { user::ButtonDown(); },
                                 [&] { user::MoveTo(ChannelPoint(slider, 20, 0, 100)); }, [] { user::ButtonUp(); }});
    // A pixel stands for a fraction of a position, so the drop may miss 20 by one. What must hold
    // exactly is that the trackbar and the variable agree, which the next check covers.
    EXPECT_NEAR(value, 20, 1);
    EXPECT_EQ(Position(slider), value);
    // The moves between press and release give no NewSelection, because this slider lacks Imm; the
    // release gives the one Accepted.
    EXPECT_EQ(Only(dragged, {Event::Accepted, Event::NewSelection}), (Events{{Event::Accepted, Slide}}));
}

TEST(Slider, WithImmEachStepOfTheThumbIsANewSelection)
{
    int value = 0;
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100), Use(value), Imm))};
    const HWND slider = HwndOf(window, Slide);
    const Events dragged = Play({[&] { user::MoveTo(ThumbCentre(slider)); }, [] { user::ButtonDown(); },
                                 [&] { user::MoveTo(ChannelPoint(slider, 30, 0, 100)); },
                                 [&] { user::MoveTo(ChannelPoint(slider, 60, 0, 100)); }, [] { user::ButtonUp(); }});
    const Events seen = Only(dragged, {Event::Accepted, Event::NewSelection});
    // Two moves and the release must give at least two NewSelection events and one Accepted. The
    // number of steps in between is left open, and the assertion also keeps front and back from
    // being read on an empty list.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), (SeenEvent{Event::NewSelection, Slide}));
    EXPECT_EQ(seen.back(), (SeenEvent{Event::Accepted, Slide}));
    EXPECT_NEAR(value, 60, 1);
}

TEST(Slider, TheSelectionConfinesTheThumb)
{
    int value = 30;
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100), Use(value)))};
    const HWND slider = HwndOf(window, Slide);
    // The start value of 30 lies inside the selection of 20 to 40, so the drag begins from a place
    // that the selection allows.
    Mor$SELECT(Slide, 20, 40);
    EXPECT_EQ(Get(Slide, Prop::SelStart), "20");
    EXPECT_EQ(Get(Slide, Prop::SelEnd), "40");
    std::vector<int> seenAtAccepted;
    Play({[&] { user::MoveTo(ThumbCentre(slider)); }, [] { user::ButtonDown(); },
          [&] { user::MoveTo(ChannelPoint(slider, 70, 0, 100)); }, [] { user::ButtonUp(); }},
         [&] {
             // The value is recorded during the event, not after it: a program that handles
             // Accepted must already find the confined 40 in its variable, although the mouse went
             // on to 70.
             if (CurrentEventCode() == Event::Accepted)
                 seenAtAccepted.push_back(value);
             return 0;
         });
    EXPECT_EQ(seenAtAccepted, std::vector<int>{40});
    EXPECT_EQ(Position(slider), 40);
    // The program's positions are held to it too.
    Set(Slide, Prop::SliderPos, 5);
    EXPECT_EQ(value, 20);

    // An end not above the start clears it.
    Set(Slide, Prop::SelEnd, 10);
    // With the start still at 20, an end of 10 leaves no selection. Position 90 would otherwise
    // have been held at 40.
    Set(Slide, Prop::SliderPos, 90);
    EXPECT_EQ(value, 90);
}

TEST(Slider, SelectionBoundsAreWholeSignedNumbers)
{
    int value = 0;
    // The range is wider than the selection on both sides, so 90000 and -900 below are legal
    // positions that only the selection can bring back to 70000 and -500.
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(-1000, 100000), Use(value)))};
    const HWND slider = HwndOf(window, Slide);
    // Past 65535, and below 0: the bounds reach the trackbar whole.
    Mor$SELECT(Slide, -500, 70000);
    // TBM_SETSEL packs both ends into one parameter as 16-bit halves, where neither -500 nor 70000
    // would survive. Reading them back from the trackbar shows that they arrived in full.
    EXPECT_EQ(SendMessageA(slider, TBM_GETSELSTART, 0, 0), -500);
    EXPECT_EQ(SendMessageA(slider, TBM_GETSELEND, 0, 0), 70000);
    Set(Slide, Prop::SliderPos, 90000);
    EXPECT_EQ(value, 70000);
    Set(Slide, Prop::SliderPos, -900);
    EXPECT_EQ(value, -500);
    // Below the range the start is the range's start.
    Mor$SELECT(Slide, -5000, 0);
    EXPECT_EQ(SendMessageA(slider, TBM_GETSELSTART, 0, 0), -1000);
}

// A new style makes a new trackbar, which gets the same whole bounds.
TEST(Slider, ANewTrackbarKeepsTheWholeSelection)
{
    int value = 0;
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(-1000, 100000), Use(value)))};
    Mor$SELECT(Slide, -500, 70000);
    // Kept only to be compared at the end; the loop looks the window up again after a property has
    // been set.
    const HWND before = HwndOf(window, Slide);
    // The three properties add up on one control, so the selection has to survive a chain of
    // changes and not just a single one.
    for (const int prop : {Prop::Both, Prop::Vertical, Prop::NoTicks}) {
        Set(Slide, prop, 1);
        const HWND slider = HwndOf(window, Slide);
        EXPECT_EQ(SendMessageA(slider, TBM_GETSELSTART, 0, 0), -500) << prop;
        EXPECT_EQ(SendMessageA(slider, TBM_GETSELEND, 0, 0), 70000) << prop;
        // 99000 and -800 both lie within the range. Their being held at 70000 and -500 shows that
        // the selection still works and is not merely reported.
        Set(Slide, Prop::SliderPos, 99000);
        EXPECT_EQ(value, 70000) << prop;
        Set(Slide, Prop::SliderPos, -800);
        EXPECT_EQ(value, -500) << prop;
    }
    EXPECT_NE(HwndOf(window, Slide), before);
}

// Here -1 cannot be a position, so it selects up to the range's end, 100. In a range that reaches
// below zero a negative end is a bound like any other.
TEST(Slider, WithARangeFromZeroANegativeEndIsTheEndOfTheRange)
{
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100)))};
    Mor$SELECT(Slide, 10, -1);
    EXPECT_EQ(Get(Slide, Prop::SelStart), "10");
    EXPECT_EQ(Get(Slide, Prop::SelEnd), "100");
}

TEST(Slider, TickPlacementRebuildsTheTrackbar)
{
    int value = 33;
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100), Use(value)))};
    // Looks the handle up at every call, because the property set just before may have made
    // another trackbar.
    const auto style = [&] { return GetWindowLongA(HwndOf(window, Slide), GWL_STYLE); };
    EXPECT_EQ(Get(Slide, Prop::Below), "1");
    // The tick placements exclude one another in part: Both takes the place of Below, and
    // switching Both off brings Below back.
    Set(Slide, Prop::Both, 1);
    EXPECT_EQ(Get(Slide, Prop::Both), "1");
    EXPECT_EQ(Get(Slide, Prop::Below), "");
    EXPECT_TRUE(style() & TBS_BOTH);
    EXPECT_EQ(Position(HwndOf(window, Slide)), 33);
    Set(Slide, Prop::Both, 0);
    EXPECT_EQ(Get(Slide, Prop::Below), "1");
    EXPECT_TRUE(style() & TBS_AUTOTICKS);
    Set(Slide, Prop::Above, 1);
    // Above was set first, so clearing Below leaves a slider with ticks above.
    Set(Slide, Prop::Below, 0);
    EXPECT_EQ(Get(Slide, Prop::Above), "1");
    Set(Slide, Prop::NoTicks, 1);
    EXPECT_EQ(Get(Slide, Prop::Smooth), "");
    // Smooth and NoTicks give way to each other: the one set last is the one that reads as set.
    Set(Slide, Prop::Smooth, 1);
    EXPECT_EQ(Get(Slide, Prop::NoTicks), "");
    // The position has to be carried over at every change of style, without the variable being
    // touched on the way.
    EXPECT_EQ(Position(HwndOf(window, Slide)), 33);
    EXPECT_EQ(value, 33);
}

TEST(Slider, VerticalTakesItsNaturalThickness)
{
    // No height is given, so the slider chooses its own: twice the thickness of its channel. The
    // client rectangle starts at 0, which makes place.bottom that height.
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300)))};
    const HWND slider = HwndOf(window, Slide);
    RECT channel{};
    SendMessageA(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    RECT place;
    GetClientRect(slider, &place);
    EXPECT_EQ(place.bottom, 2 * (channel.bottom - channel.top));
    Set(Slide, Prop::Vertical, 1);
    EXPECT_EQ(Get(Slide, Prop::Vertical), "1");
    EXPECT_TRUE(GetWindowLongA(HwndOf(window, Slide), GWL_STYLE) & TBS_VERT);
}

TEST(Slider, TheWheelMovesByTheStepAndADisabledSliderIgnoresIt)
{
    int value = 50;
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100), Step(10), Use(value)))};
    const HWND slider = HwndOf(window, Slide);
    // The control object is used beside the real wheel, because Scroll takes amounts such as half
    // a notch directly.
    control& object = *GetControlByEquate(window.get(), Slide);
    ScrollInterface* scrollable = object.Scrollable();
    ASSERT_NE(scrollable, nullptr);
    const POINT centre = user::CentreOf(slider);
    ScrollAxis* axis = scrollable->FindAxis(&centre, ScrollInput::Wheel, false);
    ASSERT_NE(axis, nullptr);
    // A notch is 120 and moves by the step of 10, and part of a notch moves by its share. The
    // turns follow on from one another: 50 + 10 = 60, then 60 + 5 = 65, then 65 - 20 = 45, and ten
    // notches down would give -55, which stops at 0.
    const std::pair<int, int> turns[] = {{120, 60}, {60, 65}, {-240, 45}, {-1200, 0}};
    for (const auto& [amount, expected] : turns) {
        scrollable->Scroll(axis, amount, ScrollMode::Line);
        EXPECT_EQ(value, expected) << amount;
    }
    Play({[&] { user::Wheel(centre, 2); }});
    // The real wheel starts from the 0 that the last turn left: two notches of 10 make 20.
    EXPECT_EQ(value, 20);
    Mor$DISABLE(Slide, Slide);
    // A disabled slider offers no scrolling at all, so the wheel finds nothing to move and the
    // value stays at 20.
    EXPECT_EQ(object.Scrollable(), nullptr);
    Play({[&] { user::Wheel(centre, 2); }});
    EXPECT_EQ(value, 20);
}

} // namespace

namespace {

TEST(Slider, APanMovesItByTheRangeOverTheChannelLength)
{
    int value = 50;
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100), Use(value)))};
    const HWND slider = HwndOf(window, Slide);
    control& object = *GetControlByEquate(window.get(), Slide);
    RECT channel{};
    SendMessageA(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int length = channel.right - channel.left;
    InputPoint start;
    start.screenPoint = user::CentreOf(slider);
    InputPoint now = start;
    InputData pan;
    pan.code = InputCode::Pan;
    // The pan holds pointers to both points, so changing now between the calls moves the pan while
    // start stays where it began.
    pan.point = &now;
    pan.thirdPoint = &start;
    pan.flags = InputFlag::Begin;
    EXPECT_TRUE(object.Pan(pan));
    pan.flags = 0;
    // A quarter of the channel is a quarter of the range, from where the pan began.
    now.screenPoint.x += length / 4;
    EXPECT_TRUE(object.Pan(pan));
    // With a channel of 280 pixels, a quarter is 70 pixels and MulDiv(70, 100, 280) = 25, which
    // gives 75.
    EXPECT_EQ(value, 50 + MulDiv(length / 4, 100, length));
    // Counted from start, not from the last point. A whole channel to the left would be 50 - 100 =
    // -50, which stops at 0.
    now.screenPoint.x = start.screenPoint.x - length;
    object.Pan(pan);
    EXPECT_EQ(value, 0);
    pan.flags = InputFlag::End;
    EXPECT_TRUE(object.Pan(pan));
    // The axis asks for panning with one finger along the slider, and for the gutter, which keeps
    // a mostly straight movement on its line.
    EXPECT_EQ(object.Scrollable()->FindAxis(&start.screenPoint, ScrollInput::Gesture, true)->PanGestureFlags(),
              static_cast<DWORD>(GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY | GC_PAN_WITH_GUTTER));
}

} // namespace

namespace {

TEST(Slider, ATransparentOneShowsTheWindowBeneathItself)
{
    constexpr COLORREF Blue = RGB(0, 0, 255);
    // A blue box lies beneath the top left corner of each.
    const Opened window{Window(
        "Slider", Pixels, At(20, 20, 360, 240), Color(RGB(255, 0, 0)), Box(At(10, 10, 20, 20), Color(NoColour, Blue)),
        Box(At(10, 60, 20, 20), Color(NoColour, Blue)), Slider(Feq(Slide), At(10, 10, 300, 40), Range(0, 100), Trn),
        Slider(Feq(2), At(10, 60, 300, 40), Range(0, 100)))};
    Play({});
    // Paints the slider into a canvas by passing a DC with WM_PAINT, so nothing on the screen can
    // cover it. Pixel 1, 1 of either slider lies over a blue box, clear of the channel and the
    // thumb.
    const auto corner = [&](int feq) {
        RECT client;
        GetClientRect(HwndOf(window, feq), &client);
        const Canvas canvas{client.right, client.bottom};
        SendMessageA(HwndOf(window, feq), WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
        return canvas.At(1, 1);
    };
    // The transparent slider lets the box through; the opaque one fills the same place with the
    // window's red.
    EXPECT_EQ(corner(Slide), Blue);
    EXPECT_EQ(corner(2), RGB(255, 0, 0));
    const Canvas canvas{4, 4};
    // The message reports the background as erased while the canvas stays untouched, so no fill of
    // its own hides what lies beneath.
    EXPECT_EQ(SendMessageA(HwndOf(window, Slide), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0), 1);
    EXPECT_EQ(canvas.At(1, 1), Canvas::untouched);

    // Its thumb is dragged as an opaque one's, and what it leaves behind is repainted from beneath.
    const HWND slider = HwndOf(window, Slide);
    const Events dragged = Play({[&] { user::MoveTo(ThumbCentre(slider)); }, [] { user::ButtonDown(); },
                                 [&] { user::MoveTo(ChannelPoint(slider, 50, 0, 100)); },
                                 [&] { user::MoveTo(ChannelPoint(slider, 80, 0, 100)); }, [] { user::ButtonUp(); },
                                 [&] { SetFocus(HwndOf(window, 2)); }});
    // Moving the focus to the other slider after the drag must not add a second Accepted.
    EXPECT_EQ(Only(dragged, {Event::Accepted}), (Events{{Event::Accepted, Slide}}));
    EXPECT_NEAR(GetNumber(Slide, Prop::SliderPos), 80, 1);
    EXPECT_EQ(corner(Slide), Blue);
}

} // namespace

namespace {

TEST(Slider, AnEmptyOrReversedRangeDoesNoHarm)
{
    int value = 250;
    // Both sliders use the same variable. The first has no range, the second has its ends the
    // wrong way round.
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Use(value), Step(10)),
                               Slider(Feq(3), At(10, 60, 300, 40), Range(100, 0), Use(value)))};
    // A record's range of nothing is 0 to 0.
    EXPECT_EQ(Get(Slide, Prop::RangeHigh), "0");
    Play({[&] { SetFocus(HwndOf(window, 3)); }, [] { user::Press(VK_RIGHT); }, [] { user::Press(VK_NEXT); }});
    // Only the bounds are checked: the keys may move the value, but not out of 0 to 100.
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
    // No step gives the ticks and the page no width.
    Set(3, Prop::Step, 0);
    Set(3, Prop::Both, 1);
    EXPECT_EQ(Get(3, Prop::Step), "0");
    Play({[&] { SetFocus(HwndOf(window, 3)); }, [] { user::Press(VK_NEXT); }});
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
    Set(3, Prop::Step, 10);
    // An end below the start leaves no selection, so the positions further down are limited by the
    // range alone.
    Mor$SELECT(3, 40, 20);
    // The distance between these two ends is 2^32 - 1, more than an int can hold, so any plain
    // subtraction of them would overflow.
    Set(3, Prop::RangeLow, INT_MIN);
    Set(3, Prop::RangeHigh, INT_MAX);
    control& object = *GetControlByEquate(window.get(), 3);
    ScrollInterface* scrollable = object.Scrollable();
    ScrollAxis* axis = scrollable->FindAxis(nullptr, ScrollInput::Wheel, false);
    ASSERT_NE(axis, nullptr);
    // The trackbar holds less than 2^31 positions from the range's start: INT_MIN + INT_MAX - 1 is its last.
    Set(3, Prop::SliderPos, INT_MAX - 5);
    // INT_MIN + INT_MAX is -1, and one less is -2, where INT_MAX - 5 comes to rest.
    EXPECT_EQ(GetNumber(3, Prop::SliderPos), -2);
    // Ten notches down by the step of 10 take 100 off: -2 - 100 = -102. The step of 10 is
    // unchanged by the huge range.
    scrollable->Scroll(axis, -1200, ScrollMode::Line);
    EXPECT_EQ(Get(3, Prop::Step), "10");
    EXPECT_EQ(GetNumber(3, Prop::SliderPos), -102);
}

} // namespace

namespace {

TEST(Slider, ACloneHasTheRangeStepAndSelection)
{
    int value = 30;
    const Opened window{Dialog(Slider(Feq(Slide), At(10, 10, 300, 40), Range(-10, 90), Step(5), Use(value)))};
    Mor$SELECT(Slide, 20, 60);
    // Asserted, because everything below reads control 7.
    ASSERT_EQ(Mor$CLONE(7, Slide, 0, 0, nullptr), 7);
    EXPECT_EQ(Get(7, Prop::RangeLow), "-10");
    EXPECT_EQ(Get(7, Prop::RangeHigh), "90");
    EXPECT_EQ(Get(7, Prop::Step), "5");
    EXPECT_EQ(Get(7, Prop::SelStart), "20");
    EXPECT_EQ(Get(7, Prop::SelEnd), "60");
    // 80 is inside the range up to 90 but past the selection, so 60 shows that the copied
    // selection also confines the clone.
    Set(7, Prop::SliderPos, 80);
    EXPECT_EQ(Get(7, Prop::SliderPos), "60");
}

} // namespace
