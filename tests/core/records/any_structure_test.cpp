// Arrays and records as ANY values.
#include "ufo_tools.h"

#include <morvane/ufo_structures.h>

#include <oaidl.h>

using namespace Declare;

namespace {

using AnyStructures = BalancedStack;

TEST_F(AnyStructures, DeepAssignConvertsFieldByField)
{
    DeclaredRecord from{Long("Id"), Decimal("Amount", 4, 2)};
    from.Set("Id", 4711);
    from.Set("Amount", "1234.50");
    DeclaredRecord to{String("Id", 6), Real("Amount")};

    // After the leading mark come the number of pairs and then the pairs, target field before
    // source field. Here Id goes to Id and Amount to Amount.
    const uint8_t shortMap[] = {0, 2, 1, 1, 2, 2};
    Mor$DeepAssign(to.View().get(), from.View().get(), shortMap);
    EXPECT_EQ(TextOf(*to.View("Id")), "4711  ");
    EXPECT_EQ(to.View("Amount")->Real(), 1234.5);

    // The same map in 32-bit entries, with one pair. Source number 0 stands for the source value
    // itself, so the plain Id view lands in field 2, Amount.
    const uint32_t longMap[] = {0xFFFFFF01, 1, 2, 0};
    Mor$DeepAssign(to.View().get(), from.View("Id").get(), longMap);
    EXPECT_EQ(to.Get("Amount"), "4711");
}

TEST_F(AnyStructures, ArraysTakeOneValueOrAnotherArray)
{
    short grid[2][3] = {};
    // The dimensions are wrapped from the inside out: three shorts make a row, and two rows make
    // the grid.
    const UfoPtr array{Mor$ArrayOfUfo(Mor$ArrayOfUfo(Mor$Mem2Ufo(grid, TypeCode::Short, 0, 0, false), 3), 2)};
    EXPECT_TRUE(array->Cleared());
    // Sets the very last element, so Cleared has to look through both dimensions to notice it.
    grid[1][2] = 1;
    EXPECT_FALSE(array->Cleared());
    Mor$AssignLong2Ufo(array.get(), 5);
    const UfoPtr copy{array->Clone(CloneCopy)};

    double pair[] = {7, 8};
    const UfoPtr shorter{Mor$ArrayOfUfo(Mor$Mem2Ufo(pair, TypeCode::Real, 0, 0, false), 2)};
    // Row 2 takes 7 and 8 from the shorter array, converted from double to short, and its third
    // element keeps the 5.
    Mor$AssignUfo(UfoPtr{Mor$DesignateUfo(array.get(), 2)}.get(), shorter.get());
    EXPECT_EQ(Hex(*array), "05 00 05 00 05 00 07 00 08 00 05 00");
    EXPECT_EQ(Hex(*copy), "05 00 05 00 05 00 05 00 05 00 05 00");
}

TEST_F(AnyStructures, ArrayElementsNeverShareAString)
{
    DeclaredRecord record{FieldDeclaration{TypeCode::BString, "B"}.Dim(2).Dim(2),
                          FieldDeclaration{TypeCode::Variant, "V"}.Dim(2)};
    const auto* strings = reinterpret_cast<const BSTR*>(record.AddressOf("B"));
    const auto* variants = reinterpret_cast<const VARIANT*>(record.AddressOf("V"));
    record.Set("B", "text", 3);
    // The source is element 3 of the target itself, so its text must survive while the elements
    // around it, and the element itself, are replaced.
    record.View("B")->Assign(*record.View("B", 3));
    record.View("V")->Assign(*record.View("B", 4));
    // Four distinct pointers are required because each element owns its BSTR; a shared one would
    // be freed twice.
    EXPECT_EQ(std::set(strings, strings + 4).size(), 4u);
    EXPECT_NE(variants[0].bstrVal, variants[1].bstrVal);
    EXPECT_EQ(record.Get("V", 2), "text");

    record.View("B")->Clear(1);
    EXPECT_EQ(std::set(strings, strings + 4).size(), 4u);
    EXPECT_STREQ(strings[3], L"\xFFFF");
    record.View("B")->Clear(0);
    EXPECT_TRUE(record.View("B")->Cleared());
}

TEST_F(AnyStructures, ClearReachesEveryElementOfEveryGroup)
{
    // One outer element takes 1 + 2 * (2 + 1) = 7 bytes, and there are two of them, hence 14 bytes
    // in the dumps below.
    DeclaredRecord record(Group("", {Byte("A"), Group("G", {Short("N"), String("S", 1)}).Dim(2)}).Dim(2));
    const VarUfoPtr group = record.View();
    Mor$CLEAR(record.data(), record.descriptor(), 1);
    EXPECT_EQ(Hex(*group), "FF FF 7F FF FF 7F FF FF FF 7F FF FF 7F FF");
    Mor$CLEAR(record.data(), record.descriptor(), 0);
    EXPECT_EQ(Hex(*group), "00 00 00 20 00 00 20 00 00 00 20 00 00 20");
    EXPECT_TRUE(group->Cleared());
    // Offset 11 is 7 for the first outer element, 1 for A and 3 for the first G, which is the N of
    // the last inner group.
    record.data()[11] = 1;
    EXPECT_FALSE(group->Cleared());

    DeclaredRecord withHandle{Group("G", {FieldDeclaration{TypeCode::BString, "B"}})};
    withHandle.Set("B", "text");
    Mor$CLEAR(withHandle.data(), withHandle.descriptor(), 0);
    EXPECT_EQ(Hex(*withHandle.View()), "00 00 00 00");
}

TEST_F(AnyStructures, DimensionedGroupsAreIndexedByTheirFirstDimension)
{
    DeclaredRecord record(Group("", {String("S", 5)}).Dim(3).Dim(2));
    const VarUfoPtr group = record.View();
    for (const unsigned n : {2, 3}) {
        const UfoPtr row{group->Select(n)};
        // A row holds two strings of 5 bytes, so row 2 starts at 10 and row 3 at 20.
        EXPECT_EQ(row->Address(), record.data() + (n - 1) * 10);
        EXPECT_EQ(row->Max(), 2);
    }
    EXPECT_EQ(group->Max(), 3);
    EXPECT_EQ(group->Size(), 30u);
}

TEST_F(AnyStructures, GroupsFollowTheirStorage)
{
    DeclaredRecord record{Long("A"), Long("B"), Cstring("C", 16)};
    // Fills C with dots first, so that stale bytes remain behind the terminator once "ab" is
    // stored. The hash and CopyOut must not let them through.
    std::memset(record.AddressOf("C"), '.', 16);
    record.Set("C", "ab");
    record.Set("A", 3);
    record.Set("B", 3);
    GroupUfo copy{record.data(), record.descriptor(), true};
    record.Set("A", 4);
    EXPECT_EQ(UfoPtr(copy.Designate(1))->Long(), 3);
    EXPECT_EQ(copy.Hash(), 0x56968B9Du); // That of C, since A and B cancel out.

    char out[24];
    EXPECT_EQ(copy.CopyOut(out), sizeof out);
    EXPECT_EQ(Hex(out + 8, 16), "61 62 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

    // The view now reads the live record, where A is 4, so its hash has to follow the new storage.
    copy.SetAddress(record.data());
    EXPECT_EQ(copy.Hash(), record.View()->Hash());
}

TEST_F(AnyStructures, CodePageConversionTouchesEachTextOnce)
{
    // T and U lie over the two bytes of S, which would be converted twice if the overlay were
    // visited as well. N and the reference are not text and must keep their 0x82 bytes, and P has
    // a length of 1, so its last byte stays as it is.
    DeclaredRecord record{String("S", 2), Group("G", {String("T", 1), String("U", 1)}).Over("S"), Byte("N"),
                          FieldDeclaration{TypeCode::Any, "Reference"}, Pstring("P", 3)};
    std::memset(record.data(), 0x82, record.size());
    *record.AddressOf("P") = 1;
    record.View()->OEMANSITRANS();
    EXPECT_EQ(Hex(*record.View()), "E9 E9 82 82 82 82 82 01 E9 82");
    record.View()->ANSIOEMTRANS();
    EXPECT_EQ(Hex(*record.View()), "82 82 82 82 82 82 82 01 82 82");
}

} // namespace
