// The LIST through the DLL: real keys and clicks, the events they raise, the USE variable and what is painted.
#include "support/held_handles.h"
#include "support/protected_call.h"
#include "support/queues.h"
#include "support/window/key_step.h"
#include "support/window/list_rows.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/dynstr.h>
#include <morvane/field_statements.h>
#include <morvane/list_format.h>
#include <morvane/properties.h>
#include <morvane/queue.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace decl;

// The units are pixels, so the places and sizes in the tests can be compared directly with client
// coordinates, font heights and pixels read from the screen.
Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 320, 260), parts...);
}

// The array has no terminating zero, so its size is given. For a variable of blanks only,
// find_last_not_of answers npos, npos + 1 wraps to 0, and the result is empty.
std::string Text(const std::array<char, 4>& value)
{
    std::string text(value.data(), value.size());
    return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(List, EndChoosesTheLastTitleAndStoresItsValue)
{
    std::array<char, 4> title{};
    // A USE variable here is a text of fixed length padded with blanks, not one ended by a zero.
    // It is declared before the window and so outlives it, which the list needs as it stores into
    // it.
    title.fill(' ');
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 100), Use(title), FromText("Mr|#1|Mrs|#2|Ms|#3")))};
    // The focus is set in the script's first step, since the key goes to the control that has it.
    const Events seen = Play({[&] { SetFocus(HwndOf(window, 1)); }, Press(VK_END)});
    EXPECT_EQ(Choices(seen), (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    EXPECT_EQ(Mor$CHOICE(1), 3);
    // The variable gets the item's value, "3", not the text "Ms" that the list shows; CHOICE gives
    // the row, counted from 1.
    EXPECT_EQ(Text(title), "3");
    EXPECT_EQ(Get(1, Prop::From), "Mr|#1|Mrs|#2|Ms|#3");

    EXPECT_EQ(Choices(Play({Press(VK_END)})), Events{}) << "no change, no event";
    Play({Press(VK_UP)});
    EXPECT_EQ(Text(title), "2");
    Play({Press(VK_HOME)});
    EXPECT_EQ(Mor$CHOICE(1), 1);
    EXPECT_EQ(Text(title), "1");
}

TEST(List, AClickReportsTheRowWhenTheButtonGoesUp)
{
    std::array<char, 4> title{};
    title.fill(' ');
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 100), Use(title), FromText("Mr|#1|Mrs|#2|Ms|#3")))};
    const HWND list = HwndOf(window, 1);
    RECT client{};
    GetClientRect(list, &client);
    // Rows are as tall as a line of the font; the second one's middle lies below the first's bottom.
    TEXTMETRICA metrics{};
    const HDC dc = GetDC(list);
    // The dialog's font is selected first, because a fresh DC holds the system font, whose height
    // would put the click in the wrong row.
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(GetParent(list), WM_GETFONT, 0, 0)));
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(list, dc);
    // With a font 16 pixels high the click is at 16 * 3 / 2 + 2 = 26, inside the second row
    // whether rows are 16 pixels high (16 to 31) or 18 (18 to 35).
    const Events seen = Play({[&] { user::Click(user::PointIn(list, 20, metrics.tmHeight * 3 / 2 + 2)); }});
    EXPECT_EQ(Choices(seen), (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    EXPECT_EQ(Mor$CHOICE(1), 2);
    EXPECT_EQ(Text(title), "2");
}

TEST(List, PagesThroughAQueueAndScrolls)
{
    DeclaredQueue names{Declare::String("Name", 10)};
    for (int i = 1; i <= 100; ++i)
        names.Add({"Name" + std::to_string(i)});
    std::array<char, 10> chosen{};
    chosen.fill(' ');
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), VScroll, Use(chosen), From(QueueField(names, 1))))};
    const HWND list = HwndOf(window, 1);
    // Without a selection the first Down chooses row 1 instead of moving on to row 2.
    Play({[&] { SetFocus(list); }, Press(VK_DOWN)});
    EXPECT_EQ(Mor$CHOICE(1), 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
    // The number of whole rows shown is asked of the list, so the expectations below hold for
    // whatever font is in use.
    const int page = GetNumber(1, Prop::Items);
    ASSERT_GT(page, 2);
    Play({Press(VK_NEXT)});
    EXPECT_EQ(Mor$CHOICE(1), page) << "to the last whole row shown";
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
    // From the last row shown a page moves by one row less than a page. With 7 rows shown the
    // choice goes from 7 to 7 + 6 = 13 and the top from 0 to 6, so rows 7 to 13 are in view.
    Play({Press(VK_NEXT)});
    EXPECT_EQ(Mor$CHOICE(1), 2 * page - 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), page - 1) << "the selection stays on the last row shown";
    // The blanks are reckoned for "Name" and a number of two digits, 10 - 4 - 2 = 4, which fits a
    // list that shows 6 to 50 rows. A change of the list's height has to stay within that.
    EXPECT_EQ(std::string(chosen.data(), 10), "Name" + std::to_string(2 * page - 1) + std::string(10 - 4 - 2, ' '));
    Play({Press(VK_END)});
    EXPECT_EQ(Mor$CHOICE(1), 100);
    // The scroll position is the top row counted from 0: with 7 rows shown it is 93, and rows 94
    // to 100 are in view.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 100 - page);
    Play({Press(VK_HOME)});
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);

    // A page keeps the last row of the previous one in view.
    SendMessageA(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    // Home put the list back to the top, so this is one page from 0, by the same step of page - 1
    // as the key's.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), page - 1);
    EXPECT_EQ(Mor$CHOICE(1), 1) << "the scroll bar moves no selection";
}

