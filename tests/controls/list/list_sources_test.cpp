// The sources of a list's rows without a window: FROM texts, QUEUEs, variables, the program's own procedure, and
// the marks kept in a QUEUE field.
#include "controls/list/sources/list_sources.h"

#include "support/queues.h"

#include <morvane/bit_set.h>
#include <morvane/dynstr.h>
#include <morvane/queue.h>
#include <morvane/strings.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Declare;

// Trailing blanks are clipped, so a field declared String("Name", 8) compares as "Ada" and not as
// "Ada" with five blanks. Leading blanks stay, which lets the tests see an empty first item.
std::string TextOf(const Ufo* value)
{
    // Push, clip and pop work on the same entry of the value stack. The pop takes it off again, so
    // the helper leaves nothing behind for the next value read.
    value->Push();
    Mor$StackCLIP();
    DynStr text;
    text.PopString();
    // The answer is a std::string of its own, since text and its buffer end with the function.
    return text.c_str();
}

// Every cell of every row, columns parted by "/" and rows by " ".
std::string Cells(ListContents& source, int columns, bool values = false)
{
    std::string out;
    for (int row = 0; row < source.RecordCount(); ++row) {
        // GetField and GetValue take a column only, so the row has to be chosen first. The source
        // is left on its last row; a test that cares about the current row must read it before
        // calling Cells or set it again afterwards.
        source.SetRecord(row);
        out += row ? " " : "";
        for (int column = 0; column < columns; ++column) {
            // The separator goes before each column but the first, so an empty cell still shows: a
            // row "5" read with two columns gives "5/".
            out += column ? "/" : "";
            out += TextOf(values ? source.GetValue(column) : source.GetField(column));
        }
    }
    return out;
}

// Gives the source's items written back as one FROM text, copied out of the DynStr before that is
// released.
std::string FromText(ListContents& source)
{
    DynStr out;
    source.BuildFROMStr(out);
    return out.c_str();
}

// One FROM text and what Cells must give for it with one column, first through GetField and then
// through GetValue.
struct FromCase {
    const char* text;
    std::string texts;  // each item's text, parted by " "
    std::string values; // what GetValue answers for each
};

TEST(FromContents, ParsesItemsAndValues)
{
    // A single bar parts items and a doubled one is a bar within the text. An item that begins
    // with # is the value of the item before it, but only one is taken: in "a|#1|#2" the 1 goes to
    // a, and #2 becomes an item whose text and value are both "#2". A lone # is used up without
    // giving a value, so a keeps its own text as value. An empty item counts at the start, while a
    // bar at the end opens none.
    const FromCase cases[] = {
        {"Mr|#1|Mrs|#2|Ms|#3", "Mr Mrs Ms", "1 2 3"},
        {"a||b|c", "a|b c", "a|b c"},
        {"|a", " a", " a"},
        {"a|", "a", "a"},
        {"a|#1|#2", "a #2", "1 #2"},
        {"a|#|#x", "a #x", "a #x"},
        {"x|#", "x", "x"},
        {"p||#q|#v", "p|#q", "v"},
        {"one|two|#2|three", "one two three", "one 2 three"},
    };
    for (const FromCase& c : cases) {
        FromContents source{c.text, '#'};
        EXPECT_EQ(Cells(source, 1), c.texts) << c.text;
        EXPECT_EQ(Cells(source, 1, true), c.values) << c.text;
    }
}

TEST(FromContents, EmptyTextHasNoRows)
{
    // The cast gives both elements the type const char*; a bare nullptr has a type of its own and
    // the list's element type could not be deduced.
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        FromContents source{text, '#'};
        EXPECT_EQ(source.RecordCount(), 0);
        // Choosing a row that does not exist must be harmless. The comparison below is of
        // pointers: the answer is the shared empty value itself, not merely some value without
        // text.
        source.SetRecord(0);
        EXPECT_EQ(source.GetField(0), ListContents::EmptyValue());
        EXPECT_EQ(FromText(source), "");
    }
}

TEST(FromContents, RowOneOfTitles)
{
    FromContents source{"Mr|#1|Mrs|#2|Ms|#3", '#'};
    ASSERT_EQ(source.RecordCount(), 3);
    // Rows count from 0, so row 1 is the second item.
    source.SetRecord(1);
    EXPECT_EQ(TextOf(source.GetValue(0)), "2");
    EXPECT_EQ(TextOf(source.GetField(0)), "Mrs");
    // A FROM text has no buffer to show, so BufferRow leaves the row chosen before in place.
    source.SetRecord(ListContents::BufferRow);
    EXPECT_EQ(TextOf(source.GetField(0)), "Mrs");
}

