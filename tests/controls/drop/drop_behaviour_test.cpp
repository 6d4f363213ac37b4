// What the DROP and the COMBO do around their lists: heights and places, the wheel, Tab, Escape, AUTO, hiding,
// the simple COMBO, and the drop-down list's own binding.
#include "drop_fixture.h"

#include "support/pictures/picture_files.h"
#include "support/queues.h"
#include "support/run_files.h"
#include "support/window/key_step.h"
#include "support/window/painted_letters.h"
#include "support/window/properties.h"
#include "support/window/screen_rect.h"
#include "support/window/window_script.h"

#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/properties.h>
#include <morvane/queue.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <functional>
#include <vector>

namespace {

using namespace decl;

// Plays keys, clicks, wheel turns and queue changes against real DROP and COMBO controls and
// compares the events, the bound variable, the choice and the places on the screen. Most tests
// open a dialog, focus the control, open its list and wait for it with Opens before pressing on,
// since the following keys mean something else while the list is closed. Play returns the events
// of its own steps and Only narrows them to the kinds in question, so a step whose events matter
// gets a Play of its own. Variables are space-filled arrays without a terminator, which Blank
// makes and Text reads.
template <size_t N>
std::string Text(const std::array<char, N>& value)
{
    std::string text(value.data(), value.size());
    // For "apple" in eight characters the last letter is at 4, so the erasing starts at 5. In a
    // value of spaces alone nothing is found, npos + 1 wraps to 0 and the result is empty.
    return text.erase(text.find_last_not_of(' ') + 1);
}

// Every one of the N characters belongs to the value and none is a terminator, so the array must
// not be read as a C string.
template <size_t N>
std::array<char, N> Blank()
{
    std::array<char, N> value{};
    value.fill(' ');
    return value;
}

// Gives back a step for Play and checks nothing itself: the polling happens when Play reaches it
// among the other steps.
auto Opens()
{
    return Until([] { return OpenList() != nullptr; });
}

auto Closes()
{
    return Until([] { return OpenList() == nullptr; });
}

// The height of the open list for a FROM text.
int OpenHeight(HWND box, const char* items)
{
    // The equate 1 is fixed here, so the box passed in must be the control with that equate.
    Set(1, Prop::From, items);
    Play({[&] { SendMessageA(box, CB_SHOWDROPDOWN, TRUE, 0); }, Opens()});
    // Measured while the list is still open, since afterwards there is no window to measure. The
    // closing is waited for as well, so the next call starts from a closed list.
    const RECT rect = ScreenRect(OpenList());
    Play({[&] { SendMessageA(box, CB_SHOWDROPDOWN, FALSE, 0); }, Closes()});
    return rect.bottom - rect.top;
}

TEST(DropList, OpensAsManyRowsAsItHasUpToTheDropCount)
{
    const Opened window{Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), FromText("a")))};
    const HWND box = HwndOf(window, 1);
    const int two = OpenHeight(box, "a|b");
    const int three = OpenHeight(box, "a|b|c");
    const int six = OpenHeight(box, "a|b|c|d|e|f");
    const int none = OpenHeight(box, "");
    // The difference of two heights is one row, because the list's own border cancels out. With
    // rows of 13 and borders of 2 in all, two rows make 28 and three make 41; six rows stop at
    // four, which is 54, and 54 - 28 is the 2 * 13 that is checked below.
    const int row = three - two;
    EXPECT_GT(row, 4);
    EXPECT_EQ(six - two, 2 * row) << "four rows at most";
    EXPECT_EQ(none, six) << "an empty list opens the drop count high";

    // Without a drop count no row shows, yet the opening is announced.
    Set(1, Prop::Drop, 0);
    const Events clicked = Play({[&] { user::Click(user::CentreOf(box)); }});
    EXPECT_EQ(Only(clicked, {Event::DroppingDown}), (Events{{Event::DroppingDown, 1}}));
    // Both outcomes are accepted: no list window at all, or one whose client area has no height.
    if (const HWND list = OpenList()) {
        RECT client{};
        GetClientRect(list, &client);
        EXPECT_EQ(client.bottom, 0) << "no rows";
    }
}

