/*
 * Checks how the library reads, converts, compares, stores and clears OLE variants. The local
 * Variant owns its content and clears it on destruction, so the tables of cases need no cleanup of
 * their own. CountedObject stands in for a COM object and shows through its count whether
 * references are added or released. The later tests move values between variants, the value stack
 * and the language's own data, and settle who owns each copy.
 */
#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/any.h>
#include <morvane/bstring.h>
#include <morvane/variant.h>

#include <gtest/gtest.h>

#include <oleauto.h>

using namespace std::string_literals;

namespace {

struct Variant : VARIANT {
    Variant() : VARIANT{} {}
    // Copies the raw bytes of the value into the union, so the type given must suit the value,
    // which may have at most 8 bytes. An int for VT_I1 works because its low byte comes first.
    Variant(VARTYPE type, auto value) : VARIANT{}
    {
        vt = type;
        std::memcpy(&llVal, &value, sizeof value);
    }
    Variant(const wchar_t* text) : Variant{VT_BSTR, SysAllocString(text)} {}
    // A copy would share the BSTR, and both destructors would free it.
    Variant(const Variant&) = delete;
    ~Variant() { VariantClear(this); }
};

struct CountedObject : IUnknown {
    HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG WINAPI AddRef() override { return ++references; }
    ULONG WINAPI Release() override { return --references; }

    ULONG references = 1;
};

VARTYPE TypeMadeFrom(std::string text)
{
    VARIANT variant;
    // The characters belong to the std::string, so VariantFromText, called with true, must not
    // free them.
    HeapText pair{text.data(), text.size()};
    VariantFromText(&variant, &pair, true);
    // Only a BSTR is released. An interface made from the text carries no added reference, as the
    // count of 1 in the test confirms.
    if (variant.vt == VT_BSTR)
        SysFreeString(variant.bstrVal);
    return variant.vt;
}

} // namespace

TEST(Variant, ReadsAsANumber)
{
    int referenced = 70000;
    const struct {
        Variant variant;
        int asLong;
        double asReal;
        int typeCode, notZero;
    } cases[] = {
        {{VT_R8, -2.7}, -3, -2.7, TypeCode::Real, 1},
        {{VT_R8, -0.0}, 0, 0, TypeCode::Real, 1},
        {{VT_R4, 0.0f}, 0, 0, TypeCode::Sreal, 0},
        {{VT_BOOL, VARIANT_TRUE}, -1, -1, TypeCode::Short, 1},
        {{VT_I1, -5}, -5, -5, TypeCode::Byte, 1},
        {{VT_UI2, 40000}, 40000, 40000, TypeCode::Ushort, 1},
        {{VT_BYREF | VT_I4, &referenced}, 70000, 70000, TypeCode::Long, 1},
        {L"12", 12, 12, TypeCode::String, 1},
        {L"twelve", 0, 0, TypeCode::String, 1},
        {{}, 0, 0, TypeCode::String, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.variant.vt);
        EXPECT_EQ(VariantToLong(&row.variant), row.asLong);
        EXPECT_EQ(VariantToReal(&row.variant), row.asReal);
        EXPECT_EQ(VariantTypeCode(&row.variant), row.typeCode);
        // This looks at the stored bits and not at the number: -0.0 has its sign bit set and
        // counts as not zero, while 0.0f does not. In the same way "twelve" reads as 0 but is not
        // zero.
        EXPECT_EQ(Mor$VariantCompareN(&row.variant), row.notZero);
    }
    // VariantToLong rounds -2.7 to -3, whereas this function cuts it to -2; it also turns a true
    // VT_BOOL into 255 and not -1.
    EXPECT_EQ(Mor$VariantLongVal(&cases[0].variant), -2);
    EXPECT_EQ(Mor$VariantLongVal(&cases[3].variant), 255);
}

