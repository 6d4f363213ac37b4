// The international settings of the process: collation, case, month names, and the date and time formats of Windows.
// They come from WIN.INI and from the program's .ENV file. Reading them needs no lock.
#pragma once

#include <morvane/api.h>

#include <array>
#include <cstddef>
#include <cstdint>

// One byte for each character code.
using CharacterTable = std::array<std::uint8_t, 256>;

namespace CharacterClass {
inline constexpr std::uint8_t Upper = 1;
inline constexpr std::uint8_t Lower = 2;
inline constexpr std::uint8_t Digit = 4;
} // namespace CharacterClass

// A character that sorts as two others.
struct Digraph {
    std::uint8_t character; // 0 ends the table
    std::uint8_t first;
    std::uint8_t second;
    std::uint8_t terminator;
};

using DigraphTable = std::array<Digraph, 16>;

// A date or time format of Windows, laid out like the beginning of a parsed picture.
template <std::size_t Capacity>
struct WindowsPicture {
    struct Cell {
        char character;
        std::uint8_t kind;
    };

    std::uint8_t cellCount;
    std::uint8_t blankWhenZero;
    std::uint8_t kind;
    std::uint8_t valueClass;
    Cell cells[Capacity];
};

struct MonthNames {
    char shortNames[12][4];
    char longNames[12][13];
};

struct IntlTables {
    CharacterTable weights;
    CharacterTable casePartners; // 0 for none
    CharacterTable classes;
    MonthNames months;
    char am[3];
    char pm[3];
    std::uint8_t reserved; // holds 1
    DigraphTable digraphs;
    DigraphTable oemDigraphs;
    // The rest is empty until Mor$isfinit has run.
    CharacterTable oemWeights;
    WindowsPicture<16> shortDate;
    WindowsPicture<32> longDate;
    WindowsPicture<12> time;
    WindowsPicture<12> timeWithSeconds;
    char windowsAm[3];
    char windowsPm[3];
};

static_assert(offsetof(IntlTables, months) == 768 && offsetof(IntlTables, am) == 972);
static_assert(offsetof(IntlTables, digraphs) == 979 && offsetof(IntlTables, oemWeights) == 1107);
static_assert(offsetof(IntlTables, shortDate) == 1363 && sizeof(IntlTables) == 1529);

// The collation as file drivers keep it with their keys.
struct ColSeqInfo {
    CharacterTable weights;
    CharacterTable oemWeights;
    CharacterTable casePartners;
    CharacterTable classes;
    DigraphTable digraphs;
    DigraphTable oemDigraphs;
};

static_assert(sizeof(ColSeqInfo) == 1152);

// What the names are until a setting changes them.
inline constexpr MonthNames EnglishMonthNames{
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"}};
inline constexpr char EnglishAm[] = "AM";
inline constexpr char EnglishPm[] = "PM";

// The button texts of message boxes are the messages from this number on.
inline constexpr unsigned FirstButtonMessage = 32512;

// Reads WIN.INI and the .ENV file beside the program. Only the first call does anything.
MOR_API void Mor$isfinit();
MOR_API IntlTables* Mor$isfinfo();
// LOCALE pops two texts. With form 0 they are a key (the top) and its value; otherwise the top names a settings file,
// or is "WINDOWS", and the other is ignored. Sets error 2 when the file cannot be opened.
MOR_API void Mor$Locale(unsigned char form);
// Copies the collation out to `buffer`, or, with `set`, in from it.
MOR_API void Mor$AccessColSeqInfo(ColSeqInfo* buffer, int set);
// The text that a MORMSG or MORBUTTON setting gave to a message, or null.
MOR_API const char* Mor$IsfGetMsg(unsigned number);

// These count the changes, so that a cache can tell when it is stale.
MOR_API unsigned IntlAmPmChanges();
MOR_API unsigned IntlMonthNameChanges();