// A new line height gives the open list of a DROP and of a drop COMBO the height of its rows at once.
TEST(DropList, ANewLineHeightResizesItsOpenList)
{
    auto fruit = Blank<8>();
    // Each row holds a description of a control, from which the loop opens a new window. The flag
    // chooses how the list is opened and closed, as the COMBO is driven by keys and the others by
    // CB_SHOWDROPDOWN.
    const struct {
        decl::Node box;
        bool combo;
    } rows[] = {
        {DropList(Feq(1), At(10, 10, 120, 22), Drop(4), FromText("a|b|c")), false},
        // A LIST with a drop count is built as a DROP, and keeps the type of its record.
        {List(Feq(1), At(10, 10, 120, 22), Drop(4), FromText("a|b|c")), false},
        {DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(4), Use(fruit), FromText("a|b|c")), true},
    };
    // Asks for the open list anew at each call, so it measures whatever window is the list at that
    // moment.
    const auto height = [] {
        const RECT rect = ScreenRect(OpenList());
        return static_cast<int>(rect.bottom - rect.top);
    };
    for (const auto& row : rows) {
        const Opened window{Dialog(row.box)};
        const HWND control = HwndOf(window, 1);
        const auto show = [&](bool open) { SendMessageA(control, CB_SHOWDROPDOWN, open, 0); };
        if (row.combo)
            Play({[&] { SetFocus(control); }, Press(VK_DOWN), Opens()});
        else
            Play({[&] { show(true); }, Opens()});
        const int before = height();
        // No step is played between setting and measuring, so the list must have its new size by
        // the time Set returns.
        Set(1, Prop::LineHeight, 30);
        const int thirty = height();
        Set(1, Prop::LineHeight, 40);
        EXPECT_NE(thirty, before) << row.combo;
        // Comparing two set heights leaves the border out: 3 * 40 less 3 * 30 is 30. The first
        // height came from the control's own line height and serves only to show that something
        // changed.
        EXPECT_EQ(height() - thirty, 3 * 10) << "three rows, each ten pixels higher; " << row.combo;
        if (row.combo)
            Play({Press(VK_ESCAPE), Closes()});
        else
            Play({[&] { show(false); }, Closes()});
    }
}

// Where a window lies in its parent's client area.
RECT PlaceInParent(HWND window)
{
    RECT rect = ScreenRect(window);
    // The two corners of the RECT are handed over as two points. A null source window means that
    // they are in screen coordinates.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(DropList, TheDropAndTheComboStandWhereTheirRecordsPutThem)
{
    const Opened window{Dialog(DropList(Feq(1), At(30, 40, 120, 22), Drop(4), FromText("a|b")),
                               DropCombo("@s8", Feq(2), At(50, 120, 140, 22), Drop(4), FromText("x|y")))};
    const RECT drop = PlaceInParent(HwndOf(window, 1));
    const RECT combo = PlaceInParent(HwndOf(window, 2));
    EXPECT_EQ((std::array{drop.left, drop.top, drop.right - drop.left}), (std::array<LONG, 3>{30, 40, 120}));
    EXPECT_EQ((std::array{combo.left, combo.top, combo.right - combo.left}), (std::array<LONG, 3>{50, 120, 140}));
}

TEST(DropList, StaysOnTheScreenNearItsEdges)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The window starts 150 pixels from the right edge of the screen and the box is 200 wide, so
    // the box itself runs off the screen. A list that merely lined up with it would do so too.
    const Opened window{Window("T", Pixels, At(screenWidth - 150, screenHeight - 120, 140, 80),
                               DropList(Feq(1), At(0, 10, 200, 22), Drop(4), FromText("a|b|c|d")))};
    const HWND box = HwndOf(window, 1);
    Play({[&] { SendMessageA(box, CB_SHOWDROPDOWN, TRUE, 0); }, Opens()});
    const RECT list = ScreenRect(OpenList());
    const RECT frame = ScreenRect(box);
    // The list may overlap the top line of the box by one pixel. Checking its bottom against the
    // top of the box shows that it opened upwards.
    EXPECT_LE(list.bottom, frame.top + 1) << "above the box";
    EXPECT_LE(list.right, screenWidth);
    EXPECT_GE(list.left, 0);
}

TEST(DropList, TheWheelMovesTheClosedChoiceOneRowPerTurn)
{
    auto letter = Blank<4>();
    const Opened window{Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), Use(letter), FromText("a|b|c|d")),
                               Entry("@s5", Feq(2), At(10, 80, 80, 20)))};
    const HWND box = HwndOf(window, 1);
    // The wheel needs a row to start from. Selecting through the property also stores the row in
    // the variable, which the next line checks.
    Play({[&] { SetFocus(box); }, [] { Set(1, Prop::Selected, 1); }});
    EXPECT_EQ(Text(letter), "a");
    const Events wheeled = Play({[&] { user::Wheel(user::CentreOf(box), -3); }});
    EXPECT_EQ(Only(wheeled, {Event::NewSelection}), (Events{{Event::NewSelection, 1}}));
    EXPECT_EQ(Text(letter), "b") << "one row, however far the wheel turned";
    Play({[&] { user::Wheel(user::CentreOf(box), 1); }});
    EXPECT_EQ(Text(letter), "a");
    EXPECT_EQ(OpenList(), nullptr);

    // Leaving after a new selection accepts it once.
    Play({[&] { user::Wheel(user::CentreOf(box), -1); }});
    // By now the wheel has made three selections, b, a and b again, yet leaving brings a single
    // Accepted.
    const Events left = Play({[&] { SetFocus(HwndOf(window, 2)); }});
    EXPECT_EQ(Only(left, {Event::Accepted}), (Events{{Event::Accepted, 1}}));
}

