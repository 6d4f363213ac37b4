#include "controls/input_pictures/picture_dates.h"

#include "core/numbers/number_text.h"
#include "core/pictures/picture_reader.h"

#include <morvane/pictures.h>

#include <algorithm>
#include <cctype>
#include <span>

namespace {

using enum CellKind;
using Cells = std::vector<PictureCell>;

// A capital letter is a digit whose leading zero is blanked.
constexpr std::string_view DateLayouts[] = {
    "Mm/dd/yy",
    "Mm/dd/yyyy",
    "NNN Dd, yyyy",
    "NNNNNNNNNNNN Dd, yyyy",
    "Dd/mm/yy",
    "Dd/mm/yyyy",
    "Dd NNN yy",
    "Dd NNN yyyy",
    "yy/mm/dd",
    "yyyy/mm/dd",
    "yymmdd",
    "yyyymmdd",
    "Mm/yy",
    "Mm/yyyy",
    "yy/mm",
    "yyyy/mm",
    "",
    "",
    "Dd NNNNNNNNNNNN yyyy",
    "NNNNNNNNNNNN Dd yyyy",
};
constexpr std::string_view TimeLayouts[] = {"hh:mm", "hhmm", "Hh:mmPP", "hh:mm:ss", "hhmmss", "Hh:mm:ssPP", "", ""};
constexpr int ShortMonthNameLength = 3;

PictureCell DigitCell(CellKind kind, bool mayBlank)
{
    return {.kind = kind, .CellChar = '0', .mayBlank = mayBlank};
}

PictureCell FixedCell(char character, bool isDate)
{
    return {isDate && character == ',' ? Literal : Separator, character};
}

Cells CellsOfLayout(std::string_view letters, bool isDate)
{
    Cells cells;
    for (const char letter : letters) {
        const bool capital = std::isupper(letter);
        switch (std::tolower(letter)) {
        case 'd': cells.push_back(DigitCell(DayDigit, capital)); break;
        case 'm': cells.push_back(DigitCell(isDate ? MonthDigit : MinuteDigit, capital)); break;
        case 'y': cells.push_back(DigitCell(YearDigit, capital)); break;
        case 'h': cells.push_back(DigitCell(HourDigit, capital)); break;
        case 's': cells.push_back(DigitCell(SecondDigit, capital)); break;
        case 'n':
        case 'p': cells.push_back({NameChar, ' '}); break;
        default: cells.push_back(FixedCell(letter, isDate));
        }
    }
    return cells;
}

Cells CellsOfWindowsFormat(const char* picture, bool isDate)
{
    const PicDesc format{picture};
    Cells cells;
    for (const PicCell& cell : format.Cells()) {
        const bool mayBlank = cell.character != '0';
        switch (cell.kind) {
        case PicCellKind::Day: cells.push_back(DigitCell(DayDigit, mayBlank)); break;
        case PicCellKind::Month: cells.push_back(DigitCell(MonthDigit, mayBlank)); break;
        case PicCellKind::Year: cells.push_back(DigitCell(YearDigit, mayBlank)); break;
        case PicCellKind::Hour: cells.push_back(DigitCell(HourDigit, mayBlank)); break;
        case PicCellKind::Minute: cells.push_back(DigitCell(MinuteDigit, false)); break;
        case PicCellKind::Second: cells.push_back(DigitCell(SecondDigit, false)); break;
        case PicCellKind::MonthName:
        case PicCellKind::AmPm: cells.push_back({NameChar, ' '}); break;
        default:
            // FORMAT keeps the M of AM and PM as fixed text.
            const bool endsAmPm = !isDate && !cells.empty() && cells.back().kind == NameChar;
            cells.push_back(endsAmPm ? cells.back() : FixedCell(cell.character, isDate));
        }
    }
    return cells;
}

void Summarise(PictureLayout& layout, char separator)
{
    Cells& cells = layout.PictureCells;
    PictureCell* lastDigit = nullptr;
    for (size_t i = 0; i < cells.size(); ++i) {
        PictureCell& cell = cells[i];
        if (cell.IsDigit()) {
            cell.groupStart = i == 0 || cells[i - 1].kind != cell.kind;
            layout.YearDigits += cell.kind == YearDigit;
            lastDigit = &cell;
        } else if (cell.kind == NameChar && !layout.HasName()) {
            layout.NameIndex = i;
        } else if (cell.kind == Separator && separator) {
            cell.CellChar = separator;
        }
    }
    if (lastDigit)
        lastDigit->lastEditable = true;
    layout.longNames = std::ranges::count(cells, NameChar, &PictureCell::kind) > ShortMonthNameLength;
    layout.DisplayWidth = cells.size();
}

// An empty layout stands for a format of Windows, which FORMAT knows by the same number.
bool ParseNumbered(PictureLayout& layout, PictureReader& reader, std::span<const std::string_view> layouts)
{
    const bool isDate = layout.kind == PictureKind::Date;
    layout.FillChar = PicFillChar(reader.TakeOneOf(FillOptions));
    const unsigned number = reader.PicReadNumber();
    if (number < 1 || number > layouts.size())
        return false;
    const std::string_view letters = layouts[number - 1];
    layout.PictureCells = letters.empty()
                              ? CellsOfWindowsFormat(((isDate ? "@D" : "@T") + std::to_string(number)).c_str(), isDate)
                              : CellsOfLayout(letters, isDate);
    Summarise(layout, PicFillChar(reader.TakeOneOf(SeparatorOptions)));
    return true;
}

} // namespace

bool ParseInputDate(PictureLayout& layout, PictureReader& reader)
{
    constexpr unsigned LargestWindow = 99;
    layout.kind = PictureKind::Date;
    if (!ParseNumbered(layout, reader, DateLayouts))
        return false;
    if (const char direction = reader.TakeOneOf("<>")) {
        const bool given = IsDecimalDigit(reader.Peek());
        const unsigned number = reader.PicReadNumber();
        const int years = given && number <= LargestWindow ? number : DefaultCenturyWindow;
        layout.CenturyWindow = direction == '<' ? years : LargestWindow - years;
    }
    return true;
}

bool ParseInputTime(PictureLayout& layout, PictureReader& reader)
{
    layout.kind = PictureKind::Time;
    return ParseNumbered(layout, reader, TimeLayouts);
}

int PictureLayout::MatchName(std::string_view beginning) const
{
    return (kind == PictureKind::Date ? MonthMatch : AmPmMatch)(beginning.data(), beginning.size());
}

std::string_view PictureLayout::Name(int number) const
{
    const char* name = NameList ? NameList[number].load(std::memory_order_acquire) : nullptr;
    return name ? name : "";
}

int DaysInMonth(int month, bool leapYear)
{
    constexpr int February = 2;
    constexpr int Lengths[MonthsInYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return Lengths[month - 1] + (month == February && leapYear);
}

long DateFromMDY(int month, int day, int year)
{
    if (month < 1 || month > MonthsInYear || year < 0 || day < 1 || day > DaysInMonth(month, IsLeapYear(year)))
        return InvalidDateOrTime;
    return Mor$DATE(month, day, year);
}

long TimeFromHMS(int hours, int minutes, int seconds)
{
    constexpr int Sixty = 60;
    constexpr int TicksInSecond = 100;
    if (hours < 0 || hours >= 2 * HoursInHalfDay || minutes < 0 || minutes >= Sixty || seconds < 0 || seconds >= Sixty)
        return InvalidDateOrTime;
    return ((hours * Sixty + minutes) * Sixty + seconds) * TicksInSecond + 1;
}
