// Buttons, check boxes, OPTIONs and the controls around them, driven by real mouse and keyboard input. The same tests
// run with and without visual styles. With BUTTON_SHOTS naming a folder, the painted window is saved there.
#include "../../reports/report_files.h"
#include "support/canvas.h"
#include "support/pictures/picture_files.h"
#include "support/queues.h"
#include "support/run_files.h"
#include "support/themed/styled.h"
#include "support/window/properties.h"
#include "support/window/screen_shot.h"
#include "support/window/tips.h"
#include "support/window/window_script.h"

#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/screen.h>
#include <morvane/key_codes.h>
#include <morvane/description.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace decl;

// The origin and size are in pixels, and so are the positions of the controls in it. The tests
// that count pixels or aim the mouse at a point rely on that.
Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 360, 260), parts...);
}

template <std::size_t N>
std::string Text(const std::array<char, N>& text)
{
    // The variables are padded with blanks. "Red" in eight characters has its last other character
    // at 2, so three are kept. For all blanks the search gives npos, which plus one is 0, and the
    // result is empty. Zero bytes are not trimmed, which is why the arrays are filled with blanks
    // before use.
    std::string value(text.data(), N);
    return value.substr(0, value.find_last_not_of(' ') + 1);
}

bool IsChecked(HWND control)
{
    // Asks the control and not the variable, so a test can check the two separately. The third
    // state of a STATE3 is BST_INDETERMINATE and answers false here.
    return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TEST(Check, StoresItsValuesWithOneAcceptedForEachClickAndNoneForAReleaseOutside)
{
    // Starts at the FALSE value, so the first click must store "Y" and the second "N" again.
    std::array<char, 1> answer{'N'};
    const Opened window{Dialog(Check("&Paid", Feq(1), At(10, 10, 120, 20), Use(answer), Value("Y", "N")),
                               Button("OK", Feq(2), At(10, 60, 80, 24)))};
    const HWND check = HwndOf(window, 1);
    const auto click = [&] { user::Click(user::CentreOf(check)); };
    // Each expected event pairs the code with the equate of the control it came from.
    EXPECT_EQ(Only(Play({click}), {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(Text(answer), "Y");
    EXPECT_TRUE(IsChecked(check));
    EXPECT_EQ(Only(Play({click}), {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(Text(answer), "N");
    EXPECT_FALSE(IsChecked(check));
    // The button goes down on the check and up over OK. The empty list expected below covers both
    // controls: the check must not change, and OK must not take the release for a click.
    const Events outside = Play({[&] { user::MoveTo(user::CentreOf(check)); }, [] { user::ButtonDown(); },
                                 [&] { user::MoveTo(user::CentreOf(HwndOf(window, 2))); }, [] { user::ButtonUp(); }});
    EXPECT_EQ(Only(outside, {Event::Accepted}), (Events{}));
    EXPECT_EQ(Text(answer), "N");
    // The space bar and the mnemonic work as a click does.
    EXPECT_EQ(Only(Play({[] { user::Press(Key::Alt | 'P'); }}), {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(Text(answer), "Y");
    // The focus is set in a step of its own before the key. Alt+P has just turned the mark on, so
    // the space bar must bring back "N".
    EXPECT_EQ(Only(Play({[&] { SetFocus(check); }, [] { user::Press(VK_SPACE); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(Text(answer), "N");
}

TEST(Check, ThreeStateGoesOneTwoNought)
{
    int state = 0;
    const Opened window{Dialog(State3("Maybe", Feq(1), At(10, 10, 120, 20), Use(state)))};
    const auto click = [&] { user::Click(user::CentreOf(HwndOf(window, 1))); };
    std::vector<int> values;
    // The value is kept after every click, because the last one alone, 0, would equal the starting
    // value and prove nothing about the order.
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Only(Play({click}), {Event::Accepted}), (Events{{Event::Accepted, 1}}));
        values.push_back(state);
    }
    EXPECT_EQ(values, (std::vector{1, 2, 0}));
}

// Equates, not positions: Green has equate 3 but is the second RADIO, so CHOICE gives 2 for it. A
// position in this OPTION is the equate less one.
constexpr int Colours = 1, Red = 2, Green = 3, Blue = 4, Okay = 5;

Node ColourWindow(std::array<char, 8>& colour)
{
    // The RADIOs have no VALUE, so the variable receives the caption without its ampersand. Eight
    // characters hold the longest, "Green", with three blanks after it.
    return Dialog(Option("Colour", Feq(Colours), At(10, 10, 150, 100), Use(colour), Boxed,
                         Radio("&Red", Feq(Red), At(20, 25, 100, 20)), Radio("&Green", Feq(Green), At(20, 50, 100, 20)),
                         Radio("&Blue", Feq(Blue), At(20, 75, 100, 20))),
                  Button("OK", Feq(Okay), At(10, 130, 80, 24)));
}

TEST(Option, AClickStoresTheRadiosTextOnceAndDisplayMovesTheChoiceQuietly)
{
    std::array<char, 8> colour{};
    colour.fill(' ');
    const Opened window{ColourWindow(colour)};
    const auto click = [&] { user::Click(user::CentreOf(HwndOf(window, Green))); };
    // Neither a position nor the 0 of an OPTION without a choice, so a missing event would show.
    int choice = -1;
    // The second argument runs for the events as they arrive. Reading CHOICE there shows that the
    // choice is already made when the program sees Accepted.
    const Events seen = Play({click}, [&] {
        if (CurrentEventCode() == Event::Accepted)
            choice = Mor$CHOICE(Colours);
        return 0;
    });
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, Colours}}));
    EXPECT_EQ(Text(colour), "Green");
    EXPECT_EQ(choice, 2);
    EXPECT_TRUE(IsChecked(HwndOf(window, Green)));
    // A click on the RADIO that is already chosen changes nothing and brings no event.
    EXPECT_EQ(Only(Play({click}), {Event::Accepted}), (Events{}));

    const Events shown = Play({[&] {
        // Without the blanks, "Blue" written over "Green" would read "Bluen" and match no RADIO.
        colour.fill(' ');
        colour[0] = 'B', colour[1] = 'l', colour[2] = 'u', colour[3] = 'e';
        // The program has changed the variable itself, so DISPLAY must move the mark from Green to
        // Blue, without telling the program of a choice that it made.
        Mor$DISPLAY(Colours, Colours);
    }});
    EXPECT_EQ(Only(shown, {Event::Accepted, Event::NewSelection}), (Events{}));
    EXPECT_EQ(Mor$CHOICE(Colours), 3);
    EXPECT_TRUE(IsChecked(HwndOf(window, Blue)));
    EXPECT_FALSE(IsChecked(HwndOf(window, Green)));

    // The arrow keys move the choice within the OPTION, and a mnemonic chooses from outside it.
    const Events keys = Play({[&] { SetFocus(HwndOf(window, Blue)); }, [] { user::Press(VK_UP); }});
    EXPECT_EQ(Text(colour), "Green");
    EXPECT_EQ(Only(keys, {Event::Accepted}), (Events{{Event::Accepted, Colours}}));
    // The focus stands on OK, outside the OPTION, when Alt+R is pressed.
    Play({[&] { SetFocus(HwndOf(window, Okay)); }, [] { user::Press(Key::Alt | 'R'); }});
    EXPECT_EQ(Text(colour), "Red");
}

// The OPTION's own mnemonic lands where the Tab key enters it: on the chosen RADIO, or the first when none is chosen.
// It moves the focus only; the RADIOs' mnemonics still choose.
TEST(Option, ItsMnemonicFocusesTheChoiceAsTheTabKeyDoes)
{
    // A button declared before the OPTION, so that one Tab from it enters the OPTION. The equates
    // 1 to 5 are taken.
    constexpr int First = 6;
    std::array<char, 8> colour{};
    colour.fill(' ');
    const Opened window{
        Dialog(Button("&First", Feq(First), At(200, 10, 80, 24)),
               Option("&Colour", Feq(Colours), At(10, 10, 150, 100), Use(colour), Boxed,
                      Radio("&Red", Feq(Red), At(20, 25, 100, 20)), Radio("&Green", Feq(Green), At(20, 50, 100, 20)),
                      Radio("&Blue", Feq(Blue), At(20, 75, 100, 20))),
               Button("OK", Feq(Okay), At(10, 130, 80, 24)))};
    // Every script starts with the focus on OK, so a result of OK means that the key did nothing.
    // The check inside makes each call also prove that no Accepted came with the move.
    const auto focusAfter = [&](const std::vector<ScriptStep>& steps) {
        HWND focused = nullptr;
        std::vector<ScriptStep> script{[&] { SetFocus(HwndOf(window, Okay)); }};
        script.insert(script.end(), steps.begin(), steps.end());
        script.push_back([&] { focused = GetFocus(); });
        EXPECT_EQ(Only(Play(script), {Event::Accepted}), (Events{}));
        return focused;
    };
    const ScriptStep mnemonic = [] { user::Press(Key::Alt | 'C'); };
    // Tab has to start from the control before the OPTION, so this step overrides the focus that
    // focusAfter has set.
    const ScriptStep tabIn = [&] {
        SetFocus(HwndOf(window, First));
        user::Press(VK_TAB);
    };
    EXPECT_EQ(focusAfter({tabIn}), HwndOf(window, Red));
    EXPECT_EQ(focusAfter({mnemonic}), HwndOf(window, Red));
    // Choosing by property stores the text as well, which the check of "Green" below confirms.
    // Both ways in must now land on the second RADIO.
    Play({[] { Set(Colours, Prop::Selected, 2); }});
    EXPECT_EQ(focusAfter({tabIn}), HwndOf(window, Green));
    EXPECT_EQ(focusAfter({mnemonic}), HwndOf(window, Green));
    EXPECT_EQ(Text(colour), "Green");
    // The arrow keys and the RADIOs' mnemonics go on from there.
    const Events keys = Play({mnemonic, [] { user::Press(VK_DOWN); }});
    EXPECT_EQ(Only(keys, {Event::Accepted}), (Events{{Event::Accepted, Colours}}));
    EXPECT_EQ(Text(colour), "Blue");
    EXPECT_EQ(GetFocus(), HwndOf(window, Blue));
    Play({[] { user::Press(Key::Alt | 'R'); }});
    EXPECT_EQ(Text(colour), "Red");
    EXPECT_EQ(focusAfter({mnemonic}), HwndOf(window, Red));
    // A new caption brings its own letter; without the box the caption is not shown, and its letter does nothing.
    Play({[] { Set(Colours, Prop::Text, "C&olours"); }});
    // The O of the new caption leads to Red, the choice made last. Alt+C, the old letter, must
    // leave the focus on OK.
    EXPECT_EQ(focusAfter({[] { user::Press(Key::Alt | 'O'); }}), HwndOf(window, Red));
    EXPECT_EQ(focusAfter({mnemonic}), HwndOf(window, Okay));
    // Only the box is switched off and on here. That the letter works again with the box shows
    // that the caption was kept meanwhile.
    Play({[] { Set(Colours, Prop::Boxed, 0); }});
    EXPECT_EQ(focusAfter({[] { user::Press(Key::Alt | 'O'); }}), HwndOf(window, Okay));
    Play({[] { Set(Colours, Prop::Boxed, 1); }});
    EXPECT_EQ(focusAfter({[] { user::Press(Key::Alt | 'O'); }}), HwndOf(window, Red));
}

TEST(Option, SelectOnAnOptionWithoutChildrenDoesNothing)
{
    std::array<char, 8> colour{};
    const Opened window{Dialog(Option("Empty", Feq(1), At(10, 10, 150, 60), Use(colour), Boxed),
                               Button("OK", Feq(2), At(10, 100, 80, 24)))};
    // Position 1 would be the first RADIO and 5 lies far beyond; with no RADIO at all, both must
    // leave CHOICE at 0. The click on OK afterwards shows that the window still takes input.
    const Events seen = Play({[] { Mor$SELECT(1, 1, 0); }, [] { Mor$SELECT(1, 5, 0); }});
    EXPECT_EQ(Only(seen, {Event::Accepted, Event::NewSelection}), (Events{}));
    EXPECT_EQ(Mor$CHOICE(1), 0);
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, 2))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 2}}));
}

TEST(Button, TabOrderFollowsTheDeclarationAndSkipsDisabledAndHiddenControls)
{
    int check = 0;
    const Opened window{
        Dialog(Button("&One", Feq(1), At(10, 10, 80, 24)),
               Group("G", Feq(2), At(100, 5, 150, 120), Boxed, Check("Two", Feq(3), At(110, 20, 100, 20), Use(check)),
                     Button("Three", Feq(4), At(110, 50, 80, 24))),
               Button("Four", Feq(5), At(10, 140, 80, 24)))};
    const auto next = [] { user::Press(VK_TAB); };
    // The GROUP, equate 2, is no stop itself, while the controls in it come at its place in the
    // declaration. The fourth Tab goes from the last button round to the first.
    const std::vector<HWND> expected{HwndOf(window, 1), HwndOf(window, 3), HwndOf(window, 4), HwndOf(window, 5),
                                     HwndOf(window, 1)};
    std::vector<HWND> got;
    // The focus is read in a step of its own after each Tab. Four presses and the start give the
    // five entries compared.
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [&] { got.push_back(GetFocus()); }, next,
          [&] { got.push_back(GetFocus()); }, next, [&] { got.push_back(GetFocus()); }, next,
          [&] { got.push_back(GetFocus()); }, next, [&] { got.push_back(GetFocus()); }});
    EXPECT_EQ(got, expected);

    // Disabling the GROUP disables what is in it; hiding it hides them.
    got.clear();
    // The range from 2 to 2 names the GROUP alone; 3 and 4 are reached only through it. Tab from 1
    // must then go straight to 5.
    Play({[] { Mor$DISABLE(2, 2); }, [&] { SetFocus(HwndOf(window, 1)); }, next, [&] { got.push_back(GetFocus()); }});
    EXPECT_EQ(got, (std::vector{HwndOf(window, 5)}));
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, 3)));
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, 4)));
    // Enabled again before it is hidden, so the checks below can tell the two states apart:
    // control 3 is enabled and yet not visible.
    Play({[] { Mor$ENABLE(2, 2); }, [] { Mor$HIDE(2, 2); }});
    EXPECT_TRUE(IsWindowEnabled(HwndOf(window, 3)));
    EXPECT_FALSE(IsWindowVisible(HwndOf(window, 3)));
    EXPECT_FALSE(IsWindowVisible(HwndOf(window, 4)));
    got.clear();
    // With the GROUP shown again, Tab from 1 stops at 3 as it did at first, so neither state has
    // left anything behind.
    Play({[] { Mor$UNHIDE(2, 2); }, [&] { SetFocus(HwndOf(window, 1)); }, next, [&] { got.push_back(GetFocus()); }});
    EXPECT_EQ(got, (std::vector{HwndOf(window, 3)}));

    // A button's tab stop follows PROP:Skip.
    for (const int skip : {1, 0}) {
        // Skip 1 takes WS_TABSTOP away and 0 gives it back. The value is printed on failure to
        // tell which round it was.
        Set(5, Prop::Skip, skip);
        EXPECT_EQ((GetWindowLongA(HwndOf(window, 5), GWL_STYLE) & WS_TABSTOP) != 0, skip == 0) << skip;
    }
}

