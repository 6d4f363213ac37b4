// The FORMAT text of a LIST: where a malformed one goes wrong, the records it gives, and the text they write back.
// Without a window the units are pixels; one border width is what the system says.
#include "controls/list/columns/column_model.h"
#include "controls/list/format/format_check.h"
#include "controls/list/parsed_format.h"

#include <morvane/dynstr.h>
#include <morvane/list_format.h>

#include <gtest/gtest.h>

#include <random>

namespace {

// Parse passes this as the height of one text line, so the tops and heights expected below are
// multiples of it: a row of two lines is 32 high, and a column on the second line starts at 16.
constexpr int Line = 16;

ColumnModel Parse(std::string_view text)
{
    return ParsedFormat(text, Line);
}

// BuildFormat writes from the parsed model, not from the text it was given, so the result is the
// canonical spelling and may differ from the input.
std::string ReadBack(std::string_view text)
{
    return Parse(text).BuildFormat(nullptr);
}

std::string FieldText(const char* format, int index)
{
    // The buffer starts out filled, so a case that expects "" also proves that the call empties it
    // when the index or the text is bad.
    DynStr result("left over");
    Wsl$GetFieldTabString(format, index, result);
    return result.c_str();
}

TEST(ListFormat, ReportsWhereAMalformedTextGoesWrong)
{
    // Positions count from 1, and 0 means no error. A letter that cannot follow is reported one
    // past itself: in "20L30Q" the Q is character 6 and the answer is 7. A character that may not
    // stand where it does is reported at its own place, such as the space in "10L 20L" at 4. A
    // text that ends too early gives its length plus one.
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"10X", 4},              // not a justification
        {"10l", 4},              // justifications only in upper case
        {"[]", 2},               // a group without columns
        {"[10L", 5},             // not closed: one past the end
        {"10L~abc", 8},          // header not closed
        {"L", 1},                // no width
        {"20L(2", 6},            // indent not closed
        {"20L30Q", 7},           // the second column's justification
        {"10LE(1,2,3,4,5)", 13}, // a fifth colour
        {"10LE(1)E(2)", 9},      // E twice
        {"10LZ(3", 7},
        {"10LQ'abc", 9},
        {"10L#3", 6},
        {"10LT(X)", 6},        // only L R 1 B I in a tree's options
        {"10LHB(1)HB(2)", 11}, // HB twice in one run
        {"10LS(", 6},
        {"]", 1},
        {"[10L[20L]]", 5}, // no group inside a group
        {"10L 20L", 4},    // no spaces
        {"10L@s20", 8},    // picture not closed
    };
    for (const auto& [text, position] : cases)
        EXPECT_EQ(Wsl$ValidTabString(text), position) << text;
    EXPECT_EQ(Wsl$ValidTabString(nullptr), 0);

    // These are the odd forms that must stay accepted: empty parentheses, negative widths and
    // indents, a header indent with no letter before it, and modifiers in lower case, though the
    // justification letter itself must be upper case.
    const char* valid[] = {"10LE(,0FFH)", "10LE(,,,)",         "[30L/30L]~Both~",    "10L~a~R(2)",
                           "10L~a~(2)",   "[10L]*IJYPT(L)",    "10LH(3)HB()HT(-5)H", "10LB()Z()Q\"x\"",
                           "-5L(-2)",     "10Lm|_fsS(20)ijypt"};
    for (const char* text : valid)
        EXPECT_EQ(Wsl$ValidTabString(text), 0) << text;
}

TEST(ListFormat, CutsOneColumnsTextOut)
{
    // The index counts columns from 0 straight through the groups. A column inside a group comes
    // back without the brackets and without the group's header, while a single column keeps its
    // own modifiers, header and picture.
    EXPECT_EQ(FieldText("[10L20R]~Hdr~30C", 0), "10L");
    EXPECT_EQ(FieldText("[10L20R]~Hdr~30C", 1), "20R");
    EXPECT_EQ(FieldText("[10L20R]~Hdr~30C", 2), "30C");
    EXPECT_EQ(FieldText("[10L20R]~Hdr~30C", 3), "");
    EXPECT_EQ(FieldText("20L|M~Name~@s20@30R", 0), "20L|M~Name~@s20@");
    EXPECT_EQ(FieldText("[10L20R]~Hdr~30C]", 0), "") << "an error anywhere empties every column";
    EXPECT_EQ(FieldText(nullptr, 0), "");
    EXPECT_EQ(FieldText("10L", -1), "");
}

