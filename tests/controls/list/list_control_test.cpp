// The LIST's scrolling, locators, cell mode, hit tests, painting and properties, through real input.
#include "support/queues.h"
#include "support/window/key_step.h"
#include "support/window/list_rows.h"
#include "support/window/properties.h"
#include "support/window/client_pixels.h"
#include "support/window/window_script.h"

#include <morvane/events.h>
#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/input.h>
#include <morvane/list_cell.h>
#include <morvane/properties.h>
#include <morvane/queue.h>
#include <morvane/reportscreen.h>
#include <morvane/scrolling.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

using namespace decl;

// Every window in these tests is laid out in pixels, so a test can work out a position from the
// layout: with columns 40 wide, x = 60 falls in the second one. The client positions and colours
// checked below depend on this unit.
Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 320, 260), parts...);
}

// A one-column queue whose row n holds "Row" and n. The tests declare it before the window that
// lists it, so it is destroyed after the window and the list does not outlive its rows.
struct Numbers {
    explicit Numbers(int count)
    {
        // Counts from 1 as the list's choices do, so the text of a row names the choice that
        // selects it.
        for (int i = 1; i <= count; ++i)
            queue.Add({"Row" + std::to_string(i)});
    }
    DeclaredQueue queue{Declare::String("Name", 10)};
};

// ---- Scrolling ----

TEST(ListScrolling, ImmReportsEachScrollRequestAndStaysWhereItIs)
{
    // Three rows fit in the list, so a list that managed its own rows would have nothing to scroll
    // here. That makes the reports below the result of the requests alone.
    Numbers rows{3};
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), VScroll, Imm, From(QueueField(rows.queue, 1))))};
    const HWND list = HwndOf(window, 1);
    int low = -1;
    int high = -1;
    GetScrollRange(list, SB_VERT, &low, &high);
    EXPECT_EQ(high, 100) << "the rows fit, yet the bar stays for rows the program has not loaded";
    // The inner lambda copies the code, because Play runs the step after the call that received
    // the parameter has returned.
    const auto scroll = [&](int code) { return [=] { SendMessageA(list, WM_VSCROLL, code, 0); }; };
    const Events seen =
        Play({[&] { SetFocus(list); }, Press(VK_DOWN), Press(VK_NEXT), Press(VK_END), Press(VK_UP), Press(VK_PRIOR),
              Press(VK_HOME), scroll(SB_LINEDOWN), scroll(SB_PAGEUP), scroll(SB_THUMBTRACK), scroll(SB_THUMBPOSITION),
              scroll(SB_BOTTOM), scroll(SB_ENDSCROLL)});
    // Twelve inputs give eleven events: SB_ENDSCROLL adds none. NewSelection is among the events
    // kept so that a key that moved a selection would show up as an extra entry.
    EXPECT_EQ(Only(seen, {Event::ScrollUp, Event::ScrollDown, Event::PageUp, Event::PageDown, Event::ScrollTop,
                          Event::ScrollBottom, Event::ScrollTrack, Event::ScrollDrag, Event::NewSelection}),
              (Events{{Event::ScrollDown, 1},
                      {Event::PageDown, 1},
                      {Event::ScrollBottom, 1},
                      {Event::ScrollUp, 1},
                      {Event::PageUp, 1},
                      {Event::ScrollTop, 1},
                      {Event::ScrollDown, 1},
                      {Event::PageUp, 1},
                      {Event::ScrollTrack, 1},
                      {Event::ScrollDrag, 1},
                      {Event::ScrollBottom, 1}}));
    EXPECT_EQ(Mor$CHOICE(1), 0) << "the keys moved no selection";
}

// Two counts of the same place are checked together: YOrigin is the top row counted from 1, the
// bar's position is counted from 0. One notch down from the start gives 4 and 3.
TEST(ListScrolling, TheWheelMovesThreeRowsANotchThroughTheRowStepper)
{
    Numbers rows{100};
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), VScroll, From(QueueField(rows.queue, 1))))};
    const HWND list = HwndOf(window, 1);
    const POINT middle = user::CentreOf(list);
    // The wheel goes through the input queue, so the step waits for the bar to move before
    // anything is read.
    Play({[&] { SetFocus(list); }, [&] { user::Wheel(middle, -1); },
          Until([&] { return GetScrollPos(list, SB_VERT) != 0; })});
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 4);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 3);
    Play({[&] { user::Wheel(middle, 1); }, Until([&] { return GetScrollPos(list, SB_VERT) == 0; })});
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 1);

    // With 1000 to a row a notch of 120 rounds to no row at all.
    Set(1, Prop::WheelScroll, "1000");
    EXPECT_EQ(GetNumber(1, Prop::WheelScroll), 1000);
    // There is no Until in this step because nothing is meant to change, so there is no new state
    // to wait for.
    Play({[&] { user::Wheel(middle, -1); }});
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 1);
    // The value is how much wheel movement makes one row, so 0 could not divide a notch. It is
    // raised to 1 and read back as 1.
    Set(1, Prop::WheelScroll, "0");
    EXPECT_EQ(GetNumber(1, Prop::WheelScroll), 1) << "at least one";
}

TEST(ListScrolling, InImmModeAWheelNotchIsThreeScrollDownEvents)
{
    // As the three rows fit, any movement of the origin would be a mistake. One notch is passed to
    // the program as three single steps, not as one page event, which is why PageDown is also kept
    // in the filter.
    Numbers rows{3};
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), VScroll, Imm, From(QueueField(rows.queue, 1))))};
    const HWND list = HwndOf(window, 1);
    const Events seen = Play({[&] { SetFocus(list); }, [&] { user::Wheel(user::CentreOf(list), -1); }});
    EXPECT_EQ(Only(seen, {Event::ScrollDown, Event::PageDown}),
              (Events{{Event::ScrollDown, 1}, {Event::ScrollDown, 1}, {Event::ScrollDown, 1}}));
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 1);
}