TEST(List, ARemovedEntryMovesTheSelectionToTheLastRow)
{
    DeclaredQueue names{Declare::String("Name", 10)};
    for (const char* name : {"a", "b", "c"})
        names.Add({name});
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), From(QueueField(names, 1))))};
    Play({[&] { SetFocus(HwndOf(window, 1)); }, Press(VK_END)});
    EXPECT_EQ(Mor$CHOICE(1), 3);
    // The delete takes the entry fetched last, so entry 3 must be fetched first.
    Mor$GETqueueptr(names, 3);
    Mor$DELETEqueue(names);
    // Nothing tells the list about the deletion. The script runs on until the list has found the
    // shorter queue by itself and moved its choice.
    const Events seen = PlayFromStart({Until([] { return Mor$CHOICE(1) != 3; })});
    EXPECT_EQ(Mor$CHOICE(1), 2);
    EXPECT_EQ(Only(seen, {Event::NewSelection}), (Events{{Event::NewSelection, 1}}));
    // With no entries left there is no last row to fall back on, so the choice becomes 0.
    Mor$FREEqueue(names);
    Play({Until([] { return Mor$CHOICE(1) == 0; })});
    EXPECT_EQ(Mor$CHOICE(1), 0) << "a freed QUEUE shows no rows";
}

TEST(List, FormatIsReadBackAndShapesTheColumns)
{
    DeclaredQueue people{Declare::String("Name", 10), Declare::String("Town", 10)};
    people.Add({"Ada", "Rome"});
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), From(Variable{static_cast<QueueBlock*>(people)}),
                                    Format("60L(2)|M~Name~C@s10@40R~Town~")))};
    // A header letter is written only where it differs from the column's own justification.
    EXPECT_EQ(Get(1, Prop::Format), "60L(2)|M~Name~C@s10@40R~Town~");
    // A new format replaces the old one as a whole: two columns become one, and nothing of the
    // captions or pictures remains.
    Set(1, Prop::Format, "30R#2#");
    EXPECT_EQ(Get(1, Prop::Format), "30R#2#");
}

