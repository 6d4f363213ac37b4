/*
 * Runs the pattern matchers through the value stack, pattern first and text second, and checks the
 * answers: 1 or 0 for MATCH, a position counted from 1 for REGULAR. The last test feeds long texts
 * and nested repeats that would exhaust a recursive or purely backtracking matcher.
 */
#include "support/faults.h"
#include "support/values.h"

#include <morvane/patterns.h>

#include <gtest/gtest.h>

namespace {

// The text is pushed from a guarded copy of its exact size, without a terminator, so reading past
// its end faults.
long FirstMatch(std::string_view text, std::string_view pattern, bool ignoreCase = false)
{
    const GuardedBytes guarded{text.data(), text.size()};
    Push(pattern);
    Mor$PushString(reinterpret_cast<const char*>(guarded.data()), text.size());
    return Mor$REGULAR(ignoreCase);
}

} // namespace

TEST(Match, EveryKind)
{
    using namespace MatchMode;
    const struct {
        const char *text, *pattern;
        int mode, expected;
    } cases[] = {
        {"abc   ", "abc", Simple, 1},
        {"abc", "ABC", Simple, 0},
        {"abc", "ABC", Simple | NoCase, 1},
        {"abc", "a*c", Wild, 1},
        {"ac", "a*c", Wild, 1},
        {"ac", "a?c", Wild, 0},
        {"a", "a**", Wild, 1},
        {"", "*", Wild, 1},
        {"abcabd", "*ab?d", Wild, 0},
        {"abcabxd", "*ab?d", Wild, 1},
        {"readme.txt", "*.TXT", Wild, 0},
        {"readme.txt", "*.TXT", Wild | NoCase, 1},
        {"xxabc", "B.$", Regular | NoCase, 1},
        {"xxabc", "B.$", Regular, 0},
        {"Robert", "1 rupert", Soundex, 1},
        {"Tillman", "Talm", Soundex, 1},
        {"Pfister", "Pister", Soundex, 1},
        {"Robert", "Rubin", Soundex, 0},
        {"123", "", Soundex, 1},
        {"same", "same", 4, 0},
    };
    // Every call must take both operands off the stack, also in the row whose mode 4 is unknown
    // and answers 0 for equal texts.
    const StackMark mark;
    for (const auto& row : cases) {
        Push(row.pattern, row.text);
        EXPECT_EQ(Mor$MATCH(row.mode), row.expected) << row.text << " " << row.pattern;
    }
    EXPECT_TRUE(mark.Reached());
}

TEST(Match, RegularAnswersThePosition)
{
    EXPECT_EQ(FirstMatch("xxabc", "abc  "), 3);
    EXPECT_EQ(FirstMatch("xxabc", "ABC"), 0);
    EXPECT_EQ(FirstMatch("xxabc", "ABC", true), 3);
    EXPECT_EQ(FirstMatch("xxabc", "*"), 0);
    EXPECT_EQ(FirstMatch("xxabc", "*"), 0);
    // Trailing spaces of the text do not count, so $ holds right behind the c.
    EXPECT_EQ(FirstMatch("abc   ", "c$"), 3);
    EXPECT_EQ(FirstMatch("", "^$"), 1);
    // A text of 65535 bytes is still searched to its end; with one byte more the answer is 0.
    EXPECT_EQ(FirstMatch(std::string(65533, '.') + "ab", "ab"), 65534);
    EXPECT_EQ(FirstMatch(std::string(65534, '.') + "ab", "ab"), 0);
}

TEST(Match, NoPatternOverflowsTheStackOrHangs)
{
    std::string pairs;
    while (pairs.size() < 65534)
        pairs += "ab";
    EXPECT_EQ(FirstMatch(pairs, "^{ab}*$"), 1);
    EXPECT_EQ(FirstMatch(pairs, ".*c"), 0);
    // Without a b in the text, trying each way to split the run of a's would take exponential
    // time.
    EXPECT_EQ(FirstMatch(std::string(5000, 'a'), "{a+}+{a|aa}*b"), 0);
    // The failed run of 60 a's and the dash come first, so the match starts at 60 + 1 + 1 = 62.
    EXPECT_EQ(FirstMatch(std::string(60, 'a') + "-aab", "{a+}+b"), 62);
    EXPECT_EQ(WildMatch(pairs.data(), pairs.size(), "*a*b*a*b*a*b*c", 14, false), 0);
}