TEST(DropList, TabClosesTheListAcceptsAndMovesOn)
{
    auto letter = Blank<4>();
    // The declaration order is 3, 1, 2, which is not the order from top to bottom. Tab must go
    // from 1 to 2 and Shift+Tab from 1 to 3, so the focus has to follow the declarations.
    const Opened window{Dialog(Entry("@s5", Feq(3), At(10, 80, 80, 20)),
                               DropList(Feq(1), At(10, 10, 120, 22), Drop(4), Use(letter), FromText("a|b|c")),
                               Entry("@s5", Feq(2), At(10, 120, 80, 20)))};
    const HWND box = HwndOf(window, 1);
    // The first Down only opens the list; the second, pressed once it is open, moves in it.
    // Without the wait between them both could reach a closed DROP.
    Play({[&] { SetFocus(box); }, Press(VK_DOWN), Opens(), Press(VK_DOWN)});
    const Events tabbed = Play({Press(VK_TAB), Closes(), Until([&] { return GetFocus() == HwndOf(window, 2); })});
    EXPECT_EQ(Only(tabbed, {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(GetFocus(), HwndOf(window, 2));
    Play({[&] { SetFocus(box); }, Press(VK_DOWN), Opens(), Press(Key::Shift | VK_TAB),
          Until([&] { return GetFocus() == HwndOf(window, 3); })});
    EXPECT_EQ(GetFocus(), HwndOf(window, 3)) << "Shift+Tab goes back";
    EXPECT_EQ(OpenList(), nullptr);
    EXPECT_EQ(GetNumber(1, Prop::Type), 0x21) << "a DROP's own type";
}

TEST(Combo, EscapeOnlyClosesTheListAndAutoOffOnlyCloses)
{
    auto fruit = Blank<8>();
    const Opened window{
        Dialog(DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(5), Use(fruit), FromText("apple|banana|cherry")),
               Entry("@s5", Feq(2), At(10, 80, 80, 20)))};
    const HWND combo = HwndOf(window, 1);
    // Opening chooses nothing: the second Down takes the first row, which is why the variable then
    // holds "apple" and not "banana".
    Play({[&] { SetFocus(combo); }, Press(VK_DOWN), Opens(), Press(VK_DOWN)});
    EXPECT_EQ(Text(fruit), "apple");
    const Events escaped = Play({Press(VK_ESCAPE), Closes()});
    // The filter names both events, so an empty result says that Escape caused neither an
    // acceptance nor a new selection.
    EXPECT_EQ(Only(escaped, {Event::Accepted, Event::NewSelection}), Events{});
    EXPECT_EQ(GetFocus(), combo) << "the ENTRY saw no Escape";

    Set(1, Prop::Auto, 0);
    EXPECT_EQ(GetNumber(1, Prop::Auto), 0);
    // The typed "b" begins "banana". That the variable still holds "apple" after Enter shows that
    // with AUTO off the row was not taken.
    Play({Press(VK_DOWN), Opens(), [] { user::Type("b"); }});
    const Events entered = Play({Press(VK_RETURN), Closes()});
    EXPECT_EQ(Only(entered, {Event::Accepted, Event::NewSelection}), Events{}) << "only closes";
    EXPECT_EQ(Text(fruit), "apple");
}

TEST(Combo, TheWheelMovesTheChoiceAndTheTextFollows)
{
    auto fruit = Blank<8>();
    const Opened window{
        Dialog(DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(5), Use(fruit), FromText("apple|banana|cherry")))};
    const HWND combo = HwndOf(window, 1);
    // Nothing is chosen at first, so this turn of two notches lands on "apple", and the next turn
    // on "banana". If each notch counted, the end would be "cherry".
    Play({[&] { SetFocus(combo); }, [&] { user::Wheel(user::CentreOf(combo), -2); }});
    Play({[&] { user::Wheel(user::CentreOf(combo), -1); }});
    char shown[16] = {};
    GetWindowTextA(combo, shown, sizeof shown);
    EXPECT_STREQ(shown, "banana");
    EXPECT_EQ(Text(fruit), "banana");
    EXPECT_EQ(OpenList(), nullptr);
}

TEST(Combo, ItsListHangsBelowItNarrowerByTheButtonsRoomAndGoesWhenHidden)
{
    auto fruit = Blank<8>();
    const Opened window{
        Dialog(DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(5), Use(fruit), FromText("apple|banana|cherry")))};
    const HWND combo = HwndOf(window, 1);
    Play({[&] { SetFocus(combo); }, Press(VK_DOWN), Opens()});
    const RECT list = ScreenRect(OpenList());
    const RECT frame = ScreenRect(combo);
    EXPECT_EQ(list.top, frame.bottom);
    EXPECT_EQ(list.right, frame.right);
    // The list keeps to the right edge and gives up its room on the left: under a frame 140 wide
    // it is 122 wide and starts 18 pixels in.
    EXPECT_EQ(list.right - list.left, frame.right - frame.left - 18);
    // No key closes the list here. Hiding the owner has to do it, and the wait covers the time
    // that takes.
    Play({[] { Mor$HIDE(1, 0); }, Closes()});
    EXPECT_EQ(OpenList(), nullptr);

    // The list belongs to the COMBO: it has no variable of its own.
    const long listFeq = GetNumber(1, Prop::ListFEQ);
    EXPECT_NE(listFeq, 0);
    EXPECT_EQ(GetNumber(listFeq, Prop::UseAddress), 0);
    EXPECT_EQ(GetNumber(listFeq, Prop::Type), 270);
}

