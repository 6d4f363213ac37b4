#include <morvane/dynstr.h>

#include <gtest/gtest.h>

#include <string>

TEST(LiteralCoding, Writes)
{
    const struct {
        const char* text;
        int escapeAll;
        const char* coded;
    } cases[] = {
        {"ab\tc", 0, "ab<09H>c"},
        {"it's", 0, "it''s"},
        {"xxxxxxxx", 0, "xxxxxxxx"},
        {"xxxxxxxxxy", 0, "x{9}y"},
        {"\t\t\t\t\t\t\t\t\t", 0, "<09H>{9}"},
        {"\t\t\t\r", 0, "<09H,09H,09H,0DH>"},
        {"<12,3>", 0, "<12,3>"},
        {"<,1>", 0, "<<,1>"},
        {"<x>", 0, "<<x>"},
        {"<0DH>", 0, "<<0DH>"},
        {"{3}", 0, "{3}"},
        {"{x}", 0, "{{x}"},
        {"<12>{3}", 1, "<<12>{{3}"},
        {"\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", 0, "\xE9{9}"},
        {nullptr, 0, ""},
    };
    for (const auto& [text, escapeAll, expected] : cases) {
        DynStr coded;
        coded.BinaryToText(text, escapeAll);
        EXPECT_STREQ(coded, expected);
    }
}

TEST(LiteralCoding, Reads)
{
    const struct {
        const char* coded;
        const char* text;
        int closed;
        const char* rest;
    } cases[] = {
        {"a{5}", "aaaaa", 0, ""},  {"{5}", "{5}", 0, ""},    {"<65,42H>", "AB", 0, ""},    {"<<65>", "<65>", 0, ""},
        {"<x", "<x", 0, ""},       {"it''s", "it's", 0, ""}, {"abc'def", "abc", 1, "def"}, {"<65", "A", 0, ""},
        {"<13,>", "\r", 0, ""},    {"a<256>b", "a", 0, ""},  {"ab<0>cd'e", "ab", 1, "e"},  {"a{0}{1}", "a", 0, ""},
        {"<65;>'", "A", 0, ";>'"}, {"a{2x", "aa", 0, "x"},
    };
    for (const auto& [coded, text, closed, rest] : cases) {
        SCOPED_TRACE(coded);
        char decoded[16];
        const char* cursor = coded;
        EXPECT_EQ(_TextToBinary(sizeof decoded, decoded, &cursor), closed);
        EXPECT_STREQ(decoded, text);
        EXPECT_STREQ(cursor, rest);
    }
}

TEST(LiteralCoding, EveryByteSurvivesAloneAndInRuns)
{
    for (const unsigned run : {1, 2, 9, 40}) {
        std::string bytes;
        for (int byte = 1; byte < 256; ++byte)
            bytes.append(run, static_cast<char>(byte));
        DynStr coded;
        coded.BinaryToText(bytes.c_str(), 0);
        DynStr decoded;
        const char* cursor = coded;
        decoded.TextToBinary(cursor);
        EXPECT_EQ(decoded.view(), bytes);
    }
}

TEST(LiteralCoding, ReadsNumbers)
{
    const struct {
        const char* text;
        long value;
        const char* rest;
    } cases[] = {{"0FFH", 255, ""},  {"17o,", 15, ","},     {"101B1", 5, "1"}, {"1B3H", 435, ""},
                 {"-12 ", -12, " "}, {"FFH", 0, "FFH"},     {"+x", 0, "+x"},   {"12AB", 12, "B"},
                 {"19O", 19, "O"},   {"4294967297", 1, ""}, {"", 0, ""}};
    for (const auto& [text, value, rest] : cases) {
        const char* cursor = text;
        EXPECT_EQ(Wsl$StrToLong(&cursor), value) << text;
        EXPECT_STREQ(cursor, rest);
    }
}