TEST(List, TheSelectedRowIsPaintedInTheHighlightColour)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 100), FromText("a|b|c")))};
    const HWND list = HwndOf(window, 1);
    Play({[&] { SetFocus(list); }, Press(VK_DOWN), Press(VK_DOWN)});
    ASSERT_EQ(Mor$CHOICE(1), 2);
    // Paints what is still pending at once; otherwise the pixels read below could be those from
    // before the last key.
    UpdateWindow(list);
    const HDC dc = GetDC(list);
    // A column of pixels right of the texts.
    RECT client{};
    GetClientRect(list, &client);
    int highlighted = 0;
    int firstHighlighted = -1;
    for (int y = 0; y < client.bottom; ++y) {
        // Three pixels in from the right edge there is no text, so a pixel is either the row's
        // background or the highlight.
        if (GetPixel(dc, client.right - 3, y) == GetSysColor(COLOR_HIGHLIGHT)) {
            ++highlighted;
            if (firstHighlighted < 0)
                firstHighlighted = y;
        }
    }
    ReleaseDC(list, dc);
    // With rows of 16 pixels about 16 are highlighted, starting near 16: more than 13 and less
    // than 48. A highlighted first row would start near 0 and fail. The bounds are loose because
    // the exact row height and borders are not fixed here.
    EXPECT_GT(highlighted, 4) << "one row's height";
    EXPECT_GT(firstHighlighted, highlighted - 3) << "below the first row";
    EXPECT_LT(firstHighlighted, 3 * highlighted) << "the second row";
}

} // namespace

namespace {

// A queue of count entries "N1", "N2" and so on, all unmarked, for lists that keep their marks in
// a field.
struct MarkedQueue {
    explicit MarkedQueue(int count)
    {
        for (int i = 1; i <= count; ++i)
            queue.Add({"N" + std::to_string(i), ""});
    }
    // Fetches the entry into the queue's buffer, so whatever the buffer held is lost and this
    // entry becomes the current one. Positions count from 1.
    std::string MarkOf(int position)
    {
        Mor$GETqueueptr(queue, position);
        return queue.Get("Mark");
    }
    // The order of the fields matters: the tests name them by number, 1 for the texts and 2 for
    // the marks.
    DeclaredQueue queue{Declare::String("Name", 8), Declare::String("Mark", 1)};
};

TEST(List, MarksFollowTheQueueAndTheSpaceBar)
{
    MarkedQueue names{6};
    // Fetch, change and put back: Set alters the buffer only, and PUT writes it to the entry
    // fetched last. It is done before the window opens, so the list finds the mark there from the
    // start.
    Mor$GETqueueptr(names.queue, 2);
    names.queue.Set("Mark", "1");
    Mor$PUTqueue(names.queue);
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 120), From(QueueField(names.queue, 1)), Mark(QueueField(names.queue, 2))))};
    EXPECT_EQ(Mor$CHOICE(1), 1) << "a list with marks starts on its first row";
    // From row 1 the first Down goes to row 2, where the space bar takes the mark away; the second
    // goes to row 3, where it sets one. Moving alone changes no mark.
    Play({[&] { SetFocus(HwndOf(window, 1)); }, Press(VK_DOWN), Press(VK_SPACE), Press(VK_DOWN), Press(VK_SPACE)});
    // Column strings the marks together, one character for each entry, so the 1 in third place is
    // entry 3.
    EXPECT_EQ(names.queue.Column("Mark"), "  1   ") << "entry 2 unmarked, entry 3 marked";
    EXPECT_EQ(names.MarkOf(3), "1");
}

TEST(List, EachClickOfADoubleClickTogglesTheMark)
{
    MarkedQueue names{6};
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 120), From(QueueField(names.queue, 1)), Mark(QueueField(names.queue, 2))))};
    const HWND list = HwndOf(window, 1);
    // The height of a font line is needed to aim at the third row: for 16 pixels the click is at
    // (80 + 5) / 2 = 42, which lies in 32 to 47 and also in 36 to 53.
    TEXTMETRICA metrics{};
    const HDC dc = GetDC(list);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(GetParent(list), WM_GETFONT, 0, 0)));
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(list, dc);
    // Within the third row whether a row is one line of the font high or two pixels more.
    const POINT third = user::PointIn(list, 20, (metrics.tmHeight * 5 + 5) / 2);
    const Events seen = Play({[&] { user::DoubleClick(third); }});
    // The mark goes from empty to "1" with the first click and back with the second. A list that
    // took the second click for something else would leave "1".
    EXPECT_EQ(names.MarkOf(3), "") << "on, then off again";
    EXPECT_EQ(Mor$CHOICE(1), 3);
    EXPECT_EQ(Choices(seen),
              (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}, {Event::NewSelection, 1}, {Event::Accepted, 1}}))
        << "each release reports the row";
}

