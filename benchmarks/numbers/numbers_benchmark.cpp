// FORMAT against snprintf, and decimal arithmetic on DECIMAL fields against OLE's and GCC's decimal arithmetic with
// plain conversions from and to the same fields.
#include "benchmark.h"

#include <morvane/decimal.h>
#include <morvane/pictures.h>

#include <windows.h>

#include <oleauto.h>

#include <decimal/decimal>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

using std::decimal::decimal128;

constexpr int Rounds = 20'000;
constexpr unsigned Places = 2;

// A DECIMAL field of 16 bytes: 31 digits.
constexpr unsigned ResultSize = 16;
using ResultField = std::array<uint8_t, ResultSize>;

// 1234567890123.45 and 7654321098765.43, as DECIMAL(15,2) fields. Not const: each round reads them from memory again,
// on both sides.
uint8_t FieldA[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45};
uint8_t FieldB[] = {0x07, 0x65, 0x43, 0x21, 0x09, 0x87, 0x65, 0x43};

template <typename Work>
auto Repeated(Work work)
{
    return [work] {
        for (int round = 0; round < Rounds; ++round)
            work();
    };
}

// The value of each byte of two digits.
constexpr auto PairValues = [] {
    std::array<uint8_t, 256> values{};
    for (int byte = 0; byte < 256; ++byte)
        values[byte] = static_cast<uint8_t>((byte >> 4) * 10 + (byte & 0x0F));
    return values;
}();

// The byte of two digits for each value below 100.
constexpr auto PairBytes = [] {
    std::array<uint8_t, 100> bytes{};
    for (int value = 0; value < 100; ++value)
        bytes[value] = static_cast<uint8_t>(value / 10 << 4 | value % 10);
    return bytes;
}();

// A DECIMAL field's digits as an integer, and its sign. The fields read here have at most nine bytes: 17 digits.
struct Coefficient {
    uint64_t digits;
    bool negative;
};

Coefficient FromField(const uint8_t* field, unsigned size)
{
    // The last four bytes hold eight digits and those above them at most nine: each part fits a word.
    const unsigned lowBytes = std::min(size - 1, 4u);
    uint32_t high = field[0] & 0x0F, low = 0;
    for (unsigned index = 1; index < size - lowBytes; ++index)
        high = high * 100 + PairValues[field[index]];
    for (unsigned index = size - lowBytes; index < size; ++index)
        low = low * 100 + PairValues[field[index]];
    uint32_t scale = 1;
    for (unsigned byte = 0; byte < lowBytes; ++byte)
        scale *= 100;
    return {uint64_t{high} * scale + low, field[0] > 0x0F};
}

// An unsigned integer of up to 128 bits, the most significant word first.
using Words = std::array<uint32_t, 4>;

bool IsZero(const Words& words)
{
    return (words[0] | words[1] | words[2] | words[3]) == 0;
}

// Divides by a divisor other than 0 and answers the remainder.
uint32_t Divide(Words& words, uint32_t divisor)
{
    uint32_t remainder = 0;
    for (uint32_t& word : words) {
        if ((word | remainder) == 0)
            continue;
        // The remainder is below the divisor, so the quotient fits a word.
        uint32_t quotient;
        asm("divl %4" : "=a"(quotient), "=d"(remainder) : "a"(word), "d"(remainder), "r"(divisor));
        word = quotient;
    }
    return remainder;
}

void MultiplyAdd(Words& words, uint32_t factor, uint32_t addend)
{
    uint32_t carry = addend;
    for (int index = 3; index >= 0; --index) {
        const uint64_t product = uint64_t{words[index]} * factor + carry;
        words[index] = static_cast<uint32_t>(product);
        carry = static_cast<uint32_t>(product >> 32);
    }
}

