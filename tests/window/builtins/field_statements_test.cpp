/*
 * Runs the field statements against open windows and reports, mostly built from probe controls,
 * and reads the outcome back through properties, window handles and the events of a played script.
 * The statements name fields by number in the current target, so a test that means a report or a
 * lower window sets the target first and gives it back afterwards. Strings travel over a stack: a
 * test pushes what a statement takes, and pops what it answers. The fixture opens a fresh window
 * with three fields for each test, while the tests of typing, the 3D look and reports open their
 * own.
 */
#include "support/description/probe_control.h"
#include "support/records.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/field_statements.h>
#include <morvane/program_services.h>

#include <gtest/gtest.h>

using namespace decl;

namespace {

constexpr int probeType = static_cast<int>(ObjectType::Ole);

class Fields : public testing::Test {
protected:
    // Walks the fields from first to last and writes one character for each, x where the property
    // reads "1". With only field 2 of three hidden, Each(Prop::Hide) gives "-x-".
    static std::string Each(int prop)
    {
        std::string values;
        for (int equate = Mor$FIRSTFIELD(); equate <= Mor$LASTFIELD(); ++equate)
            values += Get(equate, prop) == "1" ? 'x' : '-';
        return values;
    }

    // Declared before the window, which is bound to it through Use: the window is then destroyed
    // first and never outlives its variable.
    long amount = 5;
    // Only field 1 has a label and a variable, and only field 2 a text of its own. Several tests
    // count on the numbers 1 to 3 being the ones in use.
    const Opened window{Window("Fields", Pixels, At(0, 0, 200, 100),
                               Probe(Feq(1), Label("?Amount"), At(0, 0, 50, 20), Use(amount)),
                               Probe("two", Feq(2), At(0, 30, 50, 20)), Probe(Feq(3), At(0, 60, 50, 20)))};
};

} // namespace

TEST_F(Fields, AreNamedByRanges)
{
    // A last of 0 means the first field alone, so {2, 0} touches 2. Bounds may come in either
    // order, so {3, 2} touches 2 and 3. A first of 0 takes in all fields whatever the last is,
    // bounds beyond the fields are cut to those that exist, and {INT_MAX, 0} finds none.
    for (const auto& [first, last, expected] :
         {std::tuple{2, 0, "-x-"}, {3, 2, "-xx"}, {0, 2, "xxx"}, {INT_MIN, INT_MAX, "xxx"}, {INT_MAX, 0, "---"}}) {
        Mor$HIDE(first, last);
        Mor$DISABLE(first, last);
        EXPECT_EQ(Each(Prop::Hide) + Each(Prop::Disable), std::string{expected} + expected) << first;
        // Undoes the row for every field, so that the next row starts from "---" in both
        // properties.
        Mor$UNHIDE(0, 0);
        Mor$ENABLE(0, 0);
    }
    EXPECT_STREQ(Mor$FIELDNAME(1), "?Amount");
    EXPECT_EQ(Mor$FIELDNAME(9), nullptr);
}

TEST_F(Fields, ShowAndChangeTheirVariables)
{
    // Taken before the first Push; Reached at the end tells whether the statements took exactly
    // what was pushed for them.
    const StackMark mark;
    amount = 6;
    Mor$DISPLAY(0, 0);
    EXPECT_TRUE(IsWindowVisible(window->hwnd));
    EXPECT_EQ(Get(1, Prop::Text), "6");
    // The last string pushed is taken first: CHANGE(1) gets "7" and CHANGE(2) gets "dropped".
    // Field 2 has no variable to store it in, but must still take it off the stack, or the mark
    // would not be reached.
    Push("dropped", "7");
    Mor$CHANGE(1);
    Mor$CHANGE(2);
    Mor$StackCONTENTS(1);
    // The first 7 is the one that CONTENTS left on the stack, the second the text of the field.
    EXPECT_EQ(Pop() + Get(1, Prop::Text), "77");
    Mor$ERASE(0, 0);
    EXPECT_EQ(amount, 0);
    EXPECT_TRUE(mark.Reached());
}