TEST(Button, EnterPressesTheDefaultButtonFromAnotherControl)
{
    int check = 0;
    const Opened window{Dialog(Check("C", Feq(1), At(10, 10, 100, 20), Use(check)),
                               Button("OK", Feq(2), At(10, 60, 80, 24), Default),
                               Button("Other", Feq(3), At(100, 60, 80, 24)))};
    EXPECT_EQ(GetNumber(2, Prop::Default), 1);
    // The check has the focus and does not use Enter, so the key goes to the DEFAULT button and
    // the event carries equate 2.
    const Events seen = Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_RETURN); }});
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, 2}}));
    // BS_DEFPUSHBUTTON is 1 and BS_PUSHBUTTON 0, so one bit tells them apart. The mask would not
    // do for other kinds of button: BS_AUTOCHECKBOX, 3, has that bit too.
    EXPECT_TRUE(GetWindowLongA(HwndOf(window, 2), GWL_STYLE) & BS_DEFPUSHBUTTON);
    // Another button takes the default look while the Tab key has put the focus on it.
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_TAB); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(GetFocus(), HwndOf(window, 3));
    EXPECT_TRUE(GetWindowLongA(HwndOf(window, 3), GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_FALSE(GetWindowLongA(HwndOf(window, 2), GWL_STYLE) & BS_DEFPUSHBUTTON);
    // Enter follows the focus here: button 3 is pressed although 2 was declared DEFAULT.
    const Events other = Play({[] { user::Press(VK_RETURN); }});
    EXPECT_EQ(Only(other, {Event::Accepted}), (Events{{Event::Accepted, 3}}));
}

TEST(Button, DestroyingTheFocusedDefaultButtonLeavesTheWindowSound)
{
    int check = 0;
    const Opened window{Dialog(Check("C", Feq(1), At(10, 10, 100, 20), Use(check)),
                               Button("OK", Feq(2), At(10, 60, 80, 24), Default),
                               Button("Other", Feq(3), At(100, 60, 80, 24)))};
    // The button goes while it has both the focus and the default role. Moving the focus to
    // another button and away again makes the window hand the default look about, which must not
    // reach for the destroyed one.
    Play({[&] { SetFocus(HwndOf(window, 2)); }, [] { Mor$DESTROY(2, 2); }, [&] { SetFocus(HwndOf(window, 3)); },
          [&] { SetFocus(HwndOf(window, 1)); }});
    EXPECT_EQ(GetNumber(3, Prop::Default), 0);
    // A button made in the freed one's place is no default button either.
    Play({[] {
        // The new button must start without the role, even if it is given what the destroyed one
        // used before.
        Mor$CREATE(20, static_cast<int>(ObjectType::Button), 0, 0);
        Mor$SETPOSITION(20, 200, 60, 80, 24);
        Mor$UNHIDE(20, 20);
    }});
    EXPECT_EQ(GetNumber(20, Prop::Default), 0);
    EXPECT_FALSE(GetWindowLongA(HwndOf(window, 20), GWL_STYLE) & BS_DEFPUSHBUTTON);
    // Enter now presses nothing, and the other button can become the default.
    const Events seen = Play({[] { user::Press(VK_RETURN); }});
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{}));
    // The role is vacant at this point. Setting it must work although the previous holder no
    // longer exists.
    Set(3, Prop::Default, 1);
    EXPECT_EQ(GetNumber(3, Prop::Default), 1);
    const Events again = Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_RETURN); }});
    EXPECT_EQ(Only(again, {Event::Accepted}), (Events{{Event::Accepted, 3}}));
    // The same again, with a default button that got its role from the property and does not have
    // the focus when it is destroyed.
    Play({[] { Mor$DESTROY(3, 3); }, [&] { SetFocus(HwndOf(window, 1)); }});
    EXPECT_EQ(Only(Play({[] { user::Press(VK_RETURN); }}), {Event::Accepted}), (Events{}));
}