TEST(Variant, ChangesTypeOnlyWhenItCan)
{
    Variant number{L"12"}, word{L"word"};
    EXPECT_EQ(Mor$VariantChangeType(&number, VT_I4), 1);
    EXPECT_EQ(number.lVal, 12);
    // The second call returns 0 because the type is already VT_I4, the same answer as for a text
    // that cannot be converted.
    EXPECT_EQ(Mor$VariantChangeType(&number, VT_I4), 0);
    EXPECT_EQ(Mor$VariantChangeType(&word, VT_I4), 0);
    EXPECT_STREQ(word.bstrVal, L"word");
}

TEST(Variant, Compares)
{
    short referenced = 4;
    // A text beside a number is read as a number, so "10" is above 9, but two texts compare as
    // texts and "10" is below "9". A number comes before a text that is no number, and two VT_NULL
    // values are equal whatever their data holds.
    const struct {
        Variant left, right;
        int order;
    } cases[] = {
        {{VT_I2, 5}, {VT_R8, 5.5}, -1},
        {L"10", {VT_I4, 9}, 1},
        {L"10", L"9", -1},
        {{VT_I1, 1}, {VT_I1, 2}, -1},
        {{VT_I8, 1LL}, {VT_I8, 2LL}, -1},
        {{VT_UI1, 5}, {VT_I4, 300}, -1},
        {{VT_I4, 5}, L"word", -1},
        {{VT_BYREF | VT_I2, &referenced}, {VT_I4, 4}, 0},
        {{VT_NULL, 1}, {VT_NULL, 2}, 0},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(VariantCompare(&row.left, &row.right), row.order) << &row - cases;
        EXPECT_EQ(VariantCompare(&row.right, &row.left), -row.order) << &row - cases;
    }
}

TEST(Variant, SurvivesItsImage)
{
    short referenced = 258;
    // An image is one byte of type, four bytes of length with the lowest first, then the data. A
    // reference is stored as its value: 258 becomes type 2, length 2 and the bytes 2 and 1. VT_I8
    // is stored as wide text, so 9 takes two bytes, and its type is kept for reading back.
    const struct {
        Variant variant;
        std::string image;
    } cases[] = {
        {{VT_I4, 7}, "\3\4\0\0\0\7\0\0\0"s},
        {L"AB", "\x08\4\0\0\0A\0B\0"s},
        {{VT_I1, -1}, "\x10\1\0\0\0\xFF"s},
        {{VT_R8, 2.0}, "\5\x08\0\0\0\0\0\0\0\0\0\0\x40"s},
        {{VT_BYREF | VT_I2, &referenced}, "\2\2\0\0\0\2\1"s},
        {{VT_I8, 9LL},
         "\x14\2\0\0\0"
         "9\0"s},
        {{}, "\0\0\0\0\0"s},
    };
    for (const auto& row : cases) {
        HeapText image;
        image.text = static_cast<char*>(VariantToImage(&row.variant, &image.length));
        EXPECT_EQ(std::string(image.text, image.length), row.image);
        Mor$freestr(&image);

        // The target already holds a text, so restoring must also cope with a variant that is in
        // use.
        Variant restored{L"replaced"};
        VariantFromImage(&restored, row.image.data());
        EXPECT_EQ(restored.vt, row.image[0]);
        EXPECT_EQ(VariantCompare(&restored, &row.variant), 0);
    }
}

TEST(Variant, OnlyTheTextOfALiveInterfaceNamesIt)
{
    CountedObject object;
    const std::string text = "`" + std::to_string(reinterpret_cast<uintptr_t>(&object));
    EXPECT_EQ(TypeMadeFrom(text), VT_BSTR);

    // The variant takes over the object's first reference, so clearing it must bring the count to
    // 0. Until its push has written the text, the same characters give a plain BSTR.
    Variant variant{VT_UNKNOWN, &object};
    Mor$PushVariant(&variant);
    EXPECT_EQ(Pop(), text);
    EXPECT_EQ(TypeMadeFrom(text), VT_UNKNOWN);
    EXPECT_EQ(TypeMadeFrom(text + "x"), VT_BSTR);
    EXPECT_EQ(TypeMadeFrom("`"), VT_BSTR);
    EXPECT_EQ(object.references, 1u);

    Mor$ClearVariant(&variant);
    EXPECT_EQ(object.references, 0u);
    EXPECT_EQ(TypeMadeFrom(text), VT_BSTR);
}