TEST(ListScrolling, TheOriginsAndTheBarFollowThePropertiesAndStayInRange)
{
    Numbers rows{50};
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), VScroll, From(QueueField(rows.queue, 1))))};
    const HWND list = HwndOf(window, 1);
    // The number of rows that fit depends on the font, so the expected values below are worked out
    // from it and not written as constants.
    const int page = GetNumber(1, Prop::Items);
    // The PageUp step at the end needs this. Down and Up leave the selection on row 6 + page - 1
    // with row 7 at the top; with a page of 2 that would be row 7 itself, and PageUp would start
    // from the top row and not from inside the page.
    ASSERT_GT(page, 2);
    Set(1, Prop::YOrigin, "11");
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 11);
    // The position is the top row less one: row 11 at the top is position 10.
    EXPECT_EQ(GetNumber(1, Prop::VScrollPos), 10);
    // With 50 rows and a page of 8, for example, the positions run from 0 to 42, so the last
    // possible top row is 43. That is the limit the request for row 1000 is cut to.
    EXPECT_EQ(GetNumber(1, Prop::RangeHigh), 50 - page) << "a position is a top row";
    Set(1, Prop::YOrigin, "1000");
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 50 - page + 1) << "no further than the last page";
    Set(1, Prop::VScrollPos, "5");
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 6);
    // With a proportional thumb the range grows by a page and the thumb is a page long.
    Set(1, Prop::PropVScroll, "1");
    // The first member has to hold the structure's size, or GetScrollInfo fails and the values
    // below stay 0.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(list, SB_VERT, &info);
    // Windows stops a proportional thumb at nMax - nPage + 1, here 49 - page + 1 = 50 - page. The
    // last top row is therefore the same as with the plain thumb, and the position stays at 5.
    EXPECT_EQ(info.nMax, 50 - 1);
    EXPECT_EQ(static_cast<int>(info.nPage), page);
    EXPECT_EQ(info.nPos, 5);

    // Down at the last row shown scrolls by one; PageUp from a row inside the page goes to the top row.
    Play({[&] { SetFocus(list); }, [&] { Mor$SELECT(1, 6 + page - 1, 0); }, Press(VK_DOWN)});
    // With row 6 at the top the page ends at row 6 + page - 1, which was selected. Down selects
    // the row after it, and the top moves on by one to show it.
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 7);
    // Up moves the selection back inside the page without scrolling, so PageUp has a row above it
    // on the page to go to and the origin stays at 7.
    Play({Press(VK_UP), Press(VK_PRIOR)});
    EXPECT_EQ(Mor$CHOICE(1), 7);
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 7);
}

TEST(ListScrolling, AShrunkQueueBringsTheTopRowBackAndAFreedOneDoesNoHarm)
{
    Numbers rows{60};
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), VScroll, From(QueueField(rows.queue, 1))))};
    const HWND list = HwndOf(window, 1);
    Play({[&] { SetFocus(list); }, Press(VK_END)});
    // End brings the last page into view, so the top row now lies far beyond the five rows that
    // will be left. Without this the shrinking below would have nothing to correct.
    ASSERT_GT(GetNumber(1, Prop::YOrigin), 40);
    // Deletes from the end: each pass fetches the last row, and the delete removes the row just
    // fetched. The list is not told, so it has to notice the smaller count by itself.
    while (Mor$RECORDSqueue(rows.queue) > 5) {
        Mor$GETqueueptr(rows.queue, Mor$RECORDSqueue(rows.queue));
        Mor$DELETEqueue(rows.queue);
    }
    // The list catches up while the event loop runs, hence the wait. The selection was on row 60
    // and comes back to the last row that still exists.
    Play({Until([] { return Mor$CHOICE(1) == 5; })});
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 1) << "five rows fit";
    EXPECT_EQ(GetNumber(1, Prop::LineCount), 5);
    // Freeing empties the queue but leaves it usable, as the Add further down shows. In between,
    // keys, a letter, a scroll message and a click all meet a list with no rows.
    Mor$FREEqueue(rows.queue);
    Play({Until([] { return Mor$CHOICE(1) == 0; }), Press(VK_DOWN), Press(VK_END), Press('R'),
          [&] { SendMessageA(list, WM_VSCROLL, SB_PAGEDOWN, 0); }, [&] { user::Click(user::CentreOf(list)); }});
    EXPECT_EQ(Mor$CHOICE(1), 0);
    // An empty list still has its origin at 1, not 0, so the first row added appears at the top.
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 1);
    rows.queue.Add({"Back"});
    // Home is pressed after the list has counted the new row; pressed earlier it would find no row
    // to select.
    Play({Until([] { return GetNumber(1, Prop::LineCount) == 1; }), Press(VK_HOME)});
    EXPECT_EQ(Mor$CHOICE(1), 1);
}

TEST(ListScrolling, DraggingBelowTheRowsScrollsAndReportsOnceOnRelease)
{
    Numbers rows{40};
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), VScroll, From(QueueField(rows.queue, 1))))};
    const HWND list = HwndOf(window, 1);
    // This list has no header, so half a row's height is the middle of row 1, where the press
    // begins.
    const int height = RowHeightOf(list);
    RECT client{};
    GetClientRect(list, &client);
    // The button goes down inside the rows and the mouse then rests 15 pixels below the client
    // area. No further moves are sent, so the wait ends only if the list goes on scrolling by
    // itself while the button is held.
    const Events seen = Play({[&] { user::MoveTo(user::PointIn(list, 20, height / 2)); }, [] { user::ButtonDown(); },
                              [&] { user::MoveTo(user::PointIn(list, 20, client.bottom + 15)); },
                              Until([&] { return GetNumber(1, Prop::YOrigin) > 4; }), [] { user::ButtonUp(); }});
    // The selection passes over several rows during the drag, yet one pair of events comes.
    EXPECT_EQ(Choices(seen), (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    const int top = GetNumber(1, Prop::YOrigin);
    EXPECT_GT(top, 4);
    // The press selects row 1 while row 1 is at the top. Each scroll step moves both by one, so
    // after four steps both stand at 5.
    EXPECT_EQ(Mor$CHOICE(1), top) << "the selection went down a row with each row scrolled";
    // Moves to the same place below the list as during the drag. The button is the one difference,
    // so an origin that stays put shows that the release ended the scrolling.
    Play({[&] { user::MoveTo(user::PointIn(list, 20, client.bottom + 15)); }});
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), top) << "no scrolling once the button is up";
}

// ---- Locators ----

TEST(ListLocator, EachLetterGoesToTheNextRowThatStartsWithIt)
{
    // The variable is a fixed-length text padded with spaces and has no terminator. The checks
    // below therefore build a string from an explicit number of characters.
    std::array<char, 12> fruit{};
    fruit.fill(' ');
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 120), Use(fruit), FromText("Apple|Banana|blueberry|Cherry|Bean")))};
    const HWND list = HwndOf(window, 1);
    const Events seen = Play({[&] { SetFocus(list); }, Press('B')});
    EXPECT_EQ(Choices(seen), (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    EXPECT_EQ(Mor$CHOICE(1), 2);
    // Case does not count; the search starts after the selection and wraps round.
    const int expected[] = {3, 5, 2, 3};
    // From Banana in row 2 the next B is blueberry in 3, then Bean in 5; after the last row the
    // search wraps round to Banana in 2 and goes on to blueberry in 3.
    for (const int row : expected) {
        Play({Press('B')});
        EXPECT_EQ(Mor$CHOICE(1), row);
    }
    EXPECT_EQ(std::string(fruit.data(), 9), "blueberry");
    // Both keys are sent from row 3, so a failed search that cleared the selection or moved it to
    // the first row would show.
    Play({Press('Z'), Press(' ')});
    EXPECT_EQ(Mor$CHOICE(1), 3) << "no row starts with Z, and space locates nothing";
}

TEST(ListLocator, LocateFindsTheFirstRowStartingWithTheTextOrTheLastBelowIt)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), FromText("Apple|Banana|Cherry|Date")))};
    const HWND list = HwndOf(window, 1);
    struct Case {
        const char* text;
        int row;
    };
    // The rows are in alphabetical order. "Bz" starts no row and falls between Banana and Cherry,
    // so Banana in row 2 is taken; "Cz" gives Cherry in the same way. "ch" finds Cherry, as case
    // does not count. "Zebra", which comes after all four rows, is expected at row 1.
    const Case cases[] = {{"Bz", 2}, {"ch", 3}, {"Cherry", 3}, {"Zebra", 1}, {"A", 1}, {"Da", 4}, {"Cz", 3}};
    for (const Case& c : cases) {
        // The message carries the text's length without its terminator in wParam and the text in
        // lParam. It is sent from inside a Play step so that any event the list posted would be in
        // the result.
        const Events seen = Play({[&] {
            SendMessageA(list, QUERY_LOCATE, std::string_view{c.text}.size(), reinterpret_cast<LPARAM>(c.text));
        }});
        EXPECT_EQ(Mor$CHOICE(1), c.row) << c.text;
        EXPECT_EQ(Choices(seen), Events{}) << "a located row is not reported";
    }
}

