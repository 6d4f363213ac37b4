// Between a value and the cells of an input picture.
#include "controls/input_pictures/input_picture.h"
#include "controls/input_pictures/picture_dates.h"
#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

#include <morvane/decimal.h>
#include <morvane/ufo_numbers.h>
#include <morvane/ufo_strings.h>

#include <cmath>
#include <cstdio>

using enum CellKind;

namespace {

// The largest DECIMAL: in a smaller one, a number too long for the picture would lose digits and seem to fit.
constexpr int DecimalHolderSize = 16;
constexpr int DecimalHolderDigits = 2 * DecimalHolderSize - 1;

// What the cells hold in place of a date that does not exist.
constexpr DateParts StandInDate{1900, 1, 1};

// Gives out the characters of a text, and then `rest` for ever.
char TakeOr(std::string_view& text, char rest)
{
    if (text.empty())
        return rest;
    const char first = text.front();
    text.remove_prefix(1);
    return first;
}

// A run keeps the low digits of its number, and blanks leading zeros where it may.
void LoadFields(std::vector<PictureCell>& cells, DateTimeFields fields)
{
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
        if (!cell->IsDigit())
            continue;
        int& number = fields[cell->kind];
        cell->CellChar = static_cast<char>('0' + number % 10);
        cell->blanked = cell->mayBlank && number == 0;
        number /= 10;
    }
}

} // namespace

UfoPtr InputPicture::MakeValueHolder() const
{
    switch (layout_.Storage()) {
    case StorageKind::Real: return NewUfo<RealUfo>(nullptr, true);
    case StorageKind::Cstring: return NewUfo<CstringUfo>(nullptr, layout_.DisplayWidth + 1, true);
    case StorageKind::Decimal:
        return NewUfo<DecimalUfo>(nullptr, DecimalHolderSize, std::min(layout_.DecimalCount, DecimalHolderDigits),
                                  true);
    default: return NewUfo<LongUfo>(nullptr, true);
    }
}

bool InputPicture::LoadValue(const Ufo& value)
{
    if (HasNoCells())
        return true;
    switch (layout_.Storage()) {
    case StorageKind::Long: return LoadDateTime(value.Long());
    case StorageKind::Cstring: value.Push(); return LoadString(PoppedValue{}.clipped());
    case StorageKind::Real: return LoadReal(value.Real());
    default: return LoadDecimal(value);
    }
}

void InputPicture::BlankDateTime()
{
    blankDateTime_ = true;
    for (PictureCell& cell : layout_.PictureCells) {
        if (cell.IsDigit() || cell.kind == NameChar)
            cell.CellChar = ' ';
        else if (cell.kind != End)
            cell.blanked = true;
        // A name that was typed or loaded may have hidden the positions that the next one needs.
        cell.hidden = cell.hidden && !KeyEditor;
    }
}

bool InputPicture::LoadDateTime(long value)
{
    if (value == 0) {
        BlankDateTime();
        return true;
    }
    DateTimeFields fields;
    bool valid;
    if (layout_.kind == PictureKind::Date) {
        DateParts date;
        valid = Mor$abs2date(value, &date) == 0;
        if (!valid)
            date = StandInDate;
        fields[YearDigit] = date.year;
        fields[MonthDigit] = date.month;
        fields[DayDigit] = date.day;
        LoadName(layout_.Name(date.month));
    } else {
        TimeParts time;
        valid = Mor$abs2time(value, &time) == 0;
        fields[HourDigit] = layout_.HasName() ? (time.hours + HoursInHalfDay - 1) % HoursInHalfDay + 1 : time.hours;
        fields[MinuteDigit] = time.minutes;
        fields[SecondDigit] = time.seconds;
        LoadName(layout_.Name(time.hours < HoursInHalfDay ? AmNumber : PmNumber));
    }
    LoadFields(layout_.PictureCells, fields);
    ShowSeparators();
    return valid;
}

void InputPicture::LoadName(std::string_view name)
{
    for (PictureCell& cell : layout_.PictureCells) {
        if (cell.kind != NameChar)
            continue;
        cell.hidden = name.empty() && !KeyEditor;
        cell.CellChar = TakeOr(name, ' ');
    }
}

// The text comes without trailing blanks.
bool InputPicture::LoadString(std::string_view text)
{
    bool fits = true;
    for (PictureCell& cell : layout_.PictureCells) {
        if (cell.kind == OptionalTail) {
            cell.cut = text.empty();
        } else if (cell.kind == Literal) {
            fits &= TakeOr(text, cell.CellChar) == cell.CellChar;
        } else if (cell.IsDigit()) {
            const char character = TakeOr(text, ' ');
            cell.CellChar = character == ' ' ? '0' : character;
            fits &= IsDecimalDigit(cell.CellChar);
        } else if (cell.TakesText()) {
            cell.CellChar = cell.Cased(TakeOr(text, ' '));
            fits &= cell.Admits(cell.CellChar);
        }
    }
    return fits;
}

