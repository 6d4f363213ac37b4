#include <morvane/dynstr.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

using namespace std::string_view_literals;

TEST(DynStr, GrowsInStepsOfSixteenWithRoomForTheTerminator)
{
    DynStr text;
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text.capacity(), 0U);
    text.cat('x', 15);
    EXPECT_EQ(text.capacity(), 16U);
    text.cat('y');
    EXPECT_EQ(text.capacity(), 32U);
    text.kill();
    EXPECT_EQ(text.capacity(), 32U);
    EXPECT_EQ(DynStr(0U).capacity(), 16U);
}

TEST(DynStr, CountsZeroBytesOnlyWhenGivenACount)
{
    DynStr text{"a"};
    text.cat('\0');
    text.cat('\0', 2);
    text.cat("b\0c", 3);
    text.cat(static_cast<const char*>(nullptr), 4);
    EXPECT_EQ(text.view(), "a\0\0b\0c"sv);
}

TEST(DynStr, AppendsItself)
{
    DynStr text{"0123456789"};
    std::string expected = "0123456789";
    for (int round = 0; round < 12; ++round) {
        text.cat(text.view());
        expected += expected;
    }
    EXPECT_EQ(text.view(), expected);
}

TEST(DynStr, LosesTheTextWhenItCannotGrow)
{
    for (const unsigned size : {UINT_MAX, 0xF0000000U}) {
        DynStr text{"abc"};
        EXPECT_EQ(text.GetBuffer(size), nullptr);
        EXPECT_STREQ(text, "");
    }
}

TEST(DynStr, WritesNumbersAsLiterals)
{
    const struct {
        unsigned long value;
        unsigned radix;
        const char* text;
    } cases[] = {{0, 16, "00H"},   {255, 16, "0FFH"},
                 {18, 16, "012H"}, {0, 8, "0O"},
                 {8, 8, "10O"},    {5, 2, "101B"},
                 {35, 36, "z"},    {5, 1, ""},
                 {5, 37, ""},      {0x80000000, 2, "10000000000000000000000000000000B"}};
    for (const auto& [value, radix, expected] : cases) {
        DynStr text;
        text.catbase(value, radix);
        EXPECT_STREQ(text, expected);
    }
    DynStr text;
    text.cat(INT_MIN);
    text.catf(" %s=%03d ", "n", 7);
    text.cat(UINT_MAX);
    EXPECT_STREQ(text, "-2147483648 n=007 4294967295");
    text.kill();
    text.catf("%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(text.length(), 1023U);
}

TEST(DynStr, IsShapedAndHandedOver)
{
    DynStr text{"abc\t  "};
    text.clip();
    text.PadTo(3);
    EXPECT_STREQ(text, "abc\t");
    text.trunc(2);
    text.PadTo(4);
    char small[] = "######";
    text.maxcpy(4, small);
    EXPECT_EQ(std::string_view(small, 5), "ab \0#"sv);

    char* taken = text.cut(0);
    EXPECT_STREQ(taken, "ab  ");
    std::free(taken);
    EXPECT_EQ(text.cut(0), nullptr);
    taken = text.cut(1);
    EXPECT_STREQ(taken, "");
    std::free(taken);
}

TEST(DynStr, AppendsAWindowsText)
{
    const HWND window = CreateWindowA("STATIC", "title", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DynStr text{"the "};
    text.catwindowtext(window);
    DestroyWindow(window);
    text.catwindowtext(window);
    EXPECT_STREQ(text, "the title");
}