TEST(List, SetSelTakesTheWholeRowNumber)
{
    // More entries than 16 bits can count, so a row number cut to its lower half would name
    // another entry.
    MarkedQueue names{70001};
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 120), From(QueueField(names.queue, 1)), Mark(QueueField(names.queue, 2))))};
    const HWND list = HwndOf(window, 1);
    // The message counts rows from 0, so 70000 is entry 70001, the last.
    SendMessageA(list, LB_SETSEL, TRUE, 70000);
    // Space unmarks the last row only if it was marked, and stores that.
    Play({[&] { SetFocus(list); }, Press(VK_END), Press(VK_SPACE)});
    ASSERT_EQ(Mor$CHOICE(1), 70001);
    EXPECT_EQ(names.MarkOf(70001), "");
    // Pressed again the key sets the mark, which shows that the empty mark above was stored by a
    // working toggle and not left by a key that did nothing.
    Play({Press(VK_SPACE)});
    EXPECT_EQ(names.MarkOf(70001), "1");
    // Cut to 16 bits, row 70000 would be 70000 - 65536 = 4464, that is entry 4465. It must have
    // stayed unmarked.
    EXPECT_EQ(names.MarkOf(70000 - 65536 + 1), "");
}

} // namespace

namespace {

TEST(List, AnOutlineHidesTheChildrenOfAContractedRow)
{
    // The second field holds the level of the row in the outline. A negative one means contracted:
    // b is at level 2 with its child c, at level 3, hidden.
    DeclaredQueue tree{Declare::String("Name", 8), Declare::Long("Level")};
    // Only the first pair is spelled out; it settles the type of the list's elements, and the
    // braced ones after it are converted to that.
    for (const auto& [name, level] : {std::pair{"a", "1"}, {"b", "-2"}, {"c", "3"}, {"d", "2"}})
        tree.Add({name, level});
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 120), From(Variable{static_cast<QueueBlock*>(tree)}), Format("80L(2)T")))};
    const HWND list = HwndOf(window, 1);
    Play({[&] { SetFocus(list); }, Press(VK_HOME), Press(VK_DOWN), Press(VK_DOWN)});
    // CHOICE answers the entry's place in the queue, not the row on the screen: d is the third row
    // shown but entry 4.
    EXPECT_EQ(Mor$CHOICE(1), 4) << "three rows: a, b and d";
    // Selecting the hidden entry c expands b, so that the chosen row can be seen. The keys below
    // then need three steps from a to d instead of two.
    Mor$SELECT(1, 3, 0);
    EXPECT_EQ(Mor$CHOICE(1), 3);
    Play({Press(VK_HOME), Press(VK_DOWN), Press(VK_DOWN), Press(VK_DOWN)});
    EXPECT_EQ(Mor$CHOICE(1), 4) << "four rows now";
    EXPECT_EQ(Get(1, Prop::Format), "80L(2)T");
}

