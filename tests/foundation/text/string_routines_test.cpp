#include <morvane/string_routines.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace std::string_view_literals;

namespace {

template <class Character>
std::basic_string<Character> Taken(Character* heapText)
{
    std::basic_string<Character> text = heapText;
    std::free(heapText);
    return text;
}

} // namespace

TEST(StringRoutines, MakeHeapTexts)
{
    EXPECT_EQ(Taken(_makestring("abcdef", 3)), "abc");
    EXPECT_EQ(Taken(_makestring("abcdef", kWholeText)), "abcdef");
    EXPECT_EQ(Taken(_makestring(nullptr, 5)), "");
    EXPECT_EQ(Taken(_makestringW("\x80uro", 2)), L"\u20ACu");
    EXPECT_EQ(Taken(_makestringW(nullptr, kWholeText)), L"");
    EXPECT_EQ(Taken(_strdupW(L"abc")), L"abc");
    EXPECT_EQ(_strdupW(nullptr), nullptr);
}

TEST(StringRoutines, CopyWithinTheirLimits)
{
    const auto copied = [](auto copy, const char* source) {
        std::string target = "#####";
        copy(target.data(), source, 4);
        return target;
    };
    EXPECT_EQ(copied(_copystring, "abcdef"), "abc\0#"sv);
    EXPECT_EQ(copied(_copystring, nullptr), "\0####"sv);
    EXPECT_EQ(copied(_strcpyn, "ab"), "ab\0\0#"sv);
    EXPECT_EQ(copied(_strcpyn, "abcdef"), "abcd#");
    std::wstring wide = L"#####";
    _strcpyW(wide.data(), L"a");
    _strcpynW(wide.data() + 2, nullptr, 2);
    EXPECT_EQ(wide, L"a\0\0\0#"sv);
    for (const auto& [source, copied] : {std::pair{L"abcdef", L"abc\0#"sv}, {nullptr, L"\0####"sv}}) {
        wide = L"#####";
        _copystringW(wide.data(), source, 4);
        EXPECT_EQ(wide, copied);
    }
}

TEST(StringRoutines, CompareSearchAndChangeCase)
{
    EXPECT_EQ(_strcmpW(nullptr, nullptr), 0);
    EXPECT_EQ(_strcmpW(L"", nullptr), 1);
    EXPECT_EQ(_strcmpW(L"ab", L"abc"), -1);
    EXPECT_EQ(_strcmpW(L"\xF000", L"a"), 1);
    wchar_t wide[] = L"abab";
    EXPECT_EQ(_strchrW(wide, 0), wide + 4);
    EXPECT_EQ(_strrchrW(wide, 0), nullptr);
    EXPECT_EQ(_strrchrW(wide, 'a'), wide + 2);
    EXPECT_STREQ(_strupcaseW(wide, 3), L"ABAb");
    char narrow[] = "abab";
    EXPECT_STREQ(_strupcase(narrow, 1), "Abab");
    EXPECT_STREQ(_strupcase(narrow, kWholeText), "ABAB");
}

TEST(StringRoutines, Hash)
{
    EXPECT_EQ(_strhash(""), 0x12121212U);
    EXPECT_EQ(_strhash("abc"), 0xFB7B3CD8U);
    EXPECT_EQ(_strhashW(nullptr), 0x7B7B7B7BU);
    EXPECT_EQ(_strhashW(L""), 0xC9090908U);
    EXPECT_EQ(_strhashW(L"abc"), 0x77B7B650U);
}
