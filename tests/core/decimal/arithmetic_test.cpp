#include "decimals.h"

#include <morvane/exceptions.h>
#include <morvane/int64.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <thread>
#include <vector>

namespace {

// Runs some work, noting each long exception and resuming after it.
class Resuming final : public CPPEH {
public:
    explicit Resuming(std::function<void()> work) : CPPEH(catchLong), work(std::move(work)) { _ProtectedRun(this); }

    void MOR_CDECL Body() override { work(); }
    bool MOR_CDECL CatchLong(int code) override
    {
        codes.push_back(code);
        return Continue();
    }

    std::function<void()> work;
    std::vector<int> codes;
};

} // namespace

TEST(DecimalArithmetic, AgreesWithTheReferenceTable)
{
    const struct {
        const char *a, *b, *sum, *difference, *product, *quotient;
    } rows[] = {
#include "reference_table.inc"
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " and " + row.b);
        EXPECT_EQ(Apply(row.a, Mor$DecAdd, row.b), row.sum);
        EXPECT_EQ(Apply(row.a, Mor$DecSub, row.b), row.difference);
        EXPECT_EQ(Apply(row.b, Mor$DecSubR, row.a), row.difference);
        EXPECT_EQ(Apply(row.a, Mor$DecMul, row.b), row.product);
        EXPECT_EQ(Apply(row.a, Mor$DecDivide, row.b), row.quotient);
        EXPECT_EQ(Apply(row.b, Mor$DecDivideR, row.a), row.quotient);
        EXPECT_EQ(Apply(row.product, Mor$DecDivide, row.b), row.a);
    }
}

// Operands that fill the whole entry, where the digits that products and quotients keep are decided by fixed rules.
TEST(DecimalArithmetic, AgreesWithTheWideReferenceTable)
{
    const struct {
        const char *a, *b, *sum, *difference, *product, *reversedProduct, *quotient;
    } rows[] = {
#include "wide_reference_table.inc"
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " and " + row.b);
        EXPECT_EQ(Apply(row.a, Mor$DecAdd, row.b), row.sum);
        EXPECT_EQ(Apply(row.a, Mor$DecSub, row.b), row.difference);
        EXPECT_EQ(Apply(row.a, Mor$DecMul, row.b), row.product);
        EXPECT_EQ(Apply(row.b, Mor$DecMul, row.a), row.reversedProduct);
        EXPECT_EQ(Apply(row.a, Mor$DecDivide, row.b), row.quotient);
        EXPECT_EQ(Apply(row.b, Mor$DecDivideR, row.a), row.quotient);
    }
}

struct Quotient {
    const char *a, *b, *quotient;
};

// Each quotient, from the dividend's side and from the divisor's.
void ExpectQuotients(std::span<const Quotient> rows)
{
    for (const Quotient& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(Apply(row.a, Mor$DecDivide, row.b), row.quotient);
        EXPECT_EQ(Apply(row.b, Mor$DecDivideR, row.a), row.quotient);
    }
}

// Every quotient that fits into 32 integer and 32 decimal places is given, wherever the dividend's leading digit
// stands.
TEST(DecimalArithmetic, DividesWhereverTheLeadingDigitStands)
{
    const Quotient rows[] = {
#include "division_walk_table.inc"
    };
    ExpectQuotients(rows);
}

// Quotients of 60 to 63 digits by divisors of many decimals. When the dividend or the divisor reaches the 31st integer
// digit, the dividend is first rounded to 31 decimal places, and the quotient is that of the rounded dividend, cut off
// after its 32nd decimal place; otherwise it is the exact quotient cut off there.
TEST(DecimalArithmetic, LongQuotientsOfTheWidestNumbersComeFromARoundedDividend)
{
    const Quotient rows[] = {
#include "long_division_table.inc"
    };
    ExpectQuotients(rows);
}

