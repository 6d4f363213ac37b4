#include "ufo_tools.h"

#include <morvane/dynstr.h>
#include <morvane/ufo_values.h>

namespace {

using Serialisation = BalancedStack;
namespace T = TypeCode;

TEST_F(Serialisation, EncodesNumbersAndTexts)
{
    MemoryStream stream;
    stream.put_unsigned(0x01020304);
    stream.put_long(-2);
    stream.put_real(1.0);
    EXPECT_EQ(stream.put_string(""), 1u);
    stream.put_string("de");
    EXPECT_EQ(stream.Written(), "04 03 02 01 FE FF FF FF 00 00 00 00 00 00 F0 3F 00 64 65 00");

    EXPECT_EQ(stream.get_unsigned(), 0x01020304u);
    EXPECT_EQ(stream.get_long(), -2);
    EXPECT_EQ(stream.get_real(), 1.0);
    char* empty = nullptr;
    EXPECT_EQ(stream.get_string(empty), 0u);
    EXPECT_STREQ(empty, "");
    ::operator delete(empty);
    DynStr text;
    text.cat("abc");
    EXPECT_EQ(stream.get_string(text), 5u);
    EXPECT_EQ(text.view(), "abcde");
}

TEST_F(Serialisation, ViewsReadWhatTheyWroteIntoACopy)
{
    const struct {
        VarUfoPtr value;
        const char* bytes;
    } cases[] = {
        {Variable(T::Short, "-2"), "02 FE FF"},
        {Variable(T::Date, "80542"), "04 04 07 E5 07"},
        {Variable(T::Bfloat4, "10"), "0D 00 00 20 84"},
        {Variable(T::Ulong, "1"), "07 04 00 01 00 00 00"},
        {Variable(T::Decimal, "1.5", 3, 2), "0A 03 02 00 01 50"},
        {Variable(T::String, "ab", 5), "12 05 00 00 00 02 00 00 00 61 62"},
        {Variable(T::Cstring, "ab", 5), "13 05 00 00 00 02 00 00 00 61 62"},
        {Variable(T::Pstring, "ab", 5), "14 05 00 00 00 02 00 00 00 61 62"},
        {Variable(T::AString, "ab"), "2B 02 00 00 00 02 00 00 00 61 62"},
        {Variable(T::BString, "ab"), "2A 04 00 00 00 61 00 62 00"},
        {Variable(T::Variant, "A"), "2D 07 00 00 00 08 02 00 00 00 41 00"},
        {PicturedVariable("@D6", "80542"), "06 0A 00 00 00 05 00 00 00 38 30 35 34 32 03 40 44 36"},
        {PicturedVariable("@S3", "a"), "12 03 00 00 00 01 00 00 00 61 03 40 53 33"},
    };
    for (const auto& [value, bytes] : cases) {
        SCOPED_TRACE(bytes);
        MemoryStream stream;
        value->ToMem(stream);
        EXPECT_EQ(stream.Written(), bytes);

        const std::string text = TextOf(*value);
        value->Clear(0);
        const UfoPtr view{value->Clone(CloneView)};
        view->FromMem(stream);
        EXPECT_TRUE(stream.AllRead());
        EXPECT_EQ(TextOf(*view), text);
        EXPECT_TRUE(value->Cleared());
    }
}

TEST_F(Serialisation, ViewsTakeTheStoredDeclaration)
{
    MemoryStream stream;
    Variable(T::Decimal, "1.5", 3, 2)->ToMem(stream);
    Variable(T::String, "ab", 5)->ToMem(stream);
    PicturedVariable("@D6", "80542")->ToMem(stream);
    const VarUfoPtr views[] = {Variable(T::Decimal, "0", 8, 0), Variable(T::String, "", 2),
                               PicturedVariable("@T1", "0")};
    for (const VarUfoPtr& view : views)
        view->FromMem(stream);
    EXPECT_EQ(Hex(*views[0]), "00 01 50");
    EXPECT_EQ(views[0]->Real(), 1.5);
    EXPECT_EQ(TextOf(*views[1]), "ab   ");
    EXPECT_EQ(std::string(views[2]->Address(), views[2]->Size()), " 4/07/2021");
}

TEST_F(Serialisation, GroupsAndArraysKeepTheirMembers)
{
    DeclaredRecord record{Declare::Short("N").Dim(2), Declare::String("S", 4)};
    record.Set("N", 7, 2);
    const VarUfoPtr group = record.View();
    const VarUfoPtr array = record.View("N");
    MemoryStream stream;
    group->ToMem(stream);
    array->ToMem(stream);
    group->Clear(1);
    group->FromMem(stream);
    array->FromMem(stream);
    EXPECT_EQ(Hex(*UfoPtr{group->Designate(1)}), "00 00 07 00");
    EXPECT_EQ(UfoPtr(array->Select(2))->Long(), 7);
    EXPECT_EQ(record.Get("N", 2), "32767");
}

TEST_F(Serialisation, HeldValuesTakeTheStoredKind)
{
    const struct {
        const char *bytes, *text;
        int type;
        bool writtenAlike;
    } cases[] = {
        {"06 01 00 00 00", "1", T::Long, true},
        {"09 00 00 00 00 00 00 04 40", "2.5", T::Real, true},
        {"0A 03 02 00 01 25", "1.25", T::Decimal, false},
        {"12 02 00 00 00 02 00 00 00 61 62", "ab", T::String, true},
        {"13 09 00 00 00 02 00 00 00 61 62", "ab", T::String, false},
        {"2A 02 00 00 00 61 00", "a", T::BString, true},
        {"2D 09 00 00 00 03 04 00 00 00 07 00 00 00", "7", T::Variant, true},
        {"18", "", T::Array, true},
    };
    ValueUfo value;
    for (const auto& [bytes, text, type, writtenAlike] : cases) {
        SCOPED_TRACE(bytes);
        MemoryStream in{bytes};
        value.FromMem(in);
        EXPECT_TRUE(in.AllRead());
        EXPECT_EQ(value.Type(), type);

        MemoryStream out;
        value.ToMem(out);
        EXPECT_EQ(out.Written() == bytes, writtenAlike);
        value.FromMem(out);
        EXPECT_EQ(TextOf(value), text);
    }
}

TEST_F(Serialisation, ReadsTheOlderForm)
{
    for (const auto& [bytes, text] : {std::pair{"06 00 05 00 00 00", "5"},
                                      {"09 00 00 00 00 00 00 00 04 40", "2.5"},
                                      {"A0 00 61 62 00", "ab"},
                                      {"32 08 61 00", "a"},
                                      {"26 00 6E 00 05 00 00 00", "5"},
                                      {"12 00", "unchanged"}}) {
        MemoryStream stream{bytes};
        ValueUfo value{"unchanged"};
        value.OldFromMem(stream);
        EXPECT_TRUE(stream.AllRead()) << bytes;
        EXPECT_EQ(TextOf(value), text);
    }
    MemoryStream stream{"FF FF 20 34 32"};
    const VarUfoPtr pictured = PicturedVariable("@N3", "0");
    pictured->OldFromMem(stream);
    EXPECT_EQ(pictured->Long(), 42);
}

} // namespace
