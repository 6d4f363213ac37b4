// The options that follow a driver's name in a FILE's DRIVER attribute.
#include "core/numbers/number_text.h"

#include <morvane/error_codes.h>
#include <morvane/file_driver.h>

#include <cstring>
#include <string>

namespace {

constexpr auto npos = std::string_view::npos;

std::string_view WithoutLeadingSpace(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view WithoutTrailingSpace(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::size_t ClosingQuote(std::string_view text, std::size_t opening)
{
    const char quote = text[opening];
    std::size_t closing = text.find(quote, opening + 1);
    while (closing != npos && text.substr(closing + 1).starts_with(quote))
        closing = text.find(quote, closing + 2);
    return closing;
}

// The slash that introduces the next option, or npos.
std::size_t OptionEnd(std::string_view text)
{
    for (std::size_t from = 0;;) {
        const std::size_t single = text.find('\'', from);
        const std::size_t opening = single != npos ? single : text.find('"', from);
        if (const std::size_t slash = text.find('/', from); slash <= opening)
            return slash;
        const std::size_t closing = ClosingQuote(text, opening);
        if (closing == npos)
            return npos;
        // A quoted name may be followed by a quoted value.
        const std::size_t next = text.find_first_of("/=", closing);
        if (next == npos || text[next] == '/')
            return next;
        from = next;
    }
}

std::string Unquoted(std::string_view value)
{
    if (!value.starts_with('\'') && !value.starts_with('"'))
        return std::string{value};
    const char quote = value.front();
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] != quote)
            text += value[i];
        else if (value.substr(i + 1).starts_with(quote))
            text += value[++i];
    }
    return text;
}

int HandleOption(DriverStringParser& parser, std::string_view option)
{
    const std::size_t equalSign = option.find('=');
    const std::string name{WithoutTrailingSpace(option.substr(0, equalSign))};
    if (equalSign == npos || name.empty())
        return parser.OnOption(std::string{option}.c_str(), nullptr);
    return parser.OnOption(name.c_str(), Unquoted(WithoutLeadingSpace(option.substr(equalSign + 1))).c_str());
}

// What drv_NextDrvStr has still to hand out; null between two walks.
const char* unreadOptions = nullptr;

// The length of the first item, up to a separator outside double quotes.
std::size_t ItemLength(const char* text, char separator)
{
    std::size_t length = 0;
    for (bool isQuoted = false; text[length] && (isQuoted || text[length] != separator); ++length)
        isQuoted ^= text[length] == '"';
    return length;
}

} // namespace

int DriverStringParser::Parse(const char* text, unsigned char list)
{
    if (!text || !*text)
        return 0;
    // The handler may change the caller's text.
    const std::string copy{text};
    if (!list)
        return HandleOption(*this, copy);

    for (std::string_view rest = WithoutLeadingSpace(copy); rest.starts_with('/');) {
        rest.remove_prefix(1);
        const std::size_t end = OptionEnd(rest);
        if (end == npos)
            return HandleOption(*this, rest);
        if (const int answer = HandleOption(*this, WithoutTrailingSpace(rest.substr(0, end))))
            return answer;
        rest.remove_prefix(end);
    }
    return 0;
}

int drv_NextDrvStr(Drv_FCB* file, char* buffer, unsigned* size)
{
    if (!unreadOptions)
        unreadOptions = file->driverString;
    if (!unreadOptions || !*unreadOptions) {
        if (buffer && *size != 0)
            *buffer = '\0';
        *size = 0;
        unreadOptions = nullptr;
        return 0;
    }

    const bool isIntroduced = *unreadOptions == '/';
    const char* const item = unreadOptions + isIntroduced;
    const std::size_t length = ItemLength(item, isIntroduced ? '/' : ',');
    const std::size_t room = buffer ? *size : 0;
    if (length >= room) {
        *size += length + 1 - room;
        return static_cast<int>(Error::InsufficientMemory);
    }
    std::memcpy(buffer, item, length);
    buffer[length] = '\0';
    unreadOptions = item + length + (item[length] == ',');
    return 0;
}