TEST(FromContents, WritesWhatParsesBack)
{
    // The text comes back as it was given, except that a bar at the end is dropped, because it
    // opened no item.
    const std::pair<const char*, const char*> cases[] = {
        {"a||b|c", "a||b|c"}, {"a|#|#x", "a|#|#x"}, {"Mr|#1|Mrs|#2", "Mr|#1|Mrs|#2"}, {"a|#1|#2", "a|#1|#2"},
        {"|a", "|a"},         {"a|", "a"},          {"x||y|#v||w", "x||y|#v||w"},
    };
    for (const auto& [text, written] : cases) {
        FromContents source{text, '#'};
        EXPECT_EQ(FromText(source), written) << text;
        FromContents again{written, '#'};
        // What was written is parsed once more and must give the same texts and values. The "="
        // joins both lists, so one comparison covers them.
        EXPECT_EQ(Cells(again, 1) + "=" + Cells(again, 1, true), Cells(source, 1) + "=" + Cells(source, 1, true))
            << text;
    }
}

TEST(FromContents, FillsRowsWidthItemsAtATime)
{
    FromContents source{"a|b|c", '#'};
    // Three items at two to a row need two rows, the second only half filled.
    source.SetWidth(2);
    EXPECT_EQ(source.RecordCount(), 2);
    EXPECT_EQ(Cells(source, 2), "a/b c/");
    source.SetRecord(1);
    // Row 1, column 1 would be item 1 * 2 + 1 = 3, one past the last. Column -1 is asked on this
    // row on purpose: unchecked, 1 * 2 - 1 = 1 would answer "b".
    EXPECT_EQ(source.GetField(1), ListContents::EmptyValue());
    EXPECT_EQ(source.GetField(-1), ListContents::EmptyValue());
}

TEST(FromContents, CloneKeepsItemsAndRow)
{
    FromContents source{"a|#1|b|#2", '#'};
    source.SetRecord(1);
    std::unique_ptr<ListContents> copy{source.Clone()};
    // Read before Cells moves the copy's row: the copy must already stand on row 1, as the source
    // did when it was cloned.
    EXPECT_EQ(TextOf(copy->GetField(0)), "b");
    EXPECT_EQ(Cells(*copy, 1, true), "1 2");
    EXPECT_EQ(FromText(*copy), "a|#1|b|#2");
}

TEST(FromContents, ManyItemsKeepTheirTexts)
{
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += (i ? "|" : "") + std::to_string(i);
    FromContents source{text.c_str(), '#'};
    ASSERT_EQ(source.RecordCount(), 500);
    // An early item is read after all 500 have been parsed, so a text lost or moved while the
    // items grew in number would show here.
    source.SetRecord(7);
    EXPECT_EQ(TextOf(source.GetField(0)), "7");
    source.SetRecord(499);
    EXPECT_EQ(TextOf(source.GetField(0)), "499");
}

TEST(QueueContents, SplitsTheFieldIntoColumnsWhenWide)
{
    DeclaredQueue queue{String("Text", 10)};
    queue.Add({"x|y"});
    queue.Add({"p|q"});
    std::unique_ptr<ListContents> source = ListContents::ForQueue(queue);
    // Until a width is set the whole field is column 0. Width 2 parts it at the bar and width 1
    // joins it again; the number of rows stays that of the entries, unlike with a FROM text.
    EXPECT_EQ(Cells(*source, 2), "x|y/ p|q/");
    source->SetWidth(2);
    EXPECT_EQ(Cells(*source, 2), "x/y p/q");
    source->SetWidth(1);
    EXPECT_EQ(Cells(*source, 2), "x|y/ p|q/");
}

