/*
 * Moves values through the decimal stack: a case pushes a number from text, a field, an integer or
 * a double and pops it in another form, often as plain text through PopDecimal. The calls share
 * one stack, so a value left behind would surface in a later pop. Fields come in two layouts, told
 * apart by which end holds the sign half byte. Tables fix the rules for rounding, range and sign,
 * while two seeded loops feed in damaged bytes and texts.
 */
#include "decimals.h"
#include "support/faults.h"

#include <morvane/int64.h>
#include <morvane/pictures.h>
#include <morvane/storage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Each row runs from text to a Dec field, a Pdec field and back to text through one buffer. The
// value is rounded half away from zero at the last place, then cut to the digits that fit:
// -1234.565 at 2 places becomes -1234.57, and 12345 in two bytes keeps 345. A zero result loses
// its minus sign, as -1000 shows.
TEST(PackedFields, StoreAndLoad)
{
    const struct {
        const char* value;
        unsigned places;
        // The sign is the high half of the first byte in decimal, 0 or F, and the low half of the
        // last byte in packed, F for plus and D for minus. The other half bytes are digits, so
        // four bytes hold seven.
        Bytes decimal, packed;
        const char* loaded;
    } rows[] = {
        {"1234.56", 2, {0x00, 0x12, 0x34, 0x56}, {0x01, 0x23, 0x45, 0x6F}, "1234.56"},
        {"-1234.565", 2, {0xF0, 0x12, 0x34, 0x57}, {0x01, 0x23, 0x45, 0x7D}, "-1234.57"},
        {"-0.004", 2, {0x00, 0x00}, {0x00, 0x0F}, "0"},
        {"12345", 0, {0x03, 0x45}, {0x34, 0x5F}, "345"},
        {"-1000", 0, {0x00, 0x00}, {0x00, 0x0F}, "0"},
        {"0.1235", 3, {0x01, 0x24}, {0x12, 0x4F}, "0.124"},
        {"0.5", 4, {0x00, 0x00}, {0x00, 0x0F}, "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // No expected field contains 0xEE, so a byte that the store failed to write shows in the
        // comparison.
        Bytes field(row.decimal.size(), 0xEE);
        Mor$DPushCString(row.value);
        Mor$DPopDec(field.data(), field.size(), row.places);
        EXPECT_EQ(field, row.decimal);
        Mor$DPushDec(field.data(), field.size(), row.places);
        Mor$DPopPdec(field.data(), field.size(), row.places);
        EXPECT_EQ(field, row.packed);
        Mor$DPushPdec(field.data(), field.size(), row.places);
        EXPECT_EQ(PopDecimal(), row.loaded);
    }
}

// Fields of eight bytes and more are unpacked several bytes at a time.
TEST(PackedFields, LongFieldsLoadEveryDigitInPlace)
{
    // Each value needs all 2 * size - 1 digits of its field, so no spare zeros can hide a digit
    // that is shifted by one position.
    const struct {
        const char* value;
        unsigned size, places;
    } rows[] = {
        {"-1234567890123.45", 8, 2},
        {"9876543210123.4567", 9, 4},
        {"12345678901234567890123", 12, 0},
        {"-123456789012345678901.2345678901", 16, 10},
        {"0.1234567890123456789012345678901", 16, 31},
        {"7000000000000000000000.0000000000000000008", 21, 19},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        Bytes field(row.size);
        Mor$DPushCString(row.value);
        Mor$DPopDec(field.data(), field.size(), row.places);
        Mor$DPushDec(field.data(), field.size(), row.places);
        EXPECT_EQ(PopDecimal(), row.value);
        Mor$DPushCString(row.value);
        Mor$DPopPdec(field.data(), field.size(), row.places);
        Mor$DPushPdec(field.data(), field.size(), row.places);
        EXPECT_EQ(PopDecimal(), row.value);
    }
    // A half byte above 9 loads as a nine and leaves its neighbours alone. After the sign F, the
    // digits 12345678 ABC 1234 E5 read as 12345678 999 1234 95, and 3 places put the point before
    // 495.
    const uint8_t damaged[] = {0xF1, 0x23, 0x45, 0x67, 0x8A, 0xBC, 0x12, 0x34, 0xE5};
    Mor$DPushDec(damaged, sizeof damaged, 3);
    EXPECT_EQ(PopDecimal(), "-12345678999123.495");
}

// Fields of up to eight bytes are loaded in one step wherever their digits lie among the cells, and by the general
// way where their places leave no room below them.
TEST(PackedFields, ShortFieldsLoadAtEveryPlace)
{
    constexpr std::string_view digits = "123456789123456";
    for (unsigned size = 1; size <= 8; ++size) {
        const std::string_view own = digits.substr(0, 2 * size - 1);
        Bytes decimal(size), packed(size);
        // Both layouts get the same digits, one half byte apart, since decimal begins with its
        // sign and packed with a digit. For size 2 the digits 123 end up as F1 23 and 12 3D once
        // the signs are added.
        for (unsigned index = 0; index < own.size(); ++index) {
            const int digit = own[index] - '0';
            decimal[(index + 1) / 2] |= index % 2 == 0 ? digit : digit << 4;
            packed[index / 2] |= index % 2 == 0 ? digit << 4 : digit;
        }
        decimal[0] |= 0xF0;
        packed[size - 1] |= 0x0D;
        for (const unsigned places : {0u, size, 2 * size - 1, 31u, 32u}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << places << " places");
            const std::string expected = places == 0 ? "-" + std::string(own)
                                         : places < own.size()
                                             ? "-" + std::string(own.substr(0, own.size() - places)) + "." +
                                                   std::string(own.substr(own.size() - places))
                                             : "-0." + std::string(places - own.size(), '0') + std::string(own);
            Mor$DPushDec(decimal.data(), size, places);
            EXPECT_EQ(PopDecimal(), expected);
            Mor$DPushPdec(packed.data(), size, places);
            EXPECT_EQ(PopDecimal(), expected);
        }
    }
}

