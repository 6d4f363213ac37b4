// SHEET and TAB, driven by real mouse and keyboard input. The same tests run with and without visual styles.
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/themed/styled.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/key_codes.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace decl;

// General, Details and Extra must be consecutive, since one test hides them as the range from
// General to Extra. Two others number eight tabs from General, 2 to 9, which must stay below the
// entries' numbers.
constexpr int Pages = 1, General = 2, Details = 3, Extra = 4, Name = 11, Street = 12, Note = 13, Okay = 20;

// Its size in pixels is fixed, so the coordinates that the tests give for controls and mouse
// points can be plain numbers.
Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 420, 300), parts...);
}

// The point on the screen inside the tab that the tab-control message names by its ordinal among the shown tabs.
std::optional<POINT> TabPoint(HWND sheet, int ordinal)
{
    // The scan runs over the whole client area, so it finds tabs on whichever side the strip lies,
    // and it also finds the negative codes that the scroll arrows answer with. It gives no point
    // for a tab that is not on the strip, which several tests use as their check.
    RECT client;
    GetClientRect(sheet, &client);
    // Steps of 3 pixels keep the number of messages down and still cannot miss a tab of at least 3
    // by 3 pixels.
    for (int y = 2; y < client.bottom; y += 3) {
        for (int x = 2; x < client.right; x += 3) {
            POINT inside{x, y};
            if (SendMessageA(sheet, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&inside)) == ordinal) {
                // The middle of the tab along its row.
                int right = x;
                // The scan meets a tab at its left edge. From there single steps find the right
                // end on the same line, so that the point lies well inside.
                while (right < client.right) {
                    POINT next{right + 1, y};
                    if (SendMessageA(sheet, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&next)) != ordinal)
                        break;
                    ++right;
                }
                // The first hit is near the top of the tab, so the point is moved 3 pixels down.
                // With a hit at x = 2 and the tab reaching to 60, x becomes 31.
                POINT point{(x + right) / 2, y + 3};
                ClientToScreen(sheet, &point);
                return point;
            }
        }
    }
    // Tabs that are hidden or scrolled out of sight end up here, as does a disabled arrow.
    return std::nullopt;
}

// Returns a step for Play instead of clicking at once: the tab is looked up when the step runs,
// after earlier steps may have moved the strip. The window is captured by reference and must
// outlive the step.
auto ClickTab(const Opened& window, int ordinal)
{
    return [&window, ordinal] {
        const std::optional<POINT> point = TabPoint(HwndOf(window, Pages), ordinal);
        ASSERT_TRUE(point);
        user::Click(*point);
    };
}

// IsWindowVisible is also false for a window whose parent is hidden, so this tells whether the
// control can be seen and not just its own style.
bool Shown(const Opened& window, int equate)
{
    return IsWindowVisible(HwndOf(window, equate)) != FALSE;
}

// Refuses a change of page by taking the TabChanging event, and lets every other event pass as if
// no handler were there.
int CycleTabChanging()
{
    return CurrentEventCode() == Event::TabChanging ? Delivery::Taken : Delivery::NotTaken;
}

// The entries of the first two pages share one place on the form, so the tests have to ask for
// visibility by control; position would not tell the pages apart. The OK button lies outside the
// SHEET and serves as a neutral target for focus and clicks.
Node ThreePages(int& choice, std::array<char, 10>& name, std::array<char, 10>& street, std::array<char, 10>& note)
{
    return Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(choice),
                        Tab("&General", Feq(General), Entry("@s10", Feq(Name), At(30, 60, 100, 20), Use(name))),
                        Tab("&Details", Feq(Details), Entry("@s10", Feq(Street), At(30, 60, 100, 20), Use(street))),
                        Tab("E&xtra", Feq(Extra), Entry("@s10", Feq(Note), At(30, 90, 100, 20), Use(note)))),
                  Button("OK", Feq(Okay), At(10, 240, 80, 24)));
}

// The window is the last member because it is bound to the ones above it: members are constructed
// in order and destroyed in reverse, so the variables exist before the window and outlast it.
struct ThreePageWindow {
    int choice = 0;
    std::array<char, 10> name{}, street{}, note{};
    Opened window{ThreePages(choice, name, street, note)};
};

// A user's change runs in a fixed order: TabChanging asks, the variable is stored, the pages are
// swapped, and NewSelection reports. Taking the first event stops all the rest.
TEST(Sheet, AClickOnASecondTabAsksFirstThenSelectsStoresAndSwapsThePages)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    // The variable started at 0, which names no tab; opening the window already chose the first
    // one and stored it.
    EXPECT_EQ(form.choice, 1);
    const Events first = PlayFromStart();
    EXPECT_TRUE(Shown(window, Name));
    EXPECT_FALSE(Shown(window, Street));
    EXPECT_FALSE(Shown(window, Note));
    // The controls of the pages not shown are disabled too, from the start.
    EXPECT_TRUE(IsWindowEnabled(HwndOf(window, Name)));
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, Street)));
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, Note)));

    // No tab has the number -1, so this also fails if NewSelection never comes. The value is noted
    // inside the event to show that the variable is stored before the program hears of it.
    int choiceAtNewSelection = -1;
    const Events seen = Play({ClickTab(window, 1)}, [&] {
        if (CurrentEventCode() == Event::NewSelection)
            choiceAtNewSelection = form.choice;
        return Delivery::NotTaken;
    });
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}),
              (Events{{Event::TabChanging, Pages}, {Event::NewSelection, Pages}}));
    EXPECT_EQ(form.choice, 2);
    EXPECT_EQ(choiceAtNewSelection, 2);
    EXPECT_FALSE(Shown(window, Name));
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, Name)));
    EXPECT_TRUE(Shown(window, Street));
    EXPECT_TRUE(IsWindowEnabled(HwndOf(window, Street)));
    EXPECT_EQ(Mor$CHOICE(Pages), 2);
    // The tab-control message counts from 0, whereas Mor$CHOICE and the variable count from 1, so
    // the second tab is 1 here and 2 there.
    EXPECT_EQ(SendMessageA(HwndOf(window, Pages), TCM_GETCURSEL, 0, 0), 1);

    // Refused by CYCLE: the page and the variable stay.
    const Events refused = Play({ClickTab(window, 0)}, CycleTabChanging);
    // Only the question was asked; NewSelection must not follow a refusal.
    EXPECT_EQ(Only(refused, {Event::TabChanging, Event::NewSelection}), (Events{{Event::TabChanging, Pages}}));
    EXPECT_EQ(form.choice, 2);
    EXPECT_TRUE(Shown(window, Street));
    EXPECT_FALSE(Shown(window, Name));

    // A click on the current tab changes nothing.
    EXPECT_EQ(Only(Play({ClickTab(window, 1)}), {Event::TabChanging, Event::NewSelection}), (Events{}));
}