// DISPLAY and CHANGE show the variable even when it has kept its value while the user typed over it.
TEST(Display, PutsTheVariableOverWhatTheUserTyped)
{
    char name[21] = "abc";
    const Opened window{Window("Typed", Pixels, At(0, 0, 300, 100), Entry("@s20", Feq(1), At(0, 0, 100, 20), Use(name)),
                               Entry("@s20", Feq(2), At(0, 30, 100, 20)))};
    // Asks the control's own window for its text, since the test is about what stands on the
    // screen and not about the variable.
    const auto shown = [&] {
        char text[32] = {};
        GetWindowTextA(HwndOf(window, 1), text, sizeof text);
        return std::string{text};
    };
    std::vector<std::string> seen;
    // Each typing puts the screen out of step with the variable, which stays "abc" throughout. The
    // three ways to refresh follow in turn: DISPLAY of all fields, DISPLAY of field 1, and a
    // CHANGE to the value that the variable already has. A refresh skipped because the value had
    // not changed would leave the typed text in the list.
    Play({[] { user::Type("xyz"); }, [&] { seen.push_back(shown()); },
          [&] {
              Mor$DISPLAY(0, 0);
              seen.push_back(shown());
          },
          [] { user::Type("q"); },
          [&] {
              Mor$DISPLAY(1, 0);
              seen.push_back(shown());
          },
          [] { user::Type("r"); },
          [&] {
              Push("abc");
              Mor$CHANGE(1);
              seen.push_back(shown());
          }});
    EXPECT_EQ(seen, (std::vector<std::string>{"xyz", "abc", "abc", "abc"}));
    EXPECT_STREQ(name, "abc");
}

TEST_F(Fields, TakeFontsAndPositions)
{
    DeclaredRecord font{Declare::String("Face", 32), Declare::Long("Size"), Declare::Long("Colour")};
    const auto read = [&](int equate) {
        Mor$GETFONT(equate, font.View("Face").get(), font.View("Size").get(), font.View("Colour").get(), nullptr);
        return font.Get("Face") + " " + font.Get("Size") + " " + font.Get("Colour");
    };
    // The blanks at the end of the face name are dropped: it reads back as "Tahoma".
    Push("Tahoma  ");
    Mor$SETFONT(2, 14, 255, 0, DEFAULT_CHARSET);
    EXPECT_EQ(read(2), "Tahoma 14 255");
    // A field that does not exist answers an empty face, size 0 and colour -1, rather than leaving
    // the values of the read before.
    EXPECT_EQ(read(9), " 0 -1");
    // Two faces for two calls: the first SETFONTEX takes "Courier New" from the top, the second
    // "Arial". A null window means the current one, so both change the same window, and field 2
    // keeps the font it was given.
    Push("Arial", "Courier New");
    Mor$SETFONTEX(nullptr, 11, 0x00FF00, 0, DEFAULT_CHARSET);
    EXPECT_EQ(read(0), "Courier New 11 65280");
    Mor$SETFONTEX(window.get(), 9, 0, 0, DEFAULT_CHARSET);
    EXPECT_EQ(read(0), "Arial 9 0");
    EXPECT_EQ(read(2), "Tahoma 14 255");

    int x = -1, width = -1;
    // A part that is not given keeps its value, so the width stays at the declared 50 while x
    // becomes 8. GETPOSITION in turn skips the parts whose pointer is null.
    Mor$SETPOSITION(2, 8, NotGiven, NotGiven, NotGiven);
    Mor$GETPOSITION(2, &x, nullptr, &width, nullptr);
    EXPECT_EQ(std::pair(x, width), std::pair(8, 50));
}