TEST(Variant, TheSafeClearProcedureBelongsToItsThread)
{
    static int calls;
    Mor$SetSafeVariantClear([](VARIANT* variant) { ++calls, VariantClear(variant); });
    Variant variant{L"text"};
    Mor$AssignLong2Variant(&variant, 1);
    Mor$AssignLong2Variant(&variant, 2);
    // The temporary TestThread is destroyed at the end of this statement, so the other thread has
    // finished before the procedure is reset.
    TestThread{[&] { Mor$ClearVariant(&variant); }};
    Mor$SetSafeVariantClear(nullptr);
    Mor$ClearVariant(&variant);
    // The first assignment replaces a text and accounts for the one call. Overwriting a number,
    // clearing on another thread and clearing after the reset must not add to it.
    EXPECT_EQ(calls, 1);
}

TEST(Variant, IsMadeFromTheLanguagesValues)
{
    uint16_t number = 40000;
    uint8_t decimal[] = {0x01, 0x25};
    // The views refer to the memory of number and decimal, so those two must outlive them.
    const UfoPtr numberView{Mor$Mem2Ufo(&number, TypeCode::Ushort, 0, sizeof number, false)};
    const UfoPtr decimalView{Mor$Mem2Ufo(decimal, TypeCode::Decimal, 2, sizeof decimal, false)};

    Variant variant;
    Ufo2Variant(&variant, numberView.get());
    EXPECT_EQ(variant.vt, VT_I2);
    // The 16 bits are kept and read as signed: 40000 - 65536 = -25536.
    EXPECT_EQ(variant.iVal, -25536);
    Ufo2Variant(&variant, decimalView.get());
    EXPECT_STREQ(variant.bstrVal, L"1.25");
    // A decimal has no variant type that could refer to it, so the result is empty.
    Mor$RefAssignVariant(&variant, decimalView.get());
    EXPECT_EQ(variant.vt, VT_EMPTY);

    Mor$MakeRefVariant(numberView.get());
    Mor$Stack2Variant(&variant);
    EXPECT_EQ(Mor$VariantType(&variant), unsigned{VT_BYREF | VT_I2});
    // The reference leads to the original variable and not to a copy.
    EXPECT_EQ(Mor$VariantRef(&variant), &number);
}

TEST(Variant, TemporariesAndBStringsHoldTheirOwnValues)
{
    uint8_t byte = 200;
    const UfoPtr byteView{Mor$Mem2Ufo(&byte, TypeCode::Byte, 0, sizeof byte, false)};
    VARIANT* made = Mor$Ufo2VariantTmp(byteView.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::pair(made->vt, made->bVal), std::pair(VARTYPE{VT_UI1}, uint8_t{200}));

    const Variant text{L"abc"};
    VARIANT* clone = Mor$CloneVariantTmp(&text);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->vt, VT_BSTR);
    EXPECT_NE(clone->bstrVal, text.bstrVal);
    EXPECT_STREQ(clone->bstrVal, L"abc");
    for (VARIANT* temporary : {made, clone}) {
        // The content goes first, while the variant that points to it still exists.
        VariantClear(temporary);
        Mor$FreeVariantTmp(temporary);
    }

    Variant held{VT_I4, 5};
    const BSTR own = SysAllocString(L"own");
    // With 1 the text is copied. With 0 below, the variant takes the BSTR itself, so held frees
    // own and the test must not.
    VariantSetBString(&held, text.bstrVal, 1);
    EXPECT_EQ(held.vt, VT_BSTR);
    EXPECT_NE(held.bstrVal, text.bstrVal);
    EXPECT_STREQ(held.bstrVal, L"abc");
    VariantSetBString(&held, own, 0);
    EXPECT_EQ(held.bstrVal, own);

    const StackMark mark;
    Push("popped");
    BSTR temporary = nullptr;
    Mor$Stack2BStringTmp(&temporary);
    ASSERT_NE(temporary, nullptr);
    EXPECT_STREQ(temporary, L"popped");
    Mor$FreeBStringTmp(temporary);
    EXPECT_TRUE(mark.Reached());
}
