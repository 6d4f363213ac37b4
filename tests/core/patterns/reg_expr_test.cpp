/*
 * Compiles patterns into MvwRegExpr objects, searches with them and replaces what they found.
 * Patterns and replacements go in over the value stack, and group texts come back the same way. An
 * object keeps its last match, which Group, Substitute, Replace and FindNext work on, so a search
 * has to come before them. Fixed tables pin the syntax, while seeded random patterns are compared
 * with std::regex or run against guarded buffers.
 */
#include "support/faults.h"
#include "support/values.h"

#include <morvane/patterns.h>

#include <gtest/gtest.h>

#include <random>
#include <regex>

using namespace std::string_literals;

namespace {

// Init takes the pattern from the value stack, so the push has to come first. An invalid pattern
// still leaves a usable object, whose searches find nothing.
struct Expression : MvwRegExpr {
    explicit Expression(std::string_view pattern, bool ignoreCase = false)
    {
        Push(pattern);
        valid = Init(ignoreCase);
    }

    // Size 0 does not stop FindC here: the search runs up to the terminator. The cast drops const,
    // so text may be a literal as long as nothing is replaced afterwards.
    long In(const char* text) { return FindC(0, const_cast<char*>(text), 1, 1000); }
    std::string Group(unsigned group) { return FindStr(group), Pop(); }
    void Put(std::string_view text, unsigned group = 0) { Push(text), Replace(group); }

    bool valid;
};

// A program's variable, which faults when it is overrun.
struct Field : GuardedBytes {
    // No terminator is added: a test that needs one includes it in the bytes, and bytes() returns
    // embedded zeros too.
    explicit Field(std::string_view bytes) : GuardedBytes{bytes.data(), bytes.size()} {}
    char* text() const { return reinterpret_cast<char*>(data()); }
    std::string bytes() const { return {text(), size()}; }
};

} // namespace

TEST(RegExpr, Syntax)
{
    // Braces group and parentheses are literal. Positions count from 1, so "$" in "ab" answers 3,
    // and 0 means no match. The first alternative that fits wins, not the longest: "a|ab" takes
    // "a". In "[a-c-e]" the ranges chain, so d belongs to the set and the dash does not.
    const struct {
        const char *pattern, *text;
        long position;
        const char* match;
    } cases[] = {
        {"a{bc}*d", "xabcbcd", 2, "abcbcd"},
        {"a{bc}*d", "ad", 1, "ad"},
        {"{a|b}c", "bc", 1, "bc"},
        {"(a)", "a(a)", 2, "(a)"},
        {"[~0-9]+", "12ab3", 3, "ab"},
        {"[^0-9]", "1x", 2, "x"},
        {"[]a]+", "x]a", 2, "]a"},
        {"[a-]+", "b-a", 2, "-a"},
        {"[-a]+", "b-a", 2, "-a"},
        {"[a-c-e]+", "-ade", 2, "ade"},
        {"[\\]", "a\\", 2, "\\"},
        {"a\\*", "aa*", 2, "a*"},
        {"ab*", "abab", 1, "ab"},
        {"a|ab", "ab", 1, "a"},
        {"", "abc", 1, ""},
        {"^b", "ab", 0, ""},
        {"x|^a", "ab", 1, "a"},
        {"$", "ab", 3, ""},
        {"[\xE0-\xFF]", "a\xFF", 2, "\xFF"},
        {"colou?r", "color", 1, "color"},
    };
    for (const auto& row : cases) {
        Expression expression{row.pattern};
        EXPECT_EQ(expression.In(row.text), row.position) << row.pattern;
        EXPECT_EQ(expression.Group(0), row.match) << row.pattern;
    }
    // Ignoring case also holds for ranges and negated sets: "abd" fails because d counts as D, and
    // "aCe" at 5 fits.
    EXPECT_EQ(Expression("A[b-c][~D]", true).In("abd aCe"), 5);
}