TEST(DecimalArithmetic, RoundsAndOverflowsByFixedRules)
{
    const struct {
        const char* a;
        void (*operation)();
        const char *b, *result;
    } rows[] = {
        {"2", Mor$DecDivide, "3", "0.66666666666666666666666666666667"},
        {"2", Mor$DecDivide, "12", "0.16666666666666666666666666666666"},
        {"1.99999999999999999999999999999999", Mor$DecDivide, "-2", "-1"},
        {"10", Mor$DecDivide, "25", "0.4"},
        {"12.5", Mor$DecDivide, "0.01", "1250"},
        {"1", Mor$DecDivide, "0", "0"},
        {"1", Mor$DecDivide, "4e-30", "0"},
        {"9e30", Mor$DecDivide, "0.3", "30000000000000000000000000000000"},
        {"9e31", Mor$DecDivide, "0.3", "0"},
        {"50000000000000000000000000000000", Mor$DecDivide, "25", "2000000000000000000000000000000"},
        {"90000000000000000000000000000000", Mor$DecDivide, "3", "30000000000000000000000000000000"},
        {"12345678901234567890123456789012", Mor$DecDivide, "12", "1028806575102880657510288065751"},
        {"30000000000000000000000000000000", Mor$DecDivide, "0.5", "60000000000000000000000000000000"},
        {"90000000000000000000000000000000", Mor$DecDivide, "0.5", "0"},
        {"90000000000000000000000000000000", Mor$DecDivide, "1.5", "60000000000000000000000000000000"},
        {"90000000000000000000000000000000", Mor$DecDivide, "0.75", "0"},
        {"99999999999999999999999999999999.99999999999999999999999999999999", Mor$DecDivide, "0.2", "0"},
        {"19999999999999999999999999999999.99999999999999999999999999999999", Mor$DecDivide, "0.2",
         "99999999999999999999999999999999.99999999999999999999999999999995"},
        // Rounding the last decimal place carries up into the top cell.
        {"29999999999999999999999999999999.99999999999999999999999999999999", Mor$DecDivide, "3",
         "10000000000000000000000000000000"},
        {"0.0000000000000000000000000000005", Mor$DecDivide, "10", "0.00000000000000000000000000000005"},
        {"0.00000000000000000000000000000005", Mor$DecDivide, "10", "0"},
        {"0.00000000000000000000000000000009", Mor$DecDivide, "2", "0.00000000000000000000000000000005"},
        {"0.00000000000000000000000000000009", Mor$DecDivide, "20", "0"},
        {"0.0000000000000000000000000000001", Mor$DecDivide, "20", "0.00000000000000000000000000000001"},
        // The first estimate of a quotient limb is one too high here.
        {"500000000000", Mor$DecDivide, "500000000001", "0.99999999999800000000000399999999"},
        {"0.1", Mor$DecMul, "0.1", "0.01"},
        {"19e-32", Mor$DecMul, "0.5", "0.00000000000000000000000000000009"},
        {"9e-32", Mor$DecMul, "0.99", "0.00000000000000000000000000000008"},
        {"1e15", Mor$DecMul, "9e15", "9000000000000000000000000000000"},
        {"2e15", Mor$DecMul, "5e15", "0"},
        {"999.99", Mor$DecAdd, "0.01", "1000"},
        {"9e31", Mor$DecAdd, "2e31", "10000000000000000000000000000000"},
        {"1.50", Mor$DecSub, "1.5", "0"},
        {"0", Mor$DecSub, "7", "-7"},
        {"2.5", Mor$DRound, "1", "3"},
        {"-2.5", Mor$DRound, "0", "-3"},
        {"1234.5678", Mor$DRound, "0.05", "1234.57"},
        {"995", Mor$DRound, "25", "1000"},
        {"0.004", Mor$DRound, "0.01", "0"},
        {"0.005", Mor$DRound, "0.01", "0.01"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Apply(row.a, row.operation, row.b), row.result) << row.a << " and " << row.b;
}

// Factors of up to sixteen digits are multiplied in one step and longer ones limb by limb; both give the exact
// product, wherever the factors' digits lie, until the product needs the top cell.
TEST(DecimalArithmetic, MultipliesShortAndLongFactorsExactly)
{
    const struct {
        const char *a, *b, *product;
    } rows[] = {
        {"99999999.99999999", "99999999.99999999", "9999999999999998.0000000000000001"},
        {"12345678901234567", "0.9876543210987654", "12193263113702178.2470659995035818"},
        {"0.9876543210987654", "12345678901234567", "12193263113702178.2470659995035818"},
        {"1234567890123456", "7654321098765432", "9449779049230292854747665172992"},
        {"9999999999999999", "9999999999999999", "0"},
        {"99999999999999.99", "99999999999999.99", "9999999999999998000000000000.0001"},
        {"7", "0.5", "3.5"},
        {"2.5", "0.4", "1"},
        {"1.25", "8", "10"},
        {"-0.001", "123", "-0.123"},
        {"-3", "-4", "12"},
        // Digits from 10 to the 20th and 21st up, and a product in the highest cells.
        {"1234500000000000000000000", "0.0001", "123450000000000000000"},
        {"12345000000000000000000000", "0.0003", "3703500000000000000000"},
        {"12345678901234560000000000", "12345", "152407406035740643200000000000"},
        {"12345678901234560000000000000000", "0.0000000000000003", "3703703670370368"},
        {"0.0000000000000001", "0.0000000000000003", "0.00000000000000000000000000000003"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Apply(row.a, Mor$DecMul, row.b), row.product) << row.a << " times " << row.b;
}

// A product that comes to a power of ten divides as one: its digits move, and those below the last decimal place
// are dropped, where a division by its one digit would round them.
TEST(DecimalArithmetic, APowerOfTenWorkedOutAsAProductDividesByMovingTheDigits)
{
    const struct {
        const char *dividend, *a, *b, *quotient;
    } rows[] = {
        {"0.00000000000000000000000000000015", "0.0000000000000001", "100000000000000000",
         "0.00000000000000000000000000000001"},
        {"0.0000000000000000000000000000015", "0.0000000000000001", "1000000000000000000",
         "0.00000000000000000000000000000001"},
        {"0.0000000000000000000000000000015", "0.1", "1000", "0.00000000000000000000000000000001"},
    };
    for (const auto& row : rows) {
        Mor$DPushCString(row.dividend);
        Mor$DPushCString(row.a);
        Mor$DPushCString(row.b);
        Mor$DecMul();
        Mor$DecDivide();
        EXPECT_EQ(PopDecimal(), row.quotient) << row.dividend << " / (" << row.a << " * " << row.b << ")";
    }
}

// Fields hold their leading and trailing zeros when they are loaded; sums and differences of such numbers carry and
// borrow through every cell.
TEST(DecimalArithmetic, AddsAndSubtractsNumbersLoadedFromFields)
{
    using Bytes = std::vector<uint8_t>;
    struct Field {
        Bytes bytes;
        unsigned places;
        bool packed = false;
    };
    const struct {
        Field a;
        void (*operation)();
        Field b;
        const char* result;
    } rows[] = {
        {{{0x09, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, 2},
         Mor$DecAdd,
         {{0, 0, 0, 0, 0, 0, 0, 0x01}, 2},
         "10000000000000"},
        {{{0, 0, 0, 0, 0x99, 0x99, 0x99, 0x99}, 2}, Mor$DecAdd, {{0, 0, 0, 0, 0, 0, 0, 0x01}, 2}, "1000000"},
        {{{0x05, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, 2},
         Mor$DecAdd,
         {{0x04, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x45}, 2},
         "10000000000000"},
        {{{0x09, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, 2},
         Mor$DecAdd,
         {{0x09, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, 2},
         "19999999999999.98"},
        {{{0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45}, 2},
         Mor$DecAdd,
         {{0x07, 0x65, 0x43, 0x21, 0x09, 0x87, 0x65, 0x43}, 2},
         "8888888988888.88"},
        {{{0xF0, 0, 0, 0, 0, 0, 0x01, 0x99}, 2}, Mor$DecAdd, {{0xF0, 0, 0, 0, 0, 0, 0, 0x01}, 2}, "-2"},
        {{{0x09, 0x99, 0x99}, 2}, Mor$DecAdd, {{0, 0, 0, 0, 0, 0, 0, 0x01}, 2}, "1000"},
        {{{0x09, 0x99, 0x99, 0x99}, 3}, Mor$DecAdd, {{0x09, 0x99, 0x99}, 1}, "19999.899"},
        {{{0, 0, 0x05, 0x00}, 2}, Mor$DecSub, {{0xF0, 0, 0x05, 0x00}, 2}, "10"},
        {{{0xF0, 0x50}, 2}, Mor$DecSubR, {{0x00, 0x25}, 2}, "0.75"},
        {{{0, 0, 0}, 2}, Mor$DecAdd, {{0, 0, 0}, 2}, "0"},
        {{{0xF0, 0, 0}, 2}, Mor$DecAdd, {{0, 0x07, 0}, 2}, "7"},
        {{{0xF0, 0, 0}, 2}, Mor$DecAdd, {{0xF0, 0, 0x01}, 2}, "-0.01"},
        {{{0x99, 0x99, 0x9F}, 2, true}, Mor$DecAdd, {{0x00, 0x00, 0x1F}, 2, true}, "1000"},
        {{{0x01, 0, 0, 0, 0, 0, 0, 0}, 2}, Mor$DecSub, {{0, 0, 0, 0, 0, 0, 0, 0x01}, 2}, "999999999999.99"},
        {{{0, 0, 0, 0, 0, 0, 0, 0x01}, 2}, Mor$DecSub, {{0x01, 0, 0, 0, 0, 0, 0, 0}, 2}, "-999999999999.99"},
        {{{0, 0, 0, 0x01, 0, 0, 0, 0}, 2}, Mor$DecSub, {{0, 0, 0, 0, 0, 0, 0, 0x01}, 2}, "999999.99"},
        {{{0, 0, 0, 0, 0, 0x12, 0x34, 0x56}, 2}, Mor$DecSub, {{0, 0, 0, 0, 0, 0x12, 0x34, 0x56}, 2}, "0"},
        {{{0, 0, 0, 0, 0, 0x12, 0x34, 0x57}, 2}, Mor$DecSub, {{0, 0, 0, 0, 0, 0x12, 0x34, 0x56}, 2}, "0.01"},
        {{{0, 0, 0, 0, 0, 0x12, 0x34, 0x56}, 2}, Mor$DecSub, {{0, 0, 0, 0, 0, 0x12, 0x34, 0x57}, 2}, "-0.01"},
        {{{0, 0, 0, 0x01}, 3}, Mor$DecSub, {{0x09, 0x99, 0x99}, 1}, "-9999.899"},
        {{{0xF0, 0, 0x05, 0x00}, 2}, Mor$DecAdd, {{0, 0, 0x03, 0x00}, 2}, "-2"},
        {{{0x00, 0x75}, 2}, Mor$DecSubR, {{0x00, 0x25}, 2}, "-0.5"},
        {{{0xF0, 0, 0}, 2}, Mor$DecAdd, {{0, 0, 0}, 2}, "0"},
        {{{0x50, 0}, 2, true}, Mor$DecSub, {{0x12, 0x3F}, 2, true}, "3.77"},
        // Too many cells to be added in one step.
        {{{0x09, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, 28},
         Mor$DecAdd,
         {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, 28},
         "10"},
    };
    for (const auto& row : rows) {
        for (const Field* field : {&row.a, &row.b})
            (field->packed ? Mor$DPushPdec : Mor$DPushDec)(field->bytes.data(), field->bytes.size(), field->places);
        row.operation();
        EXPECT_EQ(PopDecimal(), row.result) << row.result;
    }
}

TEST(DecimalArithmetic, Powers)
{
    const struct {
        const char* base;
        long exponent;
        const char* result;
    } rows[] = {{"2", 10, "1024"},
                {"-2", 3, "-8"},
                {"0", 0, "0"},
                {"-7", 0, "1"},
                {"2", -2, "0.25"},
                {"10", 40, "0"},
                {"10", -40, "0"},
                {"-1", LONG_MIN, "1"},
                {"0.1", 99, "0"},
                {"1.5", 2, "2.25"},
                {"10", 20, "100000000000000000000"}};
    for (const auto& row : rows) {
        Mor$DPushCString(row.base);
        Mor$Dlongpower(row.exponent);
        EXPECT_EQ(PopDecimal(), row.result) << row.base << " ^ " << row.exponent;
    }
    Mor$DPushLong(-1);
    Mor$Dulongpower(ULONG_MAX);
    EXPECT_EQ(PopDecimal(), "-1");
}

TEST(DecimalArithmetic, Compares)
{
    const char* const ascending[] = {"-10", "-2.01", "-2", "0.00", "0.5", "1.5", "1.51", "15"};
    for (int a = 0; a < std::ssize(ascending); ++a) {
        for (int b = 0; b < std::ssize(ascending); ++b) {
            for (const auto& [compare, direction] : {std::pair{&Mor$DecDistinct, 1}, {&Mor$DecDistinctR, -1}}) {
                Mor$DPushCString(ascending[a]);
                Mor$DPushCString(ascending[b]);
                EXPECT_EQ(compare(), direction * ((a > b) - (a < b))) << a << ' ' << b;
            }
        }
        Mor$DPushCString(ascending[a]);
        EXPECT_EQ(Mor$DecCompareN(), ascending[a] != std::string("0.00"));
    }
}

TEST(DecimalStack, ChangesTheTopInPlace)
{
    Mor$DPushCString("-7.9");
    Mor$DPushCString("-0.9");
    Mor$DInt();
    Mor$DSwap();
    Mor$DAbs();
    Mor$DInt();
    Mor$DNegate();
    EXPECT_EQ(PopDecimal(), "-7");
    EXPECT_EQ(PopDecimal(), "0");
}

TEST(DecimalStack, RaisesAtItsLimitsAndGoesOnWhenResumed)
{
    const Resuming run([] {
        for (long value = 1; value <= 11; ++value)
            Mor$DPushLong(value);
        Mor$DPopPict(nullptr, 0, "@N5");
        for (long value = 10; value >= 0; --value)
            EXPECT_EQ(Mor$DPopLong(), value);
        int64_t wide = 5;
        EXPECT_EQ(Mor$i64DPop(&wide), Int64Status::NoDecimal);
        Mor$DNegate();
    });
    EXPECT_EQ(run.codes, (std::vector{0x180000, 0x300000, 0x600000}));
}

// A short field is read before the stack is taken; on a full stack it still pushes nothing and changes no number.
TEST(DecimalStack, AFieldPushedOntoAFullStackLeavesItAsItWas)
{
    const std::uint8_t decimal[] = {0x01, 0x23}; // 123 as a DECIMAL of two bytes
    const std::uint8_t packed[] = {0x12, 0x3C};  // and as a PDECIMAL
    const Resuming run([&] {
        for (long value = 1; value <= 10; ++value)
            Mor$DPushLong(value);
        Mor$DPushDec(decimal, sizeof decimal, 0);
        Mor$DPushPdec(packed, sizeof packed, 0);
        for (long value = 10; value >= 1; --value)
            EXPECT_EQ(Mor$DPopLong(), value);
    });
    EXPECT_EQ(run.codes, (std::vector{0x180000, 0x180000}));
}

TEST(DecimalStack, BelongsToItsThread)
{
    Mor$DPushLong(1);
    std::thread([] {
        EXPECT_EQ(Resuming([] { Mor$DPushLong(2); }).codes, std::vector{0x6000000});
        AttachThreadToMorvane(0);
        Mor$DPushLong(3);
    }).join();
    EXPECT_EQ(Mor$DPopLong(), 1);
}