TEST(ListFormat, ReadsColumnsWithPicturesAndHeaders)
{
    const ColumnModel model = Parse("80L(2)|M~Name~@s20@40R(2)|M@d6@~Date~C");
    ASSERT_EQ(model.ColumnCount(), 2);
    ASSERT_EQ(model.GroupCount(), 2);
    const ColumnFormat& name = *model.columns[0];
    const ColumnFormat& date = *model.columns[1];
    EXPECT_EQ(name.width, 80);
    EXPECT_EQ(name.dataIndent, 2);
    EXPECT_STREQ(name.HeaderText(), "Name");
    // The stored picture keeps its leading @ and loses the closing one.
    EXPECT_STREQ(name.PictureText(), "@s20");
    EXPECT_TRUE(name.Has(FormatFlag::RightBorder | FormatFlag::Resizable));
    EXPECT_EQ(date.DataAlignment(), Alignment::Right);
    EXPECT_EQ(date.HeaderAlignment(), Alignment::Centre);
    EXPECT_STREQ(date.PictureText(), "@d6");
    EXPECT_EQ(date.decimalChar, '\0') << "a date picture has no decimal point";
    EXPECT_EQ(model.groups[1]->x, 81) << "the first group is one border wider than its column";
    EXPECT_EQ(model.headerLines, 1);
    // The header letter differs from the data's, the indents are the same.
    EXPECT_EQ(ReadBack("80L(2)|M~Name~@s20@40R(2)|M@d6@~Date~C"), "80L(2)|M~Name~@s20@40R(2)|M~Date~C@d6@");
}

TEST(ListFormat, LaysAGroupOutOnItsLines)
{
    const ColumnModel model = Parse("[30L/30L]~Both~20R~One~");
    ASSERT_EQ(model.GroupCount(), 2);
    const GroupFormat& both = *model.groups[0];
    EXPECT_EQ(both.ColumnCount(), 2u);
    EXPECT_EQ(both.HeaderAlignment(), Alignment::Centre) << "a group's header is centred by default";
    EXPECT_EQ(model.columns[0]->lineTop, 0);
    EXPECT_EQ(model.columns[1]->lineTop, Line);
    EXPECT_EQ(model.columns[1]->left, 0);
    // Two lines of 16 give 32. The break also sends the second column back to the left edge, which
    // is why its left is 0 above.
    EXPECT_EQ(model.rowHeight, 2 * Line);
    EXPECT_EQ(model.headerLines, 1) << "neither column has a header of its own";
    EXPECT_FALSE(model.columns[1]->Has(FormatFlag::NewLine)) << "the break before ] is dropped";
    EXPECT_TRUE(model.groups[1]->Has(FormatFlag::LineEnd)) << "the last group with a width";

    // A group's header takes the top line and pushes its columns' headers to the second, from 16
    // to 32. The single column has no group header above it, so its own covers both lines, from 0
    // to 32.
    const ColumnModel headers = Parse("[20L~a~20L~b~]~Top~30L~Side~");
    EXPECT_EQ(headers.headerLines, 2);
    EXPECT_EQ(headers.groups[0]->headerSpan, 1);
    EXPECT_EQ(headers.columns[0]->headerTop, Line);
    EXPECT_EQ(headers.columns[0]->headerBottom, 2 * Line);
    EXPECT_EQ(headers.columns[2]->headerTop, 0);
    EXPECT_EQ(headers.columns[2]->headerBottom, 2 * Line) << "a single column's header fills the header";
    EXPECT_EQ(headers.columns[0]->right, 21) << "a column that ends no line is one border wider";
}