TEST(ListLocator, ALocatedRowLeavesTheVariableAsItWas)
{
    std::array<char, 8> fruit{};
    fruit.fill(' ');
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), Use(fruit), FromText("Apple|Banana|Cherry")))};
    const HWND list = HwndOf(window, 1);
    // Home selects the first row by key, which stores its text. The variable then holds a known
    // value that a later unwanted store would overwrite.
    Play({[&] { SetFocus(list); }, Press(VK_HOME)});
    ASSERT_EQ(std::string(fruit.data(), 5), "Apple");
    Play({[&] { SendMessageA(list, QUERY_LOCATE, 2, reinterpret_cast<LPARAM>("ch")); }});
    EXPECT_EQ(Mor$CHOICE(1), 3);
    EXPECT_EQ(std::string(fruit.data(), 5), "Apple");
    // Up from row 3 reaches row 2, so the located row was a true selection although the variable
    // still said Apple. A key reports and stores as usual.
    const Events seen = Play({Press(VK_UP)});
    EXPECT_EQ(Choices(seen), (Events{{Event::NewSelection, 1}, {Event::Accepted, 1}}));
    EXPECT_EQ(std::string(fruit.data(), 6), "Banana") << "the next key goes on from the located row";
}

// QUERY_FINDINLIST selects the row that holds the variable's value without reporting it, QUERY_LOCATE the row that
// the text finds; in IMM mode both only post EVENT:Locate. Both answer 0 whether or not a row was found.
TEST(ListLocator, TheLocateMessagesSelectOrInImmModeOnlyAskTheProgram)
{
    // Both modes run the same steps, so the expected values differ only where the mode is tested.
    for (const bool imm : {false, true}) {
        std::array<char, 8> fruit{};
        fruit.fill(' ');
        const Opened window{
            imm ? Dialog(List(Feq(1), At(10, 10, 150, 120), Imm, Use(fruit), FromText("Apple|Banana|Cherry")))
                : Dialog(List(Feq(1), At(10, 10, 150, 120), Use(fruit), FromText("Apple|Banana|Cherry")))};
        const HWND list = HwndOf(window, 1);
        PlayFromStart();
        // The choice is read before the loop sees the variable's change, which would select the row by itself.
        LRESULT answer = -1;
        // The starting values lie outside what the steps can produce: the answer must become 0, so
        // a step that did not run cannot pass.
        int before = -1;
        int choice = -1;
        // The message, its wParam and the text are copied into the step because they are
        // parameters of this lambda. The results are written through references to the loop's own
        // variables, which are still alive while Play runs.
        const auto send = [&](UINT message, WPARAM wParam, const char* text) {
            return [&, message, wParam, text] {
                // Six letters are written into eight characters; the two spaces from the fill
                // remain as the padding of a fixed-length text.
                std::memcpy(fruit.data(), "Cherry", 6);
                before = Mor$CHOICE(1);
                answer = SendMessageA(list, message, wParam, reinterpret_cast<LPARAM>(text));
                choice = Mor$CHOICE(1);
            };
        };
        Events seen = Play({send(QUERY_FINDINLIST, 0, nullptr)});
        EXPECT_EQ(answer, 0) << imm;
        // In IMM mode the choice is compared with the one read just before the message and not
        // with a fixed row, so only a change made by the message itself counts.
        EXPECT_EQ(choice, imm ? before : 3) << imm;
        EXPECT_EQ(Only(seen, {Event::Locate, Event::NewSelection, Event::Accepted}),
                  (imm ? Events{{Event::Locate, 1}} : Events{}))
            << imm;

        // The variable is set to Cherry again but the text asks for "b", of length 1. Ending at
        // Banana in row 2 shows that this message goes by its text and not by the variable's
        // value.
        seen = Play({send(QUERY_LOCATE, 1, "b")});
        EXPECT_EQ(answer, 0) << imm;
        EXPECT_EQ(choice, imm ? before : 2) << imm;
        EXPECT_EQ(Only(seen, {Event::Locate, Event::NewSelection, Event::Accepted}),
                  (imm ? Events{{Event::Locate, 1}} : Events{}))
            << imm;
        EXPECT_EQ(std::string(fruit.data(), 6), "Cherry") << "neither message stores into the variable";
    }
}

// ---- Cell mode and hit tests ----

struct Table {
    // In each cell the letter names the column and the digit the row, so "b2" is column 2 of row
    // 2.
    Table()
    {
        for (const auto& row : {std::array{"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}})
            queue.Add({row[0], row[1], row[2]});
    }
    DeclaredQueue queue{Declare::String("A", 4), Declare::String("B", 4), Declare::String("C", 4)};
};

TEST(ListCells, TheColumnPropertyTurnsCellModeOnAndTheArrowsMoveTheColumn)
{
    Table table;
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), From(Variable{static_cast<QueueBlock*>(table.queue)}),
                                    Format("40L~A~40L~B~40L~C~")))};
    const HWND list = HwndOf(window, 1);
    // Column 0 means that cell mode is off, and a column from 1 up means that it is on.
    EXPECT_EQ(GetNumber(1, Prop::Column), 0);
    Set(1, Prop::Column, "2");
    EXPECT_EQ(GetNumber(1, Prop::Column), 2);
    // Five keys give four pairs of events. No row is selected at first, so Down goes to cell 1 of
    // row 1 although column 2 was set. The Rights reach 2 and 3, the third finds no further column
    // and reports nothing, and Left returns to 2.
    const Events seen = Play(
        {[&] { SetFocus(list); }, Press(VK_DOWN), Press(VK_RIGHT), Press(VK_RIGHT), Press(VK_RIGHT), Press(VK_LEFT)});
    EXPECT_EQ(Choices(seen), (Events{{Event::NewSelection, 1},
                                     {Event::Accepted, 1},
                                     {Event::NewSelection, 1},
                                     {Event::Accepted, 1},
                                     {Event::NewSelection, 1},
                                     {Event::Accepted, 1},
                                     {Event::NewSelection, 1},
                                     {Event::Accepted, 1}}))
        << "Down to the first row's first cell, then Right to B and C, then nothing beyond it, then Left to B";
    EXPECT_EQ(GetNumber(1, Prop::Column), 2);
    Play({Press(VK_DOWN)});
    EXPECT_EQ(GetNumber(1, Prop::Column), 2) << "Up and Down keep the column";
    // A column that does not exist is ignored, unlike 0, which is a valid value that switches cell
    // mode off.
    Set(1, Prop::Column, "9");
    EXPECT_EQ(GetNumber(1, Prop::Column), 2) << "beyond the columns cell mode stays on and the column where it was";
    Set(1, Prop::Column, "0");
    EXPECT_EQ(GetNumber(1, Prop::Column), 0);
}

