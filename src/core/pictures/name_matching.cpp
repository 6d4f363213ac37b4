// Recognising month names and AM/PM texts by their beginnings.
#include "foundation/collation/intl_tables.h"

#include <morvane/pictures.h>

#include <array>
#include <cstring>

namespace {

// The number, from 1, of the only name that begins with the text.
int MatchIn(std::string_view text, const auto& names)
{
    int match = NoNameMatches;
    int number = 0;
    for (const char* const name : names) {
        ++number;
        if (std::strlen(name) >= text.size() && Mor$isficompare(text.data(), name, text.size()) == 0)
            match = match == NoNameMatches ? number : SeveralNamesMatch;
    }
    return match;
}

int MatchMonth(std::string_view text, const MonthNames& names)
{
    const int match = MatchIn(text, names.shortNames);
    return match != NoNameMatches ? match : MatchIn(text, names.longNames);
}

} // namespace

// Until a setting changes them the current names are the English ones, so trying them first is always right.
MOR_API int MonthMatch(const char* text, unsigned length)
{
    if (!text || length == 0)
        return 0;
    const int match = MatchMonth({text, length}, intlTables.months);
    return match != NoNameMatches ? match : MatchMonth({text, length}, EnglishMonthNames);
}

MOR_API int AmPmMatch(const char* text, unsigned length)
{
    if (!text || length == 0)
        return 0;
    const int match = MatchIn({text, length}, std::array{intlTables.am, intlTables.pm});
    return match != NoNameMatches ? match : MatchIn({text, length}, std::array{EnglishAm, EnglishPm});
}
