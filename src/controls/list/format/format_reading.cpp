/*
 * Turns pieces of FORMAT text into numbers, colours and strings, for the checker and the parser
 * alike, so both agree on where a value ends. The readers with an optional result move the
 * caller's position only when they succeed; a failed read can be followed by another attempt at
 * the same place.
 */
#include "controls/list/format/format_reading.h"

#include <cctype>
#include <cstdint>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    // The cast keeps characters above 127 from reaching toupper as negative values, which it does
    // not accept.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

std::optional<int> ReadDecimal(std::string_view text, std::size_t& at, bool negative, long long limit)
{
    if (!IsDigit(CharAt(text, at)))
        return std::nullopt;
    long long value = 0;
    for (; IsDigit(CharAt(text, at)); ++at) {
        // Once the limit is reached further digits are passed over without being added, so the
        // value cannot overflow. With a limit of 1000000, "12345678" is read whole and gives
        // 1000000.
        if (value < limit)
            value = value * 10 + (text[at] - '0');
    }
    value = value < limit ? value : limit;
    return static_cast<int>(negative ? -value : value);
}

} // namespace

char UpperAt(std::string_view text, std::size_t at)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(CharAt(text, at))));
}

std::optional<int> ReadInteger(std::string_view text, std::size_t& at)
{
    std::size_t from = at;
    const bool negative = CharAt(text, from) == '-';
    if (negative)
        ++from;
    std::optional<int> value = ReadDecimal(text, from, negative, FormatNumberLimit);
    if (value)
        at = from;
    return value;
}

std::optional<int> ReadColour(std::string_view text, std::size_t& at)
{
    std::size_t from = at;
    const bool negative = CharAt(text, from) == '-';
    if (negative)
        ++from;
    std::size_t end = from;
    std::uint32_t hex = 0;
    // The digits are scanned as hexadecimal first, since only the closing H decides: "10H" is 16
    // and "10" is 10. Digits beyond 32 bits push the highest ones out.
    while (HexValue(CharAt(text, end)) >= 0)
        hex = hex * 16 + static_cast<std::uint32_t>(HexValue(text[end++]));
    if (end > from && (CharAt(text, end) == 'H' || CharAt(text, end) == 'h')) {
        at = end + 1;
        const auto value = static_cast<std::int32_t>(hex);
        // Negated as unsigned, because negating the lowest int would overflow.
        return negative ? static_cast<int>(0u - static_cast<std::uint32_t>(value)) : value;
    }
    // Without an H the scan is dropped and reading starts over in decimal, so "12AB" gives 12 and
    // stops at the A.
    std::optional<int> value = ReadDecimal(text, from, negative, 0x7FFFFFFF);
    if (value)
        at = from;
    return value;
}

std::optional<std::string> ReadQuoted(std::string_view text, std::size_t& at)
{
    const char quote = CharAt(text, at);
    if (quote != '\'' && quote != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            out += text[i];
        } else if (CharAt(text, i + 1) == quote) {
            out += quote;
            ++i;
        } else {
            at = i + 1;
            return out;
        }
    }
    return std::nullopt;
}
