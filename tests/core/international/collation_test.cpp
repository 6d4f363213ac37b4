#include "foundation/os/system_function.h"
#include "locale_fixture.h"
#include "support/records.h"

#include <morvane/collation.h>

using namespace std::string_literals;

namespace {

using Collation = LocaleFixture;

int Compare(std::string_view left, std::string_view right)
{
    return Mor$comparestr(left.data(), left.size(), right.data(), right.size());
}

std::string Converted(std::string text, auto convert, auto... more)
{
    convert(text.data(), text.size(), more...);
    return text;
}

template <typename Function>
Function* Export(const char* name)
{
    Function* function;
    FindFunction(function, GetModuleHandleA("MorRUN.dll"), name);
    return function;
}

} // namespace

TEST_F(Collation, ComparesByCodeAtFirst)
{
    EXPECT_EQ(Compare("ab", "ab  "), 0);
    EXPECT_EQ(Compare("ab", "ab \t"), ' ' - '\t');
    EXPECT_EQ(Compare("\xE9", "a"), 0xE9 - 'a');
    EXPECT_EQ(Mor$isfcompare("a\0x", "a\0y", 3), -1);
    EXPECT_EQ(Mor$isfcompare("abc", "ABD", 2), 32);
    EXPECT_EQ(Mor$isficompare("abc", "ABD", 2), 0);
    EXPECT_EQ(CollatedCompare("abc", "ABC"), 32);
    EXPECT_EQ(CollatedCompareNoCase("abc", "ABC"), 0);
    EXPECT_EQ(CollatedCompareNoCase("ab", "ABC"), -'C');
    EXPECT_EQ(_striequ("\xE9t\xE9", "\xC9T\xC9"), 1);
}

TEST_F(Collation, ASequenceReordersOnlyItsOwnCharacters)
{
    Locale("MORCOLSEQ", "C,BAB");
    EXPECT_EQ(Converted("C,BAD", Mor$isfconvert), ",ABCD");
    EXPECT_LT(Compare("B", "A"), 0);
    EXPECT_LT(Mor$isfoemcompare("B", "A", 1), 0);
    EXPECT_LT(Export<int(const char*, const char*)>("_strcmp")("B", "A"), 0);
    EXPECT_LT(Export<int(const char*, const char*)>("_stricmp")("b", "A"), 0);
    for (const char* name : {"_strncmp", "_strnicmp", "_memicmp"}) {
        const auto compare = Export<int(const char*, const char*, unsigned)>(name);
        EXPECT_LT(compare("xB", "xA", 2), 0) << name;
        EXPECT_EQ(compare("xB", "xA", 1), 0) << name;
    }

    Push("BDxyz", "BD");
    EXPECT_EQ(Mor$CollationVal(), unsigned{'B' << 8 | 'D'});
    Mor$CollationChar(Mor$CollationVal());
    EXPECT_EQ(Pop(), "BDxy");

    Locale("morcolseq", "");
    EXPECT_EQ(tables.weights, saved.weights);
}

TEST_F(Collation, TheOrderOfWindowsIsAPermutation)
{
    Locale("MORCOLSEQ", "windows");
    EXPECT_LT(Compare("a", "B"), 0);
    EXPECT_LT(Compare("\xE9", "f"), 0);
    EXPECT_TRUE(std::ranges::is_permutation(tables.weights, saved.weights));
    EXPECT_TRUE(std::ranges::is_permutation(tables.oemWeights, saved.weights));
}