TEST(ListCells, UpAndDownStepThroughTheLinesOfARowBeforeTheNextRow)
{
    Table table;
    // A on the first line of each row; B and C side by side on the second, B under A.
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 150), From(Variable{static_cast<QueueBlock*>(table.queue)}),
                                    Format("[40L~A~/40L~B~40L~C~]")))};
    const HWND list = HwndOf(window, 1);
    // Cell mode has to be on for the arrows to stop at the lines of a row; the first Down then
    // selects the first cell of the first row.
    Set(1, Prop::Column, "1");
    Play({[&] { SetFocus(list); }, Press(VK_DOWN)});
    ASSERT_EQ(Mor$CHOICE(1), 1);
    ASSERT_EQ(GetNumber(1, Prop::Column), 1);
    struct Step {
        unsigned key;
        int choice;
        int column;
    };
    // The steps are one continuous path: each starts from the cell where the one before it ended,
    // so a step cannot be removed or moved without changing those after it.
    for (const Step& step : {Step{VK_DOWN, 1, 2},    // A to B below it, same row
                             Step{VK_DOWN, 2, 1},    // B to A of the next row
                             Step{VK_UP, 1, 2},      // back round to the line above: B is nearer A than C is
                             Step{VK_RIGHT, 1, 3},   // C, beside B
                             Step{VK_UP, 1, 1},      // C to A on the line above
                             Step{VK_UP, 1, 1},      // above the first row: nothing
                             Step{VK_END, 3, 1},     // the last row keeps the column
                             Step{VK_DOWN, 3, 2},    // its second line
                             Step{VK_DOWN, 3, 2}}) { // no row below
        Play({Press(step.key)});
        EXPECT_EQ(Mor$CHOICE(1), step.choice) << step.key;
        EXPECT_EQ(GetNumber(1, Prop::Column), step.column) << step.key;
    }
    // The path ended in column 2 of row 3, so Up goes to A on that row's first line. The choice
    // stays 3, and the event is what tells the program that the cell changed.
    const Events last = Play({Press(VK_UP)});
    EXPECT_EQ(Only(last, {Event::NewSelection}), (Events{{Event::NewSelection, 1}}))
        << "a step within the row is a new selection";
}

// The lines of a row and of the header move with a new line height: B keeps the second line of each, wherever the
// height started.
TEST(ListCells, ANewLineHeightMovesTheSecondLineOfARow)
{
    Table table;
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 200), From(Variable{static_cast<QueueBlock*>(table.queue)}),
                                    Format("[40L~A~/40L~B~]")))};
    const HWND list = HwndOf(window, 1);
    constexpr int line = 40;
    Set(1, Prop::LineHeight, line);
    // The new height has to differ clearly from the ordinary one. If the two were close, clicks
    // worked out with 40 could hit the same lines at the old height and the test would prove
    // nothing.
    ASSERT_GT(line, RowHeightOf(list) + 10);
    // With lines of 40 the header covers y 0 to 80, row 1 covers 80 to 160 and row 2 starts at
    // 160. The clicks fall at 20, 60, 103, 143 and 183; row 0 stands for the header.
    struct Case {
        int y;
        int row;
        int column;
    };
    // Two header lines, then rows of two lines; a few pixels more leave room for the header's border.
    for (const Case& c : {Case{line / 2, 0, 1}, Case{line + line / 2, 0, 2}, Case{2 * line + line / 2 + 3, 1, 1},
                          Case{3 * line + line / 2 + 3, 1, 2}, Case{4 * line + line / 2 + 3, 2, 1}}) {
        // x = 20 lies within the 40 pixels of A and of B, as B stands under A, so the column found
        // depends on y alone.
        Play({[&] { user::Click(user::PointIn(list, 20, c.y)); }});
        EXPECT_EQ(GetNumber(1, ListProp::MouseDownRow), c.row) << c.y;
        EXPECT_EQ(GetNumber(1, ListProp::MouseDownColumn), c.column) << c.y;
    }
}

TEST(ListCells, HitTestsTellRowColumnAndZoneOfPressMoveAndRelease)
{
    Table table;
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), From(Variable{static_cast<QueueBlock*>(table.queue)}),
                                    Format("40L~A~40L~B~40L~C~")))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    // The header is one row high; the third row's middle in column B.
    Play({[&] { user::Click(user::PointIn(list, 60, height * 3 + height / 2)); }});
    // The header takes the first height and each row one more, so three and a half heights down is
    // the middle of row 3. x = 60 lies in the second column, which runs from about 40 to 80.
    EXPECT_EQ(GetNumber(1, ListProp::MouseDownRow), 3);
    EXPECT_EQ(GetNumber(1, ListProp::MouseDownColumn), 2);
    EXPECT_EQ(GetNumber(1, ListProp::MouseDownZone), 0);
    EXPECT_EQ(GetNumber(1, ListProp::MouseUpRow), 3);
    EXPECT_EQ(Mor$CHOICE(1), 3);
    Play({[&] { user::Click(user::PointIn(list, 100, height / 2)); }});
    EXPECT_EQ(GetNumber(1, ListProp::MouseDownRow), 0) << "the header is row -1";
    EXPECT_EQ(GetNumber(1, ListProp::MouseDownColumn), 3);
    // A press on a caption reads as zone 2, whereas the press in a data cell above read as 0.
    EXPECT_EQ(GetNumber(1, ListProp::MouseDownZone), 2);
    // Moves without a button, to the first row's middle. The move arrives through the input queue,
    // so the test waits for the row before it reads the column.
    Play({[&] { user::MoveTo(user::PointIn(list, 20, height + height / 2)); },
          Until([] { return GetNumber(1, ListProp::MouseMoveRow) == 1; })});
    EXPECT_EQ(GetNumber(1, ListProp::MouseMoveColumn), 1);
    // The hit-test results can also be written by the program; the value then stays as written
    // until it is read.
    Set(1, ListProp::MouseUpZone, "7");
    EXPECT_EQ(GetNumber(1, ListProp::MouseUpZone), 7);
}

