// Decimal numbers to and from integers, REALs and plain texts.
#include "core/decimal/dec_entry.h"
#include "core/numbers/number_text.h"

#include <morvane/decimal.h>
#include <morvane/int64.h>

#include <cstring>
#include <optional>

namespace {

constexpr int Units = DecEntry::Units;

constexpr double PowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                  1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
constexpr int DigitsInReal = 16;

template <typename Unsigned>
void LoadMagnitude(DecEntry& entry, Unsigned magnitude, bool negative)
{
    // For 0 the loop below would fill no cell and leave last below first.
    if (magnitude == 0)
        return entry.Init();
    int cell = Units;
    // The least significant digit goes first: 305 puts 5, 0 and 3 in cells 32 to 34. Even 64 bits
    // take no more than 20 cells.
    for (; magnitude != 0; magnitude /= 10)
        entry.digits[cell++] = magnitude % 10;
    entry.sign = negative ? -1 : 1;
    entry.first = Units;
    entry.last = cell - 1;
    entry.flags = DecEntry::Ordinary;
}

// Nothing when it needs more than 64 bits. Only a value of 1 or more is rounded: one below 1 gives 0.
std::optional<uint64_t> RoundedMagnitude(const DecEntry& entry)
{
    uint64_t magnitude = 0;
    for (int cell = entry.last; cell >= Units; --cell) {
        if (Mor$i64Mult10U(&magnitude, entry.DigitAt(cell)))
            return std::nullopt;
    }
    // The increment wraps to 0 only from the largest 64-bit value, which counts as overflow.
    // Callers apply the sign later, so halves go away from zero: 2.5 gives 3.
    if (magnitude != 0 && entry.DigitAt(Units - 1) >= 5 && ++magnitude == 0)
        return std::nullopt;
    return magnitude;
}

// Moves the caller's pointer past the digits, so that the next part of the text is read from
// there. The view is empty when no digit comes first.
std::string_view TakeDigits(const char*& text)
{
    const char* const start = text;
    while (IsDecimalDigit(*text))
        ++text;
    return {start, text};
}

int TakeExponent(const char*& text)
{
    constexpr int FarOutOfRange = 100'000'000;
    if (*text != 'e' && *text != 'E')
        return 0;
    const bool negative = *++text == '-';
    if (negative || *text == '+')
        ++text;
    int exponent = 0;
    // Capping at each digit keeps the next product within an int.
    for (const char digit : TakeDigits(text))
        exponent = std::min(exponent * 10 + (digit - '0'), FarOutOfRange);
    return negative ? -exponent : exponent;
}

} // namespace

void DecEntry::FromLong(long value)
{
    LoadMagnitude(*this, static_cast<unsigned long>(MagnitudeOf(value)), value < 0);
}

void DecEntry::FromULong(unsigned long value)
{
    LoadMagnitude(*this, value, false);
}

void DecEntry::FromInt64(const int64_t* value)
{
    LoadMagnitude(*this, MagnitudeOf(*value), *value < 0);
}

void DecEntry::FromUInt64(const uint64_t* value)
{
    LoadMagnitude(*this, *value, false);
}

void DecEntry::FromDigits(const uint8_t* values, unsigned count, unsigned places, bool negative)
{
    if (!values)
        return Init();
    // The values start with the most significant digit, so index 0 reads the last of them. With
    // two places, 1, 2, 3 fill cells 32, 31 and 30, which is 1.23. A byte above 9 counts as 9,
    // since a cell holds one digit.
    Load(count, Units - static_cast<int>(places), negative,
         [&](int index) { return std::min<int>(values[count - 1 - index], 9); });
}

void DecEntry::FromReal(double value)
{
    const RealDigits real(value);
    const int count = std::strlen(real.digits);
    // For 12.5, the digits 125 with the point after two put the 5 in cell 32 + 2 - 3 = 31, the
    // tenths.
    Load(count, Units + real.point - count, real.negative,
         [&](int index) { return real.digits[count - 1 - index] - '0'; });
}