TEST(PackedFields, WiderThanAnEntryKeepTheirValue)
{
    Bytes field(20);
    for (const auto& [value, places] : {std::pair{"-12345678901234567890123456789012", 0}, {"123.456", 35}}) {
        Mor$DPushCString(value);
        Mor$DPopDec(field.data(), field.size(), places);
        Mor$DPushDec(field.data(), field.size(), places);
        Mor$DPopPdec(field.data(), field.size(), places);
        Mor$DPushPdec(field.data(), field.size(), places);
        EXPECT_EQ(PopDecimal(), value);
    }
    // The field still holds 123.456 at 35 places. Without places that is 123456 followed by 32
    // zeros, more than the 32 integer digits an entry can have, so it loads as 0.
    Mor$DPushPdec(field.data(), field.size(), 0);
    EXPECT_EQ(PopDecimal(), "0");
}

TEST(PackedFields, DamagedOnesLoadAsNinesAndStayInBounds)
{
    // The half bytes are 1, A, F and 2. The leading 1 counts as a minus sign although stores write
    // F, and A and F become nines.
    const uint8_t damaged[] = {0x1A, 0xF2};
    Mor$DPushDec(damaged, 2, 0);
    EXPECT_EQ(PopDecimal(), "-992");
    Mor$DPushDec(nullptr, 4, 2);
    EXPECT_EQ(PopDecimal(), "0");

    std::mt19937 random(1);
    for (int round = 0; round < 1500; ++round) {
        Bytes noise(1 + random() % 34);
        std::ranges::generate(noise, std::ref(random));
        const GuardedBytes field(noise.data(), noise.size());
        Mor$DPushDec(field.data(), field.size(), random() % 40);
        Mor$DPushPdec(field.data(), field.size(), random() % 40);
        std::array{Mor$DecMul, Mor$DecDivide, Mor$DecAdd, Mor$DRound}[round % 4]();
        Mor$DPopPdec(field.data(), field.size(), random() % 40);
        // Even damaged input must be stored as proper digits. The last byte is left out because
        // its low half is the sign, which is above 9 and would fail the digit check.
        for (size_t index = 0; index + 1 < field.size(); ++index)
            ASSERT_TRUE(field.data()[index] < 0xA0 && field.data()[index] % 16 < 10) << round;
    }
}