TEST(ListCells, APressedCaptionIsTheSortedColumnUnlessTheProgramRefuses)
{
    Table table;
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), From(Variable{static_cast<QueueBlock*>(table.queue)}),
                                    Format("40L~A~40L~B~40L~C~")))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    const POINT captionB = user::PointIn(list, 60, height / 2);
    const POINT captionC = user::PointIn(list, 100, height / 2);
    // The column is remembered even while it reads as 0: once HasSortColumn is set it reads as 1
    // without being set again.
    Set(1, ListProp::SortColumn, "1");
    EXPECT_EQ(GetNumber(1, ListProp::SortColumn), 0) << "not shown until the header shows a sorted column";
    Set(1, ListProp::HasSortColumn, "1");
    EXPECT_EQ(GetNumber(1, ListProp::SortColumn), 1);
    // One press does two things: the program gets HeaderPressed, and as nothing takes the event
    // the list makes B its sorted column.
    const Events seen = Play({[&] { user::Click(captionB); }});
    EXPECT_EQ(Only(seen, {Event::HeaderPressed}), (Events{{Event::HeaderPressed, 1}}));
    EXPECT_EQ(GetNumber(1, ListProp::SortColumn), 2);
    // The second argument of Play stands in for the program's handler. Answering Taken to
    // HeaderPressed keeps the list from changing the column, so it stays at B.
    Play({[&] { user::Click(captionC); }},
         [] { return CurrentEventCode() == Event::HeaderPressed ? Delivery::Taken : Delivery::NotTaken; });
    EXPECT_EQ(GetNumber(1, ListProp::SortColumn), 2) << "refused";
    // There are three columns. A column beyond them leaves no sorted column, whereas the cell-mode
    // column keeps its old value in that case.
    Set(1, ListProp::SortColumn, "4");
    EXPECT_EQ(GetNumber(1, ListProp::SortColumn), 0);
}

// ---- Horizontal scrolling ----

TEST(ListScrolling, SidewaysScrollingHidesWholeColumnsAtTheLeft)
{
    // Three columns of 40 do not fit in a list 100 wide, so there is something to scroll to.
    Table table;
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 100, 100), HScroll, From(Variable{static_cast<QueueBlock*>(table.queue)}),
                    Format("40L~A~40L~B~40L~C~")))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    // The origin is the first column shown, counted from 1, and the bar's position is counted from
    // 0: column 2 at the left is position 1.
    Set(1, Prop::XOrigin, "2");
    EXPECT_EQ(GetNumber(1, Prop::XOrigin), 2);
    EXPECT_EQ(GetNumber(1, Prop::HScrollPos), 1);
    // x = 10 would lie in A if nothing had scrolled. That it counts as column 2 shows that hit
    // tests allow for the hidden columns.
    Play({[&] { user::Click(user::PointIn(list, 10, height + height / 2)); }});
    EXPECT_EQ(GetNumber(1, ListProp::MouseDownColumn), 2) << "B stands at the left";
    SendMessageA(list, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(GetNumber(1, Prop::XOrigin), 3) << "no further than the last column";
    SendMessageA(list, WM_HSCROLL, SB_PAGELEFT, 0);
    EXPECT_EQ(GetNumber(1, Prop::XOrigin), 1);
    Play({[&] { SetFocus(list); }, Press(VK_RIGHT)});
    EXPECT_EQ(GetNumber(1, Prop::XOrigin), 2) << "outside cell mode Right scrolls sideways";
    // SB_ENDSCROLL only marks the end of an action and must not move the origin.
    SendMessageA(list, WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(GetNumber(1, Prop::XOrigin), 2);

    // The horizontal bar is a child window of the list, so its visible and enabled states can be
    // asked for separately.
    const HWND bar = FindWindowExA(list, nullptr, "ScrollBar", nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    // Windows does not mark the children of a disabled window as disabled. The list has to pass
    // the state on for the bar to look dimmed, and has to undo it when it is enabled again.
    Mor$DISABLE(1, 1);
    EXPECT_FALSE(IsWindowEnabled(bar)) << "dimmed with the list";
    Mor$ENABLE(1, 1);
    EXPECT_TRUE(IsWindowEnabled(bar));
    // The bar is hidden and not destroyed, so its position can still be read: 1, from the origin
    // of 2.
    Set(1, Prop::HScroll, "0");
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_EQ(Get(1, Prop::HScrollPos), "1") << "the bar still holds its position";
}

// ---- Painting ----

TEST(ListPainting, GridLinesHeaderAndSortedCellsTakeTheirColours)
{
    Table table;
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), From(Variable{static_cast<QueueBlock*>(table.queue)}),
                                    Format("40L|~A~40L~B~40L~C~")))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    // The header and row 1 take two heights, so this is a line near the bottom of row 2. It lies
    // below the letters, where a pixel shows the background or a grid line and not text.
    const int belowText = height * 2 + height - 2;
    // The line is one pixel more than the column's 40.
    EXPECT_EQ(PixelAt(list, 40, belowText), 0x808080u) << "the right line of column A";
    // The last pixel of A itself, just left of the line: the line stands beside the column's 40
    // pixels and not on them.
    EXPECT_EQ(PixelAt(list, 39, belowText), GetSysColor(COLOR_WINDOW));
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red and 0xFF0000 further down is
    // blue. The property takes the number as decimal text, "255" here.
    Set(1, ListProp::GridColor, std::to_string(0x0000FF).c_str());
    EXPECT_EQ(PixelAt(list, 40, belowText), 0x0000FFu);
    Set(1, ListProp::HeaderBackColor, std::to_string(0x00FF00).c_str());
    EXPECT_EQ(PixelAt(list, 70, 2), 0x00FF00u) << "the header's background";
    Set(1, ListProp::SortedBackColor, std::to_string(0xFF0000).c_str());
    Set(1, ListProp::SortColumn, "3");
    // A and its line end at 40, B covers 41 to 80 and C 81 to 120, so 118 lies near the right edge
    // of C and 70 in B.
    EXPECT_EQ(PixelAt(list, 118, belowText), 0xFF0000u) << "a cell of the sorted column";
    EXPECT_EQ(PixelAt(list, 70, belowText), GetSysColor(COLOR_WINDOW)) << "any other cell";
}

// The dark pixels of a band of the list, from its first to its last column; {-1, -1} when none.
std::pair<int, int> InkAcross(HWND list, int top, int bottom)
{
    PixelAt(list, 0, 0);
    RECT client{};
    GetClientRect(list, &client);
    std::pair<int, int> ink{-1, -1};
    const HDC dc = GetDC(list);
    // The line at bottom is left out, so a caller can stop short of the lower edge of a row by
    // passing a smaller value.
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            const COLORREF pixel = GetPixel(dc, x, y);
            // All three parts must be below 100, which keeps black text and leaves out the grid's
            // grey, where each part is 128. Otherwise the column's right line would count as the
            // end of the text.
            if (GetRValue(pixel) < 100 && GetGValue(pixel) < 100 && GetBValue(pixel) < 100) {
                // -1 stands for "none yet" and must be replaced at the first dark pixel; the
                // smaller of -1 and x would stay -1 for good.
                ink.first = ink.first < 0 ? x : std::min(ink.first, x);
                ink.second = std::max(ink.second, x);
            }
        }
    }
    ReleaseDC(list, dc);
    return ink;
}

