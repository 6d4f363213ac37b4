// The international tables with their defaults, and the case and class of characters.
#include "foundation/collation/intl_tables.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

constexpr IntlTables MakeDefaultTables()
{
    IntlTables tables{};
    // Each character weighs its own code, so the default order is plain byte order.
    for (unsigned code = 0; code < tables.weights.size(); ++code)
        tables.weights[code] = code;
    // Each letter of a pair names the other as its partner. Characters outside A to Z get no
    // partner here, and Mor$isfisalpha takes a partner of 0 to mean that there is none.
    for (std::uint8_t upper = 'A', lower = 'a'; upper <= 'Z'; ++upper, ++lower) {
        tables.casePartners[upper] = lower;
        tables.casePartners[lower] = upper;
        tables.classes[upper] = CharacterClass::Upper;
        tables.classes[lower] = CharacterClass::Lower;
    }
    for (std::uint8_t digit = '0'; digit <= '9'; ++digit)
        tables.classes[digit] = CharacterClass::Digit;
    tables.months = EnglishMonthNames;
    std::ranges::copy(EnglishAm, tables.am);
    std::ranges::copy(EnglishPm, tables.pm);
    tables.reserved = 1;
    return tables;
}

constexpr int UpToTerminator = -1;

// Replaces every character of the given class by its partner. `Tables` is IntlTables or ColSeqInfo.
template <typename Tables>
char* SwapCase(char* text, int length, std::uint8_t from, const Tables& tables)
{
    if (!text)
        return text;
    // Negative lengths other than -1 count as 0 and change nothing.
    const std::size_t size = length == UpToTerminator ? std::strlen(text) : std::max(length, 0);
    // The bytes are taken as unsigned, since a negative char would index outside the tables.
    for (std::uint8_t& character : std::span{reinterpret_cast<std::uint8_t*>(text), size}) {
        if (tables.classes[character] & from)
            character = tables.casePartners[character];
    }
    return text;
}

} // namespace

// Both tables are filled before any constructor runs, so static objects can already compare texts.
// This copy keeps the defaults when settings change the other.
constinit const IntlTables defaultIntlTables = MakeDefaultTables();
constinit IntlTables intlTables = MakeDefaultTables();

// Answers the live tables, not a copy, so a write through the pointer changes later comparisons.
MOR_API IntlTables* Mor$isfinfo()
{
    return &intlTables;
}

MOR_API char* Mor$isflower(char* text, int length)
{
    return SwapCase(text, length, CharacterClass::Upper, intlTables);
}

MOR_API char* Mor$isfupper(char* text, int length)
{
    return SwapCase(text, length, CharacterClass::Lower, intlTables);
}

// A null info means the tables of the process.
MOR_API char* Mor$isfxlower(char* text, int length, const ColSeqInfo* info)
{
    return info ? SwapCase(text, length, CharacterClass::Upper, *info) : Mor$isflower(text, length);
}

MOR_API char* LowerCaseString(char* text)
{
    return Mor$isflower(text, UpToTerminator);
}

MOR_API char* UpperCaseString(char* text)
{
    return Mor$isfupper(text, UpToTerminator);
}

MOR_API unsigned Mor$isftolower(unsigned char character)
{
    return Mor$isfisupper(character) ? intlTables.casePartners[character] : character;
}

MOR_API unsigned Mor$isftoupper(unsigned char character)
{
    return FoldCase(character);
}

MOR_API unsigned Mor$isfisupper(unsigned char character)
{
    return (intlTables.classes[character] & CharacterClass::Upper) != 0;
}

MOR_API unsigned Mor$isfislower(unsigned char character)
{
    return (intlTables.classes[character] & CharacterClass::Lower) != 0;
}

// Belonging to any class is enough, which by default means letters and digits.
MOR_API unsigned Mor$isfisalnum(unsigned char character)
{
    return intlTables.classes[character] != 0;
}

// The partner decides, not the class: a character with a class but no partner, such as '7' by
// default, is alphanumeric but not alphabetic.
MOR_API unsigned Mor$isfisalpha(unsigned char character)
{
    return intlTables.casePartners[character] != 0;
}

// Callers have to be ready for null, the only answer there is.
IIntlTextService* IIntlTextService::GetTextService()
{
    return nullptr;
}