TEST(RegExpr, InvalidPatternsFindNothing)
{
    // Refused are repeats of nothing, of a repeat and of a group that can be empty, as well as
    // open brackets and reversed ranges. The last pattern nests one level deeper than the one
    // accepted below.
    for (const char* pattern : {"*a", "a|+", "a**", "a+?", "{a*}+", "{a|}*", "^*", "a\\", "[z-a]", "[ab", "[]", "{a",
                                "a}", "{{{{{{{{{{a}}}}}}}}}}"}) {
        Expression expression{pattern};
        EXPECT_FALSE(expression.valid) << pattern;
        EXPECT_EQ(expression.In("a"), 0);
    }
    EXPECT_TRUE(Expression{"{{{{{{{{{a}}}}}}}}}"}.valid);
    EXPECT_TRUE(Expression{std::string(61430, 'a')}.valid);
    EXPECT_FALSE(Expression{std::string(61431, 'a')}.valid);
}

TEST(RegExpr, RandomPatternsAgreeWithTheStandardLibrary)
{
    // Each pair is one token in this syntax and in the standard one. There a quantifier cannot
    // follow a bare $, so it is wrapped in a group.
    const std::pair<const char*, const char*> tokens[] = {
        {"a", "a"}, {"b", "b"},           {"a", "a"}, {".", "."}, {"[ab]", "[ab]"}, {"[~a]", "[^a]"}, {"{", "("},
        {"}", ")"}, {"{a|ab}", "(a|ab)"}, {"|", "|"}, {"*", "*"}, {"+", "+"},       {"?", "?"},       {"$", "($)"}};
    std::mt19937 random{3};
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string pattern, standard, text(random() % 14, ' ');
        for (int count = 1 + random() % 8; count; --count) {
            const auto& token = tokens[random() % std::size(tokens)];
            pattern += token.first;
            standard += token.second;
        }
        std::ranges::generate(text, [&] { return "aabc"[random() % 4]; });

        Expression expression{pattern};
        // This has to come before std::regex is built, since that throws on patterns such as an
        // unbalanced brace.
        if (!expression.valid)
            continue;
        std::smatch match;
        const bool found = std::regex_search(text, match, std::regex{standard});
        // std::smatch counts from 0, hence the + 1. After a failed search its str() is empty, as
        // group 0 must be.
        ASSERT_EQ(expression.In(text.c_str()), found ? match.position() + 1 : 0) << pattern << " " << text;
        ASSERT_EQ(expression.Group(0), match.str()) << pattern << " " << text;
        ++compared;
    }
    // Keeps the test from passing when nearly all patterns are refused and little is compared.
    EXPECT_GT(compared, 500);
}

TEST(RegExpr, RandomPatternsAndReplacementsStayInsideTheBuffer)
{
    constexpr std::string_view alphabet = "aab ^$.[]{}{}|?+*\\-~\xFF";
    std::mt19937 random{4};
    const auto randomText = [&](size_t length) {
        std::string text(length, ' ');
        std::ranges::generate(text, [&] { return alphabet[random() % alphabet.size()]; });
        return text;
    };
    const Field field{std::string(12, ' ')};
    for (int round = 0; round < 5000; ++round) {
        Expression expression{randomText(random() % 6)};
        // Odd rounds search a zero-terminated text, even ones a space-padded field. The random
        // part has at most 11 bytes and no zero, so the filler supplies at least the last byte and
        // alone decides whether a terminator exists.
        const bool terminated = round % 2;
        (randomText(random() % 12) + std::string(12, terminated ? '\0' : ' ')).copy(field.text(), 12);
        const long start = random() % 16, count = random() % 16;
        terminated ? expression.FindC(12, field.text(), start, count) : expression.Find(12, field.text(), start, count);
        // Replacing goes on even when the pattern was invalid or nothing was found; that too must
        // stay inside the field.
        for (int step = 0; step < 4; ++step) {
            expression.Put(randomText(random() % 8), random() % 2);
            if (random() % 2)
                expression.FindNext();
        }
        // A replacement may move the terminator but not lose it, nor put a zero into a
        // space-padded field.
        ASSERT_EQ(field.bytes().find('\0') != std::string::npos, terminated);
    }
}