TEST(PackedFields, Clear)
{
    // Type 10 has its sign in front, type 11 at the end. Direction 0 gives zero, 1 the highest
    // value and -1 the lowest. The lowest of type 10 starts with 8 where a stored negative number
    // starts with F, so both have to be read as minus.
    const struct {
        int type, direction;
        Bytes bytes;
    } rows[] = {{10, 0, {0, 0, 0}},    {10, 1, {0x09, 0x99, 0x99}}, {10, -1, {0x89, 0x99, 0x99}},
                {11, 0, {0, 0, 0x0F}}, {11, 1, {0x99, 0x99, 0x9F}}, {11, -1, {0x99, 0x99, 0x9D}}};
    for (const auto& row : rows) {
        Bytes field(3, 0x55);
        Mor$ClearDec(field.data(), 3, row.type, row.direction);
        EXPECT_EQ(field, row.bytes);
    }
}

TEST(DecimalConversions, Texts)
{
    // Reading stops at the first character that does not fit: 12abc gives 12, and a leading plus
    // gives 0 at once. A comma serves as the decimal point. Values from 1e32 upward or too small
    // for 32 decimal places become 0, as do empty and null texts.
    const std::pair<const char*, const char*> rows[] = {
        {"0.05", "0.05"}, {" -12,5", "-12.5"}, {"1.5e2", "150"},  {"15E-3", "0.015"},     {"+5", "0"},
        {"12abc", "12"},  {"-0.00", "0"},      {"-.5", "-0.5"},   {"1e32", "0"},          {"1.9e-33", "0"},
        {"", "0"},        {nullptr, "0"},      {"00100.", "100"}, {"1e99999999999", "0"}, {"7e", "7"},
    };
    for (const auto& [text, plain] : rows) {
        Mor$DPushCString(text);
        EXPECT_EQ(PopDecimal(), plain) << text;
    }
    // The length of 10 ends the text after -$1,234.50. The dollar sign and comma are passed over
    // here, unlike the comma in -12,5 above.
    Mor$DPushStringP("-$1,234.50 and 7", 10);
    EXPECT_EQ(PopDecimal(), "-1234.5");

    // Five characters hold -1.5 and its terminator exactly. -1.25 needs six and gives an empty
    // text, not shortened digits that would pass for a number.
    char tight[5];
    for (const auto& [text, plain] : {std::pair{"-1.5", "-1.5"}, {"-1.25", ""}}) {
        Mor$DPushCString(text);
        DecPopText(tight, sizeof tight);
        EXPECT_STREQ(tight, plain);
    }
}

TEST(DecimalConversions, ConstantsAndDigits)
{
    const uint8_t constant[] = {0, 0, 5};
    // The high byte of the last argument is the sign and the low byte the number of decimal
    // places. With 0xFF02 the digits 0, 0, 5 mean -0.05, and DecPopDigits answers 1 for the one
    // digit before the point, keeping leading zeros.
    Mor$DPushConstant(constant, 3, 0xFF02);
    char digits[DecDigitsSize];
    int sign;
    EXPECT_EQ(DecPopDigits(digits, &sign), 1);
    EXPECT_STREQ(digits, "005");
    EXPECT_EQ(sign, -1);
    Mor$DPushConstant(constant, 3, 0x0101);
    EXPECT_EQ(PopDecimal(), "0.5");
}