constexpr uint32_t PowersOfTen[] = {1,       10,        100,        1'000,       10'000,
                                    100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

// Stores a coefficient of 10 to the `exponent` into a DECIMAL field, rounding half away from zero as the library does.
// The field keeps its low-order digits when it is too small.
void StoreCoefficient(Words words, int exponent, bool negative, uint8_t* field, unsigned size, unsigned places)
{
    int dropped = -static_cast<int>(places) - exponent;
    if (dropped > 0) {
        for (; dropped > 9; dropped -= 9)
            Divide(words, PowersOfTen[9]);
        Divide(words, PowersOfTen[dropped - 1]);
        const bool up = Divide(words, 10) >= 5;
        MultiplyAdd(words, 1, up);
    }
    for (; dropped < 0; dropped += 9)
        MultiplyAdd(words, PowersOfTen[std::min(-dropped, 9)], 0);
    // Eight digits at a time, which fill four bytes.
    unsigned byte = size;
    while (byte != 0 && !IsZero(words)) {
        uint32_t part = Divide(words, PowersOfTen[8]);
        for (int pair = 0; pair < 4 && byte != 0; ++pair, part /= 100)
            field[--byte] = PairBytes[part % 100];
    }
    std::fill_n(field, byte, 0);
    field[0] &= 0x0F;
    if (negative && std::any_of(field, field + size, [](uint8_t pair) { return pair != 0; }))
        field[0] |= 0xF0;
}

// The plain conversions of the decimal128 side, on its binary-integer encoding: a sign bit, 14 bits of exponent
// biased by 6176 and a coefficient of 113 bits.
static_assert(std::is_trivially_copyable_v<decimal128> && sizeof(decimal128) == 16);
constexpr int ExponentBias = 6176;

decimal128 Decimal128FromField(const uint8_t* field, unsigned size, unsigned places)
{
    const Coefficient coefficient = FromField(field, size);
    const uint64_t high = uint64_t{coefficient.negative} << 63 | uint64_t(ExponentBias - places) << 49;
    const uint64_t words[2] = {coefficient.digits, high};
    return std::bit_cast<decimal128>(words);
}

void Decimal128ToField(decimal128 number, uint8_t* field, unsigned size, unsigned places)
{
    const auto bits = std::bit_cast<Words>(number);
    const int exponent = static_cast<int>(bits[3] >> 17 & 0x3FFF) - ExponentBias;
    StoreCoefficient({bits[3] & 0x1FFFF, bits[2], bits[1], bits[0]}, exponent, bits[3] >> 31, field, size, places);
}

// The same for OLE's DECIMAL: a coefficient of 96 bits and a scale.
DECIMAL OleFromField(const uint8_t* field, unsigned size, unsigned places)
{
    const Coefficient coefficient = FromField(field, size);
    DECIMAL number{};
    number.scale = static_cast<BYTE>(places);
    number.sign = coefficient.negative ? DECIMAL_NEG : 0;
    number.Lo64 = coefficient.digits;
    return number;
}

void OleToField(const DECIMAL& number, uint8_t* field, unsigned size, unsigned places)
{
    StoreCoefficient({0, number.Hi32, number.Mid32, number.Lo32}, -number.scale, number.sign == DECIMAL_NEG, field,
                     size, places);
}

// A DECIMAL field as plain text without leading zeros.
std::string FieldText(const ResultField& field, unsigned places)
{
    std::string digits;
    for (unsigned index = 0; index < ResultSize; ++index) {
        if (index != 0)
            digits += static_cast<char>('0' + (field[index] >> 4));
        digits += static_cast<char>('0' + (field[index] & 0x0F));
    }
    digits.insert(digits.size() - places, ".");
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - places - 2);
    return (field[0] > 0x0F ? "-" : "") + digits.substr(first);
}

// One operation as each side does it in a compiled program: both operands loaded from the DECIMAL fields and the
// result stored into a DECIMAL field of `places`.
struct Operation {
    const char* decimal128Line;
    const char* oleLine;
    void (*library)();
    decimal128 (*gcc)(decimal128 a, decimal128 b);
    decltype(VarDecAdd)* ole;
    unsigned places;
    // Worked out with another program's exact decimal arithmetic, at the result's places.
    const char* expectedText;
    // How many leading characters of OLE's result to compare: it keeps 28 or 29 significant digits, fewer than the
    // others.
    std::size_t oleMatches;
};