TEST(QueueContents, DropsTheSplitForAnEntryThatIsNotParted)
{
    DeclaredQueue queue{Long("Number")};
    queue.Add({"5"});
    queue.Add({"6"});
    std::unique_ptr<ListContents> source = ListContents::ForQueue(queue);
    source->SetWidth(2);
    EXPECT_EQ(Cells(*source, 2), "5/ 6/");

    DeclaredQueue texts{String("Text", 10)};
    texts.Add({"a|b"});
    texts.Add({"c|d"});
    std::unique_ptr<ListContents> parted = ListContents::ForQueue(texts);
    parted->SetWidth(2);
    // Row 0 is read split before the width changes, so that pieces kept from "a|b" would show if
    // they were still used for row 1, which must answer the whole "c|d".
    parted->SetRecord(0);
    EXPECT_EQ(TextOf(parted->GetField(1)), "b");
    parted->SetWidth(1);
    parted->SetRecord(1);
    EXPECT_EQ(TextOf(parted->GetField(0)), "c|d");
}

TEST(QueueContents, AllFieldsAndTheQueueBuffer)
{
    DeclaredQueue queue{Long("Id"), String("Name", 8)};
    queue.Add({"1", "Ada"});
    queue.Add({"2", "Bob"});
    std::unique_ptr<ListContents> source = ListContents::ForQueue(queue);
    EXPECT_EQ(source->FieldCount(), 2);
    EXPECT_EQ(source->RecordCount(), 2);
    // A third column is asked of two fields; it is empty and leaves the slash at each row's end.
    EXPECT_EQ(Cells(*source, 3), "1/Ada/ 2/Bob/");

    // Set changes the queue's buffer alone, as no entry is put back. BufferRow therefore answers
    // "Buf" while the entries still hold Ada and Bob.
    queue.Set("Id", 9);
    queue.Set("Name", "Buf");
    source->SetRecord(ListContents::BufferRow);
    EXPECT_EQ(TextOf(source->GetField(1)), "Buf");
    source->SetRecord(0);
    EXPECT_EQ(queue.Get("Name"), "Buf") << "the program's buffer is not written when rows are read";
}

TEST(QueueContents, OneFieldAndChanges)
{
    DeclaredQueue queue{Long("Id"), String("Name", 8)};
    queue.Add({"1", "Ada"});
    // Fields count from 1, so 2 is Name; the source's own columns count from 0.
    std::unique_ptr<ListContents> source = ListContents::ForQueueField(queue, 2);
    EXPECT_EQ(Cells(*source, 2), "Ada/");
    EXPECT_FALSE(source->Changed());
    queue.Add({"2", "Bob"});
    // Asking also resets: the first question after the Add answers true and the next one false. A
    // caller has to act on the true answer, for it is not repeated.
    EXPECT_TRUE(source->Changed());
    EXPECT_FALSE(source->Changed());
    std::unique_ptr<ListContents> copy{source->Clone()};
    EXPECT_EQ(Cells(*copy, 1), "Ada Bob");
}

TEST(QueueContents, WithoutAQueueShowsNothing)
{
    std::unique_ptr<ListContents> source = ListContents::ForQueueField(nullptr, 1);
    source->SetRecord(0);
    EXPECT_EQ(source->RecordCount(), 0);
    EXPECT_EQ(source->GetField(0), ListContents::EmptyValue());
    EXPECT_FALSE(source->Changed());
}

TEST(QueueContents, SetQueueMovesToAnotherQueue)
{
    DeclaredQueue first{String("Text", 8)};
    first.Add({"one"});
    DeclaredQueue second{String("Text", 8)};
    second.Add({"two"});
    second.Add({"three"});
    std::unique_ptr<ListContents> source = ListContents::ForQueueField(first, 1);
    // A null descriptor is ignored and the source stays with its first queue.
    source->SetQueue(nullptr);
    EXPECT_EQ(Cells(*source, 1), "one");
    const std::unique_ptr<UseDesc> use = UseDesc::CreateForQueue(second, 1);
    source->SetQueue(use.get());
    EXPECT_EQ(Cells(*source, 1), "two three");
}

TEST(QueueContents, FreedQueueShowsNoRows)
{
    DeclaredQueue queue{String("Text", 8)};
    queue.Add({"one"});
    std::unique_ptr<ListContents> source = ListContents::ForQueue(queue);
    Mor$FREEqueue(queue);
    EXPECT_EQ(source->RecordCount(), 0);
    source->SetRecord(0);
    // Whether the freeing is reported as a change is left open; the row count must still be 0
    // after Changed has looked at the queue.
    EXPECT_FALSE(source->Changed() && source->RecordCount() != 0);
}