TEST(ListPainting, RightToLeftReadingJustifiesTextsFromTheOtherSide)
{
    // One left-justified column, indented by 2, that reaches to the right edge; the second row is not selected.
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), FromText("WWW|XXX|YYY"), Format("80L(2)|~A~")))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    RECT client{};
    GetClientRect(list, &client);
    const int width = client.right;
    // Under the header of one height, row 2 runs from two to three heights. Its last pixel line is
    // left out, and the same band is measured again after the layout changes so that the two
    // results can be compared.
    const auto [rowFirst, rowLast] = InkAcross(list, 2 * height, 3 * height - 1);
    const auto [captionFirst, captionLast] = InkAcross(list, 1, height - 1);
    EXPECT_GE(rowFirst, 2);
    EXPECT_LT(rowLast, width / 2);
    EXPECT_GE(captionFirst, 2);
    EXPECT_LT(captionLast, width / 2);
    // From here on the text must stand in the right half, although the format still says
    // left-justified.
    Set(1, Prop::Layout, "1");
    // The window's own drawing is mirrored, so these are the coordinates the list draws in.
    const auto [rtlFirst, rtlLast] = InkAcross(list, 2 * height, 3 * height - 1);
    EXPECT_GT(rtlFirst, width / 2);
    EXPECT_LE(rtlLast, width - 3) << "the indent at the right";
    // In a client area 196 pixels wide, for example, the last dark pixel has to lie from 190 to
    // 193. The range leaves room for the column's line, the indent of 2 and the empty edge of the
    // last letter.
    EXPECT_GE(rtlLast, width - 6);
    // Equal widths show that the text was moved as a whole, neither cut off at the edge nor
    // stretched.
    EXPECT_EQ(rtlLast - rtlFirst, rowLast - rowFirst) << "the same text";
    const auto [rtlCaptionFirst, rtlCaptionLast] = InkAcross(list, 1, height - 1);
    EXPECT_GT(rtlCaptionFirst, width / 2);
    EXPECT_LE(rtlCaptionLast, width - 3);
}

TEST(ListPainting, NoBarShowsTheBarOnlyWithTheFocusAndADisabledListShowsNone)
{
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 100), FromText("a|b|c")), Button("OK", Feq(2), At(10, 150, 60, 20)))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    // There is no header, so one and a half heights down is the middle of row 2. x = 140 is far to
    // the right of the one-letter text, so the pixel is the row's background.
    const POINT inSecond{140, height + height / 2};
    Play({[&] { SetFocus(list); }, Press(VK_DOWN), Press(VK_DOWN)});
    ASSERT_EQ(Mor$CHOICE(1), 2);
    EXPECT_EQ(PixelAt(list, inSecond.x, inSecond.y), GetSysColor(COLOR_HIGHLIGHT));
    // The button exists to take the focus away from the list. This is checked first without NoBar,
    // so that the later change of colour can be put down to the property.
    Play({[&] { SetFocus(HwndOf(window, 2)); }});
    EXPECT_EQ(PixelAt(list, inSecond.x, inSecond.y), GetSysColor(COLOR_HIGHLIGHT)) << "the bar stays without NoBar";
    Set(1, Prop::NoBar, "1");
    EXPECT_EQ(GetNumber(1, Prop::NoBar), 1);
    EXPECT_EQ(PixelAt(list, inSecond.x, inSecond.y), GetSysColor(COLOR_WINDOW));
    Play({[&] { SetFocus(list); }});
    EXPECT_EQ(PixelAt(list, inSecond.x, inSecond.y), GetSysColor(COLOR_HIGHLIGHT));
    EnableWindow(list, FALSE);
    EXPECT_EQ(PixelAt(list, inSecond.x, inSecond.y), GetSysColor(COLOR_WINDOW)) << "disabled: no highlight";
}

TEST(ListPainting, TheFocusMarkIsADottedFrameThatComesAndGoesWithTheFocus)
{
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 100), FromText("a|b|c")), Button("OK", Feq(2), At(10, 150, 60, 20)))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    // The left edge of the first row, where the dotted frame runs; no row is selected yet.
    const auto frameDots = [&] {
        const HDC dc = GetDC(list);
        int dots = 0;
        for (int y = 1; y < height - 1; ++y)
            dots += GetPixel(dc, 0, y) != GetSysColor(COLOR_WINDOW);
        ReleaseDC(list, dc);
        return dots;
    };
    // Puts the focus elsewhere first, to get a count of 0 to compare with.
    Play({[&] { SetFocus(HwndOf(window, 2)); }});
    // GetPixel reads what is already drawn, so a pending repaint has to be carried out before the
    // dots are counted.
    UpdateWindow(list);
    EXPECT_EQ(frameDots(), 0);
    Play({[&] { SetFocus(list); }});
    UpdateWindow(list);
    EXPECT_GT(frameDots(), 2) << "a list without a selection shows its mark on the first row";
    // Everything in the client area is painted anew, so a mark drawn only at the moment the focus
    // arrives would be gone afterwards.
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GT(frameDots(), 2) << "a repaint draws it again";
    Play({[&] { SetFocus(HwndOf(window, 2)); }});
    UpdateWindow(list);
    EXPECT_EQ(frameDots(), 0);
}

// Where neither the list nor its window gives a background the rows are the window colour; a window's own colour
// shows through a list without one, and a list's own colour wins.
TEST(ListPainting, AListWithoutABackgroundOfItsOwnTakesItsWindowsColour)
{
    const Opened window{Window("T", Pixels, At(20, 20, 320, 160), Color(0x00C0FF),
                               List(Feq(1), At(10, 10, 120, 100), FromText("a|b")),
                               List(Feq(2), At(150, 10, 120, 100), FromText("a|b"), Color(0xFF8000)))};
    // Below the two rows, away from the frame.
    EXPECT_EQ(PixelAt(HwndOf(window, 1), 60, 80), COLORREF{0x00C0FF});
    // Both lists are in the same coloured window, so the second one differs only by its own
    // colour.
    EXPECT_EQ(PixelAt(HwndOf(window, 2), 60, 80), COLORREF{0xFF8000});
}

// ---- Properties ----