TEST(Combo, TheSimpleFormShowsItsListBelowTheEntryLine)
{
    auto fruit = Blank<8>();
    const Opened window{Dialog(Combo("@s8", Feq(1), At(10, 10, 140, 120), Use(fruit), FromText("apple|banana|cherry")),
                               Entry("@s5", Feq(2), At(10, 200, 80, 20)))};
    const HWND combo = HwndOf(window, 1);
    // With no class and no title given, this finds the first child window of any kind; null would
    // mean that the list is not a child.
    const HWND list = FindWindowExA(combo, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr) << "the list is a child of the COMBO";
    Play({[&] { SetFocus(combo); }});
    EXPECT_TRUE(IsWindowVisible(list));
    RECT inList{};
    GetClientRect(list, &inList);
    const RECT place = ScreenRect(list);
    const RECT frame = ScreenRect(combo);
    EXPECT_GT(place.top, frame.top + 10) << "below the entry line";

    // A click in the list takes its text as the value.
    const POINT first = user::PointIn(list, 20, 4);
    const Events clicked = Play({[&] { user::Click(first); }});
    // The order counts as well: the selection is reported before the acceptance.
    EXPECT_EQ(Only(clicked, {Event::NewSelection, Event::Accepted}),
              (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    EXPECT_EQ(Text(fruit), "apple");

    // The keys move in the list, and the text follows.
    Play({[&] { SetFocus(combo); }, Press(VK_DOWN)});
    EXPECT_EQ(Text(fruit), "banana");
    EXPECT_EQ(Mor$CHOICE(1), 2);
}

} // namespace

namespace {

TEST(DropList, ACloneHasAListOfItsOwnWithTheSameRowsAndChoice)
{
    auto letter = Blank<4>();
    auto fruit = Blank<8>();
    const Opened window{
        Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), Use(letter), FromText("a|b|c")),
               DropCombo("@s8", Feq(2), At(10, 60, 140, 22), Drop(4), Use(fruit), FromText("apple|banana|cherry")))};
    // The rows are chosen before the cloning, row 2 in the DROP and row 3 in the COMBO, so that
    // the copies have a choice other than the first row to take over.
    Play({[] { Set(1, Prop::Selected, 2); }, [] { Mor$SELECT(2, 3, 0); }});
    ASSERT_EQ(Text(fruit), "cherry");
    ASSERT_EQ(Mor$CLONE(5, 1, 0, 0, nullptr), 5);
    ASSERT_EQ(Mor$CLONE(6, 2, 0, 0, nullptr), 6);
    // The originals end at x = 130 and x = 150, so the copies at 160 stand beside them and cover
    // neither.
    Mor$SETPOSITION(5, 160, 10, INT_MIN, INT_MIN);
    Mor$SETPOSITION(6, 160, 60, INT_MIN, INT_MIN);
    EXPECT_EQ(Get(5, Prop::From), "a|b|c");
    EXPECT_EQ(Mor$CHOICE(5), 2);
    EXPECT_EQ(Get(6, Prop::From), "apple|banana|cherry");
    // Different equates show that each DROP has a list of its own, though the rows are the same.
    EXPECT_NE(GetNumber(5, Prop::ListFEQ), GetNumber(1, Prop::ListFEQ));

    const HWND copy = HwndOf(window, 5);
    const Events opened = Play({[&] { SetFocus(copy); }, Press(VK_DOWN), Opens()});
    EXPECT_EQ(Only(opened, {Event::DroppingDown}), (Events{{Event::DroppingDown, 5}}));
    // The copy starts on row 2, so one Down reaches "c". The events carry the equate 5, not that
    // of the original.
    const Events chosen = Play({Press(VK_DOWN), Press(VK_RETURN), Closes()});
    EXPECT_EQ(Only(chosen, {Event::NewSelection, Event::Accepted}),
              (Events{{Event::NewSelection, 5}, {Event::Accepted, 5}}));
    EXPECT_EQ(Text(letter), "c") << "the copy shares the variable";

    const HWND comboCopy = HwndOf(window, 6);
    // Up from the copied choice "cherry" gives "banana", so the copy did start on row 3, and the
    // variable they share changes with it.
    Play({[&] { SetFocus(comboCopy); }, Press(VK_DOWN), Opens(), Press(VK_UP)});
    EXPECT_EQ(Text(fruit), "banana");
    Play({Press(VK_ESCAPE), Closes()});
}

} // namespace

