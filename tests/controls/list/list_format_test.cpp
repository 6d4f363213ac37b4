// The FORMAT text of a LIST: what it says of each column, where a malformed one goes wrong, and how it is written.
#include "controls/list/format/list_format.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(ListFormat, ReadsEachColumn)
{
    const ParsedFormat parsed = ParseListFormat("20L(2)|M~Name~C@s20@40R#4#_?10C");
    ASSERT_EQ(parsed.errorPosition, 0u);
    ASSERT_EQ(parsed.columns.size(), 3u);
    const ListColumn& name = parsed.columns[0];
    EXPECT_EQ(name.width, 20);
    EXPECT_EQ(name.justification, Justification::Left);
    EXPECT_EQ(name.indent, 2);
    EXPECT_TRUE(name.rightLine);
    EXPECT_TRUE(name.resizable);
    EXPECT_EQ(name.caption, "Name");
    EXPECT_EQ(name.captionJustification, Justification::Centre);
    EXPECT_EQ(name.picture, "s20");
    EXPECT_EQ(name.fieldNumber, 1);
    EXPECT_EQ(parsed.columns[1].fieldNumber, 4);
    EXPECT_TRUE(parsed.columns[1].underline);
    EXPECT_TRUE(parsed.columns[1].locator);
    EXPECT_EQ(parsed.columns[2].fieldNumber, 5) << "the field after the one before";
    EXPECT_EQ(parsed.columns[2].justification, Justification::Centre);

    const ParsedFormat tree = ParseListFormat("20LT(1)10L");
    ASSERT_EQ(tree.columns.size(), 2u);
    EXPECT_TRUE(tree.columns[0].tree);
    EXPECT_EQ(tree.columns[0].treeOffset, 1);
    EXPECT_EQ(tree.columns[1].fieldNumber, 3) << "field 2 holds the levels";
}

TEST(ListFormat, ReportsWhereAMalformedTextGoesWrong)
{
    const std::pair<const char*, std::size_t> cases[] = {
        {"L", 1},         // no width
        {"20L(2", 6},     // indent not closed
        {"20L~Name", 9},  // caption not closed
        {"20L@@", 6},     // empty picture
        {"20L#0#", 6},    // no field 0
        {"20LX", 4},      // unknown option
        {"20L30Q", 6},    // the second column's
        {"99999999L", 6}, // too wide
    };
    for (const auto& [text, position] : cases) {
        const ParsedFormat parsed = ParseListFormat(text);
        EXPECT_EQ(parsed.errorPosition, position) << text;
        EXPECT_TRUE(parsed.columns.empty()) << text;
    }
    EXPECT_EQ(ParseListFormat("").errorPosition, 0u);
}

TEST(ListFormat, WritesWhatReadsBack)
{
    const std::pair<const char*, const char*> cases[] = {
        {"20L(2)|M~Name~C@s20@", "20L(2)|M~Name~C@s20@"},
        {"10r#3#", "10R#3#"},
        {"30L~It~~s~L", "30L~It~~s~L"},
        {"12D(-3)@n10.2@?", "12D(-3)?@n10.2@"},
        {"20LT(B1L)10L", "20LT(L1B)10L"},
        {"20LT", "20LT"},
    };
    for (const auto& [text, written] : cases) {
        const ParsedFormat parsed = ParseListFormat(text);
        ASSERT_EQ(parsed.errorPosition, 0u) << text;
        EXPECT_EQ(WriteListFormat(parsed.columns), written) << text;
        EXPECT_EQ(WriteListFormat(ParseListFormat(written).columns), written) << text;
    }
}

TEST(ListFormat, APictureGivenWithItsAtSignIsWrittenWithOneOnEachSide)
{
    ListColumn column;
    column.width = 20;
    column.picture = "s20";
    EXPECT_EQ(WriteListFormat({column}), "20L@s20@");
    EXPECT_EQ(ParseListFormat("20L@s20@").columns.at(0).picture, "s20");
}

TEST(ListFormat, RandomTextsNeverCrash)
{
    std::mt19937 random{1234};
    const std::string alphabet = "0123456789LRCD()~@#|M_?-xTB";
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 24, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const ParsedFormat parsed = ParseListFormat(text);
        if (parsed.errorPosition == 0) {
            const std::string written = WriteListFormat(parsed.columns);
            EXPECT_EQ(WriteListFormat(ParseListFormat(written).columns), written) << text;
        } else {
            EXPECT_LE(parsed.errorPosition, text.size() + 1) << text;
        }
    }
}

} // namespace