// The outline's colours are those of its column only: changing them repaints that column's strip of the rows.
TEST(List, OldTreeColorRepaintsTheOutlineColumnOnly)
{
    DeclaredQueue tree{Declare::String("Name", 8), Declare::Long("Level"), Declare::String("Town", 8)};
    for (const auto& [name, level] : {std::pair{"a", "1"}, {"b", "2"}})
        tree.Add({name, level, "x"});
    const Opened window{Dialog(
        List(Feq(1), At(10, 10, 150, 120), From(Variable{static_cast<QueueBlock*>(tree)}), Format("80L(2)T40L(2)")))};
    const HWND list = HwndOf(window, 1);
    // Everything is painted first, so that the update area asked for below comes from the change
    // of colour alone.
    Play({[&] { UpdateWindow(list); }});
    Set(1, Prop::OldTreeColor, "1");
    RECT update{};
    // Asks only for the area that waits to be painted and leaves it waiting; the assertion also
    // fails if the change asked for no repaint at all.
    ASSERT_TRUE(GetUpdateRect(list, &update, FALSE));
    EXPECT_LE(update.left, 1);
    EXPECT_GE(update.right, 78) << "the column is 80 wide";
    // Two pixels either way allow for borders. The second column begins at about 80, so a repaint
    // of whole rows would go far beyond 82.
    EXPECT_LE(update.right, 82) << "the rest of the row keeps its pixels";
    EXPECT_EQ(Get(1, Prop::OldTreeColor), "1");
}

TEST(List, ClickingTheBoxContractsAndExpands)
{
    DeclaredQueue tree{Declare::String("Name", 8), Declare::Long("Level")};
    for (const auto& [name, level] : {std::pair{"a", "1"}, {"b", "2"}, {"c", "2"}, {"d", "1"}})
        tree.Add({name, level});
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 120), From(Variable{static_cast<QueueBlock*>(tree)}), Format("80L(2)T")))};
    const HWND list = HwndOf(window, 1);
    // The box of level 1 lies within the first indent, in the middle of the row.
    const int rowHeight = RowHeightOf(list);
    // For rows of 16 pixels this is the point (10, 8), in row a, which is the first one shown.
    const POINT box = user::PointIn(list, rowHeight * 5 / 8, rowHeight / 2);
    const Events contracted = Play({[&] { user::Click(box); }});
    // One click raises both events, Contracting before Contracted.
    EXPECT_EQ(Only(contracted, {Event::Contracting, Event::Contracted}),
              (Events{{Event::Contracting, 1}, {Event::Contracted, 1}}));
    // End goes to d, still entry 4. The Up after it has to pass over entries 3 and 2 and land on
    // a, entry 1.
    Play({[&] { SetFocus(list); }, Press(VK_END)});
    EXPECT_EQ(Mor$CHOICE(1), 4);
    Play({Press(VK_UP)});
    EXPECT_EQ(Mor$CHOICE(1), 1) << "b and c are hidden";
    const Events expanded = Play({[&] { user::Click(box); }});
    EXPECT_EQ(Only(expanded, {Event::Expanding, Event::Expanded}),
              (Events{{Event::Expanding, 1}, {Event::Expanded, 1}}));
    // From a, Down reaches b again, entry 2, so the second click has brought the children back.
    Play({Press(VK_DOWN)});
    EXPECT_EQ(Mor$CHOICE(1), 2);
}

// T(I) draws no outline, so where the box would be a click only selects; a double click still toggles.
TEST(List, WithoutIndentationNoPlaceOfTheCellIsTheBox)
{
    DeclaredQueue tree{Declare::String("Name", 8), Declare::Long("Level")};
    for (const auto& [name, level] : {std::pair{"a", "1"}, {"b", "2"}, {"c", "2"}, {"d", "1"}})
        tree.Add({name, level});
    const Opened window{Dialog(
        List(Feq(1), At(10, 10, 150, 120), From(Variable{static_cast<QueueBlock*>(tree)}), Format("80L(2)T(I)")))};
    const HWND list = HwndOf(window, 1);
    const int rowHeight = static_cast<int>(GetNumber(1, Prop::LineHeight));
    ASSERT_GT(rowHeight, 4);
    // The same place in row a that holds the box when the column is drawn with its outline.
    const POINT box = user::PointIn(list, rowHeight * 5 / 8, rowHeight / 2);
    const Events clicked = Play({[&] { user::Click(box); }});
    // All four events are asked for, so neither a contraction nor an expansion can pass unseen.
    EXPECT_EQ(Only(clicked, {Event::Contracting, Event::Contracted, Event::Expanding, Event::Expanded}), Events{});
    Play({[&] { SetFocus(list); }, Press(VK_END)});
    EXPECT_EQ(Mor$CHOICE(1), 4) << "nothing hidden";
    // Both clicks fall on row a, which has children, so the double click has something to
    // contract.
    const Events doubled = Play({[&] { user::DoubleClick(box); }});
    EXPECT_EQ(Only(doubled, {Event::Contracting, Event::Contracted}),
              (Events{{Event::Contracting, 1}, {Event::Contracted, 1}}));
}

