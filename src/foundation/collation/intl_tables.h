// The international tables themselves, and the short ways to apply them to texts.
#pragma once

#include <morvane/collation.h>
#include <morvane/international.h>
#include <morvane/strings.h>

#include <string_view>

// Only the settings in core/international write to them.
extern IntlTables intlTables;

// What the tables hold before any setting is applied.
extern const IntlTables defaultIntlTables;

// A character as comparisons without regard to case see it.
inline std::uint8_t FoldCase(std::uint8_t character)
{
    return intlTables.classes[character] & CharacterClass::Lower ? intlTables.casePartners[character] : character;
}

// The order of the language's string comparisons.
inline int Collate(std::string_view left, std::string_view right)
{
    return Mor$comparestr(left.data(), left.size(), right.data(), right.size());
}

// The text without its trailing blanks.
inline std::string_view Clipped(std::string_view text)
{
    return {text.data(), Mor$FastClip(text.size(), text.data())};
}
