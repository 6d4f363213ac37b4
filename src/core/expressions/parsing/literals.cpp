#include "core/expressions/parsing/literals.h"

#include "core/numbers/number_text.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int kDecimal = 10;
constexpr int kNoDigit = 36;
constexpr int kLargestExponent = 400;
constexpr double kLargestLiteral = 1.797693E308;

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int DigitValue(char c)
{
    if (IsDecimalDigit(c))
        return c - '0';
    c = AsciiUpper(c);
    return c >= 'A' && c <= 'Z' ? c - 'A' + kDecimal : kNoDigit;
}

int RadixOfSuffix(char last)
{
    switch (AsciiUpper(last)) {
    case 'H': return 16;
    case 'O': return 8;
    case 'B': return 2;
    default: return kDecimal;
    }
}

NodePtr RealConstant(double value)
{
    return NewNode<ConstNode>(std::isfinite(value) ? value : kLargestLiteral);
}

// The position is at the point of a number that begins at `start`.
NodePtr ReadFraction(const char* start, const char*& position)
{
    if (position == start && !IsDecimalDigit(position[1]))
        return nullptr;
    for (++position; IsDecimalDigit(*position);)
        ++position;
    if (AsciiUpper(*position) == 'E') {
        const bool negative = *++position == '-';
        if (negative || *position == '+')
            ++position;
        if (!IsDecimalDigit(*position))
            return nullptr;
        int exponent = 0;
        for (; IsDecimalDigit(*position); ++position)
            exponent = std::min(exponent * kDecimal + DigitValue(*position), kLargestExponent + 1);
        if (exponent > kLargestExponent)
            return RealConstant(negative ? 0 : kLargestLiteral);
    }
    return RealConstant(ReadReal({start, position}));
}

// A pattern or key-in picture runs to the repetition of its first letter, whatever stands between. Null for any other.
const char* EndOfDelimitedPicture(const char* picture)
{
    const char letter = AsciiUpper(*picture);
    const char* const closing = letter == 'P' || letter == 'K' ? std::strchr(picture + 1, *picture) : nullptr;
    if (!closing)
        return nullptr;
    return closing + (AsciiUpper(closing[1]) == 'B' ? 2 : 1);
}

const char* EndOfPlainPicture(const char* picture)
{
    const bool numeric = AsciiUpper(*picture) == 'N';
    bool inCurrencyText = false;
    int parentheses = 0;
    const char* end = picture + 1;
    for (; *end; ++end) {
        if (!inCurrencyText && parentheses == 0) {
            if (*end == ' ' || *end == ',' || *end == ')')
                return end;
            if (AsciiUpper(*end) == 'B')
                return end + 1;
        }
        if (numeric && *end == '~')
            inCurrencyText = !inCurrencyText;
        else if (numeric && !inCurrencyText)
            parentheses += (*end == '(') - (*end == ')');
    }
    return end;
}

} // namespace

NodePtr ReadNumber(const char*& position)
{
    const char* const start = position;
    while (DigitValue(*position) != kNoDigit)
        ++position;
    std::string_view digits{start, position};
    const int radix = digits.empty() ? kDecimal : RadixOfSuffix(digits.back());
    if (radix != kDecimal)
        digits.remove_suffix(1);

    double value = 0;
    for (const char digit : digits) {
        if (DigitValue(digit) >= radix)
            return nullptr;
        value = value * radix + DigitValue(digit);
    }
    if (*position == '.')
        return radix == kDecimal ? ReadFraction(start, position) : nullptr;
    return value <= LONG_MAX ? NewNode<ConstNode>(static_cast<long>(value)) : RealConstant(value);
}

NodePtr ReadString(const char*& position)
{
    std::string text;
    for (++position; *position; ++position) {
        if (*position == '\'' && *++position != '\'')
            return NewNode<ConstNode>(std::move(text));
        text += *position;
    }
    return nullptr;
}

NodePtr ReadPicture(const char*& position)
{
    const char* const picture = ++position;
    if (!*picture)
        return nullptr;
    position = EndOfDelimitedPicture(picture);
    if (!position)
        position = EndOfPlainPicture(picture);
    return NewNode<ConstNode>(std::string{picture, position}, node_type::Picture);
}