namespace {

TEST(Combo, F2SendsTheKeysToTheListAndBack)
{
    auto fruit = Blank<8>();
    const Opened window{
        Dialog(DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(5), Use(fruit), FromText("apple|banana|cherry")))};
    const HWND combo = HwndOf(window, 1);
    // After "xy" the caret stands behind both letters, at 2, and Left brings it to 1. With the
    // keys going to the list it would have stayed at 2.
    Play({[&] { SetFocus(combo); }, [] { user::Type("xy"); }, Press(VK_LEFT)});
    DWORD start = 0;
    SendMessageA(combo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    EXPECT_EQ(start, 1u) << "Left moves in the entry";
    // End tells the two targets apart: in the entry it would only move the caret, in the list it
    // chooses the last row.
    const Events toList = Play({Press(VK_F2), Press(VK_END)});
    EXPECT_EQ(Only(toList, {Event::NewSelection}), (Events{{Event::NewSelection, 1}}));
    EXPECT_EQ(Text(fruit), "cherry") << "End moved in the list";
    // The second F2 switches back. Home then moves the caret to 0 and leaves "cherry" alone, where
    // in the list it would have chosen "apple".
    Play({Press(VK_F2), Press(VK_HOME)});
    SendMessageA(combo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    EXPECT_EQ(start, 0u) << "the keys are the entry's again";
    EXPECT_EQ(Text(fruit), "cherry");
}

TEST(DropList, AnIconThatLoadsNoImageLeavesTheArrow)
{
    const Opened window{Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), FromText("a|b")))};
    Set(1, Prop::Icon, "no such picture.ico");
    EXPECT_EQ(Get(1, Prop::Icon), "");
    // Wider than the 120 pixels of the box, so that the list's width cannot come from the box.
    Set(1, Prop::DropWidth, 200);
    EXPECT_EQ(GetNumber(1, Prop::DropWidth), 200);
    const HWND box = HwndOf(window, 1);
    Play({[&] { SendMessageA(box, CB_SHOWDROPDOWN, TRUE, 0); }, Opens()});
    const RECT list = ScreenRect(OpenList());
    EXPECT_EQ(list.right - list.left, 200) << "PROP:DropWidth in the window's pixels";
    // Right-aligned with the box it would start left of the screen, so it starts at the screen's edge.
    EXPECT_LT(ScreenRect(box).right, 200);
    // A box whose right edge is at 150, for example, would put the left edge of a 200 pixel list
    // at -50; it is moved to 0 and keeps its full width.
    EXPECT_EQ(list.left, 0);
}

} // namespace

namespace {

// The DROP is the icon's target: an animated picture on the button moves on to its next frames.
TEST(DropList, AnAnimatedIconPlaysOnTheButton)
{
    // Two frames of one colour each, so a single pixel is enough to tell which of them shows.
    const std::vector<GifFrameSketch> frames{{.pixels = "RRR/RRR/RRR", .delay = 5},
                                             {.pixels = "GGG/GGG/GGG", .delay = 5}};
    // Declared before the window and so destroyed after it: the picture file's object lasts as
    // long as the control that shows it.
    const PictureFile file{RunOwnFile("drop blink.gif"), GifFile(3, 3, frames, 0)};
    const Opened window{Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), FromText("a|b")))};
    Set(1, Prop::Icon, file.name().c_str());
    ASSERT_EQ(Get(1, Prop::Icon), file.name());
    const HWND box = HwndOf(window, 1);
    RECT client{};
    GetClientRect(box, &client);
    // Takes the button for a square at the right end of the box, as wide as the box is high. In a
    // client area of 116 by 18 the point is (107, 9).
    const POINT middle{client.right - client.bottom / 2, client.bottom / 2};
    std::string seen;
    // A letter is added only when the colour changes, so polling one frame many times counts once.
    // Three letters need the first frame to come back, which shows that the animation starts over.
    Play({Until([&] {
        const std::string now = PaintedLetters(box, {middle});
        if (seen.empty() || seen.back() != now[0])
            seen += now;
        return seen.size() >= 3;
    })});
    // The first look may fall on either frame, so both alternations are right, depending on the
    // colour seen first.
    EXPECT_EQ(seen.substr(0, 3), seen[0] == 'R' ? "RGR" : "GRG");
}

// A COMBO draws its button in its frame, which each frame of an animated icon repaints; closing it takes the icon off.
TEST(Combo, AnAnimatedIconPlaysOnTheButtonInTheFrame)
{
    const std::vector<GifFrameSketch> frames{{.pixels = "RRR/RRR/RRR", .delay = 5},
                                             {.pixels = "GGG/GGG/GGG", .delay = 5}};
    const PictureFile file{RunOwnFile("combo blink.gif"), GifFile(3, 3, frames, 0)};
    const Opened window{Dialog(DropCombo("@s8", Feq(1), At(10, 10, 140, 22), Drop(4), FromText("a|b")))};
    Set(1, Prop::Icon, file.name().c_str());
    ASSERT_EQ(Get(1, Prop::Icon), file.name());
    const HWND box = HwndOf(window, 1);
    // The button lies outside the client area here, so the whole window is measured and the point
    // is counted from the window's own corner, as GetWindowDC does. A window of 140 by 22 gives
    // (129, 11).
    RECT whole{};
    GetWindowRect(box, &whole);
    const int height = whole.bottom - whole.top;
    const POINT middle{whole.right - whole.left - height / 2, height / 2};
    const auto letter = [&] {
        const HDC dc = GetWindowDC(box);
        const COLORREF colour = GetPixel(dc, middle.x, middle.y);
        ReleaseDC(box, dc);
        return colour == RGB(255, 0, 0) ? 'R' : colour == RGB(0, 255, 0) ? 'G' : '?';
    };
    std::string seen;
    Play({Until([&] {
        const char now = letter();
        // Any colour other than the two of the frames is passed over, so a look at a button
        // without its picture adds no letter.
        if (now != '?' && (seen.empty() || seen.back() != now))
            seen += now;
        return seen.size() >= 3;
    })});
    EXPECT_EQ(seen.substr(0, 3), seen[0] == 'R' ? "RGR" : "GRG");
}