// A variable that is not numeric holds the caption of the tab, without its ampersand.
TEST(Sheet, ATextVariableHoldsTheCaptionOfTheTab)
{
    // The text is compared as a fixed-length string, so it is blanked first and padded again when
    // a caption is stored.
    std::array<char, 10> page{};
    page.fill(' ');
    std::memcpy(page.data(), "Details", 7);
    const Opened window{Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(page), Tab("&General", Feq(General)),
                                     Tab("&Details", Feq(Details)), Tab("E&xtra", Feq(Extra))))};
    PlayFromStart();
    // The variable held the second caption when the window opened, and that alone selected the
    // second tab.
    EXPECT_EQ(SendMessageA(HwndOf(window, Pages), TCM_GETCURSEL, 0, 0), 1);
    Play({ClickTab(window, 2)});
    // The caption "E&xtra" loses its ampersand, and five blanks fill the ten characters.
    EXPECT_EQ(std::string(page.data(), page.size()), "Extra     ");
    EXPECT_EQ(SendMessageA(HwndOf(window, Pages), TCM_GETCURSEL, 0, 0), 2);
}

// Changes made by the program bring neither event, because those report what the user does; the
// variable and the shown page must follow all the same.
TEST(Sheet, TheProgramChoosesQuietlyThroughTheVariableAndItsProperties)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    // The first step goes to page 3 through the variable, the second to page 2 through the
    // property, so the final state also shows that the later one wins.
    const Events seen = PlayFromStart({[&] {
                                           form.choice = 3;
                                           Mor$DISPLAY(Pages, Pages);
                                       },
                                       [] { Set(Pages, Prop::Selected, 2); }});
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}), (Events{}));
    EXPECT_EQ(form.choice, 2);
    EXPECT_TRUE(Shown(window, Street));
    EXPECT_FALSE(Shown(window, Note));
    Play({[] { Set(Pages, Prop::ChoiceFEQ, Extra); }});
    // ChoiceFEQ takes the number of the TAB control, here 4, while the variable receives its
    // position, 3.
    EXPECT_EQ(form.choice, 3);
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_EQ(GetNumber(Pages, Prop::NumTabs), 3);
    EXPECT_EQ(GetNumber(Pages, Prop::TabRows), 1);
    EXPECT_EQ(Get(Pages, Prop::ThemeActive), Styled() ? "1" : "");
    EXPECT_EQ(Get(General, Prop::ThemeActive), Styled() ? "1" : "");

    // A hidden TAB still counts; its tab leaves the strip.
    Play({[] { Mor$HIDE(Details, Details); }});
    EXPECT_EQ(GetNumber(Pages, Prop::NumTabs), 3);
    EXPECT_EQ(Get(Details, Prop::Hide), "1");
    // With one of three tabs gone from the strip, the remaining ones have the ordinals 0 and 1,
    // and nothing answers to 2.
    EXPECT_FALSE(TabPoint(HwndOf(window, Pages), 2));
    EXPECT_TRUE(Shown(window, Note));
    Play({[] { Mor$UNHIDE(Details, Details); }});
    EXPECT_EQ(Get(Details, Prop::Hide), "");
    EXPECT_TRUE(TabPoint(HwndOf(window, Pages), 2));
}

TEST(Sheet, KeysStepThroughTheEnabledTabsAndWrapAround)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    const HWND sheet = HwndOf(window, Pages);
    std::optional<POINT> details;
    // The position is noted before the tab is disabled, to be clicked at the end of the test.
    PlayFromStart({[&] { details = TabPoint(sheet, 1); }, [] { Mor$DISABLE(Details, Details); }});
    ASSERT_TRUE(details);
    // The focus is put on the SHEET before each key, so that every key starts from the strip
    // wherever the last change of page left the focus.
    const Events right = Play({[&] { SetFocus(sheet); }, [] { user::Press(VK_RIGHT); }});
    EXPECT_EQ(form.choice, 3); // the disabled tab is passed over
    EXPECT_EQ(Only(right, {Event::TabChanging, Event::NewSelection}),
              (Events{{Event::TabChanging, Pages}, {Event::NewSelection, Pages}}));
    Play({[&] { SetFocus(sheet); }, [] { user::Press(Key::Ctrl | VK_TAB); }});
    // Stepping forward from the last tab arrives at the first.
    EXPECT_EQ(form.choice, 1);
    Play({[&] { SetFocus(sheet); }, [] { user::Press(VK_LEFT); }});
    // Stepping back from the first tab arrives at the last.
    EXPECT_EQ(form.choice, 3);
    Play({[&] { SetFocus(sheet); }, [] { user::Press(Key::Ctrl | Key::Shift | VK_TAB); }});
    // From 3 backwards the disabled second tab is passed over in this direction too.
    EXPECT_EQ(form.choice, 1);
    // Up and Down do nothing.
    Play({[&] { SetFocus(sheet); }, [] { user::Press(VK_DOWN); }});
    EXPECT_EQ(form.choice, 1);
    // A disabled tab takes no click.
    const Events clicked = Play({[&] { user::Click(*details); }});
    EXPECT_EQ(Only(clicked, {Event::TabChanging}), (Events{}));
    EXPECT_EQ(form.choice, 1);
}

// The choice is a position, so it has to change when a tab before it goes, though the page stays
// the same: no event is due, but the variable drops from 3 to 2.
TEST(Sheet, RemovingATabBeforeTheCurrentOneKeepsThePage)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    PlayFromStart({[] { Set(Pages, Prop::Selected, 3); }});
    ASSERT_TRUE(Shown(window, Note));
    const Events seen = Play({[] { Mor$DESTROY(General, General); }});
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}), (Events{}));
    EXPECT_EQ(Mor$CHOICE(Pages), 2);
    EXPECT_EQ(form.choice, 2);
    // The control behind the choice is unchanged, which tells a renumbered choice from a switch to
    // another page.
    EXPECT_EQ(Get(Pages, Prop::ChoiceFEQ), std::to_string(Extra));
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Street));
}

// Removes the current TAB three times over, which covers the three cases: one that follows it,
// none that follows but one before it, and none at all.
TEST(Sheet, RemovingTheCurrentOrTheLastTabDoesNoHarm)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    PlayFromStart({[] { Set(Pages, Prop::Selected, 2); }});
    ASSERT_TRUE(Shown(window, Street));
    // The TAB that follows takes the place of the current one.
    Play({[] { Mor$DESTROY(Details, Details); }});
    EXPECT_EQ(GetNumber(Pages, Prop::NumTabs), 2);
    // The number stays 2 but now means another page, since Extra has moved up into the place of
    // Details.
    EXPECT_EQ(Mor$CHOICE(Pages), 2);
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));
    // Now the last one, which is current: the first shown TAB follows.
    Play({[] { Mor$DESTROY(Extra, Extra); }});
    EXPECT_EQ(Mor$CHOICE(Pages), 1);
    EXPECT_TRUE(Shown(window, Name));
    // The only one left: the SHEET hides itself and the clicks go on working elsewhere.
    Play({[] { Mor$DESTROY(General, General); }});
    EXPECT_EQ(GetNumber(Pages, Prop::NumTabs), 0);
    EXPECT_FALSE(Shown(window, Pages));
    // The OK button must still be accepted, to show that input goes on being handled after the
    // SHEET has lost its last page.
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, Okay))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, Okay}}));
}

