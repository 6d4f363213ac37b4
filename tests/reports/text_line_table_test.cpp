// The lines of a TEXT on a text printer, with every character 10 pixels wide.
#include "controls/text/text_line_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const std::string& text, int width)
{
    TextLineTable table;
    table.Build(text, width, [](std::string_view piece) { return static_cast<int>(piece.size()) * 10; });
    std::vector<std::string> lines;
    for (std::uint32_t line = 0; line < table.Count(); ++line) {
        char buffer[64] = {};
        lines.emplace_back(buffer, table.GetLine(line, buffer, sizeof buffer));
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(TextLineTable, BreaksBetweenWordsAtHardBreaksAndInsideWordsTooWide)
{
    const struct {
        const char* text;
        int width;
        Lines lines;
    } cases[] = {
        {"", 100, {}},
        {"a\r\n", 100, {"a"}},
        {"a\r\n\r\nb", 100, {"a", "", "b"}},
        {"aa bb cc dd", 50, {"aa bb", "cc dd"}},
        {"abcdefghij kl", 30, {"abc", "def", "ghi", "j", "kl"}},
        {"a\r\n  b", 100, {"a", "  b"}},
        {"a\nb c", 100, {"a\nb c"}},
        // The blank after a broken word stays with the piece that follows it.
        {"one two", 0, {"o", "n", "e", " t", "w", "o"}},
    };
    for (const auto& [text, width, lines] : cases)
        EXPECT_EQ(LinesOf(text, width), lines) << text << " in " << width;
}

TEST(TextLineTable, AnswersTheQueriesOfAnEditWindow)
{
    TextLineTable table;
    table.Build("aa bb cc dd", 50, [](std::string_view piece) { return static_cast<int>(piece.size()) * 10; });
    EXPECT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.LineIndex(0), 0);
    EXPECT_EQ(table.LineIndex(1), 6);
    EXPECT_EQ(table.LineIndex(UINT32_MAX), 0);
    EXPECT_EQ(table.LineIndex(2), -1);
    EXPECT_EQ(table.LineLength(0), 5u);
    EXPECT_EQ(table.LineLength(7), 5u);
    EXPECT_EQ(table.LineLength(11), 0u);
    char buffer[4] = {};
    EXPECT_EQ(table.GetLine(1, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "cc ");
    EXPECT_EQ(table.GetLine(2, buffer, 3), 0u);
    EXPECT_EQ(table.GetLine(0, nullptr, 3), 0u);
}

} // namespace