TEST(List, ContractingAboveTheSelectionReportsItsNewRow)
{
    DeclaredQueue tree{Declare::String("Name", 8), Declare::Long("Level")};
    for (const auto& [name, level] : {std::pair{"a", "1"}, {"b", "2"}, {"c", "2"}, {"d", "1"}})
        tree.Add({name, level});
    std::array<char, 4> name{};
    name.fill(' ');
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), Use(name),
                                    From(Variable{static_cast<QueueBlock*>(tree)}), Format("80L(2)T")))};
    const HWND list = HwndOf(window, 1);
    // The selection is put on d, below the rows that are about to vanish; a click on the box of a
    // then moves d up without choosing another entry.
    Play({[&] { SetFocus(list); }, Press(VK_END)});
    ASSERT_EQ(Text(name), "d");
    const int rowHeight = RowHeightOf(list);
    // d moves from the fourth row to the second: a new selection, stored and accepted like one made by a key.
    const Events seen = Play({[&] { user::Click(user::PointIn(list, rowHeight * 5 / 8, rowHeight / 2)); }});
    // The contraction is reported first, and the selection that follows from it afterwards.
    EXPECT_EQ(Only(seen, {Event::NewSelection, Event::Accepted, Event::Contracted}),
              (Events{{Event::Contracted, 1}, {Event::NewSelection, 1}, {Event::Accepted, 1}}));
    EXPECT_EQ(Text(name), "d");
    // Entry and stored text are the same as before; only the row on the screen changed from 4 to
    // 2. Program code must therefore not take a new selection to mean another entry.
    EXPECT_EQ(Mor$CHOICE(1), 4);
}

} // namespace

namespace {

// Answers 50 rows of one column, "v<row>"; the value given is added to the row number.
void MOR_CDECL Rows50(long value, long row, long column)
{
    // The negative rows ask for the number of rows, the number of columns and whether anything
    // changed. The last is answered with 0, as the rows never change.
    if (row == -1)
        Mor$PushLong(50);
    else if (row == -2)
        Mor$PushLong(1);
    else if (row == -3)
        Mor$PushLong(0);
    else
        Mor$PushCString(("v" + std::to_string(row + value) + "c" + std::to_string(column)).c_str());
}

TEST(List, SourcesCanBeReplacedByProperties)
{
    std::array<char, 10> chosen{};
    chosen.fill(' ');
    DeclaredQueue names{Declare::Long("Id"), Declare::String("Name", 10)};
    names.Add({"7", "Ada"});
    names.Add({"8", "Bob"});
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), Use(chosen), FromText("a|b")))};
    const HWND list = HwndOf(window, 1);

    // The value is set before the procedure, so that the procedure is handed 100 from its first
    // call on.
    Set(1, Prop::VLBVal, 100);
    Set(1, Prop::VLBProc, static_cast<long>(reinterpret_cast<std::intptr_t>(&Rows50)));
    EXPECT_EQ(GetNumber(1, Prop::VLBVal), 100);
    Play({[&] { SetFocus(list); }, Press(VK_END)});
    EXPECT_EQ(Mor$CHOICE(1), 50);
    // End chooses row 50, and the procedure adds the value: 50 + 100 gives "v150c1". The blanks
    // after it show that the variable is padded.
    EXPECT_EQ(std::string(chosen.data(), 8), "v150c1  ");

    // The property's number is passed on the value stack, so it has to be pushed right before the
    // call that takes it.
    Push(std::to_string(Prop::From));
    // Field 2 of the queue, Name, becomes the source, so the value stored for the first row is
    // "Ada" and not its Id.
    Mor$SetPropF(1, names, 2, 0, nullptr);
    Play({Press(VK_HOME)});
    EXPECT_EQ(std::string(chosen.data(), 3), "Ada");
    Push(std::to_string(Prop::From));
    // The whole queue is given this time, without a field, so the list has both fields to show.
    Mor$SetPropQ(1, names, 0, nullptr);
    Play({Press(VK_END)});
    EXPECT_EQ(Mor$CHOICE(1), 2);
    EXPECT_EQ(std::string(chosen.data(), 2), "8 ") << "the first field of the QUEUE is the value";
}