TEST(RegExpr, GroupsAreNumberedByDepth)
{
    // Both {a} and {b{c+}} have depth 1, so group 1 holds the later one, "bcc", and the nested
    // {c+} is group 2. Groups that do not exist are empty.
    Expression expression{"{a}{b{c+}}x?"};
    ASSERT_EQ(expression.In("-abcc"), 2);
    EXPECT_EQ(expression.Group(1), "bcc");
    EXPECT_EQ(expression.FindLen(2), 2u);
    EXPECT_EQ(expression.Group(3), "");
    EXPECT_EQ(expression.FindLen(99), 0u);

    // #2 becomes "cc", ## a single #, and #9 nothing as there is no such group. A # before another
    // character or at the end stays.
    Push("<#2>, ## and #x#9#");
    expression.Substitute();
    EXPECT_EQ(Pop(), "<cc>, # and #x#");

    EXPECT_EQ(expression.In("none"), 0);
    EXPECT_EQ(expression.Group(0), "");
}

TEST(RegExpr, SearchesOnlyItsRange)
{
    const Field string{"abc abc   "}, cstring{"xab\0"s};
    Expression expression{"c$"};
    EXPECT_EQ(expression.Find(10, string.text(), 0, 0), 7);
    EXPECT_EQ(expression.Find(0, string.text(), 1, 0), 0);
    EXPECT_EQ(expression.Find(10, string.text(), 5000, 0), 0);

    // The ^ anchors at the start of the searched range, not of the text: it holds at 2, then at 3
    // where FindNext goes on, and fails at the terminator.
    Expression letters{"^[a-x]"};
    EXPECT_EQ(letters.FindC(4, cstring.text(), 2, 100), 2);
    EXPECT_EQ(letters.FindNext(), 3);
    EXPECT_EQ(letters.FindNext(), 0);
    EXPECT_EQ(letters.FindC(4, cstring.text(), 6, 100), 0);
    EXPECT_EQ(RegExpr("ab", false).find("xab", 0, 2, 0), nullptr);
}

TEST(RegExpr, ReplacesInPlace)
{
    // Count 0 selects Find on a space-padded field, any other FindC on a terminated one. Text that
    // grows too long is cut at the field's end, with room kept for the terminator: "1234567" for b
    // in six bytes leaves "a1234". Bytes behind a new terminator keep their old values.
    const struct {
        std::string before;
        const char *pattern, *replacement;
        long count;
        std::string after;
    } cases[] = {
        {"abc       ", "c$", "xyz", 0, "abxyz     "},  {"abcdef", "bcd", "-", 0, "a-ef  "},
        {"abcdef", "b", "123", 0, "a123cd"},           {"abcd\0."s, "b", "wxyz", 99, "awxyz\0"s},
        {"abcd\0."s, "b", "1234567", 99, "a1234\0"s},  {"abcd\0."s, "bc", "", 99, "ad\0d\0."s},
        {"abcdef\0.."s, "b", "123", 3, "a123cdef\0"s}, {"abcdef\0"s, "ab", "1", 3, "1cdef\0\0"s},
    };
    for (const auto& row : cases) {
        const Field field{row.before};
        Expression expression{row.pattern};
        const auto find = row.count ? &MvwRegExpr::FindC : &MvwRegExpr::Find;
        EXPECT_NE((expression.*find)(field.size(), field.text(), 1, row.count), 0);
        expression.Put(row.replacement);
        EXPECT_EQ(field.bytes(), row.after);
    }
}

TEST(RegExpr, GoesOnBehindAReplacement)
{
    // Only group 1 is replaced, and FindNext goes on behind the new text, so the loop ends. Each
    // round adds two characters, 9 + 6 = 15 in the end, which fits with the terminator.
    char text[20] = "a1 b22 c3";
    Expression expression{"[a-z]{[0-9]+}"};
    for (long position = expression.FindC(sizeof text, text, 1, 100); position; position = expression.FindNext())
        expression.Put("<" + expression.Group(1) + ">", 1);
    EXPECT_STREQ(text, "a<1> b<22> c<3>");
}
