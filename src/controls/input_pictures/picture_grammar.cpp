// Turning the text of a picture into its cells.
#include "controls/input_pictures/picture_dates.h"
#include "core/numbers/number_text.h"
#include "core/pictures/picture_reader.h"

#include <morvane/collation.h>

#include <cctype>
#include <string>

namespace {

using enum CellKind;

constexpr int GroupSize = 3;
constexpr int ExponentDigits = 3;
constexpr char GraveAccent = '`';

std::optional<int> TakeNumber(PictureReader& reader)
{
    if (!IsDecimalDigit(reader.Peek()))
        return std::nullopt;
    int number = 0;
    constexpr int Widest = 1'000'000;
    while (IsDecimalDigit(reader.Peek()))
        number = std::min(number * 10 + (reader.Take() - '0'), Widest);
    return number;
}

char TranslatedMark(char mark)
{
    return mark == 'v' ? mark : PicFillChar(mark);
}

// Empty without a currency; nothing when it is malformed.
std::optional<std::string> TakeCurrency(PictureReader& reader)
{
    if (reader.TakeOneOf("$"))
        return "$";
    std::string text;
    if (!reader.TakeOneOf("~"))
        return text;
    while (const char character = reader.Take()) {
        if (character == '~' && !reader.TakeOneOf("~"))
            return text.empty() ? std::nullopt : std::optional{text};
        text += character;
    }
    return std::nullopt;
}

void AddLiterals(PictureLayout& layout, std::string_view text)
{
    for (const char character : text)
        layout.cells.push_back({Literal, character});
}

// The end of a signed number that shows no sign still takes a typed one.
void AddSign(PictureLayout& layout, char sign)
{
    if (layout.isSigned)
        layout.cells.push_back({.kind = Sign, .character = sign ? sign : '-', .hidden = !sign});
}

void AddMantissa(PictureLayout& layout)
{
    auto& cells = layout.cells;
    const int groupings = layout.intWidth - layout.intDigits;
    cells.insert(cells.end(), groupings,
                 {.kind = OverflowDigit, .character = '0', .hidden = true, .mayBlank = true, .groupStart = true});
    for (int left = layout.intDigits; left > 0; --left) {
        const bool first = left == layout.intDigits;
        if (!first && left % GroupSize == 0 && left / GroupSize <= groupings)
            cells.push_back({.kind = Grouping, .character = layout.groupingMark, .mayBlank = true});
        cells.push_back(
            {.kind = Digit, .character = '0', .mayBlank = left > 1, .groupStart = first, .lastEditable = left == 1});
    }
    if (layout.decimalCount == 0)
        return;
    const bool implied = std::tolower(layout.decimalMark) == 'v';
    cells.push_back({.kind = DecimalPoint,
                     .character = implied ? '.' : layout.decimalMark,
                     .groupStart = true,
                     .implied = implied});
    cells.insert(cells.end(), layout.decimalCount, {.kind = Digit, .character = '0', .groupStart = true});
}

// The grouping mark and the decimal part that follow the width of @N.
bool TakeMarks(PictureLayout& layout, PictureReader& reader)
{
    layout.groupingMark = layout.fillChar ? 0 : ',';
    layout.decimalMark = '.';
    const char grouping = IsDecimalDigit(reader.Peek(1)) ? 0 : reader.TakeOneOf("._`");
    if (const char mark = reader.TakeOneOf(".vV_`")) {
        const auto decimals = TakeNumber(reader);
        if (!decimals)
            return false;
        layout.decimalCount = *decimals;
        layout.decimalMark = TranslatedMark(mark);
        if (mark == GraveAccent)
            layout.groupingMark = '.';
    }
    if (grouping)
        layout.groupingMark = TranslatedMark(grouping);
    return true;
}

bool ParseNumeric(PictureLayout& layout, PictureReader& reader)
{
    layout.kind = PictureKind::Numeric;
    const auto leadingCurrency = TakeCurrency(reader);
    const char leadingSign = reader.TakeOneOf("-(");
    layout.fillChar = PicFillChar(reader.TakeOneOf(FillOptions));
    const auto width = TakeNumber(reader);
    if (!leadingCurrency || !width || !TakeMarks(layout, reader))
        return false;
    const char trailingSign = reader.TakeOneOf(leadingSign == '(' ? ")" : leadingSign ? "" : "-");
    const auto trailingCurrency = TakeCurrency(reader);
    if ((leadingSign == '(' && !trailingSign) || !trailingCurrency ||
        (!leadingCurrency->empty() && !trailingCurrency->empty()))
        return false;

    const int fixed = leadingCurrency->size() + trailingCurrency->size() + (leadingSign != 0) + (trailingSign != 0) +
                      (layout.decimalCount > 0);
    layout.displayWidth = *width;
    layout.intWidth = *width - fixed - layout.decimalCount;
    if (layout.intWidth < (layout.decimalCount ? 0 : 1))
        return false;
    layout.intDigits = layout.intWidth - (layout.groupingMark ? (layout.intWidth - 1) / (GroupSize + 1) : 0);
    layout.isSigned = leadingSign || trailingSign;

    AddLiterals(layout, *leadingCurrency);
    AddSign(layout, leadingSign);
    AddMantissa(layout);
    AddSign(layout, trailingSign);
    AddLiterals(layout, *trailingCurrency);
    return true;
}

bool ParseScientific(PictureLayout& layout, PictureReader& reader)
{
    constexpr int FixedPositions = 7; // sign, point and "E+000"
    layout.kind = PictureKind::Scientific;
    layout.isSigned = true;
    const auto width = TakeNumber(reader);
    layout.groupingMark = IsDecimalDigit(reader.Peek(1)) ? ',' : TranslatedMark(reader.Take());
    layout.decimalMark = TranslatedMark(reader.TakeOneOf(".`"));
    const auto digits = TakeNumber(reader);
    if (!width || !layout.decimalMark || !digits || *width < *digits + FixedPositions || *width == FixedPositions)
        return false;
    if (layout.decimalMark == ',' && layout.groupingMark == ',')
        layout.groupingMark = '.';

    const int room = *width - FixedPositions - *digits;
    const int groupings = std::min((*digits - 1) / GroupSize, room);
    layout.displayWidth = *width;
    layout.intDigits = *digits;
    layout.intWidth = *digits + groupings;
    layout.decimalCount = room - groupings;

    auto& cells = layout.cells;
    AddSign(layout, '-');
    AddMantissa(layout);
    cells.push_back({ExponentMark, 'E'});
    layout.exponentIndex = cells.size();
    cells.push_back({ExponentSign, '+'});
    for (int i = 0; i < ExponentDigits; ++i)
        cells.push_back({.kind = Digit, .character = '0', .groupStart = i == 0});
    AddSign(layout, 0);
    return true;
}

bool ParseString(PictureLayout& layout, PictureReader& reader)
{
    layout.kind = PictureKind::String;
    const auto length = TakeNumber(reader);
    layout.displayWidth = length.value_or(0);
    return length.has_value();
}

PictureCell PatternDigit(char code)
{
    return {.kind = Digit, .character = code == '#' ? '0' : ' ', .mayBlank = code == '<'};
}

bool ParsePattern(PictureLayout& layout, PictureReader& reader, char closing)
{
    layout.kind = PictureKind::Pattern;
    layout.fillChar = ' ';
    auto& cells = layout.cells;
    size_t lastDigit = 0;
    for (char code; (code = reader.Take()) != closing;) {
        if (!code)
            return false;
        if (!IsOneOf(code, "#<")) {
            cells.push_back({Literal, code});
            continue;
        }
        PictureCell digit = PatternDigit(code);
        digit.groupStart = cells.empty() || cells.back().kind == Literal;
        lastDigit = cells.size();
        cells.push_back(digit);
        layout.intWidth = ++layout.intDigits;
    }
    if (layout.intDigits == 0)
        return false;
    cells[lastDigit].lastEditable = true;
    layout.displayWidth = cells.size();
    return true;
}

PictureCell KeyInCell(char code)
{
    switch (code) {
    case '|': return {.kind = OptionalTail, .hidden = true};
    case '#':
    case '<': return PatternDigit(code);
    case '@': return {Letter, ' '};
    case '^': return {UpperLetter, ' '};
    case '_': return {LowerLetter, ' '};
    case '?': return {AnyChar, ' '};
    default: return {Literal, code};
    }
}

bool ParseKeyIn(PictureLayout& layout, PictureReader& reader, char closing)
{
    layout.kind = PictureKind::KeyIn;
    layout.fillChar = ' ';
    layout.cells.push_back(KeyInCell('|'));
    bool digitSeen = false;
    for (char code; (code = reader.Take()) != closing; ++layout.displayWidth) {
        PictureCell cell = code == '\\' ? PictureCell{Literal, reader.Take()} : KeyInCell(code);
        if (cell.kind == Literal && !cell.character)
            return false;
        cell.groupStart = cell.mayBlank && !digitSeen;
        digitSeen |= cell.IsDigit();
        layout.cells.push_back(cell);
    }
    return true;
}

bool ParseByLetter(PictureLayout& layout, PictureReader& reader)
{
    const char letter = reader.Take();
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'N': return ParseNumeric(layout, reader);
    case 'E': return ParseScientific(layout, reader);
    case 'D': return ParseInputDate(layout, reader);
    case 'T': return ParseInputTime(layout, reader);
    case 'S': return ParseString(layout, reader);
    case 'P': return ParsePattern(layout, reader, letter);
    case 'K': return ParseKeyIn(layout, reader, letter);
    default: return false;
    }
}

} // namespace

