// Parsing @D and @T pictures.
#include "core/numbers/number_text.h"
#include "core/pictures/picture_reader.h"
#include "foundation/collation/intl_tables.h"

#include <morvane/dates.h>

namespace {

using enum PicCellKind;

// In a layout, a lower-case letter is a digit with a leading zero and a capital one with a leading blank. A character
// that is not listed here is a separator.
constexpr std::pair<char, PicCell> LayoutCells[] = {
    {'m', {'0', Month}}, {'M', {' ', Month}},   {'d', {'0', Day}},     {'D', {' ', Day}},    {'y', {'0', Year}},
    {'h', {'0', Hour}},  {'H', {' ', Hour}},    {'n', {'0', Minute}},  {'s', {'0', Second}}, {'N', {' ', MonthName}},
    {'X', {'X', AmPm}},  {'x', {'M', Literal}}, {'_', {' ', Literal}},
};

// The two numbers after the last layout of each list are the formats of Windows.
constexpr std::string_view DateLayouts[] = {
    "Mm/dd/yy", "Mm/dd/yyyy", "NNN_Dd,yyyy", "NNNNNNNNNNNN_Dd,_yyyy",
    "Dd/mm/yy", "Dd/mm/yyyy", "Dd NNN yy",   "Dd NNN yyyy",
    "yy/mm/dd", "yyyy/mm/dd", "yymmdd",      "yyyymmdd",
    "mm/yy",    "mm/yyyy",    "yy/mm",       "yyyy/mm",
};
constexpr std::string_view TimeLayouts[] = {"Hh:nn", "Hhnn", "Hh:nnXx", "Hh:nn:ss", "Hhnnss", "Hh:nn:ssXx"};

PicCell LayoutCell(char code)
{
    const auto found = std::ranges::find(LayoutCells, code, &std::pair<char, PicCell>::first);
    return found != std::end(LayoutCells) ? found->second : PicCell{code, Separator};
}

template <size_t Capacity>
void CopyCells(PicBaseDesc& picture, const WindowsPicture<Capacity>& format)
{
    for (const auto& cell : std::span(format.cells, std::min<size_t>(format.cellCount, Capacity)))
        picture.cells[picture.cellCount++] = {cell.character, PicCellKind{cell.kind}};
}

// A number that names no format leaves the picture without cells.
void LayOut(PicBaseDesc& picture, unsigned number, std::span<const std::string_view> layouts,
            const auto& shortWindowsFormat, const auto& longWindowsFormat)
{
    picture.number = number;
    if (number >= 1 && number <= layouts.size()) {
        for (const char code : layouts[number - 1])
            picture.cells[picture.cellCount++] = LayoutCell(code);
    } else if (number == layouts.size() + 1) {
        CopyCells(picture, shortWindowsFormat);
    } else if (number == layouts.size() + 2) {
        CopyCells(picture, longWindowsFormat);
    }
}

void ApplyOptions(PicBaseDesc& picture, char fill, char separator)
{
    for (PicCell& cell : std::span(picture.cells, picture.cellCount)) {
        if (fill && cell.kind >= Month && cell.kind <= Second)
            cell.character = PicFillChar(fill);
        else if (separator && cell.kind == Separator)
            cell.character = PicFillChar(separator);
    }
}

// "<" gives the years back from now and ">" the years ahead.
int TakeCenturyWindow(PictureReader& reader)
{
    constexpr int YearsBackAndAhead = 99;
    const char direction = reader.TakeOneOf("<>");
    const int years = direction && IsDecimalDigit(reader.Peek()) ? reader.PicReadNumber() : DefaultCenturyWindow;
    return direction == '>' ? YearsBackAndAhead - years : years;
}

} // namespace

bool ParseDatePicture(PicBaseDesc& picture, PictureReader reader)
{
    const char fill = reader.TakeOneOf(FillOptions);
    LayOut(picture, reader.PicReadNumber(), DateLayouts, intlTables.shortDate, intlTables.longDate);
    ApplyOptions(picture, fill, reader.TakeOneOf(SeparatorOptions));
    picture.centuryWindow = static_cast<int8_t>(TakeCenturyWindow(reader));
    return reader.rest.empty();
}

bool ParseTimePicture(PicBaseDesc& picture, PictureReader reader)
{
    const char fill = reader.TakeOneOf(FillOptions);
    LayOut(picture, reader.PicReadNumber(), TimeLayouts, intlTables.time, intlTables.timeWithSeconds);
    ApplyOptions(picture, fill, reader.TakeOneOf(SeparatorOptions));
    return reader.rest.empty();
}
