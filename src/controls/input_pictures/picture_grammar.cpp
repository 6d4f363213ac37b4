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
        layout.PictureCells.push_back({Literal, character});
}

// The end of a signed number that shows no sign still takes a typed one.
void AddSign(PictureLayout& layout, char sign)
{
    if (layout.isSigned)
        layout.PictureCells.push_back({.kind = Sign, .CellChar = sign ? sign : '-', .hidden = !sign});
}

void AddMantissa(PictureLayout& layout)
{
    auto& cells = layout.PictureCells;
    const int groupings = layout.IntWidth - layout.IntDigits;
    cells.insert(cells.end(), groupings,
                 {.kind = OverflowDigit, .CellChar = '0', .hidden = true, .mayBlank = true, .groupStart = true});
    for (int left = layout.IntDigits; left > 0; --left) {
        const bool first = left == layout.IntDigits;
        if (!first && left % GroupSize == 0 && left / GroupSize <= groupings)
            cells.push_back({.kind = Grouping, .CellChar = layout.GroupingMark, .mayBlank = true});
        cells.push_back(
            {.kind = Digit, .CellChar = '0', .mayBlank = left > 1, .groupStart = first, .lastEditable = left == 1});
    }
    if (layout.DecimalCount == 0)
        return;
    const bool implied = std::tolower(layout.DecimalMark) == 'v';
    cells.push_back(
        {.kind = DecimalPoint, .CellChar = implied ? '.' : layout.DecimalMark, .groupStart = true, .implied = implied});
    cells.insert(cells.end(), layout.DecimalCount, {.kind = Digit, .CellChar = '0', .groupStart = true});
}

// The grouping mark and the decimal part that follow the width of @N.
bool TakeMarks(PictureLayout& layout, PictureReader& reader)
{
    layout.GroupingMark = layout.FillChar ? 0 : ',';
    layout.DecimalMark = '.';
    const char grouping = IsDecimalDigit(reader.Peek(1)) ? 0 : reader.TakeOneOf("._`");
    if (const char mark = reader.TakeOneOf(".vV_`")) {
        const auto decimals = TakeNumber(reader);
        if (!decimals)
            return false;
        layout.DecimalCount = *decimals;
        layout.DecimalMark = TranslatedMark(mark);
        if (mark == GraveAccent)
            layout.GroupingMark = '.';
    }
    if (grouping)
        layout.GroupingMark = TranslatedMark(grouping);
    return true;
}

bool ParseNumeric(PictureLayout& layout, PictureReader& reader)
{
    layout.kind = PictureKind::Numeric;
    const auto leadingCurrency = TakeCurrency(reader);
    const char leadingSign = reader.TakeOneOf("-(");
    layout.FillChar = PicFillChar(reader.TakeOneOf(FillOptions));
    const auto width = TakeNumber(reader);
    if (!leadingCurrency || !width || !TakeMarks(layout, reader))
        return false;
    const char trailingSign = reader.TakeOneOf(leadingSign == '(' ? ")" : leadingSign ? "" : "-");
    const auto trailingCurrency = TakeCurrency(reader);
    if ((leadingSign == '(' && !trailingSign) || !trailingCurrency ||
        (!leadingCurrency->empty() && !trailingCurrency->empty()))
        return false;

    const int fixed = leadingCurrency->size() + trailingCurrency->size() + (leadingSign != 0) + (trailingSign != 0) +
                      (layout.DecimalCount > 0);
    layout.DisplayWidth = *width;
    layout.IntWidth = *width - fixed - layout.DecimalCount;
    if (layout.IntWidth < (layout.DecimalCount ? 0 : 1))
        return false;
    layout.IntDigits = layout.IntWidth - (layout.GroupingMark ? (layout.IntWidth - 1) / (GroupSize + 1) : 0);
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
    layout.GroupingMark = IsDecimalDigit(reader.Peek(1)) ? ',' : TranslatedMark(reader.Take());
    layout.DecimalMark = TranslatedMark(reader.TakeOneOf(".`"));
    const auto digits = TakeNumber(reader);
    if (!width || !layout.DecimalMark || !digits || *width < *digits + FixedPositions || *width == FixedPositions)
        return false;
    if (layout.DecimalMark == ',' && layout.GroupingMark == ',')
        layout.GroupingMark = '.';

    const int room = *width - FixedPositions - *digits;
    const int groupings = std::min((*digits - 1) / GroupSize, room);
    layout.DisplayWidth = *width;
    layout.IntDigits = *digits;
    layout.IntWidth = *digits + groupings;
    layout.DecimalCount = room - groupings;

    auto& cells = layout.PictureCells;
    AddSign(layout, '-');
    AddMantissa(layout);
    cells.push_back({ExponentMark, 'E'});
    layout.ExponentIndex = cells.size();
    cells.push_back({ExponentSign, '+'});
    for (int i = 0; i < ExponentDigits; ++i)
        cells.push_back({.kind = Digit, .CellChar = '0', .groupStart = i == 0});
    AddSign(layout, 0);
    return true;
}

bool ParseString(PictureLayout& layout, PictureReader& reader)
{
    layout.kind = PictureKind::String;
    const auto length = TakeNumber(reader);
    layout.DisplayWidth = length.value_or(0);
    return length.has_value();
}

PictureCell PatternDigit(char code)
{
    return {.kind = Digit, .CellChar = code == '#' ? '0' : ' ', .mayBlank = code == '<'};
}

bool ParsePattern(PictureLayout& layout, PictureReader& reader, char closing)
{
    layout.kind = PictureKind::Pattern;
    layout.FillChar = ' ';
    auto& cells = layout.PictureCells;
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
        layout.IntWidth = ++layout.IntDigits;
    }
    if (layout.IntDigits == 0)
        return false;
    cells[lastDigit].lastEditable = true;
    layout.DisplayWidth = cells.size();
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
    layout.FillChar = ' ';
    layout.PictureCells.push_back(KeyInCell('|'));
    bool digitSeen = false;
    for (char code; (code = reader.Take()) != closing; ++layout.DisplayWidth) {
        PictureCell cell = code == '\\' ? PictureCell{Literal, reader.Take()} : KeyInCell(code);
        if (cell.kind == Literal && !cell.CellChar)
            return false;
        cell.groupStart = cell.mayBlank && !digitSeen;
        digitSeen |= cell.IsDigit();
        layout.PictureCells.push_back(cell);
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
        layout.PictureCells.push_back({End});
    if (layout.kind == PictureKind::Date || layout.kind == PictureKind::Time)
        layout.NameList = SharedNames(layout.kind, layout.longNames);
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