TEST(Button, ImmRepeatsWhileHeldDown)
{
    int check = 0;
    const Opened window{Dialog(Button("More", Feq(1), At(10, 10, 80, 24), Imm, Delay(20), Repeat(5)),
                               Check("C", Feq(2), At(10, 60, 100, 20), Use(check)))};
    int fired = 0;
    const AcceptBody count = [&] {
        // The condition adds 1 for each Accepted of the button and 0 for any other event.
        fired += CurrentEventCode() == Event::Accepted && Mor$FIELD() == 1;
        return 0;
    };
    // The mouse button stays down until the fourth event, and only then does the script release
    // it. One press must therefore yield several events.
    Play({[&] { user::MoveTo(user::CentreOf(HwndOf(window, 1))); }, [] { user::ButtonDown(); },
          Until([&] { return fired >= 4; }), [] { user::ButtonUp(); }},
         count);
    EXPECT_GE(fired, 4);
    const int held = fired;
    Play({[] { Sleep(0); }}, count);
    // One more is allowed, for an event that was already on its way at the release. Repeating
    // further would exceed it.
    EXPECT_LE(fired, held + 1);
}

TEST(Button, RequiredButtonChecksTheRequiredFields)
{
    std::array<char, 6> name{};
    name.fill(' ');
    const Opened window{Dialog(Entry("@s5", Feq(1), At(10, 10, 100, 22), Use(name), Req),
                               Button("OK", Feq(2), At(10, 60, 80, 24), Req),
                               Button("Plain", Feq(3), At(100, 60, 80, 24)))};
    // The ENTRY is blank and required. The REQ button must hold back its own event and send the
    // focus to the ENTRY.
    const Events seen = Play({[&] { user::Click(user::CentreOf(HwndOf(window, 2))); }});
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{}));
    EXPECT_EQ(GetFocus(), HwndOf(window, 1));
    // The ENTRY is still blank, but this button has no REQ and so does not check it.
    const Events plain = Play({[&] { user::Click(user::CentreOf(HwndOf(window, 3))); }});
    EXPECT_EQ(Only(plain, {Event::Accepted}), (Events{{Event::Accepted, 3}}));
}

