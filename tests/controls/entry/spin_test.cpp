/*
 * Drives SPIN fields in real dialogs with keys, typed text, clicks, wheel calls and property
 * changes, and checks the bound variable and the events that come back. Play runs a list of steps
 * in order and returns the events seen, which NewSelections or Only then narrows to the kinds a
 * test is about. The fields step either through a number range or through a list given as text or
 * as a queue, and the two differ at their ends and in what they refuse. Bound variables are
 * declared before the window, so they outlive the fields that write to them.
 */
#include "support/queues.h"
#include "support/window/key_step.h"
#include "support/window/properties.h"
#include "controls/entry/entry_windows.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/keyboard.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace entry_tests;

// The equate also sets the row: field 1 lies at y 30 and field 2 at y 60, so fields 22 high do not
// overlap.
Node SpinField(const char* picture, int equate, const auto&... parts)
{
    return Spin(picture, Feq(equate), At(10, equate * 30, 120, 22), parts...);
}

Events NewSelections(const Events& events)
{
    return Only(events, {Event::NewSelection});
}

TEST(Spin, StepsByStepAndStopsAtTheEndOfTheRange)
{
    int number = 9;
    const Opened window{Dialog(SpinField("@n3", 1, Use(number), Range(0, 10), Step(2)), Entry("@s5", Feq(2)))};
    // From 9 a step of 2 would give 11, so the value is held at the upper bound, 10. The next
    // press changes nothing and posts no event.
    EXPECT_EQ(NewSelections(Play({Press(VK_UP)})), (Events{{Event::NewSelection, 1}}));
    EXPECT_EQ(number, 10);
    EXPECT_EQ(NewSelections(Play({Press(VK_UP)})), (Events{}));
    EXPECT_EQ(number, 10);
    EXPECT_EQ(WindowText(HwndOf(window, 1)), "10");
    // With null pointers EM_GETSEL packs the start into the low word and the end into the high
    // word. A step leaves the whole text selected, here both characters of "10".
    const auto [start, end] = std::pair{LOWORD(SendMessageA(HwndOf(window, 1), EM_GETSEL, 0, 0)),
                                        HIWORD(SendMessageA(HwndOf(window, 1), EM_GETSEL, 0, 0))};
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
    // Five presses already bring 10 down to 0; the sixth shows that the lower bound holds.
    Play({Press(VK_DOWN), Press(VK_DOWN), Press(VK_DOWN), Press(VK_DOWN), Press(VK_DOWN), Press(VK_DOWN)});
    EXPECT_EQ(number, 0);
    // Leaving after a step accepts the value.
    EXPECT_EQ(Only(Play({Press(VK_TAB)}), {Event::Accepted}), (Events{{Event::Accepted, 1}}));
}

TEST(Spin, WithoutRangeStepsWithoutBoundsAndALowBoundAboveTheHighOneWins)
{
    int free = 0, crossed = 5;
    const Opened window{Dialog(SpinField("@n-5", 1, Use(free)), SpinField("@n3", 2, Use(crossed), Range(8, 3)))};
    Play({Press(VK_DOWN), Press(VK_DOWN)});
    EXPECT_EQ(free, -2);
    EXPECT_EQ(GetNumber(1, Prop::Step), 1);
    // One step down from 5 gives 4, which is below the low bound 8 and above the high bound 3. The
    // result is 8, so the low bound has the last word.
    Play({[&] { SetFocus(HwndOf(window, 2)); }, Press(VK_DOWN)});
    EXPECT_EQ(crossed, 8);
    // A field declared without a range can still be given one bound on its own. From -2, three
    // presses go to -1 and 0 and then stop.
    Set(1, Prop::RangeHigh, 0);
    Play({[&] { SetFocus(HwndOf(window, 1)); }, Press(VK_UP), Press(VK_UP), Press(VK_UP)});
    EXPECT_EQ(free, 0);
    EXPECT_EQ(Get(1, Prop::Delay), "20");
    EXPECT_EQ(Get(1, Prop::Repeat), "5");
}

TEST(Spin, TypedTextOutsideTheRangeIsRejected)
{
    int number = 5;
    const Opened window{Dialog(SpinField("@n3", 1, Use(number), Range(0, 10)), Entry("@s5", Feq(2)))};
    std::vector<int> codes;
    // The value is checked on leaving the field: 50 lies above 10, so the field posts Rejected in
    // place of Accepted and the variable keeps its 5. The code noted is 1, where a value missing
    // from a list gives 3.
    const Events seen = Play({[] { user::Type("50"); }, Press(VK_TAB)}, NotingRejects(codes));
    EXPECT_EQ(Only(seen, {Event::Accepted, Event::Rejected}), (Events{{Event::Rejected, 1}}));
    EXPECT_EQ(codes, (std::vector{1}));
    EXPECT_EQ(number, 5);
}