void DecEntry::FromText(const char* text)
{
    if (!text)
        return Init();
    while (IsWhiteSpace(*text))
        ++text;
    const bool negative = *text == '-';
    text += negative;
    const std::string_view whole = TakeDigits(text);
    const std::string_view fraction = *text == '.' || *text == ',' ? TakeDigits(++text) : std::string_view{};
    const int places = fraction.size();
    const int count = whole.size() + places;
    // The exponent is read here, once text stands behind the fraction. "-12.5e1" has one place, so
    // its 5 goes to cell 32 - 1 + 1 = 32, giving -125.
    Load(count, Units - places + TakeExponent(text), negative,
         [&](int index) { return (index < places ? fraction[places - 1 - index] : whole[count - 1 - index]) - '0'; });
}

unsigned long DecEntry::ToULong()
{
    unsigned long value = 0;
    // Stopping at the units cuts off the fraction, and a value that is too large wraps.
    for (int cell = last; cell >= Units; --cell)
        value = value * 10 + DigitAt(cell);
    return value;
}

long DecEntry::ToLong()
{
    const unsigned long magnitude = ToULong();
    // Negating as unsigned avoids signed overflow for the lowest long.
    return static_cast<long>(sign < 0 ? 0 - magnitude : magnitude);
}

int DecEntry::ToUInt64(uint64_t* result)
{
    const std::optional<uint64_t> magnitude = RoundedMagnitude(*this);
    *result = magnitude.value_or(0);
    return magnitude ? Int64Status::Done : Int64Status::Overflow;
}

int DecEntry::ToInt64(int64_t* result)
{
    const std::optional<uint64_t> magnitude = RoundedMagnitude(*this);
    *result = 0;
    // The negative side reaches one further, so 2 to the 63 passes only with a minus.
    if (!magnitude || *magnitude > MagnitudeOf(sign < 0 ? INT64_MIN : INT64_MAX))
        return Int64Status::Overflow;
    *result = static_cast<int64_t>(sign < 0 ? 0 - *magnitude : *magnitude);
    return Int64Status::Done;
}

double DecEntry::ToReal()
{
    Normalise();
    // At most sixteen leading digits are taken, which fit an int64_t; lower ones are dropped.
    const int lowest = std::max<int>(first, last - DigitsInReal + 1);
    int64_t leading = 0;
    for (int cell = last; cell >= lowest; --cell)
        leading = leading * 10 + digits[cell];
    const int distance = std::abs(lowest - Units);
    // The distance is at most 32, so two table entries of up to 1e16 cover it.
    const int firstStep = std::min(distance, DigitsInReal);
    const double scale = PowersOfTen[firstStep] * PowersOfTen[distance - firstStep];
    const auto value = static_cast<double>(sign * leading);
    // Small numbers are divided because a factor such as 0.1 has no exact double: 12.5 is 125 /
    // 10.
    return lowest < Units ? value / scale : value * scale;
}

int DecEntry::Digits(char* buffer)
{
    // The range is stretched to the units, with unused cells read as 0: 0.05 gives "005" and
    // answers 0, while 120 keeps the zero that normalising dropped.
    Normalise();
    for (int cell = std::max<int>(last, Units), lowest = std::min<int>(first, Units); cell >= lowest; --cell)
        *buffer++ = static_cast<char>('0' + DigitAt(cell));
    *buffer = '\0';
    return std::max(last - Units + 1, 0);
}

void DecEntry::ToText(char* buffer, unsigned size)
{
    if (!buffer || size == 0)
        return;
    char written[DecDigitsSize];
    const size_t point = std::max(Digits(written), 1);
    const std::string_view all = written;
    const bool hasFraction = all.size() > point;
    // The strict comparison leaves room for the terminator: -0.05 needs a size of 6. A number that
    // does not fit gives an empty text, not a shortened one.
    if ((sign < 0) + all.size() + hasFraction < size) {
        if (sign < 0)
            *buffer++ = '-';
        buffer += all.copy(buffer, point);
        if (hasFraction)
            *buffer++ = '.';
        buffer += all.copy(buffer, all.size(), point);
    }
    *buffer = '\0';
}
