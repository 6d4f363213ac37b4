/*
 * Drives the string built-ins through the value stack: a test pushes operands, calls a built-in
 * and pops or inspects what is left on top. ExpectResult repeats one call for borrowed, copied and
 * heap text, since storage must not change the answer. Operands go on in order, so the last one
 * pushed is the top. Tests that take a StackMark check at the end that every operand was popped.
 */
#include "support/faults.h"
#include "support/values.h"

#include <morvane/dates.h>
#include <morvane/strings.h>
#include <morvane/variant.h>

#include <gtest/gtest.h>

#include <oleauto.h>

#include <random>

using namespace std::string_literals;

namespace {

// The result must not depend on where the text is stored, and a borrowed text must stay as it is.
void ExpectResult(const std::string& text, const std::function<void()>& builtIn, const std::string& expected)
{
    // The built-in runs three times, so it must take exactly one text from the stack and leave one
    // result, without state from the call before.
    const GuardedBytes borrowed{text.data(), text.size()};
    const auto* const characters = reinterpret_cast<const char*>(borrowed.data());
    Mor$PushString(characters, text.size());
    builtIn();
    EXPECT_EQ(Pop(), expected) << "borrowed: " << text;
    EXPECT_EQ(std::string(characters, text.size()), text);

    Push(text);
    builtIn();
    EXPECT_EQ(Pop(), expected) << "copied: " << text;

    HeapText heap;
    Mor$loadstr(&heap, text.data(), text.size());
    // The block is not freed here, because PushTemp passes it to the stack together with the text.
    Mor$PushTemp(heap.text, heap.length);
    builtIn();
    EXPECT_EQ(Pop(), expected) << "on the heap: " << text;
}

// Pushes the searched text first and the sought one on top, the order that StackINSTRING expects;
// 0 means not found.
int Instring(std::string_view sought, std::string_view text, int step, int start)
{
    const GuardedBytes guarded{text.data(), text.size()};
    Mor$PushString(reinterpret_cast<const char*>(guarded.data()), text.size());
    Push(sought);
    return Mor$StackINSTRING(step, start);
}

} // namespace

TEST(Strings, BuildAFieldFromItsParts)
{
    Mor$PushString("smith     ", 10);
    Mor$StackCLIP();
    Mor$StackUPPER();
    Mor$PushString(", ", 2);
    Mor$StackConcat();
    Mor$PushLong(42);
    Mor$StackConcat();
    // The joined text "SMITH, 42" has 9 characters, so PopString must overwrite the last 3 dots of
    // the field with blanks.
    std::string field(12, '.');
    Mor$PopString(field.data(), field.size());
    EXPECT_EQ(field, "SMITH, 42   ");
}

TEST(Strings, Justify)
{
    // Blanks on both sides are dropped before the width is applied. For "  ab  " in 5 there are 3
    // spare places, and CENTER puts the odd one on the left, giving "  ab ". Cutting "abcdef" to 3
    // leaves the start for LEFT and the end for RIGHT, while CENTER takes 2 from the left and 1
    // from the right, giving "cde". A width of -1 keeps the text's own length.
    const struct {
        const char* text;
        int width;
        std::string left, right, centre;
    } cases[] = {
        {"  ab  ", 5, "ab   ", "   ab", "  ab "},
        {"  ab", 3, "ab ", " ab", " ab"},
        {"abcdef", 3, "abc", "def", "cde"},
        {" ab   ", -1, "ab    ", "    ab", "  ab  "},
        {"ab", 0, "", "", ""},
        {"   ", 2, "  ", "  ", "  "},
        {"", 2, "  ", "  ", "  "},
        {" x", 31, "x" + std::string(30, ' '), std::string(30, ' ') + "x",
         std::string(15, ' ') + "x" + std::string(15, ' ')},
    };
    for (const auto& row : cases) {
        ExpectResult(row.text, std::bind(Mor$StackLEFT, row.width), row.left);
        ExpectResult(row.text, std::bind(Mor$StackRIGHT, row.width), row.right);
        ExpectResult(row.text, std::bind(Mor$StackCENTER, row.width), row.centre);
    }
}

TEST(Strings, All)
{
    // The text repeats until the length is reached, so "ab" in 5 ends in the middle of a copy. An
    // empty text counts as a blank, and a length of 0 or below gives an empty result.
    const std::tuple<const char*, int, std::string> cases[] = {
        {"ab", 5, "ababa"},
        {"abcdef", 2, "ab"},
        {"", 3, "   "},
        {"x", 4, "xxxx"},
        {"x", 0, ""},
        {"ab", -1, ""},
        {"x", 30, std::string(30, 'x')},
    };
    for (const auto& [text, length, expected] : cases)
        ExpectResult(text, std::bind(Mor$StackALL, length), expected);
}

TEST(Strings, Sub)
{
    // A negative position counts from the end: -2 starts at "e", and -9, which lies before the
    // text, starts at the first character. A length of -1 reaches to the end, and a position past
    // the end gives an empty text.
    const std::tuple<int, int, const char*> cases[] = {
        {2, 3, "bcd"}, {1, 2, "ab"}, {-2, 5, "ef"}, {-9, 2, "ab"}, {7, 1, ""}, {99, 1, ""}, {3, -1, "cdef"}, {2, 0, ""},
    };
    for (const auto& [position, length, expected] : cases)
        ExpectResult("abcdef", std::bind(Mor$StackSUB, position, length), expected);
}

