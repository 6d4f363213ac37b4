// The small readers of FORMAT text. Each reads at a position of the text and moves it past what it read; past the end
// of the text every character reads as NUL.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline char CharAt(std::string_view text, std::size_t at)
{
    return at < text.size() ? text[at] : '\0';
}

// Option letters may come in lower case.
char UpperAt(std::string_view text, std::size_t at);

// An optional "-" and at least one decimal digit; nothing is read when there is no digit. Large numbers stop at
// FormatNumberLimit.
std::optional<int> ReadInteger(std::string_view text, std::size_t& at);
inline constexpr int FormatNumberLimit = 1000000;

// An optional "-", then hexadecimal digits ending in "H" or "h", or decimal digits.
std::optional<int> ReadColour(std::string_view text, std::size_t& at);

// Between single or double quotes, a doubled quote standing for one; nothing when the text ends first.
std::optional<std::string> ReadQuoted(std::string_view text, std::size_t& at);
