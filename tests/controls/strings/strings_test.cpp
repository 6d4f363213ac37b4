// STRING, the STRING that shows a variable, and PROMPT, with real input. The same tests run with and without visual
// styles.
#include "../../reports/report_files.h"
#include "support/canvas.h"
#include "support/queues.h"
#include "support/themed/styled.h"
#include "support/window/properties.h"
#include "support/window/tips.h"
#include "support/window/window_script.h"

#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/open_close.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace decl;

// Checks labels in windows and in reports: what they show, where their ink falls, and how prompts
// hand the focus on. In a window the tests set properties or play input, then read back
// properties, focus, events or pixels painted into a canvas. In a report they declare it, print a
// page, and take texts, fonts and places out of the page's bytes, comparing them with widths
// measured in the same font. Those results are copies, so they stay usable after the report is
// freed.
Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 420, 260), parts...);
}

TEST(VariableString, ANewPictureShowsTheValueAtOnceAndThePlainKindIsAString)
{
    double amount = 1234.5;
    // The first control shows its variable through a picture, the second is a plain text with a
    // total kind and no variable, the third carries properties that do not change its text.
    const Opened window{Dialog(String("@N10.2", Feq(1), At(10, 10, 120, 20), Use(amount)),
                               String("Plain", Feq(2), At(10, 40, 120, 20), TotalKind(15)),
                               String("A label", Feq(3), At(10, 70, 120, 20), Extend("JUSTIFY"), Angle(0)))};
    // For a control with a picture, Text is the picture and ScreenText is the value as shown. The
    // picture is ten places wide: 1,234.50 fills eight and two blanks go before it.
    EXPECT_EQ(Get(1, Prop::Text), "@N10.2");
    EXPECT_EQ(Get(1, Prop::ScreenText), "  1,234.50");
    // The grave accent in place of the point swaps the marks: the point now groups the thousands
    // and the comma is the decimal mark. ScreenText follows without a DISPLAY.
    Set(1, Prop::Text, "@N10`2");
    EXPECT_EQ(Get(1, Prop::Text), "@N10`2");
    EXPECT_EQ(Get(1, Prop::ScreenText), "  1.234,50");

    EXPECT_EQ(Get(2, Prop::Text), "Plain");
    // Without a picture the text is what is shown, so both properties change together.
    Set(2, Prop::Text, "Other");
    EXPECT_EQ(Get(2, Prop::Text), "Other");
    EXPECT_EQ(Get(2, Prop::ScreenText), "Other");

    EXPECT_EQ(Get(3, Prop::Extend), "JUSTIFY");
    Set(3, Prop::Extend, "LEFT");
    EXPECT_EQ(Get(3, Prop::Extend), "LEFT");
    Set(3, Prop::Angle, 900);
    EXPECT_EQ(Get(3, Prop::Angle), "900");
}

// The first column of a label, painted on its own, in which something is drawn.
int FirstInkedColumn(HWND label)
{
    // As large as the labels that are measured, so the ink keeps the column it has in the window.
    const Canvas canvas{200, 20};
    SendMessageA(label, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    // Goes down a whole column before moving right, so the first difference found is the leftmost
    // one. Pixel 0, 0 stands for the background and must itself be free of ink.
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 20; ++y)
            if (canvas.At(x, y) != canvas.At(0, 0))
                return x;
    // Nothing differs from the background, so nothing was drawn. Callers must rule this out before
    // they compare columns.
    return -1;
}

TEST(VariableString, DecimalAlignmentFindsTheMarkThatThePictureNames)
{
    double point = 1234.5, comma = 1234.5;
    // Eight characters without a closing zero, exactly what the picture @S8 shows. It contains a
    // comma and a point, yet as a text it must not be aligned on either.
    std::array<char, 8> text{'1', ',', '2', '3', '4', '.', '5', '0'};
    const Opened window{Dialog(String("@N10.2", Feq(1), At(10, 10, 200, 20), Use(point), Decimal, Indent(60)),
                               String("@N10`2", Feq(2), At(10, 40, 200, 20), Use(comma), Decimal, Indent(60)),
                               String("@S8", Feq(3), At(10, 70, 200, 20), Use(text), Decimal, Indent(60)))};
    Play({[] {}});
    // The comparison of columns rests on these two texts: both have the same digits and the same
    // number of blanks and differ only in their marks.
    ASSERT_EQ(Get(1, Prop::ScreenText), "  1,234.50");
    ASSERT_EQ(Get(2, Prop::ScreenText), "  1.234,50");
    const int onPoint = FirstInkedColumn(HwndOf(window, 1));
    // Rules out both the -1 of an empty label and ink that starts at the very edge.
    ASSERT_GT(onPoint, 0);
    // The point and the comma are equally wide in the font, so both numbers start in one place.
    EXPECT_EQ(FirstInkedColumn(HwndOf(window, 2)), onPoint);
    // A text has no mark: all of it lies before the place of one.
    EXPECT_LT(FirstInkedColumn(HwndOf(window, 3)), onPoint);
}

