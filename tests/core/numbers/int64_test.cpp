#include <morvane/int64.h>

#include <gtest/gtest.h>

#include <string>

using namespace Int64Status;

TEST(Int64, DividesWithItsOwnSignRules)
{
    const struct {
        int64_t a, b, quotient, remainder;
        int quotientStatus, remainderStatus;
    } rows[] = {{-7, 2, -3, -1, Done, Done},
                {7, -2, -3, -1, Done, Done},
                {-7, -2, 3, -1, Done, Done},
                {5, -1, -5, 0, Done, Done},
                {7, 0, 0, 0, DivisionByZero, DivisionByZero},
                {0, 0, 0, 0, Done, Done},
                {INT64_MIN, -1, INT64_MIN, 0, Overflow, Done}};
    for (const auto& row : rows) {
        int64_t result = row.a;
        EXPECT_EQ(Mor$i64Div(&result, &row.b, &result), row.quotientStatus);
        EXPECT_EQ(result, row.quotient);
        result = row.b;
        EXPECT_EQ(Mor$i64Mod(&row.a, &result, &result), row.remainderStatus);
        EXPECT_EQ(result, row.remainder);
    }
    const uint64_t largest = UINT64_MAX, ten = 10, zero = 0;
    uint64_t result;
    EXPECT_EQ(Mor$i64DivU(&largest, &ten, &result), Done);
    EXPECT_EQ(result, 1844674407370955161u);
    EXPECT_EQ(Mor$i64ModU(&largest, &ten, &result), Done);
    EXPECT_EQ(result, 5u);
    EXPECT_EQ(Mor$i64ModU(&ten, &zero, &result), DivisionByZero);
}

TEST(Int64, AgreesWithTheReferenceTable)
{
    const struct {
        int64_t a, b, sum, difference, product, quotient, remainder;
        uint64_t unsignedQuotient, unsignedRemainder;
    } rows[] = {
#include "int64_table.inc"
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.a) + " and " + std::to_string(row.b));
        int64_t result;
        Mor$i64Add3(&row.a, &row.b, &result);
        EXPECT_EQ(result, row.sum);
        Mor$i64Sub3(&row.a, &row.b, &result);
        EXPECT_EQ(result, row.difference);
        Mor$i64Mult(&row.a, &row.b, &result);
        EXPECT_EQ(result, row.product);
        EXPECT_EQ(Mor$i64Div(&row.a, &row.b, &result), Done);
        EXPECT_EQ(result, row.quotient);
        EXPECT_EQ(Mor$i64Mod(&row.a, &row.b, &result), Done);
        EXPECT_EQ(result, row.remainder);

        const auto a = static_cast<uint64_t>(row.a), b = static_cast<uint64_t>(row.b);
        uint64_t unsignedResult;
        Mor$i64Add3U(&a, &b, &unsignedResult);
        EXPECT_EQ(unsignedResult, static_cast<uint64_t>(row.sum));
        Mor$i64Sub3U(&a, &b, &unsignedResult);
        EXPECT_EQ(unsignedResult, static_cast<uint64_t>(row.difference));
        Mor$i64MultU(&a, &b, &unsignedResult);
        EXPECT_EQ(unsignedResult, static_cast<uint64_t>(row.product));
        EXPECT_EQ(Mor$i64DivU(&a, &b, &unsignedResult), Done);
        EXPECT_EQ(unsignedResult, row.unsignedQuotient);
        EXPECT_EQ(Mor$i64ModU(&a, &b, &unsignedResult), Done);
        EXPECT_EQ(unsignedResult, row.unsignedRemainder);
    }
}

TEST(Int64, WrapsButCannotNegateTheSmallest)
{
    int64_t value = INT64_MAX;
    const int64_t one = 1, minusThree = -3;
    EXPECT_EQ(Mor$i64Add(&value, &one), Done);
    EXPECT_EQ(Mor$i64ABS(&value), Overflow);
    EXPECT_EQ(value, INT64_MIN);
    Mor$i64Sub(&value, &one);
    Mor$i64Mult(&value, &minusThree, &value);
    EXPECT_EQ(value, INT64_MIN + 3);
}

TEST(Int64, Shifts)
{
    const struct {
        int64_t value;
        int count;
        int64_t withSign;
        uint64_t withoutSign;
    } rows[] = {{-8, -1, -4, INT64_MAX - 3}, {-8, -70, -1, 0}, {1, 63, INT64_MIN, 1ull << 63}, {1, 64, 0, 0},
                {-8, INT_MIN, -1, 0},        {5, 0, 5, 5}};
    for (const auto& row : rows) {
        int64_t withSign;
        uint64_t withoutSign = row.value;
        Mor$i64Shift(&row.value, row.count, &withSign);
        Mor$i64ShiftU(&withoutSign, row.count, &withoutSign);
        EXPECT_EQ(withSign, row.withSign);
        EXPECT_EQ(withoutSign, row.withoutSign);
    }
}

