// Numbers as plain text, the same in every locale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

// The significant digits with which the language shows a REAL.
inline constexpr int RealDigitCount = 15;

// Room for the text of any LONG or REAL and a terminator.
inline constexpr unsigned NumberTextSize = 24;

constexpr bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool IsWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The absolute value, exact for the most negative number too.
constexpr uint64_t MagnitudeOf(int64_t value)
{
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Write a NUL-terminated text from the start of the buffer and answer it. A REAL has no trailing zeros or point, and
// an exponent only when it is very large or very small.
std::string_view WriteLong(std::span<char, NumberTextSize> buffer, long value);
std::string_view WriteReal(std::span<char, NumberTextSize> buffer, double value);

// The decimal number at the start of a text, after white space and a sign; 0 when there is none. `used` receives how
// many characters were read.
double ReadReal(std::string_view text, size_t* used = nullptr);

// The same for an integer. One outside the range of a LONG gives the smallest LONG.
long ReadLong(std::string_view text);

// Truncates toward zero. A value outside the range of a LONG gives the smallest LONG.
long TruncateToLong(double value);

// A REAL rounded to RealDigitCount digits: its magnitude is 0.digits times 10 to the `point`. Zero has no digits, nor
// has a value that is not finite.
struct RealDigits {
    explicit RealDigits(double value);

    char digits[RealDigitCount + 1] = {};
    int point = 0;
    bool negative = false;
};