TEST(Combo, TypingInTheSimpleFormLocatesTheListsRow)
{
    auto fruit = Blank<8>();
    const Opened window{
        Dialog(Combo("@s8", Feq(1), At(10, 10, 140, 120), Use(fruit), FromText("apple|banana|cherry|date")))};
    const HWND combo = HwndOf(window, 1);
    Play({[&] { SetFocus(combo); }, [] { user::Type("ch"); }});
    EXPECT_EQ(Mor$CHOICE(1), 3) << "the list shows the row that the text begins";
    char shown[16] = {};
    GetWindowTextA(combo, shown, sizeof shown);
    EXPECT_STREQ(shown, "ch") << "the text stays as typed";
    // The text is now "chx". It sorts after "cherry", as x comes after e, and before "date", so
    // the choice stays on row 3.
    Play({[] { user::Type("x"); }});
    EXPECT_EQ(Mor$CHOICE(1), 3) << "no row begins so: the last that sorts below";
}

// At open the DROP over a QUEUE shows the entry that its variable holds, not the first one.
TEST(DropList, OpensOnTheQueueEntryThatItsVariableHolds)
{
    DeclaredQueue names{Declare::String("Name", 4)};
    for (const char* name : {"a", "b", "c"})
        names.Add({name});
    // Rows 2 and 3 come first because they tell a found entry from a mere default to the first
    // row. The values are padded to the four characters of the field, and the copy takes exactly
    // those four.
    for (const auto& [held, row] : {std::pair{"b   ", 2}, std::pair{"c   ", 3}, std::pair{"a   ", 1}}) {
        std::array<char, 4> name{};
        std::memcpy(name.data(), held, name.size());
        const Opened window{
            Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), Use(name), From(QueueField(names, 1))))};
        PlayFromStart();
        EXPECT_EQ(Mor$CHOICE(1), row) << held;
        EXPECT_EQ(std::string(name.data(), name.size()), held) << "the variable is left as it was";
    }
}