TEST(ListProperties, ReadAndWrittenAsTheListKeepsThem)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 100), FromText("a|b|c")))};
    struct Case {
        int prop;
        const char* value;
        const char* read;
    };
    // The order matters for Column: 1 switches cell mode on, 4 lies beyond the single column and
    // leaves 1 in place, and 0 switches it off. The switches PropVScroll and VCR read as an empty
    // text when off, whereas Column reads as "0". A WheelScroll of -5 is raised to 1.
    const Case cases[] = {
        {Prop::WheelScroll, "-5", "1"},
        {Prop::PropVScroll, "1", "1"},
        {Prop::PropVScroll, "0", ""},
        {Prop::VCR, "1", "1"},
        {Prop::VCR, "0", ""},
        {ListProp::HasSortColumn, "1", "1"},
        {ListProp::HeaderTextColor, "255", "255"},
        {ListProp::SortedTextColor, "16", "16"},
        {Prop::OldTreeColor, "0", ""},
        {Prop::Flat, "1", "1"},
        {Prop::Column, "1", "1"},
        {Prop::Column, "4", "1"},
        {Prop::Column, "0", "0"},
        {ListProp::MouseMoveRow, "7", "7"},
        {ListProp::MouseDownColumn, "2", "2"},
    };
    for (const Case& c : cases) {
        Set(1, c.prop, c.value);
        EXPECT_EQ(Get(1, c.prop), c.read) << std::hex << c.prop << " = " << c.value;
    }
    EXPECT_EQ(GetNumber(1, Prop::LineCount), 3);
    EXPECT_EQ(GetNumber(1, Prop::Last), 1);
    EXPECT_EQ(GetNumber(1, Prop::Mark), 0);
    // The grid colour has a default before the program sets one; it is the grey that the painting
    // test finds beside column A.
    EXPECT_EQ(GetNumber(1, ListProp::GridColor), 0x808080);
    EXPECT_EQ(GetNumber(1, ListProp::ColumnBase + 0x31), -1) << "no selection box";
    EXPECT_NE(GetNumber(1, Prop::ListContents), 0);
    EXPECT_EQ(Get(1, Prop::Extend), "") << "no EXTEND text";
    Set(1, Prop::Extend, "Wide");
    EXPECT_EQ(Get(1, Prop::Extend), "Wide");
    Set(1, Prop::Selected, "2");
    EXPECT_EQ(GetNumber(1, Prop::Selected), 2);
    Set(1, Prop::Selected, "0");
    EXPECT_EQ(GetNumber(1, Prop::Selected), 0) << "0 removes the selection";
}

} // namespace

namespace {

TEST(ListProperties, TheCellQueryDescribesTheCurrentColumnOfARow)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 100), FromText("a|b|c")))};
    Play({[&] { SetFocus(HwndOf(window, 1)); }, Press(VK_DOWN), Press(VK_DOWN)});
    ASSERT_EQ(Mor$CHOICE(1), 2);
    // The property gives the address of the list's query object as a number, which has to be
    // turned back into a pointer before use.
    auto* query = reinterpret_cast<ListCellQuery*>(static_cast<std::intptr_t>(GetNumber(1, Prop::ListCellQuery)));
    ASSERT_NE(query, nullptr);
    // Rows are counted from 0 here, so row 1 is choice 2. The second argument says whether the
    // colours should include the highlight of a selected row.
    CellInfo* selected = query->CellInfoAt(1, 1);
    ASSERT_NE(selected, nullptr);
    EXPECT_STREQ(selected->Text(), "b");
    EXPECT_EQ(selected->BackColour(), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(selected->TextColour(), GetSysColor(COLOR_HIGHLIGHTTEXT));
    // The caller gives back each description it received with Destroy, before it asks for the next
    // one.
    selected->Destroy();
    // The same selected row, asked without the highlight: the difference in colour comes from the
    // argument and not from the row.
    CellInfo* plain = query->CellInfoAt(1, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->BackColour(), GetSysColor(COLOR_WINDOW)) << "asked without the highlight";
    plain->Destroy();
    // Asking for the highlight has no effect on a row that is not selected, so the text keeps its
    // ordinary colour.
    CellInfo* first = query->CellInfoAt(0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Text(), "a");
    EXPECT_EQ(first->TextColour(), GetSysColor(COLOR_WINDOWTEXT));
    first->Destroy();
    // Three rows have the numbers 0 to 2, so both 3 and -1 lie outside. The answer is null, and
    // there is nothing to destroy.
    EXPECT_EQ(query->CellInfoAt(3, 1), nullptr) << "no fourth row";
    EXPECT_EQ(query->CellInfoAt(-1, 1), nullptr);
}

} // namespace

namespace {

TEST(ListEditors, AnAttachedEntryStandsOnItsCellOfTheSelectedRowAndMovesToAnotherColumn)
{
    Table table;
    std::array<char, 6> text{};
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), From(Variable{static_cast<QueueBlock*>(table.queue)}),
                                    Format("40L~A~40L~B~40L~C~")),
                               Entry("@s5", Feq(2), At(10, 150, 60, 20), Use(text)))};
    const HWND list = HwndOf(window, 1);
    const HWND entry = HwndOf(window, 2);
    const int height = RowHeightOf(list);
    // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points into the
    // list's client area, where it can be compared with rows and columns.
    const auto placeInList = [&] {
        RECT place{};
        GetWindowRect(entry, &place);
        MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    Play({[&] { SetFocus(list); }, Press(VK_DOWN), Press(VK_DOWN)});
    ASSERT_EQ(Mor$CHOICE(1), 2);
    // The value is the number of the entry's field and the index is the column it edits, so field
    // 2 is put on column B.
    Set(1, Prop::Edit, "2", 2);
    EXPECT_EQ(GetParent(entry), list);
    RECT place = placeInList();
    // Under the header, the second row; column B after A's 40 pixels and the border that each group adds.
    EXPECT_EQ(place.top, 2 * height);
    // 40 pixels for A and 1 for its border. The same step once more gives 82 for column C.
    EXPECT_EQ(place.left, 41);
    EXPECT_TRUE(IsWindowVisible(entry));
    // The focus goes back to the list so that Down moves the selection and is not typed into the
    // entry. Row 3 lies under the header and two rows, at three heights.
    Play({[&] { SetFocus(list); }, Press(VK_DOWN)});
    EXPECT_EQ(placeInList().top, 3 * height) << "it follows the selection";
    // Giving another column the same entry moves it there; it does not have to be detached from B
    // first.
    Set(1, Prop::Edit, "2", 3);
    EXPECT_EQ(placeInList().left, 82) << "now on column C; B has none";
    // A value of 0 detaches the entry. Column 3 is named because that is where it now stands.
    Set(1, Prop::Edit, "0", 3);
    EXPECT_NE(GetParent(entry), list) << "detached";
    EXPECT_FALSE(IsWindowVisible(entry));
}

} // namespace

namespace {

TEST(ListPainting, TurningTransparentRepaintsTheWindowBeneath)
{
    Table table;
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), From(Variable{static_cast<QueueBlock*>(table.queue)}),
                                    Format("40L~A~40L~B~")))};
    const HWND list = HwndOf(window, 1);
    const HWND beneath = GetParent(list);
    // Paints whatever is pending, so that the window has nothing left to update and a new update
    // area must come from the change of the property.
    Play({[&] { UpdateWindow(beneath); }});
    ASSERT_FALSE(GetUpdateRect(beneath, nullptr, FALSE));
    Set(1, Prop::Trn, "1");
    // Read straight after the property is set, with no event loop in between: painting would clear
    // the update area before it could be seen.
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(beneath, &update, FALSE)) << "the parent shows through, so it paints first";
    RECT place{};
    GetWindowRect(list, &place);
    MapWindowPoints(nullptr, beneath, reinterpret_cast<POINT*>(&place), 2);
    RECT common{};
    // The update area may be larger than the list. The common part being equal to the list's place
    // means that no piece of it was left out.
    EXPECT_TRUE(IntersectRect(&common, &update, &place) && EqualRect(&common, &place)) << "the whole list's place";
}