TEST(Button, AMissingIconLeavesTheTextAndTheClick)
{
    const Opened window{Dialog(Button("&Go", Feq(1), At(10, 10, 80, 24), Icon("no-such-icon.ico")),
                               Button("Ok", Feq(2), At(10, 60, 80, 24)))};
    // The file does not exist, neither for the declaration nor for the property set below. In both
    // cases the button must go on working, once by mouse and once by its mnemonic.
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, 1))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 1}}));
    Set(1, Prop::Icon, "also-missing.ico");
    EXPECT_EQ(Only(Play({[] { user::Press(Key::Alt | 'G'); }}), {Event::Accepted}), (Events{{Event::Accepted, 1}}));
}

TEST(Button, CreatedClonedMovedAndDestroyedAtRunTime)
{
    const Opened window{Dialog(Button("OK", Feq(1), At(10, 10, 80, 24)))};
    Play({[&] {
        // CREATE answers with the equate that it was asked for, and so does CLONE below.
        EXPECT_EQ(Mor$CREATE(10, static_cast<int>(ObjectType::Button), 0, 0), 10);
        Set(10, Prop::Text, "&New");
        Mor$SETPOSITION(10, 100, 10, 90, 30);
        Mor$UNHIDE(10, 10);
        // The clone takes over the caption, ampersand included, and is then given a place of its
        // own below the first button.
        EXPECT_EQ(Mor$CLONE(11, 10, 0, 0, nullptr), 11);
        Mor$SETPOSITION(11, 100, 60, 90, 30);
        Mor$UNHIDE(11, 11);
        EXPECT_EQ(Mor$CREATE(12, static_cast<int>(ObjectType::Check), 0, 0), 12);
        Set(12, Prop::Text, "Chk");
        Mor$SETPOSITION(12, 100, 110, 90, 20);
        Mor$UNHIDE(12, 12);
    }});
    RECT area{};
    GetWindowRect(HwndOf(window, 11), &area);
    // A RECT is two points, hence the 2. Moving both from the screen to the window leaves the
    // width and height as SETPOSITION gave them.
    MapWindowPoints(nullptr, HwndOf(window), reinterpret_cast<POINT*>(&area), 2);
    EXPECT_EQ(area.right - area.left, 90);
    EXPECT_EQ(area.bottom - area.top, 30);
    EXPECT_EQ(Get(11, Prop::Text), "&New");
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, 11))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 11}}));
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, 12))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 12}}));
    // This check was made without a variable, so its mark alone can show the click.
    EXPECT_TRUE(IsChecked(HwndOf(window, 12)));
    // The range destroys all three new controls, among them the clone that has the focus. The
    // click on the declared button afterwards shows that the window has survived it.
    Play({[&] { SetFocus(HwndOf(window, 11)); }, [] { Mor$DESTROY(10, 12); }});
    EXPECT_EQ(HwndOf(window, 11), nullptr);
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, 1))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 1}}));
}