TEST(GroupContents, ShowsTheFieldsOfOneRow)
{
    DeclaredRecord record{Long("Id"), String("Name", 6), String("Town", 6)};
    record.Set("Id", 4);
    record.Set("Name", "Ada");
    record.Set("Town", "Rome");
    const VarUfoPtr view = record.View();
    GroupContents source{UseDesc::CreateForValue(view.get(), false), record.descriptor()};
    EXPECT_EQ(source.RecordCount(), 1);
    EXPECT_EQ(Cells(source, 3), "4//") << "one column until the width is set";
    // A width of -1 means all the fields, and a width above their number is cut to it, so 100
    // gives 3. With a smaller width the columns beyond it read as empty.
    source.SetWidth(-1);
    EXPECT_EQ(source.GetWidth(), 3);
    source.SetWidth(100);
    EXPECT_EQ(source.GetWidth(), 3);
    source.SetWidth(2);
    EXPECT_EQ(Cells(source, 3), "4/Ada/");
    source.SetWidth(3);
    EXPECT_EQ(Cells(source, 3), "4/Ada/Rome");

    EXPECT_FALSE(source.Changed());
    record.Set("Town", "Oslo");
    EXPECT_TRUE(source.Changed());
    EXPECT_FALSE(source.Changed());

    std::unique_ptr<ListContents> copy{source.Clone()};
    EXPECT_EQ(Cells(*copy, 3), "4/Ada/Oslo");
    // The copy goes first, so that anything it wrongly freed would be missed when the original is
    // read again.
    copy.reset();
    EXPECT_EQ(Cells(source, 3), "4/Ada/Oslo") << "the copy frees only what is its own";
}

TEST(GroupContents, WithoutADescriptor)
{
    GroupContents source{nullptr, nullptr};
    // There is no descriptor to count fields by, so the width 5 is kept as given.
    source.SetWidth(5);
    EXPECT_EQ(source.GetWidth(), 5);
    EXPECT_EQ(source.GetField(0), ListContents::EmptyValue());
    EXPECT_FALSE(source.Changed());
}

TEST(VarContents, EveryColumnIsTheVariable)
{
    DeclaredRecord record{String("Name", 6)};
    record.Set("Name", "Ada");
    const VarUfoPtr view = record.View("Name");
    VarContents source{UseDesc::CreateForValue(view.get(), false)};
    EXPECT_EQ(Cells(source, 2), "Ada/Ada");
    EXPECT_FALSE(source.Changed());
    record.Set("Name", "Bob");
    EXPECT_TRUE(source.Changed());
    std::unique_ptr<ListContents> copy{source.Clone()};
    EXPECT_EQ(Cells(*copy, 1), "Bob");
    VarContents none{nullptr};
    EXPECT_EQ(none.GetField(0), ListContents::EmptyValue());
}

// Answers 4 rows of 2 columns, "r<row>c<column>", and counts the questions of change.
struct Procedure {
    // Static because the procedure is a plain function without an object. The list outlives a
    // test, so a test that compares it clears it first.
    static inline std::vector<std::string> calls;
    static void MOR_CDECL Answer(long value, long row, long column)
    {
        calls.push_back(std::to_string(value) + ":" + std::to_string(row) + ":" + std::to_string(column));
        // Negative rows are questions about the whole list: -1 the number of rows, -2 the number
        // of columns, -3 whether it changed. The answer is left on the value stack.
        if (row == -1)
            Mor$PushLong(4);
        else if (row == -2)
            Mor$PushLong(2);
        else if (row == -3)
            Mor$PushLong(1);
        else
            Mor$PushCString(("r" + std::to_string(row) + "c" + std::to_string(column)).c_str());
    }
};