TEST(DecimalConversions, LongsTruncateAndWrap)
{
    // The fraction is dropped toward zero, then only the low 32 bits remain: 4294967296 is 2 to
    // the power 32 and gives 0.
    const std::pair<const char*, long> rows[] = {{"-7.9", -7}, {"0.9", 0}, {"4294967296", 0}, {"1200", 1200}};
    for (const auto& [text, value] : rows) {
        Mor$DPushCString(text);
        EXPECT_EQ(Mor$DPopLong(), value);
    }
    Mor$DPushLong(LONG_MIN);
    EXPECT_EQ(Mor$DPopUlong(), 2147483648u);
    Mor$DPushULong(ULONG_MAX);
    EXPECT_EQ(PopDecimal(), "4294967295");
}

TEST(DecimalConversions, Reals)
{
    const std::pair<double, const char*> rows[] = {
        {0.1 + 0.2, "0.3"}, {-1e20, "-100000000000000000000"}, {1e32, "0"}, {1e-33, "0"}, {INFINITY, "0"}};
    for (const auto& [value, plain] : rows) {
        Mor$DPushReal(value);
        EXPECT_EQ(PopDecimal(), plain);
    }
    for (const double value : {0.0, -1234.56, 1e31, 1.25e-20, 999999999999.999}) {
        Mor$DPushReal(value);
        EXPECT_EQ(Mor$DPopReal(), value);
    }
    uint8_t field[4];
    // The double nearest to 2.675 lies slightly below it, so 2.68 can only come from rounding its
    // decimal digits, not its exact binary value.
    Mor$storedec(field, 4, 2, 2.675);
    EXPECT_EQ(Mor$loaddec(field, 4, 2), 2.68);
    Mor$pstoredec(field, 4, 2, -2.675);
    EXPECT_EQ(field[3], 0x8D);
    EXPECT_EQ(Mor$ploaddec(field, 4, 2), -2.68);
}