// Wizard mode takes the strip away and leaves the page. The choice made in that time has to be
// handed back to the strip when the mode ends.
TEST(Sheet, LeavingWizardModeSelectsTheTabWhosePageShows)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    PlayFromStart({[] { Set(Pages, Prop::Wizard, 1); }});
    EXPECT_EQ(Get(Pages, Prop::Wizard), "1");
    EXPECT_EQ(GetNumber(Pages, Prop::TabRows), 0);
    // Only the SHEET's own window is disabled, which keeps the user from the strip; the controls
    // of the page must stay usable, as the check on Note below shows.
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, Pages)));
    // In wizard mode only the program turns the pages.
    Play({[] { Set(Pages, Prop::Selected, 3); }});
    EXPECT_EQ(form.choice, 3);
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_TRUE(IsWindowEnabled(HwndOf(window, Note)));
    EXPECT_FALSE(Shown(window, Name));

    Play({[] { Set(Pages, Prop::Wizard, 0); }});
    EXPECT_EQ(Get(Pages, Prop::Wizard), "");
    EXPECT_TRUE(IsWindowEnabled(HwndOf(window, Pages)));
    EXPECT_EQ(GetNumber(Pages, Prop::TabRows), 1);
    // Counted from 0 this is the third tab, the one chosen while the strip was away.
    EXPECT_EQ(SendMessageA(HwndOf(window, Pages), TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));
    EXPECT_FALSE(Shown(window, Street));
    EXPECT_EQ(form.choice, 3);
    // And the strip goes on from there.
    Play({ClickTab(window, 0)});
    EXPECT_EQ(form.choice, 1);
    EXPECT_TRUE(Shown(window, Name));
    EXPECT_FALSE(Shown(window, Note));
}

// Wizard mode comes first and the choice second, so page 3 is chosen while there is no strip. The
// order matters to the tests that check that the strip's earlier selection does not come back.
void StartWizardOnTheLastPage()
{
    PlayFromStart({[] { Set(Pages, Prop::Wizard, 1); }, [] { Set(Pages, Prop::Selected, 3); }});
}

// In wizard mode the page that shows is the wizard's, whatever the strip had selected before.
TEST(Sheet, HidingOrRemovingOtherTabsInWizardModeKeepsTheWizardsPage)
{
    // Each step takes away one tab that does not show, and the page must stay each time. The
    // variable shows the difference between the two ways: hiding keeps it at 3, while each removal
    // lowers it, to 2 and then to 1.
    ThreePageWindow form;
    const Opened& window = form.window;
    StartWizardOnTheLastPage();
    ASSERT_TRUE(Shown(window, Note));
    Play({[] { Mor$HIDE(General, General); }});
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));
    // A hidden TAB still counts in the positions, so the number does not move.
    EXPECT_EQ(form.choice, 3);
    Play({[] { Mor$DESTROY(Details, Details); }});
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_EQ(form.choice, 2);
    EXPECT_EQ(Get(Pages, Prop::ChoiceFEQ), std::to_string(Extra));
    Play({[] { Mor$DESTROY(General, General); }});
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_EQ(form.choice, 1);
    // The last one goes: the SHEET hides itself.
    Play({[] { Mor$DESTROY(Extra, Extra); }});
    EXPECT_EQ(GetNumber(Pages, Prop::NumTabs), 0);
    EXPECT_FALSE(Shown(window, Pages));
}

TEST(Sheet, SelectingAControlOfAnotherPageInWizardModeBringsThatPage)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    StartWizardOnTheLastPage();
    ASSERT_TRUE(Shown(window, Note));
    // The focus arrives some time after the call, so the play goes on until it is there and not
    // merely until the call returns.
    const Events seen =
        Play({[] { Mor$SELECT(Name, 0, 0); }, Until([&] { return GetFocus() == HwndOf(window, Name); })});
    EXPECT_EQ(form.choice, 1);
    EXPECT_TRUE(Shown(window, Name));
    EXPECT_FALSE(Shown(window, Note));
    // The program's request is not put to the question, so TabChanging is missing, but the change
    // of page is reported.
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}), (Events{{Event::NewSelection, Pages}}));
    // A control of the page that shows brings no event.
    EXPECT_EQ(Only(Play({[] { Mor$SELECT(Name, 0, 0); }}), {Event::NewSelection}), (Events{}));
}

// The tabs cannot be seen in wizard mode, so Alt+G must not reach the first one, although General
// is neither hidden nor disabled.
TEST(Sheet, InWizardModeTheHotLettersOfTheTabsTurnNoPage)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    StartWizardOnTheLastPage();
    const Events seen = Play({[] { user::Press(Key::Alt | 'G'); }});
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}), (Events{}));
    EXPECT_EQ(form.choice, 3);
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));
}

TEST(Sheet, RemovingTheWizardsPageShowsTheOneThatFollows)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    PlayFromStart({[] { Set(Pages, Prop::Wizard, 1); }, [] { Set(Pages, Prop::Selected, 2); }});
    ASSERT_TRUE(Shown(window, Street));
    Play({[] { Mor$DESTROY(Details, Details); }});
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));
    // Extra has moved up into position 2, so the variable keeps its number while the page behind
    // it changes.
    EXPECT_EQ(form.choice, 2);
    // Out of wizard mode, the strip selects that page too.
    Play({[] { Set(Pages, Prop::Wizard, 0); }});
    // Position 2 is 1 in the strip's own count from 0.
    EXPECT_EQ(SendMessageA(HwndOf(window, Pages), TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));
}

// What the SHEET answers when the tip window asks it for the text of the tab whose tip shows.
std::optional<std::string> TipText(HWND sheet)
{
    // The question is put in the form that a tooltip window uses, so the answer can be read
    // without waiting for a tip to appear on the screen.
    NMTTDISPINFOA request{};
    request.hdr = {sheet, static_cast<UINT_PTR>(GetDlgCtrlID(sheet)), TTN_GETDISPINFOA};
    // This text tells three outcomes apart: unchanged when the SHEET did not answer, a null
    // pointer when it has no tip, and otherwise the tip. Without it, silence would look like an
    // answer.
    const char unanswered[] = "unanswered";
    // The field wants a pointer to non-const characters; the cast only fits the type.
    request.lpszText = const_cast<char*>(unanswered);
    // SendMessageA returns once the message has been handled, so the request and its text may be
    // locals.
    SendMessageA(sheet, WM_NOTIFY, request.hdr.idFrom, reinterpret_cast<LPARAM>(&request));
    if (!request.lpszText)
        return std::nullopt;
    return std::string{request.lpszText};
}

// The tab whose tip is up is removed while the mouse still rests on the page, so the SHEET must
// not go on answering for a control that is gone.
TEST(Sheet, RemovingTheTabWhoseTipShowsLeavesNoTipBehind)
{
    int choice = 0;
    const Opened window{Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(choice), Color(0xFFFFFF),
                                     Tab("&General", Feq(General), Tip("The first page")),
                                     Tab("&Details", Feq(Details), Tip("The second page"))))};
    const HWND sheet = HwndOf(window, Pages);
    // The mouse rests on the page, which names the current TAB.
    PlayFromStart({[&] { user::MoveTo(user::PointIn(sheet, 200, 150)); },
                   Until([&] { return TipText(sheet) == "The first page"; })});
    ASSERT_EQ(TipText(sheet), "The first page");
    Play({[] { Mor$DESTROY(General, General); }});
    // A missing value means that the SHEET did answer, with no tip; had it ignored the question,
    // the result would be "unanswered".
    EXPECT_EQ(TipText(sheet), std::nullopt);
    EXPECT_EQ(Mor$CHOICE(Pages), 1);
}