// A QUEUE that loses the chosen entry moves the choice onto the last row left; the DROP takes that row as a new
// choice of its own, which leaving it accepts.
TEST(DropList, TakesTheRowThatAShrunkQueueLeavesChosen)
{
    DeclaredQueue names{Declare::String("Name", 4)};
    for (const char* name : {"a", "b", "c"})
        names.Add({name});
    const Opened window{Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), From(QueueField(names, 1))),
                               Entry("@s5", Feq(2), At(10, 80, 80, 20)))};
    const HWND box = HwndOf(window, 1);
    // There is no Use variable, so from here on Mor$CHOICE is the measure of what is chosen. End
    // takes row 3, the one that is deleted next.
    const Events chosen =
        Play({[&] { SetFocus(box); }, Press(VK_DOWN), Opens(), Press(VK_END), Press(VK_RETURN), Closes()});
    EXPECT_EQ(Only(chosen, {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(Mor$CHOICE(1), 3);

    // Fetching entry 3 makes it the current one, and the deletion then removes it.
    Mor$GETqueueptr(names, 3);
    Mor$DELETEqueue(names);
    const Events shrunk = PlayFromStart({Until([] { return Mor$CHOICE(1) != 3; })});
    EXPECT_EQ(Mor$CHOICE(1), 2);
    // Both kinds are filtered but only the selection may have come: the acceptance waits until the
    // focus leaves, two steps below.
    EXPECT_EQ(Only(shrunk, {Event::NewSelection, Event::Accepted}), (Events{{Event::NewSelection, 1}}));
    const Events left = Play({[&] { SetFocus(HwndOf(window, 2)); }});
    EXPECT_EQ(Only(left, {Event::Accepted}), (Events{{Event::Accepted, 1}}));

    // Freed while the list is open: no rows, and the keys that would choose one do no harm.
    Play({[&] { SetFocus(box); }, Press(VK_DOWN), Opens()});
    Mor$FREEqueue(names);
    // The wait for choice 0 makes sure that the list has noticed the empty queue before the keys
    // arrive. Down and End then find no row to go to, and Enter still closes the list.
    Play({Until([] { return Mor$CHOICE(1) == 0; }), Press(VK_DOWN), Press(VK_END), Press(VK_RETURN), Closes()});
    EXPECT_EQ(Mor$CHOICE(1), 0);
    EXPECT_EQ(OpenList(), nullptr);
}

// The simple COMBO without a variable shows the chosen row's text, which must follow the row a shrunk QUEUE leaves.
TEST(Combo, ItsTextFollowsTheRowThatAShrunkQueueLeavesChosen)
{
    DeclaredQueue names{Declare::String("Name", 6)};
    for (const char* name : {"ant", "bee", "cat"})
        names.Add({name});
    const Opened window{Dialog(Combo("@s6", Feq(1), At(10, 10, 140, 120), From(QueueField(names, 1))),
                               Entry("@s5", Feq(2), At(10, 200, 80, 20)))};
    const HWND combo = HwndOf(window, 1);
    // Nothing is chosen at first, so the three presses go to "ant", "bee" and "cat".
    Play({[&] { SetFocus(combo); }, Press(VK_DOWN), Press(VK_DOWN), Press(VK_DOWN)});
    EXPECT_EQ(Mor$CHOICE(1), 3);
    char shown[16] = {};
    GetWindowTextA(combo, shown, sizeof shown);
    EXPECT_STREQ(shown, "cat");

    Mor$GETqueueptr(names, 3);
    Mor$DELETEqueue(names);
    const Events shrunk = PlayFromStart({Until([] { return Mor$CHOICE(1) != 3; })});
    EXPECT_EQ(Mor$CHOICE(1), 2);
    EXPECT_EQ(Only(shrunk, {Event::NewSelection}), (Events{{Event::NewSelection, 1}}));
    GetWindowTextA(combo, shown, sizeof shown);
    EXPECT_STREQ(shown, "bee") << "the text of the row now chosen";

    // The chosen entry rewritten in place: the same row, a new text.
    Mor$GETqueueptr(names, 2);
    // Set changes only the queue's buffer; the PUT writes it back into entry 2, which was fetched
    // just before.
    names.Set("Name", "bat");
    Mor$PUTqueue(names);
    // Waits for the text, because the choice stays at 2 and would give no sign that the change had
    // arrived. The last reading stays in shown for the check below.
    const Events rewritten = PlayFromStart({Until([&] {
        GetWindowTextA(combo, shown, sizeof shown);
        return std::string_view{shown} != "bee";
    })});
    EXPECT_STREQ(shown, "bat");
    EXPECT_EQ(Mor$CHOICE(1), 2);
    EXPECT_EQ(Only(rewritten, {Event::NewSelection}), Events{}) << "the choice is the same row";
}

// A QUEUE that changes elsewhere leaves a COMBO whose row still holds its value as it was, whatever the pictures.
TEST(Combo, AQueueChangeElsewhereLeavesItsValueUnmodified)
{
    DeclaredQueue numbers{Declare::Long("N")};
    for (const char* number : {"10", "20", "30"})
        numbers.Add({number});
    // The variable holds 20 at the opening, so the COMBO starts on row 2 without any key or click
    // that might count as a change.
    int number = 20;
    const Opened window{
        Dialog(DropCombo("@n3", Feq(1), At(10, 10, 140, 22), Drop(5), Use(number), From(QueueField(numbers, 1))),
               Entry("@s5", Feq(2), At(10, 80, 80, 20)))};
    const HWND combo = HwndOf(window, 1);
    Play({[&] { SetFocus(combo); }});
    EXPECT_EQ(Mor$CHOICE(1), 2);
    numbers.Add({"40"});
    // There is nothing to wait for, as the expected outcome is that nothing changes. The two plays
    // with empty steps give the window its turns to notice the new entry.
    PlayFromStart({[] {}});
    Play({[] {}});
    EXPECT_EQ(SendMessageA(combo, EM_GETMODIFY, 0, 0), FALSE);
    // An entry that counted as modified would be accepted on leaving, so the absence of Accepted
    // confirms the flag read above.
    const Events left = Play({[&] { SetFocus(HwndOf(window, 2)); }});
    EXPECT_EQ(Only(left, {Event::Accepted}), Events{});
    EXPECT_EQ(number, 20);
}

} // namespace

// A standalone DROP and its list have one binding: after the program points the DROP at another variable, the list
// stores into that one, and the DROP follows that one's changes.
TEST(DropList, ItsListStoresIntoTheVariableThatTheDropIsBoundTo)
{
    std::array<char, 4> first{'a', ' ', ' ', ' '};
    std::array<char, 4> second{'b', ' ', ' ', ' '};
    // The ENTRY is here to be bound to the second variable: its use address is what the DROP is
    // given below.
    const Opened window{Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), Use(first), FromText("a|b|c")),
                               Entry("@s4", Feq(2), At(10, 80, 80, 20), Use(second)))};
    const HWND box = HwndOf(window, 1);
    PlayFromStart();
    EXPECT_EQ(Mor$CHOICE(1), 1);
    // No step is played before the next check, so the list must have moved to the row of the new
    // variable, "b", by the time Set returns.
    Set(1, Prop::UseAddress, GetNumber(2, Prop::UseAddress));
    EXPECT_EQ(Mor$CHOICE(1), 2) << "the list shows the new variable";
    EXPECT_EQ(Get(1, Prop::Use), "b   ");

    // End and Enter store "c" through the list. The checks look at both variables, since a list
    // that kept its old binding would have changed the first.
    Play({[&] { SetFocus(box); }, Press(VK_DOWN), Opens(), Press(VK_END), Press(VK_RETURN), Closes()});
    EXPECT_EQ(std::string(second.data(), 4), "c   ");
    EXPECT_EQ(std::string(first.data(), 4), "a   ") << "the old variable is left alone";
    EXPECT_EQ(Get(1, Prop::Use), "c   ");

    second[0] = 'a';
    // The variable is written directly, which by itself tells the window nothing. The posted event
    // gives it something to process, and the wait ends once the choice has followed the variable
    // to row 1.
    Play({[] { PostEvent(Event::Base + 0x400); }, Until([] { return Mor$CHOICE(1) == 1; })});
    EXPECT_EQ(Mor$CHOICE(1), 1) << "the DROP watches the variable its list stores into";
}