TEST(DecimalConversions, WideIntegersRoundAndReportOverflow)
{
    const struct {
        const char* text;
        int status;
        int64_t value;
    } rows[] = {{"0.5", 0, 0},
                {"1.5", 0, 2},
                {"0.09", 0, 0},
                {"-1.5", 0, -2},
                {"1e18", 0, 1'000'000'000'000'000'000},
                {"-9223372036854775808", 0, INT64_MIN},
                {"9223372036854775807.5", 1, 0}};
    for (const auto& row : rows) {
        // The 99 matches no expected value, so a call that leaves the variable untouched fails,
        // also on overflow, where 0 is expected.
        int64_t value = 99;
        Mor$DPushCString(row.text);
        EXPECT_EQ(Mor$i64DPop(&value), row.status) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
    uint64_t large = UINT64_MAX;
    uint8_t field[11];
    Mor$i64ToDecU(1, sizeof field, field, &large);
    EXPECT_EQ(Mor$i64FromDecU(&large, 1, sizeof field, field), 0);
    EXPECT_EQ(large, UINT64_MAX);
    // The low half of the last byte is the tenths digit. A 5 there makes the value end in .5,
    // which rounds up past the highest uint64_t and gives status 1.
    field[10] |= 5;
    EXPECT_EQ(Mor$i64FromDecU(&large, 1, sizeof field, field), 1);

    int64_t smallest = INT64_MIN;
    Mor$i64ToDecS(0, sizeof field, field, &smallest);
    EXPECT_EQ(Mor$i64FromDecS(&smallest, 0, sizeof field, field), 0);
    EXPECT_EQ(smallest, INT64_MIN);
}

// A value below 1 is not rounded: both signs give 0, also at one half and just below one. From 1 upward the first
// decimal place rounds half away from zero.
TEST(DecimalConversions, WideIntegersOfValuesBelowOneAreZero)
{
    // The long row starting with 1.49 gives 1 because its first decimal is a 4; the nines behind
    // it do not carry into the rounding.
    const struct {
        const char* text;
        int64_t value;
        uint64_t unsignedValue;
    } rows[] = {{"0.9", 0, 0},
                {"-0.9", 0, 0},
                {"0.5", 0, 0},
                {"-0.5", 0, 0},
                {"0.99999999999999999999999999999999", 0, 0},
                {"-0.99999999999999999999999999999999", 0, 0},
                {"0.00000000000000000000000000000001", 0, 0},
                {"1.5", 2, 2},
                {"-1.5", -2, 0},
                {"1.49999999999999999999999999999999", 1, 1},
                {"0", 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        int64_t value = 99;
        Mor$DPushCString(row.text);
        EXPECT_EQ(Mor$i64DPop(&value), 0);
        EXPECT_EQ(value, row.value);
        if (row.value < 0) // the unsigned form leaves the sign of a negative integer unread
            continue;
        uint64_t unsignedValue = 99;
        Mor$DPushCString(row.text);
        EXPECT_EQ(Mor$i64DPopU(&unsignedValue), 0);
        EXPECT_EQ(unsignedValue, row.unsignedValue);
    }
    uint64_t overflowed = 0;
    Mor$DPushCString("18446744073709551616");
    EXPECT_EQ(Mor$i64DPopU(&overflowed), 1);
}

// Damaged number texts are read as far as they make sense, never beyond their end, and what is read shows the same
// way when it is read again.
TEST(DecimalConversions, MutatedTextsStayInBoundsAndReadAlike)
{
    const std::string seeds[] = {"-1234.565",
                                 " 0,05e-3",
                                 "99999999999999999999999999999999.5",
                                 "1.E+31",
                                 "-.000000000000000000000000000000015",
                                 "12abc",
                                 "7e",
                                 "00100."};
    const std::string alphabet = "0123456789-+.,eE \t\x01\xFFx";
    // Seeds and pictures both have eight entries and are picked by the same round number, so each
    // seed keeps one picture. Changing the length of one list alters the pairs.
    const char* const pictures[] = {nullptr, "@N-12.2", "@N$15`3", "@E12.2", "@S10", "@P##-###P", "@D2", "@T4"};
    std::mt19937 random{9};
    // This entry lies below all others and comes out as 77 at the end only if the rounds together
    // took exactly what they pushed.
    Mor$DPushLong(77);
    for (int round = 0; round < 3000; ++round) {
        std::string text = seeds[round % std::size(seeds)];
        for (int edits = 1 + random() % 3; edits--;) {
            const size_t at = random() % (text.size() + 1);
            text.replace(at, random() % 3, random() % 3, alphabet[random() % alphabet.size()]);
        }
        SCOPED_TRACE(text);
        // The first copy has no terminator and the second ends right after its own, so one reader
        // must stop by the length and the other by the null.
        const GuardedBytes counted(text.data(), text.size());
        const GuardedBytes terminated(text.c_str(), text.size() + 1);
        const char* const picture = pictures[round % std::size(pictures)];

        Mor$DPushStringP(reinterpret_cast<const char*>(counted.data()), counted.size());
        const std::string plain = PopDecimal();
        Mor$DPushCString(plain.c_str());
        ASSERT_EQ(PopDecimal(), plain);
        Mor$DPushCString(reinterpret_cast<const char*>(terminated.data()));
        ASSERT_LT(PopDecimal().size(), DecDigitsSize);

        std::vector<char> formatted(picture ? Mor$getpicturewidth(picture) : 40);
        if (!formatted.empty()) {
            const GuardedBytes field(formatted.data(), formatted.size());
            Mor$DPushCString(plain.c_str());
            Mor$DPopPict(reinterpret_cast<char*>(field.data()), field.size(), picture);
            Mor$pictloadreal(reinterpret_cast<const char*>(counted.data()), counted.size(), picture);
            Mor$pictloadlong(reinterpret_cast<const char*>(counted.data()), counted.size(), picture);
        }
    }
    EXPECT_EQ(Mor$DPopLong(), 77);
}