// What a window's client area shows, from its top left corner.
Shot Capture(HWND window, int width, int height)
{
    // Client point 0,0 becomes a place on the screen, because the Capture called below works in
    // screen coordinates. The leading :: is needed: the function here hides the global one of the
    // same name.
    POINT origin{};
    ClientToScreen(window, &origin);
    return ::Capture(RECT{origin.x, origin.y, origin.x + width, origin.y + height});
}

// Counts the pixels of a part of the window that differ from the window's background at its top left corner.
int Drawn(const Shot& shot, RECT part)
{
    // The right and bottom edges are left out, as is usual for a RECT. No control may cover the
    // corner at 0,0, or its colour would pass for the background; the controls here start at
    // 10,10.
    int found = 0;
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x)
            found += shot.At(x, y) != shot.pixels[0];
    return found;
}

TEST(Painting, EveryControlPaintsAndAMarkShowsWhenChecked)
{
    int on = 0, state = 0;
    std::array<char, 8> colour{'G', 'r', 'e', 'e', 'n', ' ', ' ', ' '};
    const Opened window{
        Dialog(Button("&Button", Feq(1), At(10, 10, 90, 26)), Check("&Check", Feq(2), At(10, 50, 100, 20), Use(on)),
               State3("&Three", Feq(3), At(10, 80, 100, 20), Use(state)),
               Option("Colour", Feq(4), At(130, 10, 150, 90), Use(colour), Boxed,
                      Radio("&Red", Feq(5), At(140, 30, 100, 20)), Radio("&Green", Feq(6), At(140, 60, 100, 20))),
               Group("Group", Feq(7), At(10, 110, 270, 60), Boxed, Prompt("&Prompt:", Feq(8), At(20, 135, 60, 20)),
                     String("A string", Feq(9), At(90, 135, 100, 20))))};
    constexpr int Width = 300, Height = 180;
    // A step without input gives the window a turn before its picture is taken. The second script
    // ends with one for the same reason.
    Play({[] {}});
    const Shot before = Capture(HwndOf(window), Width, Height);
    Play({[&] { user::Click(user::CentreOf(HwndOf(window, 2))); },
          [&] { user::Click(user::CentreOf(HwndOf(window, 3))); }, [] {}});
    const Shot after = Capture(HwndOf(window), Width, Height);
    // Keeps the pictures of the classic and the styled run apart.
    const std::string look = Styled() ? "styled" : "classic";
    Save(before, "BUTTON_SHOTS", look + "_before");
    Save(after, "BUTTON_SHOTS", look + "_after");
    // The button's face and frame, the group's frame and each caption are drawn.
    EXPECT_GT(Drawn(before, {10, 10, 100, 36}), 200);
    // Two strips, each four pixels high, along the top and the bottom of the GROUP, which runs
    // from 110 to 170.
    EXPECT_GT(Drawn(before, {10, 110, 280, 114}) + Drawn(before, {10, 166, 280, 170}), 100);
    EXPECT_GT(Drawn(before, {20, 135, 80, 155}), 10);
    EXPECT_GT(Drawn(before, {90, 135, 190, 155}), 10);
    // The box of a check is at its left; the mark changes its pixels. The chosen radio shows its dot.
    const RECT checkBox{10, 50, 26, 70}, radioRed{140, 30, 156, 50}, radioGreen{140, 60, 156, 80};
    EXPECT_GT(Drawn(after, checkBox), Drawn(before, checkBox) + 4);
    // Both RADIOs are compared in one picture. The variable starts as "Green", so that one is
    // chosen before any click.
    EXPECT_GT(Drawn(before, radioGreen), Drawn(before, radioRed));
    EXPECT_EQ(on, 1);
    EXPECT_EQ(state, 1);
}

std::string TipText(HWND tips, HWND tool)
{
    char text[128]{};
    TOOLINFOA info{};
    // The size of the structure without its last field, lpReserved. Both the older common controls
    // and those with visual styles accept it, and the tests run with either.
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    // A tool is found by window and id together. Both are the control's own window handle here, so
    // they must agree with the way the tip was added.
    info.hwnd = tool;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = text;
    SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
    return text;
}

TEST(ToolTip, ShowsOverTheControlWithItsTextAndGoesWhenTheMouseLeaves)
{
    int on = 0;
    const Opened window{Dialog(Button("OK", Feq(1), At(10, 10, 80, 24), Tip("Saves the form")),
                               Check("C", Feq(2), At(10, 120, 100, 20), Use(on), Tip("Marks it paid")))};
    HWND tip = nullptr;
    // Two moves within the button make sure that the mouse really moves over it, wherever the
    // pointer stood before. The condition that waits for the tip also keeps its window.
    Play({[&] { user::MoveTo(user::PointIn(HwndOf(window, 1), 5, 5)); },
          [&] { user::MoveTo(user::CentreOf(HwndOf(window, 1))); },
          Until([&] { return (tip = ShownTip()) != nullptr; })});
    // ASSERT ends the test here, since the texts below could not be asked of a null window.
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(TipText(tip, HwndOf(window, 1)), "Saves the form");
    // The mouse has not been over the check. One tip window serves both controls and can be asked
    // for either text.
    EXPECT_EQ(TipText(tip, HwndOf(window, 2)), "Marks it paid");
    // Both points lie clear of the controls, so the tip has to disappear.
    Play({[&] { user::MoveTo(user::PointIn(HwndOf(window), 200, 200)); },
          [&] { user::MoveTo(user::PointIn(HwndOf(window), 210, 200)); }, Until([&] { return !ShownTip(); })});
    EXPECT_EQ(ShownTip(), nullptr);
}

TEST(Prompt, ItsMnemonicMovesTheFocusToTheNextControlThatTakesIt)
{
    std::array<char, 6> name{};
    name.fill(' ');
    int on = 0;
    const Opened window{
        Dialog(Button("OK", Feq(1), At(10, 10, 80, 24)), Prompt("&Name:", Feq(2), At(10, 50, 60, 20)),
               String("label", Feq(3), At(80, 50, 60, 20)), Entry("@s5", Feq(4), At(150, 50, 100, 22), Use(name)),
               Prompt("&Skip:", Feq(5), At(10, 90, 60, 20)), Check("Off", Feq(6), At(80, 90, 60, 20), Use(on), Disable),
               Button("Last", Feq(7), At(150, 90, 80, 24)))};
    std::vector<HWND> got;
    // Alt+N passes over the STRING, which takes no focus, to the ENTRY. Alt+S passes over the
    // disabled check to the button after it.
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(Key::Alt | 'N'); }, [&] { got.push_back(GetFocus()); },
          [] { user::Press(Key::Alt | 'S'); }, [&] { got.push_back(GetFocus()); }});
    EXPECT_EQ(got, (std::vector{HwndOf(window, 4), HwndOf(window, 7)}));
}

