// A picture as data entry sees it: a row of cells, one for each position of the text.
#pragma once

#include <morvane/dates.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class CellKind : std::uint8_t {
    DayDigit,
    MonthDigit,
    YearDigit,
    SecondDigit,
    MinuteDigit,
    HourDigit,
    OverflowDigit, // shown in place of a grouping mark when the number needs the room
    Digit,
    Grouping,
    ExponentSign,
    Sign,
    DecimalPoint,
    Literal,
    ExponentMark,
    Separator,
    NameChar, // of a month name, or of AM or PM
    Letter,
    UpperLetter,
    LowerLetter,
    OptionalTail, // what follows it is left out while it is empty
    AnyChar,
    End,
};

struct PictureCell {
    CellKind kind;
    char CellChar = 0;     // the character the position holds now
    bool hidden = false;   // neither shown nor a place for the caret
    bool mayBlank = false; // a leading zero here shows as the fill character
    bool groupStart = false;
    bool blanked = false; // shows as the fill character
    bool implied = false; // a decimal point that is never shown
    bool cut = false;     // a tail marker at which the text ends
    bool lastEditable = false;

    bool IsDigit() const { return kind <= CellKind::Digit; }
    bool IsShownDigit() const { return IsDigit() && !hidden; }
    bool IsLetter() const { return kind >= CellKind::Letter && kind <= CellKind::LowerLetter; }
    bool TakesText() const { return IsLetter() || kind == CellKind::AnyChar; }
    bool HoldsNonZero() const { return CellChar >= '1' && CellChar <= '9'; }
    // A digit cell that is still empty holds a blank.
    int DigitValue() const { return HoldsNonZero() ? CellChar - '0' : 0; }
    // The character in the case that the cell asks for.
    char Cased(char typed) const;
    // Whether a cell that TakesText takes this character.
    bool Admits(char typed) const;
};

enum class PictureKind { Numeric, Scientific, Time, Date, String, KeyIn, Pattern, None };

// One name of a list that follows the international settings; entry 0 is empty and a null entry closes the list.
using NameEntry = std::atomic<const char*>;

// The type of the variable that holds a picture's value.
enum class StorageKind { Invalid, Long, Real, Cstring, Decimal };

struct PictureLayout {
    PictureKind kind = PictureKind::None;
    std::vector<PictureCell> PictureCells; // closed by an End cell; a string picture has none at all
    int DisplayWidth = 0;
    int IntDigits = 0;
    int IntWidth = 0; // with the grouping marks
    int DecimalCount = 0;
    int YearDigits = 0;
    int CenturyWindow = DefaultCenturyWindow;
    int NameIndex = -1; // of the first NameChar cell
    int ExponentIndex = -1;
    char FillChar = 0;
    char GroupingMark = 0;
    char DecimalMark = 0;
    bool blankWhenZero = false;
    bool isSigned = false;
    bool longNames = false;
    const NameEntry* NameList = nullptr; // a date's month names, a time's AM and PM texts

    StorageKind Storage() const;
    bool HasName() const { return NameIndex >= 0; }
    // The number, from 1, of the only month or half of the day that begins so; else a negative number.
    int MatchName(std::string_view beginning) const;
    // The name with that number, as the international settings have it now.
    std::string_view Name(int number) const;
};

// Nothing for an invalid picture.
std::optional<PictureLayout> ParseInputPicture(std::string_view text);

// The names that dates and times show: the short or long month names, or the AM and PM texts. The lists stay where
// they are; InputPicture::PrepareShared keeps their entries up with the international settings.
const NameEntry* SharedNames(PictureKind kind, bool longNames);
