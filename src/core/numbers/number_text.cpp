/*
 * Converts LONG and REAL values to text and back with std::to_chars and std::from_chars, which
 * ignore the locale. Both readers strip white space and sign with SkipSpaceAndSign, parse what is
 * left without a sign and apply the sign last. ReadLong also reads the exponents that IsHuge and
 * RealDigits need. Text without a number reads as 0, not as an error.
 */
#include "core/numbers/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

struct SignedText {
    std::string_view rest;
    bool negative = false;
};

// Takes one sign at most, so the readers find no number in "--5".
SignedText SkipSpaceAndSign(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    return {text, negative};
}

// Tells overflow from underflow in a number that no REAL can hold.
bool IsHuge(std::string_view number)
{
    const size_t mark = std::min(number.find_first_of("eE"), number.size());
    const size_t point = std::min(number.find('.'), mark);
    // The decimal place of the first digit that is not 0: 1 in "5e400", -3 in "0.005e-400". Added
    // to the power this gives 401 and -403, and only the sign of the sum matters.
    const int64_t leadingPlace = static_cast<int64_t>(point) - number.find_first_not_of("0.");
    const std::string_view exponent = number.substr(std::min(mark + 1, number.size()));
    const long power = ReadLong(exponent);
    // An exponent beyond the range of a LONG reads as LONG_MIN; then its own sign decides.
    return power == LONG_MIN ? !exponent.starts_with('-') : leadingPlace + power > 0;
}

} // namespace

std::string_view WriteLong(std::span<char, NumberTextSize> buffer, long value)
{
    // The last character of the buffer is held back for the terminator.
    char* const end = std::to_chars(&buffer.front(), &buffer.back(), value).ptr;
    *end = '\0';
    return {buffer.data(), end};
}

std::string_view WriteReal(std::span<char, NumberTextSize> buffer, double value)
{
    if (value == 0) // never "-0"
        return WriteLong(buffer, 0);
    char* const end =
        std::to_chars(&buffer.front(), &buffer.back(), value, std::chars_format::general, RealDigitCount).ptr;
    *end = '\0';
    return {buffer.data(), end};
}

double ReadReal(std::string_view text, size_t* used)
{
    // Set first, so that the returns without a number report 0.
    if (used)
        *used = 0;
    const auto [number, negative] = SkipSpaceAndSign(text);
    // from_chars would also take words such as "Nancy" and "Info" for numbers.
    if (number.empty() || !(IsDecimalDigit(number.front()) || number.front() == '.'))
        return 0;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::invalid_argument)
        return 0;
    if (error == std::errc::result_out_of_range)
        value = IsHuge({number.data(), end}) ? HUGE_VAL : 0;
    // Counts the skipped space and sign too: "  -1.5x" gives 6.
    if (used)
        *used = end - text.data();
    return negative ? -value : value;
}

long ReadLong(std::string_view text)
{
    const auto [number, negative] = SkipSpaceAndSign(text);
    unsigned long magnitude = 0;
    const std::errc error = std::from_chars(number.data(), number.data() + number.size(), magnitude).ec;
    // The smallest LONG itself also takes this way, since its magnitude is LONG_MAX + 1.
    if (error == std::errc::result_out_of_range || magnitude > LONG_MAX)
        return LONG_MIN;
    return negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
}

long TruncateToLong(double value)
{
    // The cast is undefined for a value out of range. A NaN fails the comparison and gives
    // LONG_MIN as well.
    return std::fabs(value) < LONG_MAX + 1.0 ? static_cast<long>(value) : LONG_MIN;
}

RealDigits::RealDigits(double value) : negative(value < 0)
{
    if (value == 0 || !std::isfinite(value))
        return;
    char text[NumberTextSize]; // d.dddddddddddddde+xx
    char* const end =
        std::to_chars(text, std::end(text), std::fabs(value), std::chars_format::scientific, RealDigitCount - 1).ptr;
    digits[0] = text[0];
    std::copy_n(text + 2, RealDigitCount - 1, digits + 1);
    // The exponent starts behind the digits, the point and the `e`. The 1 is added because the
    // digits are read as 0.digits: 1234.5 is written as 1.23450000000000e+03 and gets point 4.
    point = ReadLong({text + RealDigitCount + 2, end}) + 1;
}
