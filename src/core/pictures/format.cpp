// FORMAT: from a value to the formatter for its kind of picture.
#include "core/decimal/dec_stack.h"
#include "core/numbers/number_text.h"
#include "core/pictures/formatting.h"

#include <morvane/decimal.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using enum PicCellKind;

// The integer part, or -1 for a number beyond the range of a LONG, which cannot be a date or a time. The top of the
// range is a LONG like any other: a time picture shows it as a time that is not valid, and blanks it only below 1.
long DateOrTimeOf(const DigitString& number)
{
    // Digits behind the point are dropped: "1275" with point 2 gives 12, or -12 when negative.
    std::int64_t value = 0;
    for (int index = 0; index < number.point; ++index) {
        value = value * 10 + (number[index] - '0');
        if (value > LONG_MAX)
            return -1;
    }
    return static_cast<long>(number.negative ? -value : value);
}

// A string or key-in picture shows the value's plain text, sign and point included.
bool ShowsPlainText(const PicDesc& picture)
{
    return picture.valueType == PicValueType::Text;
}

void CountDigitCell(PicCounts& counts, PicCell cell, int index)
{
    // The cell is counted before the point is recorded, so the digit of an ImpliedPoint cell still
    // belongs to the integer part: Digit, ImpliedPoint, Digit gives two integer digits and, if the
    // point has a character, one fraction digit.
    if (cell.kind != DecimalPoint)
        ++(counts.pointCharacter ? counts.fractionDigits : counts.integerDigits);
    if (cell.kind == DecimalPoint || cell.kind == ImpliedPoint) {
        counts.pointIndex = index;
        counts.pointCharacter = static_cast<unsigned char>(cell.character);
    }
    counts.hasSuppressedDigits |= cell.kind == SuppressedDigit;
}

bool HoldsValue(PicCellKind kind)
{
    // The range follows the declaration order of PicCellKind, so a kind inserted between Year and
    // KeyAny counts as holding a value.
    return kind == Grouping || kind == Digit || kind == SuppressedDigit || kind == ImpliedPoint || kind == AmPm ||
           (kind >= Year && kind <= KeyAny && kind != MonthName);
}

} // namespace

void PicDesc::Count(PicCounts& counts) const
{
    counts = {};
    bool hasClock = false;
    for (int index = 0; index < cellCount; ++index) {
        const PicCell cell = cells[index];
        switch (cell.kind) {
        case Digit:
        case SuppressedDigit:
        case ImpliedPoint:
        case DecimalPoint:
            // Digits behind the exponent sign belong to the exponent. Here `continue` also skips
            // the bookkeeping below the switch, so they move neither lastSignificant nor the value
            // cells.
            if (counts.hasExponent)
                continue;
            CountDigitCell(counts, cell, index);
            break;
        case Grouping: ++counts.groupingCells; break;
        case Month:
        case Day:
        case MonthName: ++counts.dateCells; break;
        case Year: ++counts.yearCells; break;
        case Hour:
        case Minute:
        case Second: hasClock = true; break;
        case AmPm: counts.time = 1; break;
        case ExponentSign:
            counts.hasExponent = 1;
            counts.exponentIndex = index;
            break;
        case Literal:
        case Currency:
        case Separator: continue;
        default: break;
        }
        counts.lastSignificant = index;
        if (HoldsValue(cell.kind)) {
            if (counts.valueCells++ == 0)
                counts.firstValueCell = index;
            counts.lastValueCell = index;
        }
    }
    // However many clock cells there are, they add one: time is 1 for a clock or AM/PM alone and 2
    // for both.
    counts.time += hasClock;
}

void PicDesc::FormatPict(char* out, unsigned size, int point, bool negative, const char* digits) const
{
    if (!out)
        return;
    // Formatters that return early, such as FormatTime for a blank time, rely on these blanks.
    std::memset(out, ' ', size);
    const FieldWriter writer(out, size);
    const DigitString number{digits, point, negative};
    switch (kind) {
    case PicKind::String:
    case PicKind::KeyIn: number.digits.copy(out, std::min<unsigned>(size, cellCount)); break;
    case PicKind::Date: return FormatDate(*this, writer, DateOrTimeOf(number));
    case PicKind::Time: return FormatTime(*this, writer, DateOrTimeOf(number));
    default: return FormatNumber(*this, writer, number);
    }
}

void PicDesc::StoreLong(char* out, unsigned size, long value) const
{
    char buffer[NumberTextSize];
    std::string_view digits = WriteLong(buffer, value);
    // FormatPict takes the sign apart from the digits, so -45 goes as "45" with point 2; a plain
    // text picture keeps "-45".
    if (value < 0 && !ShowsPlainText(*this))
        digits.remove_prefix(1);
    FormatPict(out, size, digits.size(), value < 0, digits.data());
}

void PicDesc::StoreReal(char* out, unsigned size, double value) const
{
    constexpr int BeyondEveryPicture = 10'000;
    if (char buffer[NumberTextSize]; ShowsPlainText(*this))
        return FormatPict(out, size, 0, false, WriteReal(buffer, value).data());
    // Infinity and NaN have no digits to show. A one with 10000 integer places overflows a number
    // picture and makes DateOrTimeOf answer -1.
    if (!std::isfinite(value))
        return FormatPict(out, size, BeyondEveryPicture, value < 0, "1");
    const RealDigits real(value);
    FormatPict(out, size, real.point, real.negative, real.digits);
}

void PicDesc::StoreDec(char* out, unsigned size) const
{
    if (!out || size == 0)
        return;
    // With no entry to pop, the result is an empty string, not a field of blanks, and the rest of
    // `out` is untouched.
    if (DecEntry* const entry = PopDecEntry())
        StoreEntry(out, size, *entry);
    else
        *out = '\0';
}

void PicDesc::StoreEntry(char* out, unsigned size, DecEntry& entry) const
{
    char digits[DecDigitsSize];
    const int point = std::max(entry.Digits(digits), 1);
    // The text replaces the digits in the same buffer, so the point has to be taken first; string
    // pictures ignore it.
    if (ShowsPlainText(*this))
        entry.ToText(digits, sizeof digits);
    FormatPict(out, size, point, entry.sign < 0, digits);
}