// The number the exception carries; the test compares it to know that the exception caught is the
// one raised here.
constexpr int RowTrouble = 17;
long troubleRow = 0; // the row, from 1, whose cells the procedure below raises for; 0 none

// Five rows of one column, "r<row>"; for the row of troubleRow the procedure raises the program's exception instead.
void MOR_CDECL TroubledRows(long, long row, long)
{
    // Questions about the whole list are answered even while a row is set to raise, so the paint
    // gets as far as the cells.
    if (row < 0) {
        Mor$PushLong(row == -1 ? 5 : row == -2 ? 1 : 0);
        return;
    }
    // Rows of cells count from 1, so with troubleRow 0 no row matches and the procedure answers
    // all five.
    if (row == troubleRow)
        RaiseLong(RowTrouble);
    Mor$PushCString(("r" + std::to_string(row)).c_str());
}

// The procedure runs while the row is drawn within its group's clip; the unwinding gives back that clip's region and
// the bitmap the rows are drawn into, as it does the DC that holds it.
TEST(List, ARowProcedureThatRaisesWhileTheListPaintsHoldsNoGdiObject)
{
    // Null means that the counting is in place; any other answer is the text the assertion shows.
    // It is started before the window opens and paints.
    const char* missed = held_handles::CountGdiHandles(GetModuleHandleA("MorRUN.dll"));
    ASSERT_EQ(missed, nullptr) << missed;
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), FromText("a")))};
    const HWND list = HwndOf(window, 1);
    Set(1, Prop::VLBVal, 0);
    Set(1, Prop::VLBProc, static_cast<long>(reinterpret_cast<std::intptr_t>(&TroubledRows)));
    // One paint without trouble comes first, so that objects the list makes once and keeps are
    // there before the count is taken.
    Play({[&] { UpdateWindow(list); }});
    const HDC dc = GetDC(list);
    const std::size_t held = held_handles::Count();
    // Set only around the one paint that is caught. It is reset straight afterwards, so that a
    // later paint does not raise where nothing catches it.
    troubleRow = 3;
    const std::optional<int> raised =
        RaisedLong([&] { SendMessageA(list, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0); });
    troubleRow = 0;
    ReleaseDC(list, dc);
    EXPECT_EQ(raised, RowTrouble);
    // As many as before the failed paint: what was made for rows 1 to 3 has been given back
    // although the drawing never reached its end.
    EXPECT_EQ(held_handles::Count(), held);
    // Takes away whatever the broken paint left marked for repainting, so no paint is pending when
    // the window closes.
    ValidateRect(list, nullptr);
}

TEST(List, ImmReportsScrollingInsteadOfMoving)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), Imm, VScroll, FromText("a|b|c")))};
    const HWND list = HwndOf(window, 1);
    // Three keys and one message from the scroll bar, each answered by a single event of its own.
    // The program is expected to do the moving.
    const Events seen = Play({[&] { SetFocus(list); }, Press(VK_DOWN), Press(VK_NEXT), Press(VK_HOME),
                              [&] { SendMessageA(list, WM_VSCROLL, SB_LINEUP, 0); }});
    // NewSelection is among the events asked for so that its absence from the result is checked as
    // well.
    EXPECT_EQ(Only(seen, {Event::ScrollDown, Event::PageDown, Event::ScrollTop, Event::ScrollUp, Event::NewSelection}),
              (Events{{Event::ScrollDown, 1}, {Event::PageDown, 1}, {Event::ScrollTop, 1}, {Event::ScrollUp, 1}}));
    EXPECT_EQ(Mor$CHOICE(1), 0);
}

} // namespace