TEST_F(Fields, TheWindowTurnsItsReadingDirection)
{
    const auto mirrored = [&] { return (GetWindowLongA(HwndOf(window), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; };
    // Null stands for the current window, which is the same one that the second call names.
    Mor$SETLAYOUT(nullptr, 1);
    EXPECT_TRUE(mirrored());
    Mor$SETLAYOUT(window.get(), 0);
    EXPECT_FALSE(mirrored());
}

// The switch is read when a field is made, and only a GRAY window gives its fields the look.
TEST(ThreeDLook, IsGivenToTheFieldsOfGrayWindowsMadeWhileItIsOn)
{
    // The switch has to be set before the window is opened, because the fields are made during the
    // opening.
    const auto looks = [](bool on, bool gray) {
        Mor$SET3DLOOK(on);
        const Opened window =
            gray ? Opened{Window("Look", Gray, Probe(Feq(1)))} : Opened{Window("Look", Probe(Feq(1)))};
        return ProbeOf(window, 1).HasMode(Mode::Look3D);
    };
    EXPECT_TRUE(looks(true, true));
    EXPECT_FALSE(looks(true, false));
    EXPECT_FALSE(looks(false, true));
    // The last look turned the switch off, and it outlasts the window, so it is turned on again
    // for the tests that follow.
    Mor$SET3DLOOK(1);
}

TEST_F(Fields, AreCreatedClonedAndDestroyed)
{
    // Number 0 asks for a free one, which is 4 after the three declared fields. The expected
    // "two31" reads as the clone's text "two", its parent 3, and the 1 of field 4, which starts
    // hidden.
    EXPECT_EQ(Mor$CREATE(0, probeType, 0, 0), 4);
    EXPECT_EQ(Mor$CLONE(5, 2, 3, 0, nullptr), 5);
    EXPECT_EQ(Get(5, Prop::Text) + Get(5, Prop::Parent) + Get(4, Prop::Hide), "two31");

    const int radio = static_cast<int>(ObjectType::Radio);
    // Each row is refused for one reason: the number 2 is taken, 16385 is not accepted as a
    // number, parent 99 does not exist, a radio button cannot stand directly in the window, and
    // the window has no toolbar.
    for (const auto& [equate, type, parent] : {std::tuple{2, probeType, 0},
                                               {16385, probeType, 0},
                                               {6, probeType, 99},
                                               {6, radio, 0},
                                               {6, probeType | CreateOnToolbar, 0}})
        EXPECT_EQ(Mor$CREATE(equate, type, parent, 0), 0) << equate << " " << type << " " << parent;

    // Fetched before DESTROY, as field 5 can no longer be looked up by its number afterwards.
    const HWND clone = HwndOf(window, 5);
    // The range may end beyond the last field: 3 to 9 removes 3, 4 and 5, and leaves 2 as the
    // last.
    Mor$DESTROY(3, 9);
    EXPECT_FALSE(IsWindow(clone));
    EXPECT_EQ(Mor$LASTFIELD(), 2);
}

TEST_F(Fields, FreezeUntilEveryFreezeHasBeenUndone)
{
    Mor$DISPLAY(0, 0);
    const HWND shown = HwndOf(window, 2);
    ASSERT_TRUE(IsWindowVisible(shown));
    // Only the first freeze answers 1, a nested one 0. Two freezes need two undoings, so the field
    // is still not visible after the first UNFREEZE.
    EXPECT_EQ(Mor$FREEZEcontrol(2), 1);
    EXPECT_EQ(Mor$FREEZEcontrol(2), 0);
    EXPECT_FALSE(IsWindowVisible(shown)) << "not drawn while frozen";
    Mor$UNFREEZEcontrol(2, 0);
    EXPECT_FALSE(IsWindowVisible(shown));
    Mor$UNFREEZEcontrol(2, 1);
    EXPECT_TRUE(IsWindowVisible(shown));
    // Nothing to freeze: the window itself, its absent menu bar, and the equate that is accepted and ignored.
    EXPECT_EQ(std::vector({Mor$FREEZEcontrol(0), Mor$FREEZEcontrol(0x10001), Mor$FREEZEcontrol(0x10002)}),
              std::vector({-1, 0, -1}));
}

TEST_F(Fields, FollowSelectAndAlert)
{
    // F6 is pressed while it is alerted and gives the one AlertKey event. ALERT(0, 0) then clears
    // the alerted keys, so F5, which was in the range as well, gives none; a second event would
    // mean that the clearing failed.
    const Events seen = Play({[] { Mor$SELECT(3, 0, 0); }, [] { Mor$ALERT(VK_F6, VK_F5); }, [] { user::Press(VK_F6); },
                              [] { Mor$ALERT(0, 0); }, [] { user::Press(VK_F5); }, [] { EXPECT_EQ(Mor$FOCUS(), 3); }});
    EXPECT_EQ(Only(seen, {Event::AlertKey}).size(), 1u);
}

TEST_F(Fields, OfAnotherWindowAreReachedThroughSetTarget)
{
    // Both windows have a field 2, so the text read tells which window was reached. A null target
    // goes back to the window opened last.
    const Opened above{Window("Above", Probe("other", Feq(2)))};
    Mor$SETTARGET(window.get(), 0);
    EXPECT_EQ(Get(2, Prop::Text), "two");
    Mor$SETTARGET(nullptr, 0);
    EXPECT_EQ(Get(2, Prop::Text), "other");
}

// A report's band takes new controls as a window's container does: a CREATE, and a CLONE of the band's own control.
TEST(Create, PutsAControlInAReportsBand)
{
    const Opened report{
        Report(At(0, 0, 300, 200), Detail(Feq(10), At(0, 0, 300, 100), Probe("one", Feq(1), At(5, 5, 20, 10)))),
        Mor$propen};
    Mor$SETTARGET(report.get(), 0);
    const int made = Mor$CREATE(0, probeType, 10, 0);
    const int cloned = Mor$CLONE(0, 1, 10, 0, nullptr);
    // Read while the report is still the target, because the numbers would be looked up in another
    // window once the target is given back. The "1010one" is parent 10 twice, then the text that
    // the clone took over.
    const std::string seen = Get(made, Prop::Parent) + Get(cloned, Prop::Parent) + Get(cloned, Prop::Text);
    const int outsideBands = Mor$CREATE(0, probeType, 0, 0);
    Mor$SETTARGET(nullptr, 0);
    EXPECT_NE(made, 0);
    EXPECT_NE(cloned, 0);
    EXPECT_EQ(seen, "1010one");
    EXPECT_EQ(outsideBands, 0) << "the report itself holds no controls outside its bands";
}

// CREATE of a report's parts: the report takes a band or a BREAK of any kind, a BREAK the kinds that it holds, each
// as a part from the description would be, and a band then takes controls; a FORM, HEADER or FOOTER that its parent
// holds already, a part that its parent cannot hold, and a part outside a report make nothing.
TEST(Create, AddsAPartToAReportOrToOneOfItsBreaks)
{
    const Opened report{Report(At(0, 0, 300, 200), Break(Feq(20), Header(Feq(21), At(0, 0, 300, 10))),
                               Detail(Feq(10), At(0, 0, 300, 100))),
                        Mor$propen};
    struct Row {
        const char* what;
        ObjectType type;
        int parent;
        bool made;
    };
    // The rows run in order on one report and build on each other: the second FORM is refused only
    // because the row before made one. The second HEADER of the BREAK is refused because the
    // description already gave it field 21.
    const Row rows[] = {
        {"a DETAIL of the report", ObjectType::Detail, 0, true},
        {"a FORM of the report", ObjectType::Form, 0, true},
        {"a second FORM of the report", ObjectType::Form, 0, false},
        {"a page HEADER of the report", ObjectType::Header, 0, true},
        {"a BREAK of the report", ObjectType::Break, 0, true},
        {"a FOOTER of the BREAK", ObjectType::Footer, 20, true},
        {"a second HEADER of the BREAK", ObjectType::Header, 20, false},
        {"a DETAIL of the BREAK", ObjectType::Detail, 20, true},
        {"a BREAK in the BREAK", ObjectType::Break, 20, true},
        {"a FORM of the BREAK", ObjectType::Form, 20, false},
        {"a DETAIL of a band", ObjectType::Detail, 10, false},
    };
    Mor$SETTARGET(report.get(), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int made = Mor$CREATE(0, static_cast<int>(row.type), row.parent, 0);
        EXPECT_EQ(made != 0, row.made);
        if (!made)
            continue;
        EXPECT_EQ(GetNumber(made, Prop::Type), static_cast<int>(row.type));
        // A BREAK holds bands and not controls, so the check below is for bands alone.
        if (row.type == ObjectType::Break)
            continue;
        const int control = Mor$CREATE(0, probeType, made, 0);
        EXPECT_NE(control, 0) << "the new band took no control";
        EXPECT_EQ(GetNumber(control, Prop::Parent), made);
    }
    Mor$SETTARGET(nullptr, 0);

    const Opened window{Window("W", Probe(Feq(1)))};
    EXPECT_EQ(Mor$CREATE(0, static_cast<int>(ObjectType::Detail), 0, 0), 0) << "a window took a report's part";
}

TEST(Create, PutsAControlInANestedContainerAfterTheContainersContents)
{
    const Opened window{Window("W", Probe(Feq(1), Probe(Feq(2), Probe(Feq(3)))), Probe(Feq(4)))};
    ASSERT_EQ(Mor$CREATE(9, probeType, 1, 0), 9);
    // GW_HWNDNEXT steps through windows with the same parent, so the nested controls are
    // neighbours there in the order 1, 2, 3, 4. The new field 9 goes in after 3, the last one
    // inside container 1, and before 4, which stands outside it.
    EXPECT_EQ(GetWindow(HwndOf(window, 3), GW_HWNDNEXT), HwndOf(window, 9));
    EXPECT_EQ(GetWindow(HwndOf(window, 9), GW_HWNDNEXT), HwndOf(window, 4));
}
