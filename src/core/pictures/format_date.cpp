// FORMAT through @D and @T pictures.
#include "core/pictures/field_runs.h"
#include "core/pictures/formatting.h"
#include "foundation/collation/intl_tables.h"

#include <morvane/dates.h>

namespace {

using enum PicCellKind;

constexpr int LongDateFormat = 4;
constexpr int WindowsLongDateFormat = 18;
constexpr int FirstWindowsTimeFormat = 7;
constexpr size_t FullYearDigits = 4;

// Right-aligned. Only leading zeros give way to the cells' fill, or the 10th would read as the 1st.
void PrintDigits(FieldWriter& out, std::span<const PicCell> field, unsigned value)
{
    // The recursion puts the higher digits out first. In two cells, 5 gives the left cell 0, hence
    // its fill, then '5'; 10 gives '1', then '0', because the value there is 10 and not 0. Zero
    // shows as fill throughout, and digits that do not fit are lost on the left.
    if (field.size() > 1)
        PrintDigits(out, field.first(field.size() - 1), value / 10);
    out.Put(value == 0 ? field.back().character : static_cast<char>('0' + value % 10));
}

// What follows a short name closes up.
void PrintMonthName(FieldWriter& out, const PicDesc& picture, size_t room, unsigned month)
{
    const bool isLong = picture.number == LongDateFormat || picture.number == WindowsLongDateFormat;
    // The month must be 1 to 12, as it indexes the tables from month - 1.
    const std::string_view name =
        isLong ? intlTables.months.longNames[month - 1] : intlTables.months.shortNames[month - 1];
    for (const char letter : name.substr(0, room))
        out.Put(isLong ? letter : static_cast<char>(FoldCase(letter)));
}

void PrintAmPm(FieldWriter& out, const PicDesc& picture, size_t room, bool afternoon)
{
    const char* const am = picture.number >= FirstWindowsTimeFormat ? intlTables.windowsAm : intlTables.am;
    const char* const pm = picture.number >= FirstWindowsTimeFormat ? intlTables.windowsPm : intlTables.pm;
    const std::string_view text = afternoon ? pm : am;
    // Fills exactly `room` cells, cutting a long text and padding a short one, unlike a month
    // name.
    for (size_t index = 0; index < room; ++index)
        out.Put(index < text.size() ? text[index] : ' ');
}

} // namespace

void FormatDate(const PicDesc& picture, FieldWriter out, long date)
{
    DateParts parts;
    std::span<const PicCell> cells = picture.Cells();
    // A nonzero status means there is no date to show, and `parts` is not read. The cells then
    // print their own characters, with those from Month to MonthName blank, or everything blank
    // under blankWhenZero.
    if (Mor$abs2date(date, &parts) != 0) {
        for (const PicCell cell : cells)
            out.Put(picture.blankWhenZero || (cell.kind >= Month && cell.kind <= MonthName) ? ' ' : cell.character);
        return;
    }
    while (!cells.empty()) {
        const std::span<const PicCell> field = TakeField(cells);
        switch (field.front().kind) {
        case Month: PrintDigits(out, field, parts.month); break;
        case Day: PrintDigits(out, field, parts.day); break;
        // 1987 shows as 87 in a field of two cells.
        case Year: PrintDigits(out, field, field.size() < FullYearDigits ? parts.year % 100 : parts.year); break;
        case MonthName: PrintMonthName(out, picture, field.size(), parts.month); break;
        default: out.Put(field.front().character);
        }
    }
}

void FormatTime(const PicDesc& picture, FieldWriter out, long time)
{
    // FormatPict has already blanked the field.
    if (picture.blankWhenZero && time < 1)
        return;
    TimeParts parts;
    Mor$abs2time(time, &parts);
    std::span<const PicCell> cells = picture.Cells();
    const bool hasAmPm = std::ranges::find(cells, AmPm, &PicCell::kind) != cells.end();
    // On the twelve-hour clock 0 becomes (0 + 11) % 12 + 1 = 12, 12 stays 12 and 13 becomes 1.
    const unsigned hours = hasAmPm ? (parts.hours + Noon - 1) % Noon + 1 : parts.hours;
    while (!cells.empty()) {
        const std::span<const PicCell> field = TakeField(cells);
        switch (field.front().kind) {
        case Hour: PrintDigits(out, field, hours); break;
        case Minute: PrintDigits(out, field, parts.minutes); break;
        case Second: PrintDigits(out, field, parts.seconds); break;
        // The half of the day comes from the 24-hour value, since `hours` has lost it.
        case AmPm: PrintAmPm(out, picture, field.size(), parts.hours >= Noon); break;
        default: out.Put(field.front().character);
        }
    }
}
