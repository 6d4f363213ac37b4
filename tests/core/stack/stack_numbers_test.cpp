#include "support/protected_call.h"
#include "support/values.h"

#include <morvane/decimal.h>
#include <morvane/strings.h>

#include <gtest/gtest.h>

#include <climits>

TEST(StackNumbers, TravelAsText)
{
    for (const auto& [number, text] : {std::pair{0, "0"}, {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"}}) {
        Mor$PushLong(number);
        EXPECT_EQ(Pop(), text);
    }
    for (const auto& [number, text] : {std::pair{2.0, "2"}, {-0.25, "-0.25"}, {1.0 / 3, "0.333333333333333"}}) {
        Mor$PushReal(number);
        EXPECT_EQ(Pop(), text);
    }
    Mor$PushBool(5);
    EXPECT_EQ(Pop(), "1");
    Mor$PushBool(0);
    EXPECT_EQ(Pop(), "");
}

TEST(StackNumbers, APushedLongCanGrow)
{
    Mor$PushLong(12);
    Push("abc");
    Mor$StackConcat();
    Push("the next entry");
    EXPECT_EQ(Pop(), "the next entry");
    EXPECT_EQ(Pop(), "12abc");
}

TEST(StackNumbers, AreReadFromTheStartOfAText)
{
    const struct {
        const char* text;
        int asLong;
        double asReal;
        int numeric;
    } cases[] = {
        {"-17", -17, -17, 1}, {"12.9  ", 12, 12.9, 1}, {"-12.9", -12, -12.9, 1}, {"1,5", 1, 1, 0},
        {"12x", 12, 12, 0},   {"   ", 0, 0, 0},        {" 8", 8, 8, 1},          {"4294967296", 0, 4294967296., 1},
    };
    for (const auto& row : cases) {
        Push(row.text, row.text, row.text);
        EXPECT_EQ(Mor$PopLong(), row.asLong) << row.text;
        EXPECT_EQ(Mor$PopReal(), row.asReal) << row.text;
        EXPECT_EQ(Mor$StackNUMERIC(), row.numeric) << row.text;
    }

    Push("1" + std::string(49, '0'));
    EXPECT_EQ(Mor$PopReal(), 1e38);
    Mor$PushVariantReal(7.75);
    EXPECT_EQ(Mor$PopLong(), 8) << "OLE rounds";
}

TEST(StackNumbers, PassThroughPictures)
{
    const StackMark mark;
    Mor$PushPictLong(1234, "@N6");
    EXPECT_EQ(Pop(), " 1,234");
    Mor$PushPictReal("@N9.2", 1234.5);
    EXPECT_EQ(Pop(), " 1,234.50");
    Mor$PushPictLong(5, "");
    EXPECT_EQ(Pop(), "5");
    Mor$PushPictLong(5, "@Q");
    EXPECT_EQ(Pop(), "");

    Push(" 1,234.50", " 1,234");
    EXPECT_EQ(Mor$PopPictLong("@N6"), 1234);
    EXPECT_EQ(Mor$PopPictReal("@N9.2"), 1234.5);

    Push("@N9.2  ", "@N9.2  ", "1234.5");
    Mor$StackFORMAT2();
    EXPECT_EQ(Mor$StackLen2(), 9u);
    Mor$StackDEFORMAT2();
    EXPECT_EQ(Mor$PopReal(), 1234.5);
    Push("", "$1,234.50"); // an empty picture is none, which keeps the number's characters
    Mor$StackDEFORMAT2();
    EXPECT_EQ(Pop(), "1234.50");
    EXPECT_TRUE(mark.Reached());
}

TEST(StackNumbers, CrossToTheDecimalStackAndBack)
{
    Push("12345678901234567890.25  ");
    Mor$Stack2DStack();
    Mor$PushPictDec(nullptr);
    EXPECT_EQ(Pop(), "12345678901234567890.25");

    Push(" 1,234.50");
    Mor$DPushStringStackP("@N9.2");
    Mor$PushPictDec("@N_7.1");
    EXPECT_EQ(Pop(), " 1234.5");

    Mor$DPushLong(1);
    Mor$PushPictDec("@Q");
    EXPECT_EQ(Pop(), "");
    EXPECT_EQ(RaisedLong([] { Mor$DPopLong(); }), 0x300000) << "the number is consumed all the same";
}
