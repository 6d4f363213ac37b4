// Assignment, comparison and arithmetic between the kinds of value.
#include "ufo_tools.h"

#include "support/faults.h"

#include <morvane/decimal.h>
#include <morvane/ufo_values.h>
#include <morvane/variant.h>

namespace {

using AnyValues = BalancedStack;
using Value = std::shared_ptr<Ufo>;
namespace T = TypeCode;

// The value comes from a library call, so it is held by a UfoPtr first and then handed on to
// shared ownership.
Value HeldLong(long number)
{
    return Value{UfoPtr{Mor$Long2Ufo(number)}};
}

Value HeldReal(double number)
{
    return Value{UfoPtr{Mor$Real2Ufo(number)}};
}

Value Text(const char* text)
{
    return NewUfo<ValueUfo>(text);
}

// Goes through the stack: the variant is pushed, and Mor$Stack2Ufo takes it off again as a held
// value, which leaves the stack as it was.
Value HeldVariant(int number)
{
    Mor$PushVariantLong(number);
    return Value{UfoPtr{Mor$Stack2Ufo()}};
}

TEST_F(AnyValues, ConvertOnAssignment)
{
    // Integers wrap to the width of the target: 258 into a Byte gives 258 - 256 = 2, and 40000
    // into a Short gives 40000 - 65536 = -25536. Fractions are cut, so -2.5 becomes -2, yet
    // 2.9999999999999996 counts as 3. A decimal target rounds, 2.675 to 2.68. In five bytes a
    // String keeps five characters, but a Cstring or Pstring keeps four, since one byte goes to
    // the terminator or the length.
    const struct {
        Value to, from;
        const char* text;
    } cases[] = {
        {Variable(T::Byte), HeldLong(258), "2"},
        {Variable(T::Short), HeldLong(40000), "-25536"},
        {Variable(T::Ushort), HeldLong(-1), "65535"},
        {Variable(T::Long), HeldReal(-2.5), "-2"},
        {Variable(T::Long), HeldReal(2.9999999999999996), "3"},
        {Variable(T::Long), Variable(T::String, "12.9", 6), "12"},
        {Variable(T::Long), Variable(T::Decimal, "7.99", 3, 2), "7"},
        {Variable(T::Long), Held(*Variable(T::BString, "2.9")), "2"},
        {Variable(T::Long), Variable(T::Ulong, "4294967295"), "-1"},
        {Variable(T::Ulong), HeldReal(-5.7), "5"},
        {Variable(T::Date), HeldLong(80542), "80542"},
        {Variable(T::Time), HeldLong(4320001), "4320001"},
        {Variable(T::Real), Variable(T::Cstring, "1e3", 8), "1000"},
        {Variable(T::Real), Variable(T::Ulong, "4294967295"), "4294967295"},
        {Variable(T::Sreal), HeldReal(0.1), "0.100000001490116"},
        {Variable(T::Bfloat4), Variable(T::Pdecimal, "-10.25", 3, 2), "-10.25"},
        {Variable(T::Bfloat8), Text("0.1"), "0.1"},
        {Variable(T::Decimal, nullptr, 3, 2), Text("2.675"), "2.68"},
        {Variable(T::Pdecimal, nullptr, 3, 2), Variable(T::Bfloat8, "-1.25"), "-1.25"},
        {Variable(T::String, nullptr, 5), HeldLong(-42), "-42  "},
        {Variable(T::String, nullptr, 5), Text("abcdefg"), "abcde"},
        {Variable(T::Cstring, nullptr, 5), Text("abcdefg"), "abcd"},
        {Variable(T::Pstring, nullptr, 5), Variable(T::AString, "abcdefg"), "abcd"},
        {Variable(T::AString), Variable(T::String, "ab", 5), "ab"},
        {Variable(T::BString, "old"), Variable(T::Real, "2.5"), "2.5"},
        {Variable(T::Variant, "old"), Variable(T::Ushort, "40000"), "-25536"},
        {Variable(T::Variant), Variable(T::BString, "wide"), "wide"},
        {PicturedVariable("@N9.2", "0"), HeldReal(3.14159), "00003.14"},
        {PicturedVariable("@D6", "0"), Variable(T::Date, "80542"), "80542"},
        {PicturedVariable("@S4", ""), Variable(T::Decimal, "1.5", 3, 2), "1.5 "},
        {HeldLong(0), Variable(T::String, "abc", 5), "abc  "},
        {Text("old"), Variable(T::Decimal, "-1234567890123456789.25", 11, 2), "-1234567890123456789.25"},
        {Text("old"), PicturedVariable("@D6", "80542"), "80542"},
        {Text("old"), HeldVariant(7), "7"},
    };
    for (const auto& [to, from, text] : cases) {
        SCOPED_TRACE(testing::Message{} << from->Type() << " to " << to->Type());
        Mor$AssignUfo(to.get(), from.get());
        EXPECT_EQ(TextOf(*to), text);

        // Neither a value itself nor a view of it may be spoilt by being its own source.
        Mor$AssignUfo(to.get(), to.get());
        // The clone reads the very storage that is being written, and the temporary UfoPtr keeps
        // it alive until the call has returned.
        Mor$AssignUfo(to.get(), UfoPtr{Mor$CloneUfo(to.get(), CloneView)}.get());
        EXPECT_EQ(TextOf(*to), text);

        // The copy is taken before the clear, so it shows whether it has storage of its own.
        const UfoPtr copy{Mor$CloneUfo(to.get(), CloneCopy)};
        Mor$ClearUfo(to.get(), 0);
        EXPECT_EQ(TextOf(*copy), text);
        EXPECT_TRUE(to->Cleared());
    }
}

TEST_F(AnyValues, CompareByTheKindsOfBothSides)
{
    // The sign is that of left against right. A number on one side can make the comparison
    // numeric: the String "10" is above the held long 9, but below the text "9", because '1' sorts
    // before '9'. Long -1 is below Ulong 4294967295 although their bits are the same, and the
    // reals 1 and 1.0000000000000002 count as equal. A null side equals another null and the
    // number 0, and is below a text such as "A".
    const struct {
        Value left, right;
        int sign;
    } cases[] = {
        {Variable(T::Long, "7"), Variable(T::String, "007", 3), 0},
        {Variable(T::Byte, "2"), HeldReal(2.5), -1},
        {Variable(T::Short, "2"), Variable(T::Decimal, "1.99", 3, 2), 1},
        {Variable(T::Long, "-1"), Variable(T::Ulong, "4294967295"), -1},
        {Variable(T::Real, "1"), HeldReal(1.0000000000000002), 0},
        {Variable(T::Real, "10"), Text("9"), 1},
        {Variable(T::String, "10", 4), HeldLong(9), 1},
        {Variable(T::String, "10", 4), Text("9"), -1},
        {Variable(T::String, "abc", 5), Variable(T::Pstring, "abc", 9), 0},
        {Variable(T::String, "9", 4), Variable(T::Decimal, "10", 3, 2), -1},
        {Variable(T::Decimal, "10", 3, 2), Variable(T::String, "9", 4), -1},
        {Variable(T::Decimal, "1.5", 3, 2), Variable(T::Pdecimal, "1.5", 5, 4), 0},
        {Variable(T::AString, "b"), Variable(T::BString, "a"), 1},
        {Variable(T::Variant, "ab"), Variable(T::String, "ac", 2), -1},
        {Variable(T::Variant, "12"), HeldLong(12), 0},
        {PicturedVariable("@N4", "10"), PicturedVariable("@N6.2", "9.5"), 1},
        {PicturedVariable("@N4", "10"), Text("9"), -1},
        {PicturedVariable("@E10.2", "1234"), HeldLong(1230), 0},
        {PicturedVariable("@S3", "abc"), Text("abd"), -1},
        {PicturedVariable("@S3", "abc"), HeldLong(0), 0},
        {Held(*Variable(T::BString, "abc")), Held(*Variable(T::BString, "xyz")), -1},
        {Held(*Variable(T::Variant, "xyz")), Held(*Variable(T::Variant, "abc")), 1},
        {Variable(T::String, "abc", 3), Held(*Variable(T::BString, "xyz")), -1},
        {Variable(T::Long, "5"), HeldVariant(7), -1},
        {Variable(T::Decimal, "10", 3, 2), HeldVariant(7), 1},
        {nullptr, nullptr, 0},
        {nullptr, HeldLong(0), 0},
        {nullptr, Text("A"), -1},
        {Held(*Variable(T::BString, "abc")), nullptr, 1},
        {PicturedVariable("@S3", "abc"), nullptr, 1},
        {Variable(T::String, "0", 3), nullptr, 1},
        {Variable(T::Decimal, "-0.01", 3, 2), nullptr, 1},
    };
    for (const auto& row : cases) {
        // Both functions must give the same sign here, because no row depends on upper or lower
        // case.
        EXPECT_EQ(Sign(Mor$Ufodistinct(row.left.get(), row.right.get())), row.sign) << "row " << &row - cases;
        EXPECT_EQ(Sign(Mor$Ufodistincti(row.left.get(), row.right.get())), row.sign) << "row " << &row - cases;
    }

    // These two differ in case and in padding, so the exact comparison has to tell them apart
    // while the one without case does not.
    const Value upper = Variable(T::String, "ABC", 5);
    const Value lower = Held(*Variable(T::BString, "abc"));
    EXPECT_NE(Mor$Ufodistinct(upper.get(), lower.get()), 0);
    EXPECT_EQ(Mor$Ufodistincti(upper.get(), lower.get()), 0);
    EXPECT_EQ(upper->DistinctU(*lower), 0);
    // Comparing without regard to case must not change the operand itself.
    EXPECT_EQ(TextOf(*lower), "abc");
    // A null value counts as 0 here, which is below 2.5, and the text "3" is compared as a number.
    EXPECT_EQ(Mor$UfoRealDiff(nullptr, 2.5), -1);
    EXPECT_EQ(Mor$UfoRealDiff(Text("3").get(), 2.5), 1);
}

TEST_F(AnyValues, OrderSortKeysExactly)
{
    // Sort keys are compared within one type and without tolerance: the reals 1 and
    // 1.0000000000000002, equal to Mor$Ufodistinct, are in strict order here. The String "10" is
    // the low key and "9" the high one, since strings are ordered as text.
    const struct {
        uint8_t type;
        const char *low, *high;
    } cases[] = {
        {T::Byte, "1", "200"},     {T::Short, "-1", "1"},         {T::Ushort, "1", "40000"},
        {T::Long, "-1", "1"},      {T::Ulong, "1", "4294967295"}, {T::Date, "73417", "73418"},
        {T::Time, "6000", "6001"}, {T::Sreal, "-2", "-1"},        {T::Real, "1", "1.0000000000000002"},
        {T::Bfloat8, "-2", "1"},   {T::Decimal, "-2", "-1"},      {T::Pdecimal, "9", "10"},
        {T::String, "10", "9"},    {T::Cstring, "a", "ab"},       {T::Pstring, "ab", "b"},
        {T::AString, "ab", "b"},   {T::BString, "ab", "b"},       {T::Variant, "ab", "b"},
    };
    for (const auto& [type, lowText, highText] : cases) {
        const VarUfoPtr low = Variable(type, lowText, 6);
        const VarUfoPtr high = Variable(type, highText, 6);
        EXPECT_LT(low->CompareFast(*high), 0) << int{type};
        EXPECT_GT(high->CompareFast(*low), 0) << int{type};
        // The same value declared with size 7 instead of 6 must still compare equal, so spare room
        // in a string does not count.
        EXPECT_EQ(low->CompareFast(*Variable(type, lowText, 7)), 0) << int{type};
        // Values that compare equal have to hash equal, or a lookup by hash would miss them.
        EXPECT_EQ(low->Hash(), Variable(type, lowText, 6)->Hash()) << int{type};
    }
    // The two dates use different pictures, so their order has to come from the dates and not from
    // the characters shown.
    EXPECT_LT(PicturedVariable("@D6", "73417")->CompareFast(*PicturedVariable("@D2", "73418")), 0);
}

TEST_F(AnyValues, ClearToTheirExtremes)
{
    // The bytes are in storage order. The highest date reads 0x1F, 0x0C, 0x270F, which is day 31,
    // month 12, year 9999, and the highest time reads 99, 59, 59, 23 from hundredths up to hours.
    // A DECIMAL has its sign in the first half-byte and a PDECIMAL in the last. Bytes left at 55
    // are filler that the clear did not touch: a Cstring cleared to zero gets a terminator and
    // nothing more.
    const struct {
        uint8_t type;
        const char *lowest, *zero, *highest;
    } cases[] = {
        {T::Byte, "00", "00", "FF"},
        {T::Short, "00 80", "00 00", "FF 7F"},
        {T::Ushort, "00 00", "00 00", "FF FF"},
        {T::Long, "00 00 00 80", "00 00 00 00", "FF FF FF 7F"},
        {T::Ulong, "00 00 00 00", "00 00 00 00", "FF FF FF FF"},
        {T::Date, "00 00 00 00", "00 00 00 00", "1F 0C 0F 27"},
        {T::Time, "00 00 00 00", "00 00 00 00", "63 3B 3B 17"},
        {T::Sreal, "FF FF 7F FF", "00 00 00 00", "FF FF 7F 7F"},
        {T::Real, "E3 FF FF FF FF FF EF FF", "00 00 00 00 00 00 00 00", "E3 FF FF FF FF FF EF 7F"},
        {T::Bfloat4, "FF FF FF FF", "00 00 00 00", "FF FF 7F FF"},
        {T::Bfloat8, "FF FF FF FF FF FF FF FF", "00 00 00 00 00 00 00 00", "FF FF FF FF FF FF 7F FF"},
        {T::Decimal, "89 99 99", "00 00 00", "09 99 99"},
        {T::Pdecimal, "99 99 9D", "00 00 0F", "99 99 9F"},
        {T::String, "00 00 00", "20 20 20", "FF FF FF"},
        {T::Cstring, "00 55 55", "00 55 55", "FF FF 00"},
        {T::Pstring, "02 00 00", "00 55 55", "02 FF FF"},
        {T::Any, "00 00 00 00", "00 00 00 00", "00 00 00 00"},
    };
    for (const auto& [type, lowest, zero, highest] : cases) {
        for (const auto& [mode, bytes] : {std::pair{-1, lowest}, {0, zero}, {1, highest}}) {
            // The storage is as long as the expected dump and starts as the letter U, 0x55, so
            // both a missing write and an untouched tail show up. The places and the size are the
            // same for every type and matter just where a type uses them.
            const GuardedBytes storage{"UUUUUUUU", Unhex(bytes).size()};
            Mor$ClearUfo(UfoPtr{Mor$Mem2Ufo(storage.data(), type, 2, 3, false)}.get(), mode);
            EXPECT_EQ(Hex(storage.data(), storage.size()), bytes) << int{type};
        }
    }

    short number = 5;
    // Clears raw storage by type code, without a view; mode -1 gives the lowest Short.
    Mor$ClearType(&number, T::Short, -1);
    EXPECT_EQ(number, -32768);
    const Value held = Text("abc");
    Mor$ClearUfo(held.get(), 1);
    // A held text cleared to its highest turns into the largest long. A StrValueUfo stays text
    // instead and becomes empty.
    EXPECT_EQ(TextOf(*held), "2147483647");
}

TEST_F(AnyValues, AddAndDivideInTheCommonKind)
{
    // The last column checks the kind of the result as well as its text. A held 7 divided by 2
    // changes into the DECIMAL 3.5, while a Long variable cannot change its type and keeps 3. A
    // Long wraps when 1 is added to 2147483647, two texts are added as numbers, and division by 0
    // gives 0.
    const struct {
        Value left, right;
        void (MOR_CDECL Ufo::*operation)(const Ufo&);
        const char* text;
        int type;
    } cases[] = {
        {Variable(T::Long, "2147483647"), HeldLong(1), &Ufo::Add, "-2147483648", T::Long},
        {Text("1.5"), Text("2"), &Ufo::Add, "3.5", T::Real},
        {HeldLong(1), Variable(T::Decimal, "99999999999999999.01", 10, 2), &Ufo::Add, "100000000000000000.01",
         T::Decimal},
        {HeldLong(7), HeldLong(2), &Ufo::Divide, "3.5", T::Decimal},
        {Variable(T::Long, "7"), HeldLong(2), &Ufo::Divide, "3", T::Long},
        {Variable(T::Long, "7"), HeldLong(0), &Ufo::Divide, "0", T::Long},
        {HeldLong(1), HeldReal(8), &Ufo::Divide, "0.125", T::Real},
    };
    for (const auto& [left, right, operation, text, type] : cases) {
        (*left.*operation)(*right);
        EXPECT_EQ(TextOf(*left), text);
        EXPECT_EQ(left->Type(), type) << text;
    }
}

TEST_F(AnyValues, HashOnlyTheBytesThatCount)
{
    // The constants pin the hash down to its bits, so a changed algorithm fails here. The sizes 4
    // and 9 leave room behind "ab", and the Cstring value is the one that the group test for
    // storage expects for its field C.
    EXPECT_EQ(Text("abc")->Hash(), 0x5AA5A55Au);
    EXPECT_EQ(Variable(T::Byte, "65")->Hash(), 0x15696B9Bu);
    EXPECT_EQ(Variable(T::Long, "1")->Hash(), 0x25A558F1u);
    EXPECT_EQ(Variable(T::String, "ab", 4)->Hash(), 0x2A5A5D1Au);
    EXPECT_EQ(Variable(T::Cstring, "ab", 9)->Hash(), 0x56968B9Du);
    EXPECT_EQ(Variable(T::Pstring, "ab", 9)->Hash(), 0x5696A175u);
}

TEST_F(AnyValues, NeverReadPastADamagedString)
{
    // The Cstring fills its four bytes without a terminator, and the length byte of the Pstring
    // claims octal 377, that is 255 characters. Four bytes leave room for three characters, so
    // both must read as "abc".
    for (const auto& [type, damaged, sound] :
         {std::tuple{T::Cstring, "abcd", "61 62 63 00"}, {T::Pstring, "\377abc", "03 61 62 63"}}) {
        const GuardedBytes storage{damaged, 4};
        const GuardedBytes out{"....", 4};
        const VarUfoPtr view{Mor$Mem2Ufo(storage.data(), type, 0, 4, false)};
        const VarUfoPtr intact = Variable(type, "abc", 4);
        // Both conversions write to the text in place. They leave plain ASCII letters alone, so
        // "abc" must still be there after the pair.
        view->OEMANSITRANS();
        view->ANSIOEMTRANS();
        EXPECT_EQ(TextOf(*view), "abc");
        // The text is no number, and it converts to 0 without an error.
        EXPECT_EQ(view->Real(), 0);
        EXPECT_EQ(view->Hash(), intact->Hash());
        EXPECT_EQ(view->CompareFast(*intact), 0);
        // CopyOut writes the repaired form: the Cstring gets its terminator in the fourth byte,
        // and the Pstring gets the true length 3.
        EXPECT_EQ(Hex(out.data(), view->CopyOut(out.data())), sound);
    }
}

TEST_F(AnyValues, SliceWithoutCopying)
{
    const Value text = Variable(T::String, "hello", 5);
    // Positions count from 1 and both ends belong to the slice, so 2 to 3 covers "el". The slice
    // refers to the text itself, and writing 12 through it gives "h12lo".
    const UfoPtr slice{Mor$SelectUfo2(text.get(), 2, 3)};
    Mor$AssignLong2Ufo(slice.get(), 12);
    EXPECT_EQ(TextOf(*text), "h12lo");
    // The temporary AString lives until the end of the whole expression, so the slice can still
    // read its eighth character.
    EXPECT_EQ(TextOf(*UfoPtr{Mor$SelectUfo(Variable(T::AString, "interned").get(), 8)}), "d");
}

// With the copy flag a view starts from the variable's value but leaves the variable alone.
TEST_F(AnyValues, ViewTheirVariableOrACopyOfIt)
{
    for (const char copy : {0, 1}) {
        // Four characters with no terminator, so the view has to rely on the size it is given.
        char text[4] = {'a', 'b', 'c', 'd'};
        long number = 5;
        unsigned char amount[3] = {0x00, 0x12, 0x34}; // DECIMAL(5,2) 12.34
        char pictured[] = "  1.50";
        const VarUfoPtr views[] = {VarUfoPtr{Mor$Mem2Ufo(text, T::String, 0, sizeof text, copy)},
                                   VarUfoPtr{Mor$Mem2Ufo(&number, T::Long, 0, 0, copy)},
                                   VarUfoPtr{Mor$Mem2Ufo(amount, T::Decimal, 2, sizeof amount, copy)},
                                   VarUfoPtr{Mor$Picture2Ufo(pictured, "@N6.2", copy)}};
        std::string before;
        for (const VarUfoPtr& view : views) {
            // Each view is read before its own assignment, because the second half of the loop
            // body overwrites what it shows.
            before += TextOf(*view) + '|';
            view->Assign(7L);
        }
        EXPECT_EQ(before, "abcd|5|12.34|001.50|") << int{copy}; // DEFORMAT reads blank digits as zeros
        EXPECT_EQ(std::string(text, sizeof text), copy ? "abcd" : "7   ");
        EXPECT_EQ(number, copy ? 5 : 7);
        // The digits of 7.00 in DECIMAL(5,2) are 00700, which the three bytes store as 00 07 00
        // behind a zero sign half-byte.
        EXPECT_EQ(Hex(amount, sizeof amount), copy ? "00 12 34" : "00 07 00");
        EXPECT_STREQ(pictured, copy ? "  1.50" : "  7.00");
        // The view reads back its new value in both modes, even when the variable has kept "
        // 1.50".
        EXPECT_EQ(views[3]->Real(), 7) << int{copy};
        EXPECT_EQ(Mor$AddressUfo(views[0].get()) == text, !copy);
        EXPECT_EQ(Mor$AddressUfo(views[1].get()) == reinterpret_cast<char*>(&number), !copy);
    }
    EXPECT_EQ(Mor$AddressUfo(nullptr), nullptr);
}

TEST_F(AnyValues, TakeTheTopOfTheDecimalStack)
{
    // The 1 stays underneath to show that Mor$DStack2Ufo takes just the top entry.
    Mor$DPushLong(1);
    Mor$DPushCString("-12.75");
    const UfoPtr held{Mor$DStack2Ufo()};
    // The new entry may reuse the place of the one just taken, so the held value must not depend
    // on the stack any more.
    Mor$DPushLong(3);
    EXPECT_EQ(TextOf(*held), "-12.75");
    EXPECT_EQ(held->Real(), -12.75);
    // The entries left are 3 and 1. The compiler may call the two pops in either order, which
    // makes no difference to the sum.
    EXPECT_EQ(Mor$DPopLong() + Mor$DPopLong(), 4);
}

// Compiled code reads a held value's kind and cell at fixed offsets; a DECIMAL is a block of its own, which a copy
// does not share.
TEST_F(AnyValues, HoldADecimalInABlockOfItsOwn)
{
    // The double aligns the union to 8 bytes, so the cell starts at offset 8 and kind at 16, and
    // padding brings the size to 24. The decimal pointer and the real share the cell, so kind has
    // to be read before either of them is used.
    struct Layout {
        const void* table;
        union {
            const uint8_t* decimal;
            double real;
        } cell;
        int8_t kind;
    };
    static_assert(sizeof(Layout) == 24);
    const auto layoutOf = [](const Ufo& value) {
        Layout layout;
        // Copies the bytes out, so the later checks work on a snapshot taken at this moment.
        std::memcpy(&layout, &value, sizeof layout);
        return layout;
    };
    const auto decimalText = [](const uint8_t* block) {
        Mor$DPushDec(block, 32, 31);
        char text[DecDigitsSize];
        Mor$DPopPict(text, sizeof text, nullptr);
        return std::string{text};
    };

    Mor$DPushCString("-12.75");
    const UfoPtr held{Mor$DStack2Ufo()};
    const Layout layout = layoutOf(*held);
    EXPECT_EQ(layout.kind, T::Decimal);
    EXPECT_EQ(decimalText(layout.cell.decimal), "-12.75");

    const UfoPtr copy{held->AClone(1)};
    const Layout copied = layoutOf(*copy);
    EXPECT_EQ(copied.kind, T::Decimal);
    EXPECT_NE(copied.cell.decimal, layout.cell.decimal);
    // Assigning a real replaces the kind and the contents of the cell. The pointer saved in layout
    // must not be followed after this, but the block of the copy has to remain readable.
    held->Assign(2.5);
    EXPECT_EQ(layoutOf(*held).kind, T::Real);
    EXPECT_EQ(layoutOf(*held).cell.real, 2.5);
    EXPECT_EQ(decimalText(copied.cell.decimal), "-12.75");
    EXPECT_EQ(TextOf(*copy), "-12.75");

    // Free leaves a usable object behind, whose kind is then Long.
    copy->Free();
    EXPECT_EQ(layoutOf(*copy).kind, T::Long);
}

// What compiled code reads of a value at a fixed offset.
template <typename Field>
Field FieldAt(const void* object, size_t offset)
{
    Field field;
    // A memcpy reads the field whatever its alignment and type, where a cast pointer could not be
    // used freely.
    std::memcpy(&field, static_cast<const char*>(object) + offset, sizeof field);
    return field;
}

TEST_F(AnyValues, LayOutTheirFieldsAsCompiledCodeReadsThem)
{
    // The address follows the 4-byte table pointer. Bit 0 of the flags is set when the view has
    // storage of its own, as the view with the copy flag shows.
    constexpr size_t address = 4, flags = 8;
    char text[6] = "abc";
    const UfoPtr view{Mor$Mem2Ufo(text, T::String, 0, sizeof text, false)};
    const UfoPtr copy{Mor$Mem2Ufo(text, T::String, 0, sizeof text, true)};
    EXPECT_EQ(FieldAt<char*>(view.get(), address), text);
    EXPECT_EQ(FieldAt<uint8_t>(view.get(), flags) & 1, 0);
    EXPECT_EQ(FieldAt<unsigned>(view.get(), 12), sizeof text);
    EXPECT_NE(FieldAt<char*>(copy.get(), address), text);
    EXPECT_EQ(FieldAt<uint8_t>(copy.get(), flags) & 1, 1);
    EXPECT_STREQ(FieldAt<char*>(copy.get(), address), "abc");

    uint8_t amount[5] = {};
    const UfoPtr decimal{Mor$Mem2Ufo(amount, T::Decimal, 2, sizeof amount, false)};
    // A DECIMAL view packs its size and its places into two neighbouring bytes, where a String
    // view has a 4-byte size.
    EXPECT_EQ(FieldAt<uint8_t>(decimal.get(), 12), sizeof amount);
    EXPECT_EQ(FieldAt<uint8_t>(decimal.get(), 13), 2);

    // The picture holder follows the fields of the view of the picture's class.
    const struct {
        const char* picture;
        unsigned width;
        uint8_t type;
        size_t holder;
    } pictures[] = {
        {"@s5", 5, T::String, 12}, {"@t1", 5, T::Long, 12}, {"@e12.2", 12, T::Real, 12}, {"@n-9.4", 9, T::Decimal, 16}};
    for (const auto& row : pictures) {
        SCOPED_TRACE(row.picture);
        char shown[10] = {};
        const UfoPtr pictured{Mor$Picture2Ufo(shown, row.picture, false)};
        ASSERT_EQ(pictured->Type(), row.type);
        EXPECT_EQ(FieldAt<char*>(pictured.get(), address), shown);
        // Within the holder the width comes first, the pointer to the picture is at 4, and the
        // type code is at 8.
        EXPECT_EQ(FieldAt<unsigned>(pictured.get(), row.holder), row.width);
        EXPECT_STREQ(FieldAt<const char*>(pictured.get(), row.holder + 4), row.picture);
        EXPECT_EQ(FieldAt<uint8_t>(pictured.get(), row.holder + 8), row.type);
    }

    // A node with a fixed result. It lives on the stack of the test, so Release has nothing to
    // free, and it is declared before the values that refer to it so that it outlives them.
    struct Constant final : UfoExpression {
        int ResultKind() const override { return 1; }
        void EvaluateAndPush() override { Mor$PushLong(1); }
        long EvaluateLong() override { return 1; }
        double EvaluateReal() override { return 1; }
        void Release() override {}
    } node;
    const ComputedUfo computed{&node};
    const UfoPtr clone{computed.AClone(0)};
    EXPECT_EQ(FieldAt<uint8_t>(&computed, 4), 2); // owns its node
    // The clone shares the node without owning it, which keeps the node from being released twice.
    EXPECT_EQ(FieldAt<uint8_t>(clone.get(), 4), 0);
    EXPECT_EQ(FieldAt<UfoExpression*>(&computed, 8), &node);
    EXPECT_EQ(FieldAt<UfoExpression*>(clone.get(), 8), &node);
}

TEST_F(AnyValues, AreHeldOrReferredToByAnAny)
{
    long variable = 5;
    const UfoPtr view{Mor$Mem2Ufo(&variable, T::Long, 0, 0, false)};
    Ufo* any = nullptr;
    // Stores the value, not a reference: the variable changes to 6 afterwards, and the any still
    // gives 5.
    Mor$AssignRefUfo(&any, view.get());
    variable = 6;
    EXPECT_EQ(Mor$Ufo2Long(any), 5);
    // Assigning null leaves an empty text behind, as the next check shows.
    Mor$AssignRefUfo(&any, nullptr);
    EXPECT_TRUE(Mor$IsUfoString(any) && !Mor$UfoCompareN(any));

    // A view is taken by reference: the any gets an object of its own, but writing through it
    // reaches the variable. The real 2.9999999999999996 is cut to 2 on this path, where
    // Mor$AssignUfo makes it 3.
    Mor$RefAssignAny(&any, view.get());
    EXPECT_NE(any, view.get());
    Mor$AssignReal2RefUfo(&any, 2.9999999999999996);
    EXPECT_EQ(variable, 2);

    Ufo* temporary = Mor$Real2Ufo(1.5);
    // A temporary is taken over as it is, with no copy, so the any now owns it and the test must
    // not free it separately.
    Mor$RefAssignAny(&any, temporary);
    // Assigning the any to itself must not free the value that it is about to keep.
    Mor$RefAssignAny(&any, any);
    EXPECT_EQ(any, temporary);
    EXPECT_EQ(Mor$Ufo2Real(any), 1.5);

    Mor$RefAssignAny(&any, nullptr);
    Mor$PushUfo(any);
    EXPECT_EQ(Pop(), "");
    // The any refers to nothing at this point, so the call has to supply the value that receives
    // the 9.
    Mor$AssignLong2RefUfo(&any, 9);
    EXPECT_EQ(TextOf(*any), "9");
    // The any is a raw pointer with no UfoPtr around it, so the test has to release it by hand.
    Mor$FreeUpUfo(any);
    Mor$FreeUfo(any);
}

// With the copy flag a view starts from the variable's bytes but never writes them back.
TEST_F(AnyValues, ViewAPrivateCopyWhenAskedTo)
{
    using namespace std::literals;
    // The sv suffix keeps the zero bytes: a view made from a plain pointer would end at the first
    // one. For -5 the DECIMAL holds the sign F and the digits 00500, hence F0 05 00.
    const struct {
        const char* picture; // null: by type code, places and size
        uint8_t type;
        unsigned places, size;
        std::string_view stored, read, assigned, written;
    } cases[] = {
        {nullptr, T::String, 0, 4, "abcd", "abcd", "xy", "xy  "},
        {nullptr, T::Decimal, 2, 3, "\x00\x12\x34"sv, "12.34", "-5", "\xF0\x05\x00"sv},
        {"@N6.2", 0, 0, 0, "  1.50", "001.50", "2", "  2.00"},
    };
    for (const auto& row : cases) {
        for (const char copy : {0, 1}) {
            // Fresh storage for each pass, so a write made without the copy flag cannot reach the
            // pass with it.
            std::string storage{row.stored};
            const UfoPtr view{row.picture ? Mor$Picture2Ufo(storage.data(), row.picture, copy)
                                          : Mor$Mem2Ufo(storage.data(), row.type, row.places, row.size, copy)};
            EXPECT_EQ(TextOf(*view), row.read) << row.read;
            // Mor$Stack2UfoC takes the new value from the stack, so it has to be pushed right
            // before.
            Push(row.assigned);
            Mor$Stack2UfoC(view.get());
            EXPECT_EQ(storage, copy ? row.stored : row.written) << row.read << " copy " << int{copy};
            EXPECT_EQ(Mor$AddressUfo(view.get()) == storage.data(), !copy);
        }
    }
}

TEST_F(AnyValues, StayTextInATextValue)
{
    // Unlike a ValueUfo, this one does not take on the kind of what it is given: 42 + 1 is
    // computed as a number but kept as the text "43".
    StrValueUfo value;
    value.Assign(42);
    EXPECT_TRUE(Mor$IsUfoString(&value));
    value.Add(*HeldLong(1));
    EXPECT_EQ(TextOf(value), "43");
    EXPECT_EQ(value.Type(), T::String);
    value.Clear(1);
    EXPECT_EQ(TextOf(value), "");
}

TEST_F(AnyValues, FollowTheirExpressionWhenComputed)
{
    // Each evaluation reads variable again, so a result that was stored too early would show, and
    // Release counts its calls.
    struct Successor final : UfoExpression {
        int ResultKind() const override { return 1; }
        void EvaluateAndPush() override { Mor$PushLong(variable + 1); }
        long EvaluateLong() override { return variable + 1; }
        double EvaluateReal() override { return variable + 1; }
        void Release() override { ++releases; }
        long variable = 9;
        int releases = 0;
    } node;
    {
        const ComputedUfo computed{&node};
        // The node gives 10 here. Compared as text "10" would be below "9", so a positive result
        // shows that the numbers were compared.
        EXPECT_GT(computed.Distincts(*Text("9")), 0);
        node.variable = 20;
        // The clone is destroyed at the end of this line and must not release the node, as the
        // count of 0 below confirms.
        EXPECT_EQ(UfoPtr(computed.Clone(CloneCopy))->Long(), 21);
        EXPECT_EQ(computed.Type(), T::Long);
        EXPECT_EQ(node.releases, 0);
    }
    // The inner block ends the life of computed, which owns the node and has to release it exactly
    // once.
    EXPECT_EQ(node.releases, 1);
}

} // namespace