TEST(ListFormat, StretchesALineEndOnlyWhereItStartsWithinTheGroup)
{
    // A group narrower than its columns: the columns past its width are reached by scrolling.
    const ColumnModel scrolled = Parse("[60L60L60L](80)S(150)");
    ASSERT_EQ(scrolled.ColumnCount(), 3);
    const ColumnFormat& last = *scrolled.columns[2];
    EXPECT_LT(last.left, last.right) << "the last column keeps a width of its own";
    EXPECT_GE(last.right - last.left, 60);

    // Within the group's width the line's last column still ends at the group's edge.
    const ColumnModel wide = Parse("[30L30L](100)");
    EXPECT_EQ(wide.columns[1]->right, wide.groups[0]->width);
}

TEST(ListFormat, NumbersTheFieldsThatColumnsRead)
{
    // fieldNumber counts from 1 and FieldIndex from 0. The first column takes field 3 for its
    // data, 4 to 7 for * and 8 for I. The second takes 9 and 10 for T, the third 11, 12 for Y and
    // 13 for P, so FieldsShown is 13.
    ColumnModel model = Parse("10L#3#*I10LT20LYP");
    const ColumnFormat& first = *model.columns[0];
    EXPECT_EQ(first.fieldNumber, 3);
    EXPECT_EQ(first.FieldIndex(ColumnFormat::Field::Colours), 3) << "fields 4 to 7";
    EXPECT_EQ(first.FieldIndex(ColumnFormat::Field::Icon), 7) << "field 8";
    EXPECT_EQ(model.columns[1]->fieldNumber, 9);
    EXPECT_EQ(model.columns[1]->FieldIndex(ColumnFormat::Field::TreeLevel), 9);
    EXPECT_EQ(model.columns[2]->fieldNumber, 11);
    EXPECT_EQ(model.columns[2]->FieldIndex(ColumnFormat::Field::Style), 11);
    EXPECT_EQ(model.columns[2]->FieldIndex(ColumnFormat::Field::Tip), 12);
    EXPECT_EQ(model.FieldsShown(), 13);
    // Applying a text to a model that is already filled replaces its columns. The result is the
    // same 13 that FieldsShown gives, not a sum with the old fields.
    EXPECT_EQ(model.ApplyFormat("10L#3#*I10LT20LYP", {.lineHeight = Line}), 13);
    EXPECT_EQ(model.treeColumn, 1);
}

TEST(ListFormat, KeepsColoursTipsAndPictures)
{
    const ColumnModel colours = Parse("10LE(,0FFH)B(12)20LE(,,,)");
    // An empty place in the list reads as -1, which keeps it apart from colour 0.
    EXPECT_EQ(colours.columns[0]->Colour(0), -1);
    EXPECT_EQ(colours.columns[0]->Colour(1), 255);
    EXPECT_EQ(colours.columns[0]->selectionBorderColour, 12);
    // Code that reads the colours pointer directly has to expect null even when the text has an E.
    EXPECT_EQ(colours.columns[1]->colours, nullptr) << "four empty colours make no block";

    // Inside a tip, the quote character that encloses it is written twice to stand for one.
    EXPECT_EQ(Parse("10LQ'it''s'").columns[0]->tip, "it's");
    EXPECT_EQ(Parse("10LQ\"say \"\"hi\"\"\"").columns[0]->tip, "say \"hi\"");
    EXPECT_STREQ(Parse("10L@s5@@d6@").columns[0]->PictureText(), "@s5") << "a second picture is skipped";
    EXPECT_EQ(Parse("10D@n10.2@").columns[0]->decimalChar, '.');
    EXPECT_EQ(Parse("10D@s10@").columns[0]->decimalChar, '\0') << "a string picture has no decimal point";
    EXPECT_EQ(Parse("10D").columns[0]->decimalChar, '.');
}