TEST(Strings, CaseAndClip)
{
    ExpectResult("aB1 ", Mor$StackUPPER, "AB1 ");
    ExpectResult("aB1 ", Mor$StackLOWER, "ab1 ");
    // CLIP removes trailing blanks only, so it stops at the tab.
    ExpectResult(" a \t  ", Mor$StackCLIP, " a \t");

    const AString name = Mor$CString2AString("Name");
    Mor$PushAString(name);
    Mor$StackUPPER();
    Mor$StackCLIP();
    Mor$PushNull();
    Mor$StackConcat();
    // This compares pointers: upper case, clipping and appending nothing must leave the entry an
    // AString, the same one that interning "NAME" gives.
    EXPECT_EQ(Mor$StackHeap()->astring, Mor$CString2AString("NAME"));
    Mor$StackLOWER();
    EXPECT_EQ(Pop(), "name");
    EXPECT_STREQ(Mor$AStringUPPER(name), "NAME");
}

TEST(Strings, Join)
{
    Push("back", "front ");
    // StackConcatR puts the top in front of the entry below it, the reverse of StackConcat.
    Mor$StackConcatR();
    EXPECT_EQ(Pop(), "front back");

    const BSTR wide = SysAllocString(L"\x3A9");
    Push("ohm ");
    Mor$PushBString(wide);
    Mor$StackConcat();
    // The result has to stay wide, because a conversion to ANSI could lose the \x3A9.
    EXPECT_STREQ(Mor$StackHeap()->bstring, L"ohm \x3A9");
    Mor$STACKpop();
    // PushBString leaves ownership with the test, so the string is freed here, after the entry
    // made from it has been popped.
    SysFreeString(wide);

    // The top is appended to itself, through every size of storage.
    std::string expected = "abc";
    Push(expected);
    for (int round = 0; round < 12; ++round, expected += expected) {
        const StrStackEntry* top = Mor$StackHeap();
        // The pushed text points into the entry it is appended to, so the concatenation must not
        // release or move that storage before reading it. Twelve doublings take the 3 characters
        // to 12288.
        Mor$PushString(top->text, top->length);
        Mor$StackConcat();
    }
    EXPECT_EQ(Pop(), expected);
}

TEST(Strings, Instring)
{
    // With steps of 1 and -1 the answer is the position itself. With step 2 from 1 it counts
    // steps: "cd" at character 3 is the second place tried, so 2, and "bc" at character 2 is
    // passed over. Step 0 moves by the length of the sought text, so "ef" at character 5 gives 3.
    // A backward start of 99 is brought back into the text, whereas forward starts of 0, 9 and -1
    // find nothing. INT_MAX must not overflow the position.
    const struct {
        const char *sought, *text;
        int step, start, expected;
    } cases[] = {
        {"b", "abcabc", 1, 3, 5},    {"b", "abcabc", -1, 6, 5}, {"bc", "abcabc", -1, 99, 5}, {"bc", "abcabc", -1, 4, 2},
        {"cd", "abcdef", 2, 1, 2},   {"bc", "abcdef", 2, 1, 0}, {"ef", "abcdef", 0, 1, 3},   {"", "abc", 1, 1, 0},
        {"abcd", "abc", 1, 1, 0},    {"a", "abc", 1, 0, 0},     {"a", "abc", 1, 9, 0},       {"a", "abc", 1, -1, 0},
        {"c", "abc", INT_MAX, 1, 0},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Instring(row.sought, row.text, row.step, row.start), row.expected) << row.sought << " " << row.start;
}

TEST(Strings, InstringInLongTextsAgreesWithFind)
{
    std::mt19937 random{1};
    for (int round = 0; round < 300; ++round) {
        std::string text(600, 'a');
        std::ranges::generate(text, [&] { return "ab\xE9"[random() % 3]; });
        std::string sought = text.substr(random() % 600, 1 + random() % (round % 2 ? 8 : 300));
        // Replacing the last character makes some of the sought texts miss. The sought text has at
        // least one character, so back() is valid.
        sought.back() = "ab"[random() % 2];
        const unsigned offset = random() % 300;
        // find counts from 0 and INSTRING from 1, hence the added ones; npos plus 1 wraps to 0,
        // which is also the answer for not found.
        ASSERT_EQ(Instring(sought, text, 1, offset + 1), static_cast<int>(text.find(sought, offset) + 1));
    }
}