TEST(Painting, AButtonShowsItsIconAndDropsItWhenTheIconIsMissing)
{
    std::string rows;
    // Sixteen rows of sixteen R, parted by slashes, with none after the last row.
    for (int row = 0; row < 16; ++row)
        rows += std::string(16, 'R') + (row < 15 ? "/" : "");
    // The classic and the styled test programs run side by side in one folder, so each writes an icon of its own.
    const std::string icon = RunOwnFile("red.ico");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before a control loads it.
    std::ofstream{icon, std::ios::binary} << IconFile(Sketch{rows.c_str()});
    const Opened window{Dialog(Button("&Go", Feq(1), At(10, 10, 120, 40)), Check("Ok", Feq(2), At(10, 60, 120, 40)))};
    constexpr int Width = 150, Height = 110;
    const auto reds = [&] {
        Play({[] {}});
        const std::vector<COLORREF> pixels = Capture(HwndOf(window), Width, Height).pixels;
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), RGB(255, 0, 0)));
    };
    // No pure red before the icon is set, so what is counted later comes from the icons.
    EXPECT_EQ(reds(), 0);
    Set(1, Prop::Icon, icon);
    EXPECT_EQ(Get(1, Prop::Icon), icon);
    // At least the 256 pixels of the icon, and at least 512 once the check below has it too. More
    // are allowed, in case it is drawn larger.
    EXPECT_GE(reds(), 16 * 16);
    Set(2, Prop::Icon, icon);
    EXPECT_GE(reds(), 2 * 16 * 16);
    // A file that is not there must not leave the former icon standing: the count has to fall back
    // to 0.
    Set(1, Prop::Icon, "not-there.ico");
    Set(2, Prop::Icon, "not-there.ico");
    EXPECT_EQ(reds(), 0);
    EXPECT_EQ(Only(Play({[] { user::Press(Key::Alt | 'G'); }}), {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    std::remove(icon.c_str());
}

TEST(Button, ASkipButtonStoresTheEntryBeforeItsEventAndLeavesItTheFocus)
{
    std::array<char, 6> name{};
    name.fill(' ');
    const Opened window{
        Dialog(Entry("@s5", Feq(1), At(10, 10, 100, 22), Use(name)), Button("OK", Feq(2), At(10, 60, 80, 24), Skip))};
    std::string seen;
    // Copies the variable while the button's event is handled. Reading it after the script could
    // not show that the text was stored in time.
    const AcceptBody note = [&] {
        if (CurrentEventCode() == Event::Accepted && Mor$FIELD() == 2)
            seen = Text(name);
        return 0;
    };
    const Events events = Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Type("Ann"); },
                                [&] { user::Click(user::CentreOf(HwndOf(window, 2))); },
                                Until([&] { return GetFocus() == HwndOf(window, 1); })},
                               note);
    // Only the last event is compared, since the ENTRY may have an Accepted of its own before it.
    EXPECT_EQ(Only(events, {Event::Accepted}).back(), (SeenEvent{Event::Accepted, 2}));
    EXPECT_EQ(seen, "Ann");
    EXPECT_EQ(GetFocus(), HwndOf(window, 1));
}

TEST(Button, ADoubleClickIsTwoClicksButChangesACheckOnce)
{
    int on = 0;
    const Opened window{
        Dialog(Button("Go", Feq(1), At(10, 10, 80, 24)), Check("C", Feq(2), At(10, 60, 100, 20), Use(on)))};
    // Both kinds of control report two events for a double click.
    for (const int equate : {1, 2}) {
        const Events seen = Play({[&] { user::DoubleClick(user::CentreOf(HwndOf(window, equate))); }});
        EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, equate}, {Event::Accepted, equate}}));
    }
    // Two changes would have ended at 0, so this value tells that only one took place.
    EXPECT_EQ(on, 1);
}