TEST(VlbContents, AsksTheProcedure)
{
    Procedure::calls.clear();
    std::unique_ptr<ListContents> source = ListContents::ForProcedure(Procedure::Answer, 7);
    EXPECT_EQ(source->RecordCount(), 4);
    EXPECT_EQ(source->FieldCount(), 2);
    EXPECT_EQ(source->Changed(), 1);
    // The source counts from 0 and the procedure from 1: row 2, column 1 is asked as row 3, column
    // 2.
    source->SetRecord(2);
    EXPECT_EQ(TextOf(source->GetField(1)), "r3c2");
    source->SetRecord(ListContents::BufferRow);
    EXPECT_EQ(TextOf(source->GetValue(0)), "r3c1");
    // Five calls and no more: choosing a row asks nothing, and each cell read asks once. BufferRow
    // kept row 2, hence the last "7:3:1".
    const std::vector<std::string> asked{"7:-1:0", "7:-2:0", "7:-3:0", "7:3:2", "7:3:1"};
    EXPECT_EQ(Procedure::calls, asked);

    source->SetVLBVal(9);
    std::unique_ptr<ListContents> copy{source->Clone()};
    EXPECT_EQ(copy->GetVLBVal(), 9);
    EXPECT_EQ(copy->GetVLBProc(), &Procedure::Answer);
    EXPECT_EQ(TextOf(copy->GetField(0)), "r3c1");
    EXPECT_EQ(Procedure::calls.back(), "9:3:1");
}

// Program code that derives its own sources finds the shown width and the reusable value in place.
TEST(VlbContents, KeepsItsFieldsWhereDerivedCodeReadsThem)
{
    // Mirrors the start of the object in memory: the pointer to the virtual functions, then the
    // width, then the value. A member added before these, or a changed order, breaks derived code
    // that was built earlier.
    struct Fields {
        const void* slots;
        int width;
        Ufo* value;
    };
    std::unique_ptr<ListContents> source = ListContents::ForProcedure(Procedure::Answer, 7);
    source->SetWidth(3);
    const auto& fields = *reinterpret_cast<const Fields*>(source.get());
    EXPECT_EQ(fields.width, 3);
    EXPECT_EQ(source->GetField(0), fields.value);
}

TEST(ListContents, EmptySourceAndSnapshots)
{
    // The base class works by itself as a list without rows: one column, row numbers passed
    // through unchanged, and itself as the real list.
    ListContents empty;
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_EQ(empty.FieldCount(), 1);
    EXPECT_EQ(empty.GetWidth(), 1);
    EXPECT_EQ(empty.RealRecord(5), 5);
    EXPECT_EQ(empty.VisibleRecord(5), 5);
    EXPECT_EQ(empty.GetRealList(), &empty);

    FromContents source{"a|b", '#'};
    source.SetRecord(0);
    // The snapshot belongs to the caller and keeps "a" when the source moves on to row 1.
    const UfoPtr snapshot{source.GetCloneSingle(0)};
    source.SetRecord(1);
    EXPECT_EQ(TextOf(snapshot.get()), "a");
    EXPECT_EQ(TextOf(source.GetField(0)), "b");
}

TEST(ListMark, StoresAndWalksTheMarks)
{
    DeclaredQueue queue{String("Name", 6), String("Mark", 1)};
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        queue.Add({name, ""});
    ListMark mark{queue, 2};
    BitSet marks;
    // Room for the bits is made before they are set; bit n belongs to row n, counted from 0.
    marks.Grow(8);
    marks.Set(1, 1);
    marks.Set(4, 1);
    for (int row = 0; row < 6; ++row)
        mark.StoreMark(marks, row, row);
    EXPECT_EQ(queue.Column("Mark"), " 1   1 ") << "entries 2 and 5";
    // The search begins after the row given, so -1 starts at the top; -1 as an answer says that no
    // marked row follows.
    EXPECT_EQ(mark.NextMarked(-1), 1);
    EXPECT_EQ(mark.NextMarked(1), 4);
    EXPECT_EQ(mark.NextMarked(4), -1);
    mark.ClearChanged();
    EXPECT_FALSE(mark.MarkChanged());
    // An added entry counts as a change even though it carries no mark. Unlike
    // ListContents::Changed, the answer stays true until ClearChanged.
    queue.Add({"g", ""});
    EXPECT_TRUE(mark.MarkChanged());
    EXPECT_TRUE(mark.MarkChanged()) << "the test does not reset";

    const std::unique_ptr<ListMark> copy = mark.Clone();
    marks.Set(1, 0);
    // The clone works on the same queue, so the mark it clears in row 1 is gone for the original
    // too, and both find row 4 next.
    copy->StoreMark(marks, 1, 1);
    EXPECT_EQ(copy->NextMarked(-1), 4);
    EXPECT_EQ(mark.NextMarked(-1), 4);

    ListMark none{nullptr, 1};
    EXPECT_EQ(none.NextMarked(-1), -1);
}

} // namespace