std::optional<PictureLayout> ParseInputPicture(std::string_view text)
{
    PictureReader reader{text};
    PictureLayout layout;
    reader.TakeOneOf("@");
    if (!ParseByLetter(layout, reader))
        return std::nullopt;
    reader.SkipBlanks();
    layout.blankWhenZero = reader.TakeOneOf("Bb");
    if (!reader.rest.empty())
        return std::nullopt;
    if (layout.kind != PictureKind::String)
        layout.cells.push_back({End});
    return layout;
}

StorageKind PictureLayout::Storage() const
{
    switch (kind) {
    case PictureKind::Numeric:
    case PictureKind::Pattern: return StorageKind::Decimal;
    case PictureKind::Scientific: return StorageKind::Real;
    case PictureKind::Date:
    case PictureKind::Time: return StorageKind::Long;
    case PictureKind::String:
    case PictureKind::KeyIn: return StorageKind::Cstring;
    default: return StorageKind::Invalid;
    }
}

char PictureCell::Cased(char typed) const
{
    return kind == UpperLetter ? Mor$isftoupper(typed) : kind == LowerLetter ? Mor$isftolower(typed) : typed;
}

bool PictureCell::Admits(char typed) const
{
    return kind == AnyChar || typed == ' ' || Mor$isfisalpha(typed);
}