void CompareDecimals(const Operation& operation)
{
    ResultField libraryResult{}, gccResult{}, oleResult{};
    const auto libraryWork = Repeated([&] {
        Keep(FieldA);
        Keep(FieldB);
        Mor$DPushDec(FieldA, sizeof FieldA, Places);
        Mor$DPushDec(FieldB, sizeof FieldB, Places);
        operation.library();
        Mor$DPopDec(libraryResult.data(), ResultSize, operation.places);
        Keep(libraryResult);
    });
    const auto gccWork = Repeated([&] {
        Keep(FieldA);
        Keep(FieldB);
        const decimal128 a = Decimal128FromField(FieldA, sizeof FieldA, Places);
        const decimal128 b = Decimal128FromField(FieldB, sizeof FieldB, Places);
        Decimal128ToField(operation.gcc(a, b), gccResult.data(), ResultSize, operation.places);
        Keep(gccResult);
    });
    const auto oleWork = Repeated([&] {
        Keep(FieldA);
        Keep(FieldB);
        DECIMAL a = OleFromField(FieldA, sizeof FieldA, Places), b = OleFromField(FieldB, sizeof FieldB, Places);
        DECIMAL result{};
        operation.ole(&a, &b, &result);
        OleToField(result, oleResult.data(), ResultSize, operation.places);
        Keep(oleResult);
    });
    // The three take turns, as the two sides of Compare do, so that a busy moment spoils one run of each.
    constexpr int Runs = 9;
    double library = std::numeric_limits<double>::max(), gcc = library, ole = library;
    for (int run = 0; run < Runs; ++run) {
        library = std::min(library, Seconds(libraryWork, 1));
        gcc = std::min(gcc, Seconds(gccWork, 1));
        ole = std::min(ole, Seconds(oleWork, 1));
    }
    const std::string libraryText = FieldText(libraryResult, operation.places);
    const bool libraryRight = libraryText == operation.expectedText;
    if (Check(libraryRight && gccResult == libraryResult, operation.decimal128Line))
        PrintRatio(operation.decimal128Line, library, gcc, 1);
    const std::string oleText = FieldText(oleResult, operation.places);
    if (Check(libraryRight && oleText.compare(0, operation.oleMatches, libraryText, 0, operation.oleMatches) == 0,
              operation.oleLine))
        PrintRatio(operation.oleLine, library, ole, 3);
}

} // namespace

int main()
{
    static char pictured[32], printed[32];
    static volatile double amount = 1234567.89;
    static volatile long count = 1234567;
    const auto reads = [](std::string_view library, std::string_view baseline) {
        return [=] { return library == pictured && baseline == printed; };
    };
    Compare("FORMAT of a REAL with @N15.2 / snprintf", 2,
            Repeated([] { Mor$pictstorereal(pictured, 15, "@N15.2", amount); }),
            Repeated([] { std::snprintf(printed, sizeof printed, "%15.2f", amount); }),
            reads("   1,234,567.89", "     1234567.89"));
    std::memset(pictured, 0, sizeof pictured);
    Compare(
        "FORMAT of a LONG with @N11 / snprintf", 1, Repeated([] { Mor$pictstorelong(pictured, 11, "@N11", count); }),
        Repeated([] { std::snprintf(printed, sizeof printed, "%11ld", count); }), reads("  1,234,567", "    1234567"));

    const Operation operations[] = {
        {"Decimal sum, fields to field / _Decimal128", "Decimal sum, fields to field / VarDecAdd", Mor$DecAdd,
         [](decimal128 a, decimal128 b) { return a + b; }, VarDecAdd, 2, "8888888988888.88", 16},
        {"Decimal product, fields to field / _Decimal128", "Decimal product, fields to field / VarDecMul", Mor$DecMul,
         [](decimal128 a, decimal128 b) { return a * b; }, VarDecMul, 4, "9449779049230244459685292.3335", 26},
        {"Decimal quotient, fields to field / _Decimal128", "Decimal quotient, fields to field / VarDecDiv",
         Mor$DecDivide, [](decimal128 a, decimal128 b) { return a / b; }, VarDecDiv, 16, "0.1612903187877203", 18},
    };
    for (const Operation& operation : operations)
        CompareDecimals(operation);
}