TEST(Spin, StepsThroughAFromTextFromWhatWasTyped)
{
    std::array<char, 10> fruit{};
    fruit.fill(' ');
    const Opened window{
        Dialog(SpinField("@s10", 1, Use(fruit), FromText("Apple|Banana|#b|Cherry")), Entry("@s5", Feq(2)))};
    // The array is padded with blanks and has no terminator, so a fixed six characters are taken,
    // the length of "Banana". That is why "Apple" is compared with a blank after it.
    const auto value = [&] { return std::string(fruit.data(), 6); };
    // The step starts from the text in the field, not from the stored value, which is still blank:
    // after "Ban" it lands on Banana.
    EXPECT_EQ(NewSelections(Play({[] { user::Type("Ban"); }, Press(VK_DOWN)})), (Events{{Event::NewSelection, 1}}));
    EXPECT_EQ(value(), "Banana");
    // The part "#b" is no stop of its own, so the step after Banana lands on Cherry.
    Play({Press(VK_DOWN)});
    EXPECT_EQ(value(), "Cherry");
    // At the end of a list a press still posts NewSelection though the value stays the same,
    // unlike a press at the end of a number range.
    EXPECT_EQ(NewSelections(Play({Press(VK_DOWN)})), (Events{{Event::NewSelection, 1}}));
    EXPECT_EQ(value(), "Cherry");
    Play({Press(VK_UP), Press(VK_UP), Press(VK_UP)});
    EXPECT_EQ(value(), "Apple ");
    // A typed text that is already an item counts as the current place, so the step goes on to the
    // item after it.
    Play({[] { user::Type("Banana"); }, Press(VK_DOWN)});
    EXPECT_EQ(value(), "Cherry");
    EXPECT_EQ(Get(1, Prop::From), "Apple|Banana|#b|Cherry");
    EXPECT_EQ(Get(1, Prop::RangeHigh), "");
}

TEST(Spin, StepsThroughAQueueToTheNearestItem)
{
    DeclaredQueue numbers{Declare::Long("N")};
    for (const char* number : {"10", "20", "30"})
        numbers.Add({number});
    int chosen = 0;
    const Opened window{Dialog(SpinField("@n3", 1, Use(chosen), From(QueueField(numbers, 1))), Entry("@s5", Feq(2)))};
    // 15 lies between two items, and a step in either direction lands on 20. Only the following
    // press moves on from there, to 30.
    Play({[] { user::Type("15"); }, Press(VK_UP)});
    EXPECT_EQ(chosen, 20);
    Play({[] { user::Type("15"); }, Press(VK_DOWN)});
    EXPECT_EQ(chosen, 20);
    Play({Press(VK_DOWN)});
    EXPECT_EQ(chosen, 30);
    // A value that is no item is refused.
    std::vector<int> codes;
    const Events seen = Play({[] { user::Type("25"); }, Press(VK_TAB)}, NotingRejects(codes));
    EXPECT_EQ(Only(seen, {Event::Rejected}), (Events{{Event::Rejected, 1}}));
    EXPECT_EQ(codes, (std::vector{3}));
}

TEST(Spin, ACloneStepsThroughItsOwnBindingOfTheQueue)
{
    DeclaredQueue numbers{Declare::Long("N")};
    for (const char* number : {"1", "2", "3"})
        numbers.Add({number});
    // Each field has its own variable, so a change in first shows that the clone of field 1 took
    // over that field's binding.
    int first = 1, second = 1;
    const Opened window{
        Dialog(SpinField("@n3", 1, Use(first), From(QueueField(numbers, 1))), SpinField("@n3", 2, Use(second)))};
    ASSERT_EQ(Mor$CLONE(5, 1, 0, 0, nullptr), 5);
    // The original is destroyed before the clone is used. The clone must therefore hold a binding
    // that outlasts it: two steps still go from 1 to 3, and the queue stays as it was.
    Mor$DESTROY(1, 1);
    Set(5, Prop::Hide, 0);
    Play({[&] { SetFocus(HwndOf(window, 5)); }, Press(VK_DOWN), Press(VK_DOWN)});
    EXPECT_EQ(first, 3);
    EXPECT_EQ(numbers.Column("N"), "1 2 3");
}