TEST(Labels, AreCreatedClonedMovedAndDestroyedAtRunTime)
{
    const Opened window{Dialog(Button("OK", Feq(1), At(10, 10, 80, 24)))};
    // Follows the order a program would use: create, give the text, place, and only then unhide,
    // so that the control first appears complete.
    const auto make = [](int equate, ObjectType type, const char* text, int y) {
        EXPECT_EQ(Mor$CREATE(equate, static_cast<int>(type), 0, 0), equate);
        Set(equate, Prop::Text, text);
        Mor$SETPOSITION(equate, 10, y, 100, 20);
        Mor$UNHIDE(equate, equate);
    };
    Play({[&] {
        make(10, ObjectType::String, "Made", 50);
        make(11, ObjectType::VariableString, "@N5", 80);
        make(12, ObjectType::Prompt, "&Here:", 110);
        // Created straight after the prompt, so the entry is the control that follows it and the
        // one that Alt+H should reach.
        EXPECT_EQ(Mor$CREATE(13, static_cast<int>(ObjectType::Entry), 0, 0), 13);
        Mor$SETPOSITION(13, 120, 110, 100, 22);
        Mor$UNHIDE(13, 13);
        // The clone takes over the text of label 10, but gets a place of its own in the next
        // statement.
        EXPECT_EQ(Mor$CLONE(14, 10, 0, 0, nullptr), 14);
        Mor$SETPOSITION(14, 200, 50, 100, 20);
        Mor$UNHIDE(14, 14);
    }});
    EXPECT_EQ(Get(14, Prop::Text), "Made");
    EXPECT_EQ(Get(11, Prop::Text), "@N5");
    int x = 0, y = 0, width = 0, height = 0;
    Mor$GETPOSITION(14, &x, &y, &width, &height);
    EXPECT_EQ((std::array{x, y, width, height}), (std::array{200, 50, 100, 20}));
    HWND focus = nullptr;
    // H is the letter marked in the prompt's text. The focus starts on the button, so finding it
    // on the entry shows that the prompt passed it on.
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(Key::Alt | 'H'); }, [&] { focus = GetFocus(); }});
    EXPECT_EQ(focus, HwndOf(window, 13));
    // The call removes the whole span from 10 to 14, just after the focus was set to one of the
    // windows in it.
    Play({[&] { SetFocus(HwndOf(window, 12)); }, [] { Mor$DESTROY(10, 14); }});
    EXPECT_EQ(HwndOf(window, 12), nullptr);
    // The button made with the window must still take a click after the others are gone.
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, 1))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 1}}));
}

TEST(Prompt, TheLastInTabOrderPassesTheFocusToTheFirst)
{
    std::array<char, 6> name{};
    name.fill(' ');
    // No control follows the prompt, so the search for one has to go round to the entry at the
    // start. The focus begins on the button, which makes the move visible.
    const Opened window{Dialog(Entry("@s5", Feq(1), At(10, 10, 100, 22), Use(name)),
                               Button("OK", Feq(2), At(10, 50, 80, 24)), Prompt("&Last:", Feq(3), At(10, 90, 60, 20)))};
    HWND focus = nullptr;
    Play({[&] { SetFocus(HwndOf(window, 2)); }, [] { user::Press(Key::Alt | 'L'); }, [&] { focus = GetFocus(); }});
    EXPECT_EQ(focus, HwndOf(window, 1));
}