// The page area on the screen, as the tab-control message gives it for the SHEET's window.
RECT PageOnScreen(HWND sheet)
{
    RECT page;
    GetWindowRect(sheet, &page);
    // With 0 as its second argument the message turns the rectangle of the whole window into that
    // of the page inside it, in the coordinates it was given, here those of the screen.
    SendMessageA(sheet, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&page));
    return page;
}

COLORREF ScreenPixel(int x, int y)
{
    // The pixel is read from the screen, so it shows what the user sees, including whatever has
    // not been painted yet. Tests therefore wait with Until before they rely on a colour.
    const HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return colour;
}

// Moves the strip around the SHEET and checks for each side that its property alone is set, that
// strip and page meet, and that clicks still find the tabs.
TEST(Sheet, TheStripGoesToEverySideThatThePropertiesName)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    PlayFromStart();
    // The SHEET's client area is 380 by 200; the strip keeps 2 pixels from the edges that it touches.
    const struct {
        int prop;
        // The edges are numbered from 0 as left, top, right and bottom. TabRect counts them from
        // 1, hence the additions of 1 below.
        int edge;
        // On the right this is 380 - 2 = 378 and at the bottom 200 - 2 = 198.
        int value;
    } sides[] = {{Prop::Left, 0, 2}, {Prop::Right, 2, 378}, {Prop::Below, 3, 198}, {Prop::Above, 1, 2}};
    for (const auto& side : sides) {
        // Naming a side chooses it even when 0 is written, and it reads back as set. Above, where
        // the strip starts out, comes last, so that every pass is a real move.
        Play({[&] { Set(Pages, side.prop, 0); }});
        EXPECT_EQ(Get(Pages, side.prop), "1") << side.prop;
        EXPECT_EQ(GetNumber(Pages, Prop::TabRect, side.edge + 1), side.value) << side.prop;
        for (const int other : {Prop::Left, Prop::Above, Prop::Right, Prop::Below}) {
            if (other != side.prop) {
                EXPECT_EQ(Get(Pages, other), "") << side.prop;
            }
        }
        // The page lies on the other side of the strip.
        const RECT page = PageOnScreen(HwndOf(window, Pages));
        RECT whole;
        GetWindowRect(HwndOf(window, Pages), &whole);
        // The page is expressed relative to the SHEET's window, so that it can be compared with
        // TabRect.
        const LONG pageEdge[] = {page.left - whole.left, page.top - whole.top, page.right - whole.left,
                                 page.bottom - whole.top};
        // Two steps on among four edges is the opposite one. For a strip on the left, edge 0, this
        // gives 2: the left edge of the page has to meet the right edge of the strip.
        const int opposite = (side.edge + 2) % 4;
        EXPECT_EQ(pageEdge[side.edge], GetNumber(Pages, Prop::TabRect, opposite + 1)) << side.prop;
        // Going back to the first tab makes the click on the third a change in every pass;
        // otherwise it would find that tab already current after the first.
        form.choice = 1;
        Play({[] { Mor$DISPLAY(Pages, Pages); }, ClickTab(window, 2)});
        EXPECT_EQ(form.choice, 3) << side.prop;
        EXPECT_TRUE(Shown(window, Note)) << side.prop;
    }
}

// The rows are stacked above the page and trade places, so that the row with the selected tab
// touches the page. Positions on the screen therefore depend on the choice, while the ordinals do
// not.
TEST(Sheet, ATabInABackRowComesNextToThePageWhenItIsSelected)
{
    int choice = 1;
    std::vector<Node> tabs;
    for (int n = 0; n < 8; ++n)
        tabs.push_back(Tab("Page number " + std::to_string(n + 1), Feq(General + n)));
    const Opened window{Dialog(Sheet(Feq(Pages), At(10, 10, 240, 200), Use(choice), tabs))};
    PlayFromStart();
    const int rows = GetNumber(Pages, Prop::TabRows);
    // At a width of 240 the eight captions have to need more than one row, or there would be no
    // back row to test.
    ASSERT_GE(rows, 2);
    const HWND sheet = HwndOf(window, Pages);
    // The selected first tab lies in the row next to the page, the last one farther back.
    const std::optional<POINT> first = TabPoint(sheet, 0);
    const std::optional<POINT> last = TabPoint(sheet, 7);
    ASSERT_TRUE(first && last);
    // A smaller y is higher up and so farther from the page.
    EXPECT_LT(last->y, first->y);
    Play({[&] { user::Click(*last); }});
    EXPECT_EQ(choice, 8);
    const std::optional<POINT> moved = TabPoint(sheet, 7);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->y, first->y);
    // The row of the first tab has moved back in exchange, and the number of rows is unchanged.
    EXPECT_LT(TabPoint(sheet, 0)->y, first->y);
    EXPECT_EQ(GetNumber(Pages, Prop::TabRows), rows);
}

// With HScroll the tabs stay in one row and two arrows move the selection itself, with the same
// events as a click on a tab. An arrow that can go no further is disabled and no longer answers
// the hit test.
TEST(Sheet, TheScrollArrowsOfASingleRowMoveTheSelectionAndTheStripFollows)
{
    int choice = 1;
    std::vector<Node> tabs;
    for (int n = 0; n < 8; ++n)
        tabs.push_back(Tab("Page number " + std::to_string(n + 1), Feq(General + n)));
    const Opened window{Dialog(Sheet(Feq(Pages), At(10, 10, 240, 200), Use(choice), HScroll, tabs))};
    PlayFromStart();
    EXPECT_EQ(GetNumber(Pages, Prop::TabRows), 1);
    const HWND sheet = HwndOf(window, Pages);
    // The last tab does not fit into the row yet, so there is no point at which it could be
    // clicked.
    EXPECT_FALSE(TabPoint(sheet, 7));
    // The second arrow answers the hit test with its own code.
    const std::optional<POINT> forward = TabPoint(sheet, -5);
    ASSERT_TRUE(forward);
    EXPECT_FALSE(TabPoint(sheet, -4)); // at the first tab, the first arrow is disabled
    // Seven clicks lead from tab 1 to tab 8. The arrow is looked up once, before the loop, and
    // clicked at the same point each time, so it must not move while the tabs scroll under it.
    for (int step = 2; step <= 8; ++step) {
        const Events seen = Play({[&] { user::Click(*forward); }});
        EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}),
                  (Events{{Event::TabChanging, Pages}, {Event::NewSelection, Pages}}));
        EXPECT_EQ(choice, step);
    }
    // At the end the picture is reversed: the last tab is in sight, the first is not, and the
    // arrows have exchanged their states.
    EXPECT_TRUE(TabPoint(sheet, 7));
    EXPECT_FALSE(TabPoint(sheet, 0));
    EXPECT_FALSE(TabPoint(sheet, -5));
    EXPECT_TRUE(TabPoint(sheet, -4));
    // The first arrow steps back.
    const std::optional<POINT> back = TabPoint(sheet, -4);
    Play({[&] { user::Click(*back); }});
    EXPECT_EQ(choice, 7);
    EXPECT_TRUE(TabPoint(sheet, 6));
}