// The bar of the selected row begins at its text, where the focus mark does; the outline to the left keeps the row's
// own background, with its lines and boxes drawn on it.
TEST(ListPainting, TheOutlineOfTheSelectedRowIsNotHighlighted)
{
    DeclaredQueue tree{Declare::String("Name", 8), Declare::Long("Level")};
    // The second field is the level of each row: a and d stand at level 1, b and c one step
    // deeper.
    for (const auto& [name, level] : {std::pair{"a", "1"}, {"b", "2"}, {"c", "2"}, {"d", "1"}})
        tree.Add({name, level});
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 150, 100), From(Variable{static_cast<QueueBlock*>(tree)}), Format("80L(2)T")))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    // One level of the outline is a row's height and a quarter wide: with a height of 16 that is
    // 20 pixels, so a row at level 2 has its text after 40.
    const int indent = height * 5 / 4;
    struct Case {
        int row;
        int level;
    };
    // Rows 1 and 4 are at level 1 and row 2 at level 2, so both widths of the outline are covered.
    // There is no header, so row n starts at n - 1 heights.
    for (const auto [row, level] : {Case{1, 1}, Case{2, 2}, Case{4, 1}}) {
        Play({[&] { SetFocus(list); }, [row] { Mor$SELECT(1, row, 0); }});
        EXPECT_EQ(PixelAt(list, 140, (row - 1) * height + height / 2), GetSysColor(COLOR_HIGHLIGHT)) << row;
        const HDC dc = GetDC(list);
        int lit = 0, lines = 0;
        for (int y = (row - 1) * height; y < row * height; ++y) {
            // Covers the outline to the left of the text and stops one pixel early, so the first
            // pixel of the bar itself is not counted. With an indent of 20, level 2 gives x from 0
            // to 38.
            for (int x = 0; x < level * indent - 1; ++x) {
                const COLORREF pixel = GetPixel(dc, x, y);
                lit += pixel == GetSysColor(COLOR_HIGHLIGHT);
                // Counts the grey of the outline's lines. Without this count an area left blank
                // would also pass the check for no highlight.
                lines += pixel == 0x808080;
            }
        }
        ReleaseDC(list, dc);
        EXPECT_EQ(lit, 0) << row;
        EXPECT_GT(lines, 0) << row;
    }
}

TEST(ListPainting, TheFocusMarkEndsWhereTheBarEnds)
{
    Table table;
    // Three layouts that end differently: a last column without a line, one with a line at its
    // right, and a single wider column.
    for (const char* format : {"40L~A~40L~B~", "40L~A~40L|~B~", "60L~A~"}) {
        const Opened window{Dialog(
            List(Feq(1), At(10, 10, 200, 100), From(Variable{static_cast<QueueBlock*>(table.queue)}), Format(format)))};
        const HWND list = HwndOf(window, 1);
        const int height = RowHeightOf(list);
        Play({[&] { SetFocus(list); }, Press(VK_DOWN)});
        UpdateWindow(list);
        // The middle of the first row for the bar, the bottom line of its frame for the mark.
        const HDC dc = GetDC(list);
        int barEnd = -1;
        int markEnd = -1;
        // The scan goes from left to right and overwrites each end as it finds a later match, so
        // the values left over are the rightmost ones.
        for (int x = 0; x < 196; ++x) {
            if (GetPixel(dc, x, height + height / 2) == GetSysColor(COLOR_HIGHLIGHT))
                barEnd = x;
            // Row 1 runs from one height to two, so this is its last pixel line. A pixel there
            // that is neither the bar's colour nor the window's is taken as a dot of the mark.
            const COLORREF line = GetPixel(dc, x, 2 * height - 1);
            if (line != GetSysColor(COLOR_HIGHLIGHT) && line != GetSysColor(COLOR_WINDOW))
                markEnd = x;
        }
        ReleaseDC(list, dc);
        // Both ends start at -1 and would agree if nothing had been drawn. This check makes sure
        // that a bar was found.
        EXPECT_GT(barEnd, 40) << format;
        // One pixel of difference is allowed because the frame is dotted, and its last dot may
        // fall just short of the corner.
        EXPECT_LE(std::abs(markEnd - barEnd), 1) << format;
    }
}

} // namespace

namespace {

TEST(ListScrolling, APanMovesTheRowsFromWhereItBegan)
{
    Numbers rows{100};
    const Opened window{Dialog(List(Feq(1), At(10, 10, 150, 120), VScroll, From(QueueField(rows.queue, 1))))};
    const HWND list = HwndOf(window, 1);
    const int height = RowHeightOf(list);
    // The pan is passed to the control object directly and not through touch input, so the test
    // sets each distance exactly.
    control& object = *GetControlByEquate(window.get(), 1);
    Play({[] {}});
    InputPoint start;
    start.screenPoint = user::CentreOf(list);
    // Pan data holds pointers to both points, so changing now between the calls is enough to move
    // the finger, while start stays where the gesture began.
    InputPoint now = start;
    InputData pan;
    pan.code = InputCode::Pan;
    pan.point = &now;
    pan.thirdPoint = &start;
    pan.flags = InputFlag::Begin | InputFlag::Vertical;
    EXPECT_TRUE(object.Pan(pan));
    // A finger moved up by three rows shows the rows three further on.
    pan.flags = InputFlag::Vertical;
    now.screenPoint.y -= 3 * height;
    EXPECT_TRUE(object.Pan(pan));
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 4);
    // Five and a half rows above the start count as five whole rows, so the top row is 1 + 5 = 6.
    now.screenPoint.y = start.screenPoint.y - 5 * height - height / 2;
    object.Pan(pan);
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 6) << "counted from the start, in whole rows";
    // One row below the start would give a top row of 0, which is held at 1.
    now.screenPoint.y = start.screenPoint.y + height;
    object.Pan(pan);
    EXPECT_EQ(GetNumber(1, Prop::YOrigin), 1) << "not above the first row";
    pan.flags = InputFlag::End;
    EXPECT_TRUE(object.Pan(pan));
    // Asks for the axis that a gesture at the starting point would scroll. Its flags tell Windows
    // which pans to send: vertical ones with a single finger, with inertia after the finger is
    // lifted.
    ScrollAxis* down = object.Scrollable()->FindAxis(&start.screenPoint, ScrollInput::Gesture, false);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->PanGestureFlags(), static_cast<DWORD>(GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_INERTIA));
}

} // namespace