TEST(Prompt, ItsTipShowsWithoutMovingTheFocus)
{
    std::array<char, 6> name{};
    name.fill(' ');
    const Opened window{Dialog(Button("OK", Feq(1), At(10, 10, 80, 24)), Prompt("&Name:", Feq(2), At(10, 50, 60, 20)),
                               Entry("@s5", Feq(3), At(80, 50, 100, 22), Use(name)))};
    // A compiled label has no tip; the program gives it one.
    Set(2, Prop::Tip, "Who it is");
    HWND tip = nullptr;
    // The pointer enters near the corner of the label and then moves within it, after which Until
    // waits for the tip to appear. Waiting for the window itself avoids depending on a fixed
    // delay.
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [&] { user::MoveTo(user::PointIn(HwndOf(window, 2), 3, 3)); },
          [&] { user::MoveTo(user::CentreOf(HwndOf(window, 2))); },
          Until([&] { return (tip = ShownTip()) != nullptr; })});
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(GetFocus(), HwndOf(window, 1));
}

TEST(Prompt, InsideAGroupItPassesTheFocusToTheControlAfterIt)
{
    std::array<char, 6> first{}, second{};
    first.fill(' ');
    second.fill(' ');
    // Prompts and entries alternate inside the group, so the wrong neighbour would show up as
    // another handle.
    const Opened window{Dialog(
        Button("OK", Feq(1), At(10, 10, 80, 24)),
        Group("Person", Feq(2), At(10, 50, 300, 100), Boxed, Prompt("&First:", Feq(3), At(20, 70, 60, 20)),
              Entry("@s5", Feq(4), At(90, 70, 100, 22), Use(first)), Prompt("&Second:", Feq(5), At(20, 110, 60, 20)),
              Entry("@s5", Feq(6), At(90, 110, 100, 22), Use(second))))};
    std::vector<HWND> got;
    // The second prompt is used first. Alt+F then has to work with the focus already inside the
    // group, and to go back to an earlier entry.
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(Key::Alt | 'S'); }, [&] { got.push_back(GetFocus()); },
          [] { user::Press(Key::Alt | 'F'); }, [&] { got.push_back(GetFocus()); }});
    EXPECT_EQ(got, (std::vector{HwndOf(window, 6), HwndOf(window, 4)}));
}

TEST(Prompt, DisabledTextIsEmbossedOnlyInTheClassicLook)
{
    // On a blue ground, so that no background is mistaken for the light shade.
    const Opened window{Dialog(Prompt("WWWW MMMM", Feq(1), At(10, 10, 120, 24), Disable, Color(ColourOfLetter('B'))))};
    Play({[] {}});
    // The canvas has the size of the prompt, so the two loops visit the whole label once.
    const Canvas canvas{120, 24};
    SendMessageA(HwndOf(window, 1), WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    int grey = 0, light = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 120; ++x) {
            // A comparison adds 1 or 0, so these are counts of pixels in exactly that colour.
            // Pixels of mixed colour at the edges of letters are left out.
            grey += canvas.At(x, y) == GetSysColor(COLOR_GRAYTEXT);
            light += canvas.At(x, y) == GetSysColor(COLOR_BTNHIGHLIGHT);
        }
    }
    // A threshold and not an exact number, because the shapes of the letters depend on the font.
    EXPECT_GT(grey, 20);
    EXPECT_EQ(canvas.At(0, 0), ColourOfLetter('B'));
    // The light shade is the second, shifted copy of the text that makes it look embossed. With
    // visual styles not a single pixel of it may appear.
    if (Styled())
        EXPECT_EQ(light, 0);
    else
        EXPECT_GT(light, 20);
}

TEST(String, AClickPassesToTheControlOverItAndToARegionUnderIt)
{
    // The first label lies wholly inside the region, and the button lies over the middle of the
    // long label. The centre of the label is at 95, 120, that of the button at 180, 20.
    const Opened window{Dialog(
        Region(Feq(1), At(10, 100, 300, 60)), String("Over the region", Feq(2), At(20, 110, 150, 20)),
        String("A long label under a button", Feq(3), At(10, 10, 250, 20)), Button("OK", Feq(4), At(150, 8, 60, 24)))};
    // The label takes no click of its own, so the region beneath it is accepted.
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, 2))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 1}}));
    // Here the label is the one beneath. It must not take the click from the button, although
    // their rectangles overlap.
    EXPECT_EQ(Only(Play({[&] { user::Click(user::CentreOf(HwndOf(window, 4))); }}), {Event::Accepted}),
              (Events{{Event::Accepted, 4}}));
}