// A tip and a right line are what the tip handling and the painting of a list ask a column for.
TEST(ListFormat, TellsWhichColumnsHaveTipsAndRightLines)
{
    // HasTip gives the flag bits themselves rather than a bool, so a caller can tell a tip from a
    // field, a fixed tip, or both.
    const std::pair<const char*, std::uint32_t> tips[] = {
        {"10L", 0},
        {"10LP", FormatFlag::TipField},
        {"10LQ'x'", FormatFlag::Tip},
        {"10LPQ'x'", FormatFlag::TipField | FormatFlag::Tip},
    };
    for (const auto& [text, bits] : tips)
        EXPECT_EQ(Parse(text).columns[0]->HasTip(), bits) << text;

    // A group with a right border, a single column, and the last group, whose line-ending column meets the edge.
    const ColumnModel model = Parse("[10L|20L20L]|30L[40L|50L|]");
    const struct {
        int column;
        std::uint32_t styleFlags;
        bool line;
    } lines[] = {
        {0, 0, true},
        {1, 0, false},
        {2, 0, true} /* ends the line of a group with a border */,
        {3, 0, false},
        {3, FormatFlag::RightBorder, true} /* from the row's style */,
        {4, 0, true},
        {5, 0, false} /* the last group's edge */,
    };
    for (const auto& row : lines) {
        const ColumnFormat& column = *model.columns[row.column];
        // The column's own flags are not enough: column 2 has no | and gets its line from its
        // group, so the group passed must be the one that holds the column.
        const GroupFormat& group = *model.groups[model.GroupOfColumn(row.column)];
        EXPECT_EQ(column.HasRightLine(row.styleFlags, group), row.line) << row.column << " " << row.styleFlags;
    }

    // This is stricter than the format check: the text must be exactly one column outside
    // brackets, so an empty text, two columns or a group are refused even though the check accepts
    // them.
    const std::pair<const char*, bool> texts[] = {
        {"10L", true},  {"20L|M~Name~@s20@", true}, {"10L20R", false}, {"[10L]", false}, {"", false},
        {"10X", false}, {"10L~a", false},           {"10L#3#", true},
    };
    for (const auto& [text, valid] : texts)
        EXPECT_EQ(ColumnFormat::IsValidText(text), valid) << text;
}

TEST(ListFormat, WritesTheCanonicalTextBack)
{
    // Colours are written in hex with a 0 in front and an H behind, and missing ones become empty
    // places up to four: -2147483633 is 8000000F in 32 bits, so it gives 08000000FH. A header's
    // letter and indent are left out when they equal the data's, as in "10L(3)~a~L(3)", but kept
    // in "10L~x~L(4)", where the indent differs.
    const std::pair<const char*, const char*> cases[] = {
        {"20L(2)|M~Name~C@s20@", "20L(2)|M~Name~C@s20@"},
        {"10R#3#", "10R#3#"},
        {"12D(-3)@n10.2@?", "12D(-3)@n10.2@?"},
        {"20LT(B1L)10L", "20LT(L1B)10L"},
        {"10LE(0,255,,)", "10LE(00H,0FFH,,)"},
        {"10LE(-2147483633)", "10LE(08000000FH,,,)"},
        {"10LQ\"say \"\"hi\"\"\"", "10LQ'say \"hi\"'"},
        {"10LQ'it''s'", "10LQ'it''s'"},
        {"10L~a~R(2)", "10L~a~R(2)"},
        {"10L(3)~a~L(3)", "10L(3)~a~"},
        {"10L~x~L(4)", "10L~x~L(4)"},
        {"10L_FS(40)HT(0FFH)HB(00H)", "10L_FS(40)HT(0FFH)HB(00H)"},
        {"[30L/30L]~Both~", "[30L/30L]~Both~"},
        {"[10L20R](40)|M~G~L", "[10L20R](40)|M~G~L"},
        {"[10L|M20R]F", "[10L|M20R]F"},
        {"10L?Z(3)B(0)*JYP", "10L*JYPZ(3)B(00H)?"},
        {"0L10R", "0L10R"},
        {"[0L10R]", "[0L10R]"},
        {"10L@s20@", "10L@s20@"},
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(ReadBack(text), written) << text;
        // Canonical text must be a fixed point, so that reading and writing it again changes
        // nothing.
        EXPECT_EQ(ReadBack(written), written) << text;
    }
}