// The check comes between the two events: TabChanging is still seen, but the empty entry keeps the
// page, so nothing is stored and NewSelection does not follow.
TEST(Sheet, LeavingARequiredPageWithAnEmptyControlKeepsThePage)
{
    std::array<char, 10> name{}, street{};
    // A string of blanks counts as empty for an entry with REQ.
    name.fill(' ');
    int choice = 0;
    const Opened window{
        Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(choice),
                     Tab("&General", Feq(General), Req, Entry("@s10", Feq(Name), At(30, 60, 100, 20), Use(name), Req)),
                     Tab("&Details", Feq(Details), Entry("@s10", Feq(Street), At(30, 60, 100, 20), Use(street)))))};
    EXPECT_EQ(Get(General, Prop::Req), "1");
    const Events seen = PlayFromStart({ClickTab(window, 1)});
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}), (Events{{Event::TabChanging, Pages}}));
    EXPECT_EQ(choice, 1);
    EXPECT_TRUE(Shown(window, Name));
    // The focus moves to the entry that has to be filled in, and may arrive only after the click
    // has been handled.
    Play({Until([&] { return GetFocus() == HwndOf(window, Name); })});
    EXPECT_EQ(GetFocus(), HwndOf(window, Name));
    // Once it is filled in, the page may be left.
    Play({[] { user::Type("Ann"); }, ClickTab(window, 1)});
    EXPECT_EQ(choice, 2);
    EXPECT_TRUE(Shown(window, Street));
    Play({[] { Set(General, Prop::Req, 0); }});
    EXPECT_EQ(Get(General, Prop::Req), "");
}

TEST(Sheet, WithImmAClickOnTheCurrentTabPostsNewSelection)
{
    int choice = 0;
    const Opened window{Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(choice), Imm, Tab("&General", Feq(General)),
                                     Tab("&Details", Feq(Details))))};
    const Events seen = PlayFromStart({ClickTab(window, 0)});
    // No page is left, so there is no question to ask; IMM adds only the report. Without it the
    // same click brings no event at all, as the first test of the SHEET shows.
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}), (Events{{Event::NewSelection, Pages}}));
    EXPECT_EQ(choice, 1);
}

// With no tab to choose, the variable stays at 0 and the page stays hidden, until one of the tabs
// is enabled and is chosen at once.
TEST(Sheet, ASheetWhoseTabsAreAllDisabledShowsNoPage)
{
    int choice = 0;
    std::array<char, 10> name{};
    const Opened window{
        Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(choice),
                     Tab("&General", Feq(General), Disable, Entry("@s10", Feq(Name), At(30, 60, 100, 20), Use(name))),
                     Tab("&Details", Feq(Details), Disable)))};
    PlayFromStart();
    EXPECT_EQ(choice, 0);
    EXPECT_FALSE(Shown(window, Name));
    // The strip still answers with its first tab, so its selection does not tell whether a page
    // shows; the variable does.
    EXPECT_EQ(SendMessageA(HwndOf(window, Pages), TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Get(General, Prop::Disable), "1");
    // Enabling one chooses it.
    Play({[] { Mor$ENABLE(General, General); }});
    EXPECT_EQ(choice, 1);
    EXPECT_TRUE(Shown(window, Name));
}

TEST(Sheet, HidingTheCurrentTabChoosesTheFirstEnabledOne)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    // Page 3 must be current before it is hidden. The first tab is disabled before that, so the
    // choice has to pass over it and falls on the second.
    PlayFromStart(
        {[] { Set(Pages, Prop::Selected, 3); }, [] { Mor$DISABLE(General, General); }, [] { Mor$HIDE(Extra, Extra); }});
    EXPECT_EQ(form.choice, 2);
    EXPECT_TRUE(Shown(window, Street));
    EXPECT_FALSE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));
}

TEST(Sheet, AllTabsHiddenHideTheSheetAndOneShownAgainBringsItBack)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    // The call takes a range of control numbers, so this hides all three TABs.
    PlayFromStart({[] { Mor$HIDE(General, Extra); }});
    EXPECT_FALSE(Shown(window, Pages));
    EXPECT_FALSE(Shown(window, Name));
    Play({[] { Mor$UNHIDE(Details, Details); }});
    EXPECT_TRUE(Shown(window, Pages));
    // The variable holds the position among all three TABs, hidden ones included, so the only tab
    // on the strip is number 2.
    EXPECT_EQ(form.choice, 2);
    EXPECT_TRUE(Shown(window, Street));
    EXPECT_FALSE(Shown(window, Name));
}

// The two looks need different proof. Without visual styles single pixels of the frame and the
// fill have known system colours; with them the pane covers the SHEET's colour, and only its
// absence can be checked.
TEST(Sheet, TheClassicPageHasARaisedFrameAndTheSheetsColourWhereVisualStylesDrawTheirPane)
{
    int choice = 0;
    const Opened window{Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(choice), Color(0x00FF00),
                                     Tab("&General", Feq(General)), Tab("&Details", Feq(Details))))};
    const HWND sheet = HwndOf(window, Pages);
    // Which pixels a letter covers depends on the font, so any pixel in the text colour within a
    // small area around the tab's middle counts as the caption.
    const auto captionShows = [&] {
        const std::optional<POINT> caption = TabPoint(sheet, 0);
        // When the tab is not found the loop does not run at all, and the answer is false; this
        // lets the function be asked before the strip is ready.
        for (int dx = -12; caption && dx <= 12; ++dx) {
            for (int dy = -4; dy <= 14; ++dy) {
                if (ScreenPixel(caption->x + dx, caption->y + dy) == GetSysColor(COLOR_BTNTEXT))
                    return true;
            }
        }
        return false;
    };
    RECT page{};
    int middle = 0;
    const COLORREF centre = RGB(0, 0xFF, 0);
    // Also sets the page and its middle line, which the frame checks below read, so it has to be
    // called before them.
    const auto pageCentre = [&] {
        page = PageOnScreen(sheet);
        middle = (page.top + page.bottom) / 2;
        return ScreenPixel((page.left + page.right) / 2, middle);
    };
    if (Styled()) {
        PlayFromStart({Until(captionShows)});
        EXPECT_TRUE(captionShows());
        EXPECT_NE(pageCentre(), centre);
        return;
    }
    // Fill and caption are both waited for, because painting may come later than the events.
    PlayFromStart({Until([&] { return pageCentre() == centre && captionShows(); })});
    EXPECT_EQ(pageCentre(), centre);
    EXPECT_TRUE(captionShows());
    EXPECT_EQ(ScreenPixel(page.left, middle), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The right edge of a rectangle lies just outside it, so the last column of the page is right
    // - 1 and the one inside that is right - 2.
    EXPECT_EQ(ScreenPixel(page.right - 1, middle), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(ScreenPixel(page.right - 2, middle), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel((page.left + page.right) / 2, page.bottom - 1), GetSysColor(COLOR_WINDOWFRAME));
}

// The extent of a tab along a strip above, from the hit test of the SHEET's window.
int TabWidth(HWND sheet, int ordinal)
{
    // TabPoint gives a line that runs through the tab; the width is measured along that line.
    const std::optional<POINT> inside = TabPoint(sheet, ordinal);
    if (!inside)
        return 0;
    POINT point = *inside;
    ScreenToClient(sheet, &point);
    int width = 0;
    // The line is longer than any SHEET in these tests. Points outside the tab simply do not
    // count, so the sum is the width in pixels.
    for (int x = 0; x < 2000; ++x) {
        POINT probe{x, point.y};
        width += SendMessageA(sheet, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&probe)) == ordinal ? 1 : 0;
    }
    return width;
}

