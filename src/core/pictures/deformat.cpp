// DEFORMAT: from a formatted text back to a plain one.
#include "core/numbers/number_text.h"
#include "core/pictures/field_runs.h"
#include "core/pictures/formatting.h"

#include <morvane/collation.h>
#include <morvane/dates.h>

#include <cstring>
#include <optional>

namespace {

using enum PicCellKind;

constexpr size_t LongestMonthName = 80;
constexpr size_t LongestAmPm = 16;
constexpr int FirstMonthOnlyFormat = 13;
constexpr int LastMonthOnlyFormat = 16;
constexpr int Am = 1;
constexpr int Pm = 2;

// Each cell consumes a character, except that a field ends at the first non-digit after a digit.
std::optional<unsigned> TakeNumber(std::string_view& text, size_t cells)
{
    // Unset means no digit was seen, which the callers tell apart from a zero. For two cells and
    // the text "5/12", the 5 is taken, the slash ends the field unconsumed, and the separator cell
    // then takes it.
    std::optional<unsigned> number;
    for (; cells != 0 && !text.empty(); --cells, text.remove_prefix(1)) {
        if (IsDecimalDigit(text.front()))
            number = number.value_or(0) * 10 + (text.front() - '0');
        else if (number)
            break;
    }
    return number;
}

// Hands the leading letters, at most `longest` of them, to `match` and returns its answer. The
// letters are consumed even when the name is not recognised, so the next field starts behind them.
int TakeName(std::string_view& text, size_t longest, int (*match)(const char*, unsigned))
{
    size_t length = 0;
    while (length < std::min(text.size(), longest) && Mor$isfisalpha(text[length]))
        ++length;
    const int number = match(text.data(), length);
    text.remove_prefix(length);
    return number;
}

// Walks the cells and the text together, one field at a time, and stops when either runs out;
// fields not reached stay unset.
long ReadDate(const PicDesc& picture, std::string_view text)
{
    std::optional<unsigned> month, day, year;
    for (std::span<const PicCell> cells = picture.Cells(); !cells.empty() && !text.empty();) {
        const std::span<const PicCell> field = TakeField(cells);
        switch (field.front().kind) {
        case Month: month = TakeNumber(text, field.size()); break;
        case Day: day = TakeNumber(text, field.size()); break;
        case Year: year = TakeNumber(text, field.size()); break;
        case MonthName:
            if (const int named = TakeName(text, LongestMonthName, MonthMatch); named > 0)
                month = named;
            break;
        default: text.remove_prefix(1);
        }
    }
    if (!month && !day && !year)
        return 0;
    // These pictures get the first of the month, whatever was read for the day; without a year the
    // day stays as it was.
    if (picture.number >= FirstMonthOnlyFormat && picture.number <= LastMonthOnlyFormat && year)
        day = 1;
    return Mor$DATE(month.value_or(0), day.value_or(0), ExpandCenturyYear(year.value_or(0), picture.centuryWindow));
}

long ReadTime(const PicDesc& picture, std::string_view text)
{
    std::optional<unsigned> hours, minutes, seconds;
    int half = 0;
    for (std::span<const PicCell> cells = picture.Cells(); !cells.empty() && !text.empty();) {
        const std::span<const PicCell> field = TakeField(cells);
        switch (field.front().kind) {
        case Hour: hours = TakeNumber(text, field.size()); break;
        case Minute: minutes = TakeNumber(text, field.size()); break;
        case Second: seconds = TakeNumber(text, field.size()); break;
        case AmPm: half = TakeName(text, LongestAmPm, AmPmMatch); break;
        default: text.remove_prefix(1);
        }
    }
    // Zero stands for a text without a number in its time fields; FormatTime can show it as blank.
    if (!hours && !minutes && !seconds)
        return 0;
    TimeParts parts{};
    parts.hours = hours.value_or(0);
    parts.minutes = minutes.value_or(0);
    parts.seconds = seconds.value_or(0);
    // 12 AM becomes 0 and 3 PM becomes 15, while 12 PM stays 12 and an hour already past noon,
    // such as 15 PM, is left alone.
    if (half == Am && parts.hours == Noon)
        parts.hours = 0;
    else if (half == Pm && parts.hours < Noon)
        parts.hours += Noon;
    // A midnight that was written out is a time, whatever Mor$time2abs makes of it.
    const long time = Mor$time2abs(&parts);
    return time == 0 ? 1 : time;
}

// Keeps the characters that can be part of a number.
void FilterNumber(FieldWriter out, std::string_view text)
{
    // The flags let the first point and the first exponent mark through and drop later ones.
    // "-1,234.50" gives "-1234.50", "+5" gives "5" and "1e+5" stays whole.
    bool hadPoint = false;
    bool hadExponent = false;
    const auto isExponentMark = [&](size_t index) { return text[index] == 'e' || text[index] == 'E'; };
    for (size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        bool keep = IsDecimalDigit(character);
        if (character == '.')
            keep = !std::exchange(hadPoint, true);
        else if (isExponentMark(index))
            keep = !std::exchange(hadExponent, true);
        else if (character == '-' || character == '+')
            keep = index == 0 ? character == '-' : isExponentMark(index - 1);
        if (keep)
            out.Put(character);
    }
}

bool MayHoldSign(PicCell cell)
{
    // ExponentSign is left out, so a minus in that cell does not make the whole number negative.
    return cell.kind == Digit || cell.kind == SuppressedDigit || cell.kind == Grouping || cell.kind == Sign;
}

// A floating sign may stand in any cell of the number. The last one counts.
bool ReadsAsNegative(std::span<const PicCell> cells, std::string_view text)
{
    // The text must not be longer than the cells, which DeformatPict ensures by cutting it to
    // cellCount.
    for (size_t index = text.size(); index-- > 0;) {
        if (MayHoldSign(cells[index]) && (text[index] == '-' || text[index] == '(' || text[index] == '+'))
            return text[index] != '+';
    }
    return false;
}

// Reads each character against the cell in the same position.
void ReadByPosition(FieldWriter out, std::span<const PicCell> cells, std::string_view text)
{
    if (ReadsAsNegative(cells, text))
        out.Put('-');
    for (size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        const PicCellKind kind = cells[index].kind;
        if (kind >= KeyLetter && kind <= KeyAny) {
            out.Put(character);
        } else if (kind == DecimalPoint) {
            // Whatever character the picture shows as its point, the plain number has a period.
            out.Put('.');
        } else if (kind == ImpliedPoint) {
            // This cell holds the units digit and marks the point behind it, so a 7 yields "7."
            // and a blank yields "0.".
            out.Put(IsDecimalDigit(character) ? character : '0');
            out.Put('.');
        } else if (kind == ExponentSign) {
            out.Put('e');
            out.Put(character == '-' ? '-' : '+');
        } else if (kind == SuppressedDigit && character == ' ') {
            out.Put('0');
        } else if (MayHoldSign(cells[index]) && IsDecimalDigit(character)) {
            out.Put(character);
        }
    }
}

} // namespace

char* PicDesc::DeformatPict(char* out, const char* source, unsigned length) const
{
    const std::string_view whole = source ? std::string_view(source, length) : "";
    char plain[DeformatBufferSize] = {}; // `out` may be the source
    // The last byte is kept from the writer, so the text stays terminated for the strcpy.
    const FieldWriter writer(plain, sizeof plain - 1);
    // Dates and times are read from the whole text, since a month name can take more characters
    // than its cells; the other kinds drop what lies beyond cellCount.
    switch (kind) {
    case PicKind::Date: WriteLong(std::span(plain).first<NumberTextSize>(), ReadDate(*this, whole)); break;
    case PicKind::Time: WriteLong(std::span(plain).first<NumberTextSize>(), ReadTime(*this, whole)); break;
    case PicKind::String: FilterNumber(writer, whole.substr(0, cellCount)); break;
    default: ReadByPosition(writer, Cells(), whole.substr(0, cellCount));
    }
    return std::strcpy(out, plain);
}