TEST(Strings, QuoteAndUnquote)
{
    // The number in braces is the total count, so {3} gives three copies, though {0} still leaves
    // one. A bracket that is not completed leaves the whole text as it was: in "'<65,>" not even
    // the quote is doubled.
    const std::pair<const char*, std::string> expansions[] = {
        {"a<65>{3}", "aAAA"}, {"<41H,0,66>", "A\0B"s}, {"it's", "it''s"}, {"{3}<x{y", "{3}<x{y"},
        {"a<65", "a<65"},     {"'<65,>", "'<65,>"},    {"'a{3", "'a{3"},  {"a{0}", "a"},
    };
    for (const auto& [text, expected] : expansions)
        ExpectResult(
            text, [] { Mor$QUOTE(1); }, expected);

    // A single quote that is not doubled ends the text.
    ExpectResult("ab'cd", Mor$UNQUOTE, "ab");
    ExpectResult("a<65,66>b", Mor$UNQUOTE, "aABb");
    ExpectResult(
        "it's\r\n< {\0rest"s, [] { Mor$QUOTE(0), Mor$UNQUOTE(); }, "it's\r\n< {");
}

TEST(Strings, ValAndAge)
{
    Push("", "\xE9x");
    // The character is read as unsigned, so \xE9 gives 233 and no negative number; the empty text
    // below it counts as one blank.
    EXPECT_EQ(Mor$StackVAL(), 0xE9u);
    EXPECT_EQ(Mor$StackVAL(), 32u);
    Mor$StackAGE(Mor$DATE(3, 1, 1990), Mor$DATE(4, 1, 2016));
    EXPECT_EQ(Pop(), "26 YRS");
}

TEST(StringComparisons, Order)
{
    // The shorter text is padded with blanks and the result is the difference of the first
    // characters that differ: "ab" against "abc" gives 32 - 99 = -67. The prefix comparison ends
    // with the shorter text, so that pair is equal there. Without case the difference is taken
    // between upper-case letters, 32 - 67 = -35.
    const struct {
        const char *left, *right;
        int plain, prefix, noCase;
    } cases[] = {
        {"abc", "abc  ", 0, 0, 0},  {"abc", "abd", -1, -1, -1},         {"ab", "abc", ' ' - 'c', 0, ' ' - 'C'},
        {"abc", "ABC ", 32, 32, 0}, {"abc!", "ABC", 32, 32, '!' - ' '}, {"", " ", 0, 0, 0},
    };
    const StackMark mark;
    for (const auto& row : cases) {
        const auto compare = [&](int (*builtIn)()) { return Push(row.left, row.right), builtIn(); };
        EXPECT_EQ(compare(Mor$StackCompare), row.plain) << row.left;
        EXPECT_EQ(compare(Mor$StackCompareR), -row.plain) << row.left;
        EXPECT_EQ(compare(Mor$StackCompareNEQ), row.plain != 0) << row.left;
        EXPECT_EQ(compare(StackComparePrefix), row.prefix) << row.left;
        EXPECT_EQ(compare(StackCompareNoCase), row.noCase) << row.left;
    }

    Push("m", "a");
    // The variants ending in 1 pop just the top, so "m" stays as the left operand for the next two
    // comparisons until StackCompareN takes it.
    EXPECT_GT(Mor$StackCompare1(), 0);
    Push("a");
    EXPECT_LT(Mor$StackCompareR1(), 0);
    Push("m");
    EXPECT_EQ(Mor$StackCompareNEQ1(), 0);
    EXPECT_EQ(Mor$StackCompareN(), 1);
    Push("  ");
    EXPECT_EQ(Mor$StackCompareN(), 0);
    EXPECT_TRUE(mark.Reached());
}

TEST(StringComparisons, OleValuesCompareTheirOwnWay)
{
    Mor$PushVariantLong(10);
    Push("9");
    // As numbers 10 is above 9; as texts "10" would come before "9".
    EXPECT_EQ(Mor$StackCompare(), 1);
    Push("9");
    Mor$PushVariantLong(10);
    EXPECT_EQ(Mor$StackCompare(), -1);
    // A BSTRING, too, is read as the variant's number.
    Mor$PushVariantLong(10);
    Mor$PushBStringTmp(SysAllocString(L"9"));
    EXPECT_EQ(Mor$StackCompare(), 1);
    Mor$PushBStringTmp(SysAllocString(L"9"));
    Mor$PushVariantLong(10);
    EXPECT_EQ(Mor$StackCompare(), -1);

    // Two BSTRINGs are not padded, but a BSTRING and a text are.
    Mor$PushBStringTmp(SysAllocString(L"a"));
    Mor$PushBStringTmp(SysAllocString(L"a "));
    // Compare1 leaves the BSTRING "a" in place for the padded comparison with the text that
    // follows.
    EXPECT_EQ(Mor$StackCompare1(), -1);
    Push("a ");
    EXPECT_EQ(Mor$StackCompareNEQ(), 0);
}

TEST(StringComparisons, InlistPopsTheWholeList)
{
    for (const auto& [value, expected] : {std::pair{"a", 1}, {"b ", 2}, {"z", 0}}) {
        const StackMark mark;
        // The value is on top and the list is numbered downwards from it: "a" is 1 and the upper
        // "b" is 2. That nearer one wins over its duplicate, and "b " matches in spite of its
        // blank.
        Push("b", "b", "a", value);
        EXPECT_EQ(Mor$StackINLIST(3), expected);
        EXPECT_TRUE(mark.Reached());
    }
}