TEST(Button, PropDefaultMovesTheRoleAndTheLookComesBackAfterAnotherButton)
{
    std::array<char, 6> name{};
    name.fill(' ');
    const Opened window{Dialog(Entry("@s5", Feq(1), At(10, 10, 100, 22), Use(name)),
                               Button("OK", Feq(2), At(10, 60, 80, 24), Default),
                               Button("Other", Feq(3), At(100, 60, 80, 24)))};
    const auto looksDefault = [&](int equate) {
        return (GetWindowLongA(HwndOf(window, equate), GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
    };
    // The dialog answers with the id in the low word; the high word only says that there is one.
    // Without a default button the result is 0.
    const auto defaultId = [&] { return LOWORD(SendMessageA(GetParent(HwndOf(window, 2)), DM_GETDEFID, 0, 0)); };
    // From the DEFAULT button to the ENTRY the look stays; from another button it goes back to the DEFAULT one.
    Play({[&] { SetFocus(HwndOf(window, 2)); }, [] { user::Press(VK_TAB); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(GetFocus(), HwndOf(window, 1));
    EXPECT_TRUE(looksDefault(2));
    Play({[&] { user::Click(user::CentreOf(HwndOf(window, 3))); }});
    EXPECT_TRUE(looksDefault(3));
    EXPECT_FALSE(looksDefault(2));
    Play({[] { user::Press(VK_TAB); }});
    EXPECT_EQ(GetFocus(), HwndOf(window, 1));
    EXPECT_TRUE(looksDefault(2));
    EXPECT_FALSE(looksDefault(3));

    // The focus is on the ENTRY, so the look shows who has the role. Giving it to one button takes
    // it from the other, and the dialog's own record must follow.
    Set(3, Prop::Default, 1);
    EXPECT_TRUE(looksDefault(3));
    EXPECT_FALSE(looksDefault(2));
    EXPECT_EQ(GetNumber(2, Prop::Default), 0);
    EXPECT_EQ(defaultId(), GetDlgCtrlID(HwndOf(window, 3)));
    // Taking the role away leaves the window without a default button; it does not return to the
    // button that had it first.
    Set(3, Prop::Default, 0);
    EXPECT_EQ(defaultId(), 0);
    EXPECT_FALSE(looksDefault(3));
}

TEST(Check, ValueTextsChooseTheMarkAndAnyOtherValueCountsByItsTruth)
{
    // "X" is neither the TRUE nor the FALSE value, but it is not blank, so it counts as true. The
    // 5 of the check without VALUE does so as well.
    std::array<char, 3> text{'X', ' ', ' '};
    int number = 5;
    const Opened window{Dialog(Check("C", Feq(1), At(10, 10, 100, 20), Use(text), Value("Y", "N")),
                               Check("D", Feq(2), At(10, 40, 100, 20), Use(number)),
                               State3("E", Feq(3), At(10, 70, 100, 20), Use(text), Value("Y", "N", "?")))};
    Play({[] {}});
    EXPECT_TRUE(IsChecked(HwndOf(window, 1)));
    EXPECT_TRUE(IsChecked(HwndOf(window, 2)));
    EXPECT_EQ(GetNumber(1, Prop::Checked), 1);
    Play({[&] { user::Click(user::CentreOf(HwndOf(window, 2))); }});
    EXPECT_EQ(number, 0);
    // An unmarked control answers with an empty text, a marked one with 1.
    EXPECT_EQ(Get(2, Prop::Checked), "");
    Play({[&] {
        text.fill(' ');
        // The range refreshes all three controls. Controls 1 and 3 share the variable, which is
        // now blank and therefore false.
        Mor$DISPLAY(1, 3);
    }});
    EXPECT_FALSE(IsChecked(HwndOf(window, 1)));
    // A new TRUE value that the variable already holds turns the mark on at once.
    Set(1, Prop::TrueValue, " ");
    EXPECT_TRUE(IsChecked(HwndOf(window, 1)));
    Play({[&] {
        // The third VALUE text, which gives state 2 in control 3.
        text = {'?', ' ', ' '};
        Mor$DISPLAY(1, 3);
    }});
    EXPECT_EQ(GetNumber(3, Prop::Checked), 2);
    std::vector<std::string> stored;
    // From the third state the clicks go to false, true and third again, the same round as 2, 0,
    // 1, 2 without VALUE texts.
    for (int n = 0; n < 3; ++n) {
        Play({[&] { user::Click(user::CentreOf(HwndOf(window, 3))); }});
        stored.push_back(Text(text));
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"N", "Y", "?"}));
}

TEST(Check, ReadOnlyKeepsTheMouseTheSpaceBarAndTheMnemonicFromChangingIt)
{
    int on = 0;
    std::array<char, 8> colour{};
    colour.fill(' ');
    const Opened window{
        Dialog(Check("&Paid", Feq(10), At(200, 10, 100, 20), Use(on)),
               Option("Colour", Feq(Colours), At(10, 10, 150, 100), Use(colour), Boxed,
                      Radio("&Red", Feq(Red), At(20, 25, 100, 20)), Radio("&Green", Feq(Green), At(20, 50, 100, 20))),
               Button("OK", Feq(Okay), At(10, 130, 80, 24)))};
    Set(10, Prop::ReadOnly, 1);
    Set(Colours, Prop::ReadOnly, 1);
    // With DLGC_STATIC the controls do not present themselves to the dialog as buttons, which is
    // how it would otherwise treat their mnemonics.
    EXPECT_EQ(SendMessageA(HwndOf(window, 10), WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    EXPECT_EQ(SendMessageA(HwndOf(window, Red), WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    const Events seen =
        Play({[&] { user::Click(user::CentreOf(HwndOf(window, 10))); },
              [&] { user::DoubleClick(user::CentreOf(HwndOf(window, 10))); },
              [&] { user::Click(user::CentreOf(HwndOf(window, Green))); }, [&] { SetFocus(HwndOf(window, 10)); },
              [] { user::Press(VK_SPACE); }, [&] { SetFocus(HwndOf(window, Red)); }, [] { user::Press(VK_SPACE); },
              [&] { SetFocus(HwndOf(window, Okay)); }, [] { user::Press(Key::Alt | 'P'); },
              [] { user::Press(Key::Alt | 'G'); }});
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{}));
    EXPECT_EQ(on, 0);
    EXPECT_EQ(Text(colour), "");
    // The program still chooses.
    Set(Colours, Prop::Selected, 2);
    EXPECT_EQ(Text(colour), "Green");
}

TEST(Option, ValuesPositionsFocusAndTabStops)
{
    int number = 0;
    // A and B share VALUE 7 on purpose. The equates 2 to 4 stand for the positions 1 to 3.
    const Opened window{Dialog(Option("O", Feq(1), At(10, 10, 150, 120), Use(number), Boxed,
                                      Radio("A", Feq(2), At(20, 25, 100, 20), Value("7")),
                                      Radio("B", Feq(3), At(20, 50, 100, 20), Value("7")),
                                      Radio("C", Feq(4), At(20, 75, 100, 20), Value("9"))),
                               Button("OK", Feq(5), At(10, 140, 80, 24)))};
    // Without a choice every RADIO is a tab stop, and the OPTION hands the focus to its first.
    Play({[] {}});
    for (const int radio : {2, 3, 4})
        EXPECT_TRUE(GetWindowLongA(HwndOf(window, radio), GWL_STYLE) & WS_TABSTOP) << radio;
    Play({[&] { SetFocus(HwndOf(window, 1)); }});
    EXPECT_EQ(GetFocus(), HwndOf(window, 2));
    // Two RADIOs with one VALUE: the later is chosen. A numeric variable gets the VALUE, not the position.
    Play({[&] {
        number = 7;
        Mor$DISPLAY(1, 1);
    }});
    // Both A and B match the 7, and B at position 2 wins. Now that there is a choice, A is no
    // longer a tab stop.
    EXPECT_EQ(Mor$CHOICE(1), 2);
    EXPECT_FALSE(GetWindowLongA(HwndOf(window, 2), GWL_STYLE) & WS_TABSTOP);
    Play({[&] { user::Click(user::CentreOf(HwndOf(window, 4))); }});
    EXPECT_EQ(number, 9);
    // SELECT beyond the last RADIO chooses the last.
    Play({[] { Mor$SELECT(1, 2, 0); }, [] { Mor$SELECT(1, 9, 0); }});
    EXPECT_EQ(Mor$CHOICE(1), 3);
    EXPECT_EQ(GetFocus(), HwndOf(window, 4));
    EXPECT_EQ(GetNumber(4, Prop::Checked), 1);
    EXPECT_EQ(Get(2, Prop::Checked), "");
    // New VALUEs choose again from the variable, without an event: the later of two equal ones, then the only one.
    std::vector<int> choices;
    // The variable holds 9. With A changed to 9 as well, positions 1 and 3 match and 3 is kept;
    // once C becomes 8, only position 1 is left. Each choice is read in the step after its change.
    const Events moved = Play({[] { Set(2, Prop::Value, "9"); }, [&] { choices.push_back(Mor$CHOICE(1)); },
                               [] { Set(4, Prop::Value, "8"); }, [&] { choices.push_back(Mor$CHOICE(1)); }});
    EXPECT_EQ(choices, (std::vector{3, 1}));
    EXPECT_EQ(Only(moved, {Event::Accepted}), (Events{}));
    EXPECT_EQ(Get(4, Prop::Value), "8");
    // The second child of the OPTION is the RADIO with equate 3.
    EXPECT_EQ(GetNumber(1, Prop::Child, 2), 3);
}

TEST(Button, WithoutAGivenSizeItTakesOneFromTheCharacterSize)
{
    int on = 0;
    const Opened window{Dialog(Button("", Feq(1), At(10, 10)), Check("", Feq(2), At(10, 60), Use(on)))};
    // Taken from the window's own screen, so the test holds for whatever font is in use. The
    // captions are empty and cannot affect the size.
    const int width = ScreenOf(window).averageCharWidth, height = ScreenOf(window).charHeight;
    const auto size = [&](int equate) {
        RECT client{};
        GetClientRect(HwndOf(window, equate), &client);
        return std::pair{client.right, client.bottom};
    };
    // A BUTTON is 8 characters wide and a line and three quarters high; a CHECK 4 wide and a line and a quarter.
    EXPECT_EQ(size(1), (std::pair<LONG, LONG>{8 * width, height + 3 * height / 4}));
    EXPECT_EQ(size(2), (std::pair<LONG, LONG>{4 * width, height + height / 4}));
}

TEST(Printing, MarksShowTheirStateAndTheGroupItsBox)
{
    // The values of the META_ constants in the Windows headers, which number the functions in the
    // records of a metafile. A pattern brush can be recorded by either of two functions, so the
    // count below accepts both.
    constexpr std::uint16_t Rectangle = 0x041B, Ellipse = 0x0418, LineTo = 0x0213;
    constexpr std::uint16_t PatternBrushes[] = {0x0142, 0x01F9};
    // One value for each state: marked, unmarked and the third.
    int paid = 1, unpaid = 0, maybe = 2;
    std::array<char, 8> colour{'G', 'r', 'e', 'e', 'n', ' ', ' ', ' '};
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    const Description description{
        Report(At(0, 0, 400, 300), Points, Use(QueueField(pages, 1)),
               Detail(Feq(10), At(0, 0, 400, 200), Check("Paid", Feq(1), At(10, 10, 80, 12), Use(paid), Extend("paid")),
                      Check("Unpaid", Feq(2), At(10, 30, 80, 12), Use(unpaid), Extend("unpaid")),
                      State3("Maybe", Feq(3), At(10, 50, 80, 12), Use(maybe), Extend("maybe")),
                      Option("Colour", Feq(4), At(100, 10, 120, 60), Use(colour),
                             Radio("Red", Feq(5), At(110, 20, 80, 12), Extend("red")),
                             Radio("Green", Feq(6), At(110, 40, 80, 12), Extend("green"))),
                      Group("Box", Feq(7), At(10, 80, 200, 60), Boxed, Extend("box"))))};
    reportscreen* report = description.Declare(Mor$propen);
    // Prints the DETAIL with equate 10, which contains all the controls, and gives back the bytes
    // of the page.
    const std::vector<unsigned char> page = PrintOnePage(report, 10, pages);
    // Counts the records belonging to one named control whose function is among those listed.
    // Other records are left out, so the order and number of pens or fonts do not matter.
    const auto count = [&](const char* control, std::initializer_list<std::uint16_t> functions) {
        const std::vector<std::uint16_t> drawn = FunctionsDrawnBy(page, control);
        return std::count_if(drawn.begin(), drawn.end(), [&](std::uint16_t function) {
            return std::find(functions.begin(), functions.end(), function) != functions.end();
        });
    };
    // A checked box has its two diagonals; the third state fills the box with a pattern instead.
    EXPECT_EQ(count("paid", {Rectangle}), 1);
    EXPECT_EQ(count("paid", {LineTo}), 2);
    EXPECT_EQ(count("unpaid", {Rectangle}), 1);
    EXPECT_EQ(count("unpaid", {LineTo}), 0);
    EXPECT_EQ(count("maybe", {Rectangle}), 1);
    EXPECT_EQ(count("maybe", {LineTo}), 0);
    // Tells the third state from an unmarked box, which has the same single rectangle and no lines
    // either.
    EXPECT_EQ(count("maybe", {PatternBrushes[0], PatternBrushes[1]}), 1);
    // The chosen RADIO has a dot in its circle.
    EXPECT_EQ(count("red", {Ellipse}), 1);
    EXPECT_EQ(count("green", {Ellipse}), 2);
    // The frame runs from the caption round the box and back to the caption.
    EXPECT_EQ(count("box", {LineTo}), 5);
    // The report was made by Declare above, not by an Opened that closes its window, so it is
    // released by hand.
    Mor$freewindow(report);
}

} // namespace