TEST(ListFormat, WritesDuplicatedAndOmittedColumns)
{
    ColumnModel model = Parse("10L20L30L");
    model.columns[1]->flags |= FormatFlag::Duplicate;
    // BuildFormat changes the model: it uses up the Duplicate mark, so the order of these calls
    // matters.
    EXPECT_EQ(model.BuildFormat(nullptr), "10L20L20L30L");
    EXPECT_EQ(model.BuildFormat(nullptr), "10L20L30L") << "the mark is gone after one rebuild";
    model.columns[1]->flags |= FormatFlag::Omitted;
    EXPECT_EQ(model.BuildFormat(nullptr), "10L30L");

    ColumnModel group = Parse("[10L20L]30L");
    group.columns[0]->flags |= FormatFlag::Omitted;
    group.columns[1]->flags |= FormatFlag::Omitted;
    EXPECT_EQ(group.BuildFormat(nullptr), "30L") << "no empty brackets";
    // The group index still counts the omitted first group, so 1 is the group of 30L.
    EXPECT_EQ(group.ReplaceGroupFormat(nullptr, 1, "[5C]"), "[5C]");

    ColumnModel numbered = Parse("10L10L#7#10L");
    numbered.columns[0]->flags |= FormatFlag::Icon;
    // An explicit #7# stays put and the count goes on from it. The icon gives the first column
    // fields 1 and 2, yet the second stays at 7 and the third follows at 8.
    numbered.RenumberFields();
    EXPECT_EQ(numbered.columns[0]->fieldNumber, 1);
    EXPECT_EQ(numbered.columns[1]->fieldNumber, 7);
    EXPECT_EQ(numbered.columns[2]->fieldNumber, 8);
}

TEST(ListFormat, TheDefaultLayoutHasAColumnForEachField)
{
    ColumnModel model;
    // Each column takes the width still left divided by the columns still to come: 100 / 3 is 33,
    // 67 / 2 is 33, and the last gets the remaining 34, so the sum is exactly 100.
    model.DefaultLayout(3, {.lineHeight = Line}, 100);
    ASSERT_EQ(model.ColumnCount(), 3);
    EXPECT_EQ(model.columns[0]->width, 33);
    EXPECT_EQ(model.columns[1]->width, 33) << "(100 - 33) / 2";
    EXPECT_EQ(model.columns[2]->width, 34);
    EXPECT_EQ(model.groups[2]->x, 66);
    EXPECT_EQ(model.BuildFormat(nullptr), "") << "the default layout writes nothing";
    // An even share would be 40 / 4 = 10, so the minimum wins and the columns together may be
    // wider than the list.
    model.DefaultLayout(4, {.lineHeight = Line}, 40);
    EXPECT_EQ(model.columns[3]->width, 20) << "never narrower than 20 units";
    EXPECT_EQ(model.headerHeight, 0);
}

// Random texts never crash the checker or the parser, and what a valid one writes back reads back the same.
TEST(ListFormat, SeededRandomTextsNeverCrash)
{
    // The seed is fixed and the numbers are used directly with %, so each run tries the same texts
    // and a failure can be repeated.
    std::mt19937 random{20261228};
    const std::string alphabet = "0123456789LRCD()[]~@#|M_?-/*IJYPTBEZQSHFlrctbezq'\",.";
    int valid = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string text(random() % 28, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        // Start most texts with a column so that many are valid.
        if (round % 2 == 0)
            text.insert(0, "10L");
        const FormatCheck check = CheckListFormat(text);
        ColumnModel model;
        // The parser runs before the check's result is looked at, because it has to survive
        // malformed texts too.
        model.ApplyFormat(text, {.lineHeight = Line});
        if (check.errorPosition != 0) {
            // One past the end is the furthest an error can lie, for something left unclosed.
            EXPECT_LE(check.errorPosition, text.size() + 1) << text;
            continue;
        }
        ++valid;
        const std::string written = model.BuildFormat(nullptr);
        EXPECT_EQ(CheckListFormat(written).errorPosition, 0u) << text << " wrote " << written;
        // The comparison is with the written text, not the random one, which need not be
        // canonical.
        EXPECT_EQ(ReadBack(written), written) << text;
    }
    // Without this the checks on valid texts could pass by hardly ever running.
    EXPECT_GT(valid, 1000);
}

} // namespace