// However the drop-down list closes, the focus is left with its owner, also when the program had put it into the list.
TEST(DropList, TheFocusStaysWithTheOwnerWhenTheListCloses)
{
    for (const bool combo : {false, true}) {
        const Opened window{combo ? Dialog(DropCombo("@s8", Feq(1), At(10, 10, 120, 22), Drop(4), FromText("a|b|c")),
                                           Entry("@s5", Feq(2), At(10, 120, 80, 20)))
                                  : Dialog(DropList(Feq(1), At(10, 10, 120, 22), Drop(4), FromText("a|b|c")),
                                           Entry("@s5", Feq(2), At(10, 120, 80, 20)))};
        const HWND owner = HwndOf(window, 1);
        const HWND other = HwndOf(window, 2);
        struct Way {
            const char* name;
            std::function<void()> close;
            bool focusInList;
            bool stays; // the focus is still the owner's afterwards
        };
        // A COMBO closes its list as soon as the focus leaves it, even for a moment.
        const auto clickRow = [] {
            RECT client{};
            // The list may already be gone, as a COMBO closes it when the focus leaves; then there
            // is nothing to click. With three rows a sixth of the height is the middle of the
            // first: 39 / 6 is 6 in a row of 13.
            if (const HWND list = OpenList(); list && GetClientRect(list, &client))
                user::Click(user::PointIn(list, 10, client.bottom / 6));
        };
        // Each entry says how the list is closed, whether the focus is first put into the list,
        // and whether the owner keeps it. Where it does not, the other ENTRY must have it, by Tab
        // or because the step puts it there.
        const std::vector<Way> ways = {
            {"click", clickRow, false, true},
            {"Enter", Press(VK_RETURN), false, true},
            {"Escape", Press(VK_ESCAPE), false, true},
            {"Tab", Press(VK_TAB), false, false},
            {"click from the list", clickRow, true, true},
            {"Enter from the list", Press(VK_RETURN), true, true},
            {"Escape from the list", Press(VK_ESCAPE), true, true},
            {"Tab from the list", Press(VK_TAB), true, false},
            {"focus elsewhere from the list", [&] { SetFocus(other); }, true, false},
        };
        for (const Way& way : ways) {
            // Every way starts from the owner with a newly opened list, so one that moved the
            // focus away does not disturb the next.
            Play({[&] { SetFocus(owner); }, Press(VK_DOWN), Opens()});
            if (way.focusInList) {
                Play({[] { SetFocus(OpenList()); }});
                EXPECT_EQ(GetFocus(), owner) << way.name << ": the list hands the focus straight back";
            }
            Play({way.close, Closes()});
            EXPECT_EQ(OpenList(), nullptr) << way.name << (combo ? " (COMBO)" : " (DROP)");
            EXPECT_EQ(GetFocus(), way.stays ? owner : other) << way.name << (combo ? " (COMBO)" : " (DROP)");
            // The checks do not stop the loop when they fail, so a list that stayed open is hidden
            // here and cannot pass for the list of the next way.
            if (const HWND list = OpenList())
                ShowWindow(list, SW_HIDE);
        }
    }
}

// The simple COMBO frames its entry line across its whole width and its list from 18 pixels in; the room left of
// the list shows what lies beneath the COMBO.
TEST(Combo, TheSimpleFormFramesItsEntryLineAndItsList)
{
    const Opened window{Dialog(Combo("@s8", Feq(1), At(10, 10, 140, 120), FromText("apple|banana|cherry")))};
    const HWND combo = HwndOf(window, 1);
    const HWND list = FindWindowExA(combo, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // Frame, background and children are all repainted first, because the checks read single
    // pixels and anything still undrawn would give a wrong colour.
    Play({[&] { RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN); }});
    const RECT frame = ScreenRect(combo);
    const RECT inner = ScreenRect(list);
    const HDC screen = GetDC(nullptr);
    // The colour to compare with is taken just outside the COMBO, three pixels to its left and
    // level with the list. The screen's device context takes the same coordinates as ScreenRect
    // gives.
    const COLORREF beneath = GetPixel(screen, frame.left - 3, inner.top + 10);
    const auto at = [&](int x, int y) { return GetPixel(screen, x, y); };
    // Strictly greater, because the list's frame begins at 18 pixels in and the list itself only
    // inside that frame.
    EXPECT_GT(inner.left, frame.left + 18) << "the list lies inside its frame";
    EXPECT_NE(at(frame.left + 18, inner.top + 10), beneath) << "the list's left edge";
    EXPECT_NE(at(frame.left + 60, frame.bottom - 1), beneath) << "the list's bottom edge";
    EXPECT_NE(at(frame.left + 5, inner.top - 1), beneath) << "the entry line's bottom edge";
    EXPECT_NE(at(frame.left, frame.top + 5), beneath) << "the entry line's left edge";
    // The same height as the check of the list's left edge, but 18 pixels further left, where the
    // COMBO's rectangle goes on and must show nothing of its own.
    EXPECT_EQ(at(frame.left, inner.top + 10), beneath) << "no frame left of the list";
    EXPECT_EQ(at(frame.left + 5, frame.bottom - 1), beneath) << "nor below that room";
    ReleaseDC(nullptr, screen);
}