bool InputPicture::LoadReal(double value)
{
    negative_ = value < 0;
    if (!std::isfinite(value))
        return false;
    // "d.ddde+xx", rounded to as many digits as the mantissa has.
    const int count = layout_.IntDigits + layout_.DecimalCount;
    std::string digits(count + NumberTextSize, '\0');
    std::snprintf(digits.data(), digits.size(), "%#.*e", count - 1, std::fabs(value));
    const int exponent = value == 0 ? 0 : ReadLong(digits.c_str() + digits.find('e') + 1) + 1 - layout_.IntDigits;
    digits.erase(1, 1).resize(count);

    char exponentDigits[NumberTextSize];
    std::snprintf(exponentDigits, sizeof exponentDigits, "%03d", std::abs(exponent));
    LoadDigits(digits + exponentDigits, layout_.IntDigits);
    layout_.PictureCells[layout_.ExponentIndex].CellChar = exponent < 0 ? '-' : '+';
    return true;
}

bool InputPicture::LoadDecimal(const Ufo& value)
{
    char buffer[DecDigitsSize] = {};
    int sign = 0;
    value.DPush();
    int integerDigits = DecPopDigits(buffer, &sign);
    std::string_view digits = buffer;
    if (digits.starts_with('0')) {
        digits.remove_prefix(1);
        --integerDigits;
    }
    negative_ = sign < 0;
    const bool fits = integerDigits <= layout_.IntWidth && (layout_.isSigned || !negative_);
    LoadDigits(fits ? digits : "", fits ? integerDigits : 0);
    return fits;
}

// Each digit more than the grouped layout has takes the room of a grouping mark.
void InputPicture::LoadDigits(std::string_view digits, int integerDigits)
{
    int leading = std::max(layout_.IntDigits - integerDigits, 0);
    int overflowing = std::max(integerDigits - layout_.IntDigits, 0);
    int marksToHide = overflowing;
    bool inLeadingZeros = false;
    for (PictureCell& cell : layout_.PictureCells) {
        if (cell.kind == OverflowDigit) {
            cell.hidden = overflowing-- <= 0;
            cell.blanked = false;
            cell.CellChar = cell.hidden ? '0' : TakeOr(digits, '0');
        } else if (cell.kind == Digit) {
            cell.blanked = inLeadingZeros = leading-- > 0;
            cell.CellChar = inLeadingZeros ? '0' : TakeOr(digits, '0');
        } else if (cell.kind == Grouping) {
            cell.hidden = marksToHide-- > 0;
            cell.blanked = inLeadingZeros;
        }
    }
}

int InputPicture::StoreValue(Ufo& holder) const
{
    switch (layout_.Storage()) {
    case StorageKind::Cstring:
        PushText(Render(RenderMode::Display));
        holder.Pop();
        return Reject::None;
    case StorageKind::Long: {
        const long value = DateTimeFromCells();
        if (value == InvalidDateOrTime)
            return Reject::Invalid;
        holder.Assign(value);
        return Reject::None;
    }
    case StorageKind::Real: return RealFromCells(holder);
    default: return DecimalFromCells(holder);
    }
}

int InputPicture::RealFromCells(Ufo& holder) const
{
    const double value = ReadReal(PlainNumber());
    if (!std::isfinite(value))
        return Reject::Invalid;
    holder.Assign(value);
    return Reject::None;
}

int InputPicture::DecimalFromCells(Ufo& holder) const
{
    Mor$DPushCString(PlainNumber().c_str());
    holder.DPop();
    return Reject::None;
}

long InputPicture::DateTimeFromCells() const
{
    DateTimeFields fields;
    std::string name;
    CellKind previous = End;
    for (const PictureCell& cell : layout_.PictureCells) {
        if (cell.IsDigit())
            fields[cell.kind] = (cell.kind == previous ? fields[cell.kind] * 10 : 0) + cell.DigitValue();
        else if (cell.kind == NameChar && !cell.hidden && cell.CellChar != ' ')
            name += cell.CellChar;
        previous = cell.kind;
    }
    const int named = layout_.MatchName(name);
    if (named < 0)
        return InvalidDateOrTime;

    if (layout_.kind == PictureKind::Time) {
        int hours = fields[HourDigit];
        if (named == AmNumber && hours == HoursInHalfDay)
            hours = 0;
        else if (named == PmNumber && hours != HoursInHalfDay)
            hours += HoursInHalfDay;
        return TimeFromHMS(hours, fields[MinuteDigit], fields[SecondDigit]);
    }

    const int month = named ? named : fields[MonthDigit];
    const int day = fields[DayDigit];
    const int year = fields[YearDigit];
    if (!named && ((layout_.YearDigits == 0 && day <= 1) || (layout_.blankWhenZero && !day && !month && !year)))
        return 0;
    return DateFromMDY(month, day,
                       year == fields.Missing ? Mor$YEAR(Mor$TODAY()) : ExpandCenturyYear(year, layout_.CenturyWindow));
}