TEST(Sheet, PropertiesReadBackWhatWasWritten)
{
    ThreePageWindow form;
    PlayFromStart();
    EXPECT_EQ(Get(Pages, Prop::BrokenTabs), "1");
    EXPECT_EQ(Get(Pages, Prop::Angle), "0");
    // Each case writes one property and reads one, often a different one, because the directions
    // and the angle are views of the same setting: Up reads back as an angle of 900, tenths of a
    // degree.
    const struct {
        int prop;
        const char* value;
        int readProp;
        const char* read;
    } cases[] = {
        {Prop::Up, "1", Prop::Angle, "900"},
        {Prop::Up, "1", Prop::Up, "1"},
        {Prop::Down, "1", Prop::Angle, "2700"},
        {Prop::Down, "1", Prop::Up, ""},
        {Prop::UpsideDown, "1", Prop::Angle, "1800"},
        {Prop::UpsideDown, "0", Prop::Angle, "0"},
        {Prop::Angle, "450", Prop::Angle, "450"},
        {Prop::Angle, "900", Prop::Up, "1"},
        {Prop::Angle, "0", Prop::Up, ""},
        {Prop::BrokenTabs, "0", Prop::BrokenTabs, ""},
        {Prop::HScroll, "1", Prop::HScroll, "1"},
        {Prop::HScroll, "0", Prop::HScroll, ""},
        {Prop::Join, "1", Prop::Join, "1"},
        {Prop::Join, "0", Prop::Join, ""},
        {Prop::Spread, "1", Prop::Spread, "1"},
        {Prop::Spread, "0", Prop::Spread, ""},
        {Prop::MinWidth, "120", Prop::MinWidth, "120"},
        {Prop::TabSheetStyle, "3", Prop::TabSheetStyle, "3"},
        {Prop::TabSheetStyle, "0", Prop::TabSheetStyle, "0"},
    };
    // The cases run in order on one SHEET and build on each other. That Up reads as empty after
    // Down, for example, means something only because an earlier case had set it.
    for (const auto& each : cases) {
        Set(Pages, each.prop, each.value);
        EXPECT_EQ(Get(Pages, each.readProp), each.read) << std::hex << each.prop << " " << each.value;
    }
    // BOXED belongs to no SHEET.
    EXPECT_EQ(Get(Pages, Prop::Boxed), "");

    // Each tab is at least as long as the least width.
    Play({});
    // The caption "E&xtra" is much shorter than this, so the width comes from the MinWidth of 120
    // that the table left set.
    EXPECT_EQ(TabWidth(HwndOf(form.window, Pages), 2), 120);
    Set(Pages, Prop::MinWidth, 0);

    // NOSHEET puts the strip against the bottom and leaves no page.
    Set(Pages, Prop::NoSheet, 1);
    EXPECT_EQ(Get(Pages, Prop::NoSheet), "1");
    // The strip reaches the full height of 200 here, without the 2 pixels that it otherwise keeps
    // from the edge.
    EXPECT_EQ(GetNumber(Pages, Prop::TabRect, 4), 200);
    const RECT page = PageOnScreen(HwndOf(form.window, Pages));
    EXPECT_EQ(page.top, page.bottom);
    Set(Pages, Prop::NoSheet, 0);
    // The top edge is back at 2, so the strip has returned to its place above the page.
    EXPECT_EQ(GetNumber(Pages, Prop::TabRect, 2), 2);
}

// Where the focus goes depends on where it was: SELECT takes it to the control, a click on a tab
// takes it along only if it was inside the SHEET, and otherwise it stays outside.
TEST(Sheet, SelectingAControlOfAnotherPageBringsThatPage)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    const Events seen =
        PlayFromStart({[] { Mor$SELECT(Street, 0, 0); }, Until([&] { return GetFocus() == HwndOf(window, Street); })});
    EXPECT_EQ(form.choice, 2);
    EXPECT_TRUE(Shown(window, Street));
    EXPECT_FALSE(Shown(window, Name));
    // The page changed at the program's wish, so there is a report but no question beforehand.
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}), (Events{{Event::NewSelection, Pages}}));
    EXPECT_EQ(GetFocus(), HwndOf(window, Street));

    // After a click the focus follows into the new page, as it was inside the SHEET.
    Play({ClickTab(window, 2), Until([&] { return GetFocus() == HwndOf(window, Note); })});
    EXPECT_EQ(form.choice, 3);
    EXPECT_EQ(GetFocus(), HwndOf(window, Note));
    // From outside the SHEET the focus stays where it was.
    Play({[&] { SetFocus(HwndOf(window, Okay)); }, ClickTab(window, 0)});
    EXPECT_EQ(form.choice, 1);
    EXPECT_EQ(GetFocus(), HwndOf(window, Okay));
    // SELECT of the SHEET itself chooses a tab by its position, quietly.
    const Events selected = Play({[] { Mor$SELECT(Pages, 3, 0); }});
    EXPECT_EQ(Only(selected, {Event::TabChanging, Event::NewSelection}), (Events{}));
    EXPECT_EQ(form.choice, 3);
    EXPECT_TRUE(Shown(window, Note));
}

// The SHEET passes its own state on to its controls, but those of the other pages are already
// hidden and disabled. Bringing the SHEET back must not bring them with it.
TEST(Sheet, HidingOrDisablingTheSheetReachesTheShownPageOnly)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    PlayFromStart({[] { Mor$DISABLE(Pages, Pages); }});
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, Pages)));
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, Name)));
    Play({[] { Mor$ENABLE(Pages, Pages); }});
    EXPECT_TRUE(IsWindowEnabled(HwndOf(window, Name)));
    // Enabling the SHEET would be wrong if it enabled everything below it; the second page is
    // still not the current one.
    EXPECT_FALSE(IsWindowEnabled(HwndOf(window, Street)));
    Play({[] { Mor$HIDE(Pages, Pages); }});
    EXPECT_FALSE(Shown(window, Pages));
    EXPECT_FALSE(Shown(window, Name));
    Play({[] { Mor$UNHIDE(Pages, Pages); }});
    EXPECT_TRUE(Shown(window, Pages));
    EXPECT_TRUE(Shown(window, Name));
    // Both other pages are checked, as showing the SHEET again must leave them hidden.
    EXPECT_FALSE(Shown(window, Street));
    EXPECT_FALSE(Shown(window, Note));
}

TEST(Sheet, AHotKeyCommandForATabSelectsItAsTheUserWould)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    const HWND tab = HwndOf(window, Extra);
    // This is the message that Windows sends for an accelerator: the control's number in the low
    // word, the notification code in the high word and no window handle. It goes to the parent, as
    // it would from the keyboard.
    const Events seen = PlayFromStart(
        {[&] { SendMessageA(GetParent(tab), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(tab), FromAccelerator), 0); }});
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection}),
              (Events{{Event::TabChanging, Pages}, {Event::NewSelection, Pages}}));
    EXPECT_EQ(form.choice, 3);
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));
    // A disabled TAB takes none.
    Play({[] { Mor$DISABLE(Details, Details); },
          [&] {
              const HWND details = HwndOf(window, Details);
              SendMessageA(GetParent(details), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(details), FromAccelerator), 0);
          }});
    // The disabled TAB got the same message with its own number, and the choice stayed on page 3.
    EXPECT_EQ(form.choice, 3);
}