TEST_F(Collation, ADigraphSortsAsTwoCharacters)
{
    Locale("MORDIGRAPH", "\xDFss,\xC6"
                         "AE");
    EXPECT_EQ(Compare("\xDF", "ss"), 0xDF - 's');
    EXPECT_EQ(Compare("x\xDF"
                      "a",
                      "xssb"),
              -1);
    EXPECT_EQ(Compare("\xDF", "s"), 's' - ' ');
    EXPECT_EQ(CollatedCompare("\xDF", "ss"), 0);
    EXPECT_EQ(CollatedCompareNoCase("\xC6s", "aeS"), 0);
    EXPECT_EQ(Mor$isficompare("\xDF", "ss", 1), 1);
    EXPECT_EQ(Mor$isfoemcompare("\xE1"
                                "a",
                                "st", 2),
              -1);
    EXPECT_EQ(Converted("a\xDF\xC6xyz", Mor$isfconvert), "assAEx");
    EXPECT_EQ(Converted("\xDF\xE9 ", Mor$isfoemconvert), "ss\x82");
}

TEST_F(Collation, ADriverCanKeepItsOwn)
{
    Locale("MORCOLSEQ", "BA");
    Locale("MORCASE", "\xC9,\xE9");
    ColSeqInfo kept;
    Mor$AccessColSeqInfo(&kept, false);
    tables = saved;

    EXPECT_EQ(Converted("AB", Mor$isfxconvert, false, &kept), "BA");
    EXPECT_EQ(Converted("AB", Mor$isfxconvert, true, nullptr), "AB");
    EXPECT_EQ(Converted("A\xC9", Mor$isfxlower, &kept), "a\xE9");
    EXPECT_EQ(Converted("A\xC9", Mor$isfxlower, nullptr), "a\xC9");
    Mor$AccessColSeqInfo(&kept, true);
    EXPECT_GT(Compare("A", "B"), 0);
}

TEST_F(Collation, CasePairs)
{
    Locale("MORCASE", "\xC0\xC9X,\xE0\xE9y");
    EXPECT_EQ(Converted("\xE0\xE9\xF6y\0z"s, Mor$isfupper), "\xC0\xC9\xF6Y\0Z"s);
    char text[] = "\xC9X\0Z";
    Mor$isflower(text, -1);
    EXPECT_EQ(std::string(text, 4), "\xE9x\0Z"s);

    Push("", "1", "\xE9", "\xE9");
    EXPECT_EQ(Mor$IsLower(), 1);
    EXPECT_EQ(Mor$IsAlpha(), 1);
    EXPECT_EQ(Mor$IsUpper(), 0);
    EXPECT_EQ(Mor$IsAlpha(), 0);

    Locale("MORCASE", "lists,of unequal length");
    EXPECT_EQ(Mor$isftoupper(0xF6), 0xD6u);
    Locale("MORCASE", "");
    EXPECT_EQ(Mor$isfisalnum(0xF6), 0u);
}

TEST_F(Collation, TheNextText)
{
    const std::tuple<std::string, std::string, int> cases[] = {
        {"ab ", "ab\1", 0}, {"   ", "\1  ", 0},           {"az", "a{", 0},
        {"a\xFF", "b ", 0}, {"\xFF\xFF", "\xFF\xFF", -1}, {"", "", -1},
    };
    for (auto [text, next, result] : cases) {
        EXPECT_EQ(CollationNextString(text.data(), text.size()), result);
        EXPECT_EQ(text, next);
    }
}

TEST_F(Collation, CodePagesConvertOnlyTextFields)
{
    DeclaredRecord record{Declare::String("Name", 4), Declare::Byte("Code")};
    record.Set("Name", "\xE9");
    record.Set("Code", 0xE9);
    Mor$ANSITOOEMdesc(record.data(), record.descriptor());
    EXPECT_EQ(std::string(record.data(), record.size()), "\x82   \xE9");
    Mor$CONVERTOEMTOANSI(record.View("Name").get());
    EXPECT_EQ(record.Get("Name"), "\xE9");
    Mor$CONVERTANSITOOEM(record.View("Name").get());
    Mor$OEMTOANSIdesc(record.data(), record.descriptor());
    EXPECT_EQ(std::string(record.data(), record.size()), "\xE9   \xE9");
    Mor$CONVERTANSITOOEM(record.View("Name").get());
    EXPECT_EQ(std::string(record.data(), record.size()), "\x82   \xE9");
}