TEST(Spin, FromAndRangePropertiesSwitchBetweenListAndRange)
{
    int number = 3;
    const Opened window{Dialog(SpinField("@n3", 1, Use(number), Range(0, 5)), Entry("@s5", Feq(2)))};
    Set(1, Prop::From, "1|3|5");
    EXPECT_EQ(Get(1, Prop::From), "1|3|5");
    EXPECT_EQ(Get(1, Prop::RangeLow), "");
    Set(1, Prop::RangeHigh, 100); // not for a list
    // The new list has not yet found the shown value, so the first step starts before its first item.
    Play({Press(VK_DOWN)});
    EXPECT_EQ(number, 1);
    Play({Press(VK_DOWN)});
    EXPECT_EQ(number, 3);
    // An empty list turns the field back into a number range, but the old bound of 5 does not
    // return: five steps from 3 reach 8.
    Set(1, Prop::From, "");
    EXPECT_EQ(Get(1, Prop::From), "");
    Play({Press(VK_UP), Press(VK_UP), Press(VK_UP), Press(VK_UP), Press(VK_UP)});
    EXPECT_EQ(number, 8);
    Set(1, Prop::Step, "2.5");
    EXPECT_EQ(Get(1, Prop::Step), "2.5");
    Set(1, Prop::Delay, 50);
    EXPECT_EQ(Get(1, Prop::Delay), "50");
}

TEST(Spin, HorizontalButtonsSitSideBySideAndReverseTheList)
{
    std::array<char, 6> letter{};
    letter.fill(' ');
    letter[0] = 'b';
    const Opened window{Dialog(SpinField("@s6", 1, Use(letter), FromText("a|b|c"), HScroll), Entry("@s5", Feq(2)))};
    // With HScroll the keys run the other way than in a vertical list: up goes from b on to c, and
    // two presses down go back through b to a.
    Play({Press(VK_UP)});
    EXPECT_EQ(letter[0], 'c');
    Play({Press(VK_DOWN), Press(VK_DOWN)});
    EXPECT_EQ(letter[0], 'a');
}

TEST(Spin, TheWheelStepsOncePerMessageAndNotWithControl)
{
    int number = 0;
    const Opened window{Dialog(SpinField("@n3", 1, Use(number)))};
    control& spin = *GetControlByEquate(window.get(), 1);
    ScrollInterface* scrolling = spin.Scrollable();
    ASSERT_NE(scrolling, nullptr);
    ScrollAxis* axis = scrolling->FindAxis(nullptr, ScrollInput::Wheel, false);
    ASSERT_NE(axis, nullptr);
    // Three notches in one message still make one step. The sign alone gives the direction, so the
    // value goes to 1 and then, with two messages, to -1. Page mode leaves it there.
    scrolling->Scroll(axis, 3 * WHEEL_DELTA, ScrollMode::Line);
    EXPECT_EQ(number, 1);
    scrolling->Scroll(axis, -WHEEL_DELTA, ScrollMode::Line);
    scrolling->Scroll(axis, -WHEEL_DELTA, ScrollMode::Line);
    EXPECT_EQ(number, -1);
    scrolling->Scroll(axis, WHEEL_DELTA, ScrollMode::Page);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(scrolling->FindAxis(nullptr, ScrollInput::Gesture, false), nullptr);
}

TEST(Spin, ButtonsLieInTheFrameAndStepWhenClicked)
{
    int number = 4;
    const Opened window{Dialog(SpinField("@n3", 1, Use(number), At(10, 30, 120, 24)), Entry("@s5", Feq(2)))};
    static_cast<screen*>(window.get())->Show();
    const HWND spin = HwndOf(window, 1);
    RECT whole{}, client{};
    GetWindowRect(spin, &whole);
    GetClientRect(spin, &client);
    // The right edge of the client area is converted to screen coordinates so that it can be
    // compared with the window rectangle. The strip between the two holds the buttons.
    POINT clientRight{client.right, 0};
    ClientToScreen(spin, &clientRight);
    // The buttons take the right part of the window, outside the client area.
    EXPECT_GE(whole.right - clientRight.x, 12);
    // The middle of that strip hits both buttons. Four pixels below the top edge is the one that
    // steps up, four above the bottom edge the one that steps down.
    const int buttonX = (clientRight.x + whole.right) / 2;
    Play({[&] { user::Click({buttonX, whole.top + 4}); }, Until([&] { return number == 5; })});
    EXPECT_EQ(number, 5);
    Play({[&] { user::Click({buttonX, whole.bottom - 4}); }, Until([&] { return number == 4; })});
    EXPECT_EQ(number, 4);
    EXPECT_EQ(GetFocus(), spin);

    // Held down, the button goes on stepping by itself.
    Play({[&] {
              user::MoveTo({buttonX, whole.top + 4});
          },
          [] { user::ButtonDown(); }, Until([&] { return number >= 8; }), [] { user::ButtonUp(); }});
    EXPECT_GE(number, 8);
}

} // namespace
