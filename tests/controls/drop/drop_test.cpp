// The DROP through the DLL: opening its list, choosing in it with the mouse and the keys, and what that reports.
#include "drop_fixture.h"

#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/properties.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using namespace decl;

// The variable is space-padded to its full size with no terminator, so the string is built from
// the length of the array and not as a C string.
std::string Text(const std::array<char, 4>& value)
{
    std::string text(value.data(), value.size());
    // For "b" followed by three spaces the last non-space is at 0, so erasing starts at 1 and
    // leaves "b". An all-blank value finds npos, and npos + 1 wraps to 0, which erases everything.
    return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(Drop, AClickOpensTheListAndAClickInItChooses)
{
    std::array<char, 4> letter{};
    // Text trims spaces but not the zero bytes that the braces leave, so an untouched variable
    // reads as empty only after this fill.
    letter.fill(' ');
    const Opened window{Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(5), Use(letter), FromText("a|b|c")))};
    const HWND box = HwndOf(window, 1);
    const Events opened =
        Play({[&] { user::Click(user::CentreOf(box)); }, Until([] { return OpenList() != nullptr; })});
    // Only keeps just the kinds of event named in its list, so other events during the click do
    // not make the comparison fail.
    EXPECT_EQ(Only(opened, {Event::DroppingDown}), (Events{{Event::DroppingDown, 1}}));
    const HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    RECT listRect{}, boxRect{};
    GetWindowRect(list, &listRect);
    GetWindowRect(box, &boxRect);
    EXPECT_EQ(listRect.top, boxRect.bottom) << "below the box";
    RECT client{};
    GetClientRect(list, &client);
    // Three items are fewer than Drop(5), so the rows share the whole client area and a third of
    // it is one row. With a client height of 48 a row is 16, and the click below lands at 16 + 8 =
    // 24, the middle of the second row.
    const int rowHeight = client.bottom / 3;
    EXPECT_GT(rowHeight, 4) << "three rows, fewer than the drop count";

    const Events chosen = Play({[&] { user::Click(user::PointIn(list, 10, rowHeight + rowHeight / 2)); },
                                Until([] { return OpenList() == nullptr; })});
    EXPECT_EQ(Only(chosen, {Event::NewSelection, Event::Accepted}),
              (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    EXPECT_EQ(Text(letter), "b");
    // The choice counts from 1, so the second row gives 2.
    EXPECT_EQ(Mor$CHOICE(1), 2);
}

// Each item is followed by a # part that holds the value to store: choosing b puts "2" in the
// variable, not "b".
TEST(Drop, KeysOpenTheListAndMoveTheChoice)
{
    std::array<char, 4> letter{};
    letter.fill(' ');
    const Opened window{Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(5), Use(letter), FromText("a|#1|b|#2|c|#3")),
                               Entry("@s5", Feq(2), At(10, 60, 80, 20)))};
    const HWND box = HwndOf(window, 1);
    // This first Down just opens the list. The two that follow each report a selection and end on
    // the second item, so the opening key does not count as a move.
    Play({[&] { SetFocus(box); }, [] { user::Press(VK_DOWN); }, Until([] { return OpenList() != nullptr; })});
    const Events moved = Play({[] { user::Press(VK_DOWN); }, [] { user::Press(VK_DOWN); }});
    EXPECT_EQ(Only(moved, {Event::NewSelection}), (Events{{Event::NewSelection, 1}, {Event::NewSelection, 1}}));
    // The variable already follows the choice while the list is open, before Enter accepts it.
    EXPECT_EQ(Text(letter), "2");
    const Events committed = Play({[] { user::Press(VK_RETURN); }, Until([] { return OpenList() == nullptr; })});
    EXPECT_EQ(Only(committed, {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(Mor$CHOICE(1), 2);

    // With the list closed and the second item chosen, Down now has to step straight to the third,
    // which stores "3".
    Set(1, Prop::AlwaysDrop, 0);
    Play({[] { user::Press(VK_DOWN); }});
    EXPECT_EQ(OpenList(), nullptr) << "without AlwaysDrop Down moves the choice";
    EXPECT_EQ(Text(letter), "3");
    // A negative drop count reads back as 0 and not as the number given.
    Set(1, Prop::Drop, -3);
    EXPECT_EQ(GetNumber(1, Prop::Drop), 0);
}

} // namespace

namespace {

// An overload for the eight-character variable of the COMBO tests; the size of the array picks
// between the two.
std::string Text(const std::array<char, 8>& value)
{
    std::string text(value.data(), value.size());
    return text.erase(text.find_last_not_of(' ') + 1);
}

POINT ButtonPoint(HWND combo)
{
    RECT frame{};
    GetWindowRect(combo, &frame);
    // The button is taken to be as wide as the control is high, so half the height in from the
    // right edge is its middle. For a frame 22 high that is 11 pixels from the right. The window
    // rectangle is used because the button lies outside the client area, and its screen
    // coordinates are what the click needs.
    return {frame.right - (frame.bottom - frame.top) / 2, (frame.top + frame.bottom) / 2};
}

TEST(Combo, TakesTypedTextAndListChoices)
{
    std::array<char, 8> fruit{};
    fruit.fill(' ');
    const Opened window{
        Dialog(DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(5), Use(fruit), FromText("apple|banana|cherry")),
               Entry("@s5", Feq(2), At(10, 80, 80, 20)))};
    const HWND combo = HwndOf(window, 1);
    // "kiwi" is not in the list, so this shows that free text is accepted. Tab needs the second
    // field to move to, since leaving the COMBO is what accepts the text.
    const Events typed = Play({[&] { SetFocus(combo); }, [] { user::Type("kiwi"); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(Only(typed, {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(Text(fruit), "kiwi");

    const Events opened = Play({[&] { user::Click(ButtonPoint(combo)); }, Until([] { return OpenList() != nullptr; })});
    EXPECT_EQ(Only(opened, {Event::DroppingDown}), (Events{{Event::DroppingDown, 1}}));
    const HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    RECT client{};
    GetClientRect(list, &client);
    const int rowHeight = client.bottom / 3;
    const Events chosen = Play({[&] { user::Click(user::PointIn(list, 10, rowHeight + rowHeight / 2)); },
                                Until([] { return OpenList() == nullptr; })});
    EXPECT_EQ(Only(chosen, {Event::NewSelection, Event::Accepted}),
              (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    // The clicked item replaces the "kiwi" typed before.
    EXPECT_EQ(Text(fruit), "banana");
    EXPECT_EQ(Mor$CHOICE(1), 2);
}

TEST(Combo, EnterWithTheListOpenTakesAnItemThatTheTextBegins)
{
    std::array<char, 8> fruit{};
    fruit.fill(' ');
    const Opened window{
        Dialog(DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(5), Use(fruit), FromText("apple|banana|cherry")))};
    const HWND combo = HwndOf(window, 1);
    // One Down opens the list and two more reach "banana". They run in a Play of their own, so
    // their events stay out of those counted for Enter.
    Play({[&] { SetFocus(combo); }, [] { user::Press(VK_DOWN); }, Until([] { return OpenList() != nullptr; }),
          [] { user::Press(VK_DOWN); }, [] { user::Press(VK_DOWN); }});
    EXPECT_EQ(Text(fruit), "banana");
    const Events entered = Play({[] { user::Press(VK_RETURN); }});
    EXPECT_EQ(Only(entered, {Event::NewSelection, Event::Accepted}),
              (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    // There is no Until here: the list must be gone by the time the script with Enter has
    // finished.
    EXPECT_EQ(OpenList(), nullptr);
}

TEST(Combo, TextThatThePictureCannotReadIsNotAccepted)
{
    int number = 2;
    const Opened window{Dialog(DropCombo("@n3", Feq(1), At(10, 10, 140, 22), Drop(5), Use(number), FromText("1|2|3")),
                               Entry("@s5", Feq(2), At(10, 80, 80, 20)))};
    const HWND combo = HwndOf(window, 1);
    Play({[&] { SetFocus(combo); }, [] { user::Press(VK_DOWN); }, Until([] { return OpenList() != nullptr; }),
          [&] {
              SetWindowTextA(combo, "x9");
              // Setting the text of an edit control clears its modify flag. Setting the flag again
              // makes "x9" count as an edit by the user, which Enter then has to deal with.
              SendMessageA(combo, EM_SETMODIFY, TRUE, 0);
          }});
    const Events entered = Play({[] { user::Press(VK_RETURN); }});
    EXPECT_EQ(Only(entered, {Event::Accepted}), Events{}) << "nothing was stored";
    EXPECT_EQ(number, 2);
    // The flag stays set because the refused text is still waiting in the field and was not
    // stored.
    EXPECT_EQ(SendMessageA(combo, EM_GETMODIFY, 0, 0), TRUE) << "still modified";
}

TEST(Combo, AnItemThatThePictureCannotReadIsNotAccepted)
{
    int number = 1;
    const Opened window{Dialog(DropCombo("@n3", Feq(1), At(10, 10, 140, 22), Drop(5), Use(number), FromText("1|x9|3")),
                               Entry("@s5", Feq(2), At(10, 80, 80, 20)))};
    const HWND combo = HwndOf(window, 1);
    Play({[&] { SetFocus(combo); }, [&] { user::Click(ButtonPoint(combo)); },
          Until([] { return OpenList() != nullptr; })});
    const HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    RECT client{};
    GetClientRect(list, &client);
    const int rowHeight = client.bottom / 3;
    const Events chosen = Play({[&] { user::Click(user::PointIn(list, 10, rowHeight + rowHeight / 2)); },
                                Until([] { return OpenList() == nullptr; })});
    // Accepted is in the filter although it is not expected, so that its arrival would fail the
    // test. The click on "x9" does report a new selection.
    EXPECT_EQ(Only(chosen, {Event::NewSelection, Event::Accepted}), (Events{{Event::NewSelection, 1}}));
    EXPECT_EQ(number, 1) << "nothing was stored";

    // A readable item is taken and accepted as before.
    Play({[&] { user::Click(ButtonPoint(combo)); }, Until([] { return OpenList() != nullptr; })});
    // The list was closed and opened again, so its window is looked up when the step runs; the old
    // handle may be stale. The row height still holds because the items are the same.
    const Events taken = Play({[&] { user::Click(user::PointIn(OpenList(), 10, 2 * rowHeight + rowHeight / 2)); },
                               Until([] { return OpenList() == nullptr; })});
    EXPECT_EQ(Only(taken, {Event::NewSelection, Event::Accepted}),
              (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    EXPECT_EQ(number, 3);
}

} // namespace