TEST(String, InAReportPrintsItsTextBetweenCommentsThatNameItWithItsExtendText)
{
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    const Description description{Report(
        At(0, 0, 300, 300), Points, Use(QueueField(pages, 1)),
        Detail(Feq(10), At(0, 0, 300, 100), String("Printed here", Feq(1), At(10, 10, 120, 20), Extend("justified")),
               String("Plain words", Feq(2), At(10, 40, 120, 20))))};
    reportscreen* report = description.Declare(Mor$propen);
    // Detail 10 is the one that holds both strings. The page comes back as bytes, from which the
    // comments and the drawn texts are read separately.
    const std::vector<unsigned char> page = PrintOnePage(report, 10, pages);
    EXPECT_EQ(TextsOf(CommentsOf(page), "STRING"), (std::vector<std::string>{"justified", ""}));
    const std::vector<std::string> drawn = DrawnTextsOf(page);
    // Searched for and not compared as a whole list, so other texts drawn on the page do no harm.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Printed here"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Plain words"), drawn.end());
    Mor$freewindow(report);
}

// The width of a text in a font, measured on a DC of the screen, which a report without a printer prints for.
int WidthIn(const LOGFONTA& font, const char* text)
{
    // A memory DC that matches the screen, so the width is found without a window.
    const HDC dc = CreateCompatibleDC(nullptr);
    const HFONT handle = CreateFontIndirectA(&font);
    const HGDIOBJ previous = SelectObject(dc, handle);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
    // A font may not be deleted while a DC has it selected, so the earlier one goes back first.
    SelectObject(dc, previous);
    DeleteObject(handle);
    DeleteDC(dc);
    return extent.cx;
}

// Two numbers that a picture pads with blanks, "     12.50" and "  1,234.50", in a report under each alignment, and
// a plain text that starts where the numbers' blanks start.
TEST(VariableString, InAReportEachAlignmentPlacesANumberByTheWidthsOfItsBlanksItsDigitsAndItsMark)
{
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    double small = 12.5, large = 1234.5;
    // The value comes by reference, so that Use is given small or large itself and not a copy that
    // ends with the call.
    const auto row = [&](int top, double& value, auto alignment) {
        return String("@N10.2", At(10, top, 150, 12), Use(value), alignment, Indent(6));
    };
    const Description description{
        Report(At(0, 0, 300, 300), Points, Use(QueueField(pages, 1)),
               Detail(Feq(10), At(0, 0, 300, 200), String("12.50", At(10, 0, 150, 12), Left, Indent(6)),
                      row(15, small, Left), row(30, small, Right), row(45, large, Right), row(60, small, Decimal),
                      row(75, large, Decimal), row(90, small, Center), row(105, large, Center)))};
    reportscreen* report = description.Declare(Mor$propen);
    const std::vector<unsigned char> page = PrintOnePage(report, 10, pages);
    const std::optional<LOGFONTA> font = FirstFontOf(page);
    const std::vector<PlacedText> placed = PlacedTextsOf(page);
    // Freed before the assertions, since a failing ASSERT leaves the test at once and would skip
    // it.
    Mor$freewindow(report);
    ASSERT_TRUE(font);
    // The places below are in the order of declaration: 0 is the plain text, 1 the small number on
    // the left, 2 and 3 on the right, 4 and 5 on the decimal mark, 6 and 7 centred.
    ASSERT_EQ(placed.size(), 8u);
    const auto x = [&](std::size_t index) { return placed[index].x; };
    // A centred text begins at the centre less half of blanks and digits together, and the digits
    // begin after the blanks: x = centre + (blanks - digits) / 2. The last check takes that half
    // off again and compares the two centres.
    const auto width = [&](const char* text) { return WidthIn(*font, text); };
    // The numbers are drawn without their blanks, so x is the place of the first digit.
    ASSERT_EQ(placed[1].text, "12.50");
    ASSERT_EQ(placed[3].text, "1,234.50");

    // On the left the blanks keep their room.
    EXPECT_EQ(x(1) - x(0), width("     "));
    // Without this, blanks measured as 0 wide would satisfy the check before it.
    EXPECT_GT(x(1), x(0));
    // On the right both numbers end in one place, whatever their blanks.
    EXPECT_EQ(x(2) + width("12.50"), x(3) + width("1,234.50"));
    // Aligned on the decimal mark, the marks stand in one place.
    EXPECT_EQ(x(4) + width("12"), x(5) + width("1,234"));
    // The digits before the mark differ in width, so numbers that merely started in one place
    // would not be aligned.
    EXPECT_NE(x(4), x(5));
    // Centred, a number and its blanks are centred together.
    EXPECT_EQ(x(6) - (width("     ") - width("12.50")) / 2, x(7) - (width("  ") - width("1,234.50")) / 2);
}