// A TAB's window is never shown and its page is hidden while another TAB is current, yet its hot letter and its KEY
// choose it as a click would.
TEST(Sheet, TheHotLetterAndTheKeyOfATabThatIsNotCurrentSelectIt)
{
    ThreePageWindow form;
    const Opened& window = form.window;
    // The KEY is given to Details and the letter belongs to Extra, so the two ways are tried on
    // two TABs, neither of which is current at the time.
    const Events lettered =
        PlayFromStart({[] { Set(Details, Prop::Key, Key::Ctrl | VK_F5); }, [] { user::Press(Key::Alt | 'X'); }});
    EXPECT_EQ(Only(lettered, {Event::TabChanging, Event::NewSelection}),
              (Events{{Event::TabChanging, Pages}, {Event::NewSelection, Pages}}));
    EXPECT_EQ(form.choice, 3);
    EXPECT_TRUE(Shown(window, Note));
    EXPECT_FALSE(Shown(window, Name));

    const Events keyed = Play({[] { user::Press(Key::Ctrl | VK_F5); }});
    EXPECT_EQ(Only(keyed, {Event::TabChanging, Event::NewSelection}),
              (Events{{Event::TabChanging, Pages}, {Event::NewSelection, Pages}}));
    EXPECT_EQ(form.choice, 2);
    EXPECT_TRUE(Shown(window, Street));

    // Neither reaches a disabled or hidden TAB; the KEY set while it was disabled works once it is enabled again.
    Play({[] { Mor$DISABLE(Extra, Extra); }, [] { user::Press(Key::Alt | 'X'); }, [] { Mor$HIDE(General, General); },
          [] { user::Press(Key::Alt | 'G'); }});
    // Neither key had an effect: X belongs to a disabled TAB and G to a hidden one, so page 2
    // stays.
    EXPECT_EQ(form.choice, 2);
    Play({[] { Set(Extra, Prop::Key, Key::Ctrl | VK_F6); }, [] { Mor$ENABLE(Extra, Extra); },
          [] { user::Press(Key::Ctrl | VK_F6); }});
    EXPECT_EQ(form.choice, 3);
    EXPECT_TRUE(Shown(window, Note));
    // A new caption brings its own letter, and the old one no longer chooses the TAB.
    Play({[] { Set(Details, Prop::Text, "&Street"); }, [] { user::Press(Key::Alt | 'D'); }});
    // The D of the old caption is free now, so the press leaves the page alone.
    EXPECT_EQ(form.choice, 3);
    Play({[] { user::Press(Key::Alt | 'S'); }});
    EXPECT_EQ(form.choice, 2);
}

// The letters of a hidden SHEET's TABs are free for the other controls.
TEST(Sheet, AHiddenSheetLeavesItsTabsLettersToTheWindow)
{
    // The button "&Go" claims the same letter as the first tab, so the events show which of the
    // two received it.
    int choice = 0;
    const Opened window{Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(choice), Tab("&General", Feq(General)),
                                     Tab("&Details", Feq(Details))),
                               Button("&Go", Feq(Okay), At(10, 240, 80, 24)))};
    const Events seen = PlayFromStart({[] { Mor$HIDE(Pages, Pages); }, [] { user::Press(Key::Alt | 'G'); }});
    // Only the button answers, with Accepted; the SHEET's choice is still the first tab
    // afterwards.
    EXPECT_EQ(Only(seen, {Event::TabChanging, Event::NewSelection, Event::Accepted}),
              (Events{{Event::Accepted, Okay}}));
    EXPECT_EQ(choice, 1);
    const Events shown = Play({[] { Mor$UNHIDE(Pages, Pages); }, [] { user::Press(Key::Alt | 'D'); }});
    // Shown again, the SHEET takes its letters back. D is pressed because its tab is not the
    // current one, so the change can be seen in the events.
    EXPECT_EQ(Only(shown, {Event::TabChanging, Event::NewSelection}),
              (Events{{Event::TabChanging, Pages}, {Event::NewSelection, Pages}}));
    EXPECT_EQ(choice, 2);
}

TEST(Sheet, AnIconWidensItsTabAndShowsInIt)
{
    std::string rows;
    // Builds sixteen rows of sixteen red points with a slash between rows and none after the last.
    // A plain red square is easy to count on the screen.
    for (int row = 0; row < 16; ++row)
        rows += std::string(16, 'R') + (row < 15 ? "/" : "");
    const std::string icon = RunOwnFile("tab.ico");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the property loads it.
    std::ofstream{icon, std::ios::binary} << IconFile(Sketch{rows.c_str()});
    ThreePageWindow form;
    const HWND sheet = HwndOf(form.window, Pages);
    PlayFromStart();
    const int plain = TabWidth(sheet, 1);
    // Counts pure red pixels around the middle of the second tab. The tab is looked up anew each
    // time, since the icon changes its width and so its middle.
    const auto reds = [&] {
        const std::optional<POINT> centre = TabPoint(sheet, 1);
        int count = 0;
        for (int dx = -40; dx <= 40; ++dx) {
            for (int dy = -12; dy <= 12; ++dy)
                count += ScreenPixel(centre->x + dx, centre->y + dy) == RGB(255, 0, 0) ? 1 : 0;
        }
        return count;
    };
    // Shows that nothing red was there before, so that the later count can only come from the
    // icon.
    EXPECT_EQ(reds(), 0);
    Set(Details, Prop::Icon, icon);
    EXPECT_EQ(Get(Details, Prop::Icon), icon);
    Play({Until([&] { return reds() > 0; })});
    EXPECT_GT(reds(), 0);
    // The tab grows by the system's width for small icons and 2 pixels more: 18 in all where that
    // width is 16.
    EXPECT_EQ(TabWidth(sheet, 1), plain + GetSystemMetrics(SM_CXSMICON) + 2);
    Set(Details, Prop::Icon, "");
    EXPECT_EQ(Get(Details, Prop::Icon), "");
    // An empty name takes the icon away, and the tab shrinks to the width measured at the start.
    EXPECT_EQ(TabWidth(sheet, 1), plain);
    std::remove(icon.c_str());
}

// The copy takes over the style but not the side of the strip, and it has no TABs of its own, so
// it also has no rows.
TEST(Sheet, ACopyKeepsTheTabStyleAndStartsWithTheDefaultStrip)
{
    ThreePageWindow form;
    // A number that no control of the window uses, so the copy does not clash with one of them.
    constexpr int Copy = 50;
    PlayFromStart({[] {
        Set(Pages, Prop::TabSheetStyle, 3);
        Set(Pages, Prop::Left, 1);
        Mor$CLONE(Copy, Pages, 0, 0, nullptr);
    }});
    EXPECT_EQ(GetNumber(Copy, Prop::TabSheetStyle), 3);
    EXPECT_EQ(Get(Copy, Prop::Left), "");
    EXPECT_EQ(Get(Copy, Prop::Above), "1");
    EXPECT_EQ(GetNumber(Copy, Prop::NumTabs), 0);
    EXPECT_EQ(GetNumber(Copy, Prop::TabRows), 0);
    // The original is untouched.
    EXPECT_EQ(Get(Pages, Prop::Left), "1");
    EXPECT_EQ(GetNumber(Pages, Prop::NumTabs), 3);
}