namespace {

TEST(List, FormatTextsThroughTheExports)
{
    EXPECT_EQ(Wsl$ValidTabString("20L|M~Name~@s20@30R"), 0);
    EXPECT_EQ(Wsl$ValidTabString(nullptr), 0);
    // The answer is 0 for a good text, otherwise the place of the trouble counted from 1. The
    // caption is never closed, which shows only at the end: the text has 8 characters, so the
    // answer is 9.
    EXPECT_EQ(Wsl$ValidTabString("20L~Name"), 9);
    // Columns count from 0. The bar after the L belongs to the first column and does not part it
    // from the next. An index past the last column or below 0 gives an empty text.
    const std::pair<int, const char*> cases[] = {{0, "20L|M~Name~@s20@"}, {1, "30R"}, {2, ""}, {-1, ""}};
    for (const auto& [index, text] : cases) {
        DynStr column;
        Wsl$GetFieldTabString("20L|M~Name~@s20@30R", index, column);
        EXPECT_STREQ(column.c_str(), text) << index;
    }
    DynStr none;
    // A malformed text gives nothing even for its first column, although the width and the letter
    // before the open caption could be read.
    Wsl$GetFieldTabString("20L~x", 0, none);
    EXPECT_STREQ(none.c_str(), "");
}

} // namespace

namespace {

TEST(List, TheMouseDragsTheEdgeOfAResizableColumn)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), FromText("a|b"), Format("60L|M~A~60L~B~")))};
    const HWND list = HwndOf(window, 1);
    // The button goes down on the edge at 60 and up at 90. The border takes one pixel of that, so
    // the column becomes 89 wide.
    Play({[&] {
              user::MoveTo(user::PointIn(list, 60, 5));
              user::ButtonDown();
          },
          [&] { user::MoveTo(user::PointIn(list, 90, 5)); }, [] { user::ButtonUp(); }});
    // The group's edge, one border right of its column, lands where the button went up.
    EXPECT_EQ(Get(1, Prop::Format), "89L|M~A~60L~B~");
    EXPECT_EQ(Mor$CHOICE(1), 0) << "dragging an edge selects nothing";
    // After the first drag the first group takes 90 pixels, so the edge of the second, 60 wide, is
    // now at 150. The button goes down right on it and still nothing is resized.
    Play({[&] {
              user::MoveTo(user::PointIn(list, 150, 5));
              user::ButtonDown();
          },
          [&] { user::MoveTo(user::PointIn(list, 170, 5)); }, [] { user::ButtonUp(); }});
    EXPECT_EQ(Get(1, Prop::Format), "89L|M~A~60L~B~") << "a column without M keeps its width";
}

} // namespace

namespace {

TEST(List, LineHeightSetsTheHeightOfTheRows)
{
    // Forty entries are more than fit, so the number of rows shown is limited by the height and
    // not by the queue.
    DeclaredQueue names{Declare::String("Name", 10)};
    for (int i = 1; i <= 40; ++i)
        names.Add({"N" + std::to_string(i)});
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 104), From(QueueField(names, 1))))};
    // Before anything is set the property answers the height that comes from the font; it is kept
    // for the comparison at the end.
    const long fontLines = GetNumber(1, Prop::LineHeight);
    EXPECT_GT(fontLines, 0);
    Set(1, Prop::LineHeight, 25);
    EXPECT_EQ(GetNumber(1, Prop::LineHeight), 25);
    RECT client{};
    GetClientRect(HwndOf(window, 1), &client);
    // The division drops a row that shows only in part: a client area 102 pixels high holds 4
    // rows, and the 2 pixels left over do not count.
    EXPECT_EQ(GetNumber(1, Prop::Items), client.bottom / 25) << "whole rows of 25 pixels";
    // 0 is no height but takes the setting back.
    Set(1, Prop::LineHeight, 0);
    EXPECT_EQ(GetNumber(1, Prop::LineHeight), fontLines) << "back to the font's";
}

} // namespace