// Numbers padded with blanks in fonts of three sizes side by side, and again once the smallest has become the largest:
// each number starts where a plain text does, moved on by the blanks of its own font as it is now.
TEST(VariableString, InAReportTheBlanksBeforeANumberTakeTheRoomOfTheBlanksOfItsOwnFont)
{
    // Named because it is needed twice: in the declaration, and later to make this one font grow.
    constexpr int smallFeq = 2;
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    int value = 12;
    // The picture @n6 shows 12 as four blanks and two digits. Only the font size differs between
    // the rows, so only the width of those blanks does.
    const auto row = [&](int feq, int top, int size) {
        return String("@n6", Feq(feq), At(10, top, 250, 40), Use(value), Left, Font("Tahoma", size));
    };
    const Description description{Report(At(0, 0, 300, 300), Points, Use(QueueField(pages, 1)),
                                         Detail(Feq(10), At(0, 0, 300, 200), String("12", At(10, 0, 250, 40), Left),
                                                row(smallFeq, 40, 8), row(3, 80, 14), row(4, 120, 24)))};
    reportscreen* report = description.Declare(Mor$propen);
    // The width of the four blanks in each number's font, once each number is found where they put it.
    const auto blanksOfEachRow = [](const std::vector<unsigned char>& page) {
        // Fonts and texts are matched by index, which holds only while the page has one font for
        // each text, as checked below.
        const std::vector<LOGFONTA> fonts = FontsOf(page);
        const std::vector<PlacedText> placed = PlacedTextsOf(page);
        std::vector<int> blanks;
        EXPECT_EQ(placed.size(), 4u);
        EXPECT_EQ(fonts.size(), placed.size());
        // EXPECT does not end the function, so the smaller size bounds the loop even when the
        // counts are wrong. Index 0 is the plain text from which the others are measured.
        for (std::size_t index = 1; index < std::min(placed.size(), fonts.size()); ++index) {
            blanks.push_back(WidthIn(fonts[index], "    "));
            EXPECT_EQ(placed[index].text, "12");
            EXPECT_EQ(placed[index].x - placed[0].x, blanks.back()) << "row " << index;
        }
        return blanks;
    };
    const std::vector<int> declared = blanksOfEachRow(PrintOnePage(report, 10, pages));
    ASSERT_EQ(declared.size(), 3u);
    // The sizes are 8, 14 and 24, so the blanks must widen from row to row.
    EXPECT_LT(declared[0], declared[1]);
    EXPECT_LT(declared[1], declared[2]);

    // The report is named along with the number, so the property goes to the control in the
    // report. The font grows from 8 to 36 between two pages.
    Set(PropertyTarget{smallFeq, report}, Prop::FontSize, 36);
    Mor$PRINTreport(report, 10);
    // Closes the second page, whose file is read below.
    Mor$ENDPAGE(report, 0);
    // The field names the report's pages in turn.
    std::istringstream names{pages.Column("Name")};
    std::string first, second;
    // Reading stops at white space, so the names must contain none. The first is the page already
    // examined; the second is the one with the large font.
    names >> first >> second;
    const std::vector<int> grown = blanksOfEachRow(ReadPreviewFile(second).metafile);
    ASSERT_EQ(grown.size(), 3u);
    // At 36 the first row is now wider than the third at 24, while the third keeps its old width.
    // A width remembered from the first page, or shared between rows, would fail here.
    EXPECT_GT(grown[0], grown[2]);
    EXPECT_EQ(grown[2], declared[2]);
    Mor$freewindow(report);
}

} // namespace
