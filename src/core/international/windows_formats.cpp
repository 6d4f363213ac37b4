#include "core/international/windows_formats.h"

#include <morvane/pictures.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Cells = std::vector<PicCell>;

constexpr char Section[] = "intl";
constexpr char DefaultShortDate[] = "MM/dd/yy";
constexpr char DefaultLongDate[] = "ddd', 'MMMM' 'dd', 'yyyy";
constexpr size_t MaxFormatLength = 255;

constexpr std::string_view FieldLetters = "dMy";
constexpr char Quote = '\'';
constexpr size_t FullYearDigits = 4;
constexpr size_t ShortNameLength = 3;
constexpr size_t LongNameLength = 12;

std::string ReadText(const char* key, const char* fallback, size_t maxLength)
{
    std::string text(maxLength, '\0');
    text.resize(GetProfileStringA(Section, key, fallback, text.data(), maxLength + 1));
    return text;
}

template <size_t Capacity>
void Store(WindowsPicture<Capacity>& picture, PicKind kind, const Cells& cells)
{
    picture = {};
    picture.cellCount = std::min(cells.size(), Capacity);
    picture.kind = static_cast<uint8_t>(kind);
    picture.valueClass = static_cast<uint8_t>(PicValueType::Long);
    for (size_t index = 0; index < picture.cellCount; ++index)
        picture.cells[index] = {cells[index].character, static_cast<uint8_t>(cells[index].kind)};
}

void AddDigits(Cells& cells, PicCellKind kind, bool leadingZero = true, size_t count = 2)
{
    cells.push_back({leadingZero ? '0' : ' ', kind});
    cells.insert(cells.end(), count - 1, {'0', kind});
}

void AddLiteral(Cells& cells, std::string_view text)
{
    for (const char character : text)
        cells.push_back({character, PicCellKind::Separator});
}

Cells TimeCells(bool withSeconds)
{
    const std::string separator = ReadText("sTime", ":", 1);
    Cells cells;
    AddDigits(cells, PicCellKind::Hour, GetProfileIntA(Section, "iTLzero", 1));
    AddLiteral(cells, separator);
    AddDigits(cells, PicCellKind::Minute);
    if (withSeconds) {
        AddLiteral(cells, separator);
        AddDigits(cells, PicCellKind::Second);
    }
    if (GetProfileIntA(Section, "iTime", 0) == 0)
        cells.insert(cells.end(), {{' ', PicCellKind::Literal}, {'X', PicCellKind::AmPm}, {'M', PicCellKind::Literal}});
    return cells;
}

// The three field letters in the order that the first of them implies.
std::string_view FieldOrder(char first)
{
    return first == 'd' ? "dMy" : first == 'y' ? "yMd" : "Mdy";
}

// How often the letter stands in a row from the position on, which may be npos.
size_t RunLength(std::string_view format, size_t position, char letter)
{
    return position < format.size() ? std::min(format.find_first_not_of(letter, position), format.size()) - position
                                    : 0;
}

Cells ShortDateCells(std::string_view format)
{
    const size_t lastMonth = format.rfind('M');
    const bool hasSeparator = lastMonth != format.npos && lastMonth + 1 < format.size();
    const std::string_view separator = hasSeparator ? format.substr(lastMonth + 1, 1) : "/";

    Cells cells;
    for (const char letter : FieldOrder(format.empty() ? 'M' : format.front())) {
        const size_t run = RunLength(format, format.find(letter), letter);
        const bool leadingZero = !cells.empty() || run > 1;
        if (!cells.empty())
            AddLiteral(cells, separator);
        if (letter == 'y')
            AddDigits(cells, PicCellKind::Year, true, run > 2 ? FullYearDigits : 2);
        else
            AddDigits(cells, letter == 'd' ? PicCellKind::Day : PicCellKind::Month, leadingZero);
    }
    return cells;
}

// The first character outside quotes that is wanted, or npos.
size_t FindUnquoted(std::string_view format, auto isWanted)
{
    bool quoted = false;
    for (size_t position = 0; position < format.size(); ++position) {
        quoted ^= format[position] == Quote;
        if (!quoted && isWanted(format[position]))
            return position;
    }
    return format.npos;
}

void AddLongDateField(Cells& cells, char letter, size_t run)
{
    if (letter == 'y')
        AddDigits(cells, PicCellKind::Year, true, std::min(run, FullYearDigits));
    else if (letter == 'd' || run < ShortNameLength)
        AddDigits(cells, letter == 'd' ? PicCellKind::Day : PicCellKind::Month, run > 1);
    else
        cells.insert(cells.end(), run == ShortNameLength ? ShortNameLength : LongNameLength,
                     {' ', PicCellKind::MonthName});
}

// Adds the text that follows a field. False when it opens a quote that is never closed.
bool AddFollowingText(Cells& cells, std::string_view rest)
{
    if (const size_t blanks = RunLength(rest, 0, ' ')) {
        AddLiteral(cells, " ");
        rest.remove_prefix(blanks);
    }
    if (!rest.starts_with(Quote)) {
        AddLiteral(cells, rest.substr(0, std::min(rest.find_first_of(FieldLetters), rest.find(Quote))));
        return true;
    }
    const size_t closing = rest.find(Quote, 1);
    AddLiteral(cells, rest.substr(1, closing - 1));
    return closing != rest.npos;
}

Cells LongDateCells(std::string_view format)
{
    // Pictures cannot show the day of the week.
    if (const size_t weekday = RunLength(format, 0, 'd'); weekday >= ShortNameLength)
        format.remove_prefix(weekday);
    const size_t first = FindUnquoted(format, IsCharAlphaA);
    if (first == format.npos || FieldLetters.find(format[first]) == FieldLetters.npos)
        return LongDateCells(DefaultLongDate);

    Cells cells;
    for (const char letter : FieldOrder(format[first])) {
        const size_t position = FindUnquoted(format, [letter](char character) { return character == letter; });
        const size_t run = RunLength(format, position, letter);
        if (!run)
            continue;
        AddLongDateField(cells, letter, run);
        if (!AddFollowingText(cells, format.substr(position + run)))
            break;
    }
    return cells;
}

} // namespace

void LoadWindowsFormats(IntlTables& tables)
{
    GetProfileStringA(Section, "s1159", EnglishAm, tables.windowsAm, sizeof tables.windowsAm);
    GetProfileStringA(Section, "s2359", EnglishPm, tables.windowsPm, sizeof tables.windowsPm);
    Store(tables.time, PicKind::Time, TimeCells(false));
    Store(tables.timeWithSeconds, PicKind::Time, TimeCells(true));
    Store(tables.shortDate, PicKind::Date, ShortDateCells(ReadText("sShortDate", DefaultShortDate, MaxFormatLength)));
    Store(tables.longDate, PicKind::Date, LongDateCells(ReadText("sLongDate", DefaultLongDate, MaxFormatLength)));
}