TEST(Int64, DigitSteps)
{
    const struct {
        int64_t tens;
        unsigned digit;
        int64_t whole;
    } rows[] = {{-2, 5, -15}, {0, 0, 0}, {INT64_MAX / 10, 7, INT64_MAX}, {INT64_MIN / 10 - 1, 2, INT64_MIN}};
    for (const auto& row : rows) {
        int64_t value = row.tens;
        unsigned digit;
        EXPECT_EQ(Mor$i64Mult10(&value, row.digit), 0);
        EXPECT_EQ(value, row.whole);
        Mor$i64Div10(&value, &digit);
        EXPECT_EQ(std::pair(value, digit), std::pair(row.tens, row.digit));
    }
    for (int64_t value : {INT64_MAX / 10, INT64_MAX / 4, INT64_MIN / 5})
        EXPECT_EQ(Mor$i64Mult10(&value, 8), 1);
    int64_t half = 1ll << 62;
    EXPECT_EQ(Mor$i64Mult2(&half), 1);
    uint64_t bits = 3ull << 61;
    EXPECT_EQ(Mor$i64Mult2U(&bits), 0);
    EXPECT_EQ(Mor$i64Mult2U(&bits), 1);
    EXPECT_EQ(bits, 1ull << 63);
}

TEST(Int64, NarrowingTellsWhatWasLost)
{
    const std::pair<int64_t, int> rows[] = {{-1, Done},        {2147483648, SignChange}, {-4294967296, SignChange},
                                            {INT32_MIN, Done}, {4294967296, Overflow},   {-4294967297, Overflow}};
    for (const auto& [value, status] : rows) {
        long low;
        uint64_t copy;
        EXPECT_EQ(Mor$i64To32(&value, &low), status) << value;
        EXPECT_EQ(low, static_cast<long>(value));
        EXPECT_EQ(Mor$is32Bit(&value), status == Done);
        EXPECT_EQ(Mor$i64AssignUS(&copy, &value), value < 0 ? SignChange : Done);
    }
}

TEST(Int64, WidensThirtyTwoBitsBySignOrByZeros)
{
    const struct {
        uint32_t bits;
        int64_t signExtended;
        uint64_t zeroExtended;
    } rows[] = {{0xFFFFFFFF, -1, 4294967295u}, {0x80000000, -2147483648LL, 2147483648u}, {7, 7, 7}, {0, 0, 0}};
    for (const auto& row : rows) {
        int64_t wide = 99;
        uint64_t wideUnsigned = 99;
        Mor$i64AssignS(&wide, static_cast<long>(static_cast<int32_t>(row.bits)));
        Mor$i64AssignU(&wideUnsigned, row.bits);
        EXPECT_EQ(wide, row.signExtended) << row.bits;
        EXPECT_EQ(wideUnsigned, row.zeroExtended) << row.bits;
    }
}

TEST(Int64, ReadsUnsignedValuesAndTheirSigns)
{
    // sign and zero read the bits as a signed value; the tenth and last digit come from the unsigned one.
    const struct {
        uint64_t value;
        int narrowStatus, signedCopyStatus;
        uint64_t tenth;
        unsigned lastDigit;
        int sign, isZero;
    } rows[] = {
        {0, Done, Done, 0, 0, 0, 1},
        {15, Done, Done, 1, 5, 1, 0},
        {4294967295u, Done, Done, 429496729, 5, 1, 0},
        {4294967296u, Overflow, Done, 429496729, 6, 1, 0},
        {9223372036854775807u, Overflow, Done, 922337203685477580, 7, 1, 0},
        {9223372036854775808u, Overflow, SignChange, 922337203685477580, 8, -1, 0},
        {18446744073709551615u, Overflow, SignChange, 1844674407370955161, 5, -1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.value));
        unsigned long low = 1;
        EXPECT_EQ(Mor$i64To32U(&row.value, &low), row.narrowStatus);
        EXPECT_EQ(low, row.value & 0xFFFFFFFFu);

        int64_t asSigned = 99;
        EXPECT_EQ(Mor$i64AssignSU(&asSigned, &row.value), row.signedCopyStatus);
        EXPECT_EQ(static_cast<uint64_t>(asSigned), row.value);
        EXPECT_EQ(Mor$i64Sign(&asSigned), row.sign);
        EXPECT_EQ(Mor$i64is0(&asSigned), row.isZero);

        int64_t signedCopy = 99;
        EXPECT_EQ(Mor$i64AssignSS(&signedCopy, &asSigned), Done);
        EXPECT_EQ(signedCopy, asSigned);
        uint64_t copy = 99;
        EXPECT_EQ(Mor$i64AssignUU(&copy, &row.value), Done);
        EXPECT_EQ(copy, row.value);

        unsigned digit = 99;
        EXPECT_EQ(Mor$i64Div10U(&copy, &digit), Done);
        EXPECT_EQ(copy, row.tenth);
        EXPECT_EQ(digit, row.lastDigit);
    }
}