TEST(Sheet, ADisabledTabHasAnEmbossedCaption)
{
    ThreePageWindow form;
    const HWND sheet = HwndOf(form.window, Pages);
    std::optional<POINT> extra;
    // The place is noted while the tab is enabled and then used for all the counts, so they look
    // at the same pixels before and after.
    PlayFromStart({[&] { extra = TabPoint(sheet, 2); }});
    ASSERT_TRUE(extra);
    const auto count = [&](COLORREF colour) {
        int found = 0;
        for (int dx = -12; dx <= 12; ++dx) {
            for (int dy = -5; dy <= 5; ++dy)
                found += ScreenPixel(extra->x + dx, extra->y + dy) == colour ? 1 : 0;
        }
        return found;
    };
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // The caption has to be seen in the text colour first. Otherwise a strip that is not painted
    // yet would pass the later check that this colour is gone.
    Play({Until([&] { return count(text) > 0; })});
    EXPECT_GT(count(text), 0);
    Play({[] { Mor$DISABLE(Extra, Extra); }, Until([&] { return count(text) == 0; })});
    EXPECT_EQ(count(text), 0);
    // The letters are still drawn, now in the shadow colour, so the caption has changed its look
    // and not vanished.
    EXPECT_GT(count(GetSysColor(COLOR_BTNSHADOW)), 0);
}

TEST(Sheet, UpwardCaptionsStandTheirTabsUprightInOneRow)
{
    int choice = 0;
    const Opened window{
        Dialog(Sheet(Feq(Pages), At(10, 10, 380, 200), Use(choice), Up, Font("Arial", 10), Tab("North", Feq(General)),
                     Tab("South and west", Feq(Details)), Tab("East", Feq(Extra))))};
    PlayFromStart();
    EXPECT_EQ(Get(Pages, Prop::Up), "1");
    EXPECT_EQ(GetNumber(Pages, Prop::TabRows), 1);
    const HWND sheet = HwndOf(window, Pages);
    // Measures a tab in one direction by hit tests along a line through it: from left to right
    // when across is true, else from top to bottom.
    const auto extent = [&](int ordinal, bool across) {
        const std::optional<POINT> inside = TabPoint(sheet, ordinal);
        POINT point = *inside;
        ScreenToClient(sheet, &point);
        int length = 0;
        // 400 is more than the SHEET's 380 by 200, so the line covers it in both directions.
        for (int n = 0; n < 400; ++n) {
            POINT probe = across ? POINT{n, point.y} : POINT{point.x, n};
            length += SendMessageA(sheet, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&probe)) == ordinal ? 1 : 0;
        }
        return length;
    };
    // Every tab is as tall as the longest caption, and the tabs stand side by side.
    EXPECT_GT(extent(0, false), extent(0, true));
    EXPECT_EQ(extent(0, false), extent(1, false));
    // A longer caption adds nothing to the width, since it runs upwards; "South and west" and
    // "East" are equally wide.
    EXPECT_EQ(extent(1, true), extent(2, true));
    EXPECT_LT(TabPoint(sheet, 0)->x, TabPoint(sheet, 1)->x);
    EXPECT_EQ(TabPoint(sheet, 0)->y, TabPoint(sheet, 1)->y);
    // The strip begins 2 pixels from the top and is one tab high, and that sum is its bottom edge.
    EXPECT_EQ(GetNumber(Pages, Prop::TabRect, 4), 2 + extent(1, false));
}

// A DROP and a COMBO on a page show and hide with it, as the page's other controls do, and take the mouse when shown.
TEST(Sheet, DropsAndCombosOnAPageShowAndHideWithIt)
{
    // These numbers lie apart from those of the tabs, which are used in the same window.
    constexpr int FirstDrop = 31, FirstCombo = 32, SecondDrop = 33, SecondCombo = 34;
    std::array<char, 6> first{}, second{}, third{}, fourth{};
    const Opened window{Dialog(Sheet(
        Feq(Pages), At(10, 10, 380, 200),
        Tab("&General", Feq(General),
            DropList(Feq(FirstDrop), At(70, 70, 80, 22), Drop(3), Use(first), FromText("One|Two|Three")),
            DropCombo("@s5", Feq(FirstCombo), At(200, 70, 100, 22), Drop(3), Use(second), FromText("One|Two|Three"))),
        Tab("&Details", Feq(Details),
            DropList(Feq(SecondDrop), At(70, 70, 80, 22), Drop(3), Use(third), FromText("One|Two|Three")),
            DropCombo("@s5", Feq(SecondCombo), At(200, 70, 100, 22), Drop(3), Use(fourth),
                      FromText("One|Two|Three")))))};
    PlayFromStart();
    const auto listOpen = [] {
        // An open list is a window of its own at the top level, not a child of the form, so all
        // top-level windows are walked and known by the start of their class name.
        for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
            char name[64] = {};
            GetClassNameA(top, name, sizeof name);
            if (std::strncmp(name, "MorList", 7) == 0 && IsWindowVisible(top))
                return true;
        }
        return false;
    };
    // Near the right edge: on the COMBO that is its button, on the DROP the box itself.
    const auto clickOn = [&](int equate) {
        return [&window, equate] {
            RECT frame{};
            GetWindowRect(HwndOf(window, equate), &frame);
            user::Click(POINT{frame.right - 6, (frame.top + frame.bottom) / 2});
        };
    };
    // Clicks the control and waits for its list, then closes the list with Escape and waits until
    // it is gone, so that the next call does not find the old one. The answer rests on the events
    // of the first play alone.
    const auto opensOnClick = [&](int equate) {
        const Events seen = Play({clickOn(equate), Until(listOpen)});
        Play({[] { user::Press(VK_ESCAPE); }, Until([&] { return !listOpen(); })});
        return Only(seen, {Event::DroppingDown}) == Events{{Event::DroppingDown, equate}};
    };

    for (const int shown : {FirstDrop, FirstCombo})
        EXPECT_TRUE(Shown(window, shown)) << shown;
    for (const int hidden : {SecondDrop, SecondCombo})
        EXPECT_FALSE(Shown(window, hidden)) << hidden;
    EXPECT_TRUE(opensOnClick(FirstDrop));
    EXPECT_TRUE(opensOnClick(FirstCombo));

    // The two pages hold their controls at the same places, so a control that failed to hide would
    // lie under or over the one that is clicked next.
    Play({ClickTab(window, 1)});
    for (const int shown : {SecondDrop, SecondCombo})
        EXPECT_TRUE(Shown(window, shown)) << shown;
    for (const int hidden : {FirstDrop, FirstCombo})
        EXPECT_FALSE(Shown(window, hidden)) << hidden;
    EXPECT_TRUE(opensOnClick(SecondDrop));
    EXPECT_TRUE(opensOnClick(SecondCombo));

    Play({ClickTab(window, 0)});
    for (const int shown : {FirstDrop, FirstCombo})
        EXPECT_TRUE(Shown(window, shown)) << shown;
    for (const int hidden : {SecondDrop, SecondCombo})
        EXPECT_FALSE(Shown(window, hidden)) << hidden;
    // The first page is tried again after it has been hidden and shown, since its DROP must take
    // the mouse as before.
    EXPECT_TRUE(opensOnClick(FirstDrop));
}

} // namespace
