// FORMAT through @N, @E and @P pictures.
#include "core/numbers/number_text.h"
#include "core/pictures/formatting.h"

#include <cstdlib>
#include <cstring>

namespace {

using enum PicCellKind;

constexpr char OverflowMark = '#';
constexpr int ExponentLimit = 1000; // three digits

// What placing a number needs to know of a picture's cells, counted as PicDesc::Count counts them. Formatting is
// done far more often than anything else with a picture, and so has this smaller loop of its own.
struct NumberCells {
    explicit NumberCells(std::span<const PicCell> cells)
    {
        bool afterPoint = false;
        // Plain tests rather than a switch, for the reason that NumberPrinter gives.
        for (const PicCell cell : cells) {
            const PicCellKind kind = cell.kind;
            if (kind == Digit || kind == SuppressedDigit || kind == ImpliedPoint || kind == DecimalPoint) {
                if (!hasExponent)
                    CountDigitCell(cell, afterPoint);
            } else if (kind == Grouping) {
                ++groupingCells;
            } else if (kind == ExponentSign) {
                hasExponent = true;
            }
        }
    }

    int integerDigits = 0;
    int fractionDigits = 0;
    int groupingCells = 0;
    bool hasExponent = false;
    bool hasSuppressedDigits = false;

private:
    void CountDigitCell(PicCell cell, bool& afterPoint)
    {
        if (cell.kind != DecimalPoint && afterPoint)
            ++fractionDigits;
        else if (cell.kind != DecimalPoint)
            ++integerDigits;
        if (cell.kind == DecimalPoint || cell.kind == ImpliedPoint)
            afterPoint = cell.character != '\0';
        hasSuppressedDigits |= cell.kind == SuppressedDigit;
    }
};

// A number rounded to the cells of a picture.
class FittedNumber {
public:
    FittedNumber(const NumberCells& counts, DigitString number) : number(number), counts(counts)
    {
        Place();
        if (!overflows && Round())
            Place();
    }
    FittedNumber(const FittedNumber&) = delete;

    DigitString number;
    int exponent = 0;
    bool overflows = false;

private:
    void DropLeadingZerosAbove(int point)
    {
        while (number.point > point && number.digits.starts_with('0')) {
            number.digits.remove_prefix(1);
            --number.point;
        }
    }

    void Place()
    {
        if (!counts.hasExponent) {
            DropLeadingZerosAbove(counts.integerDigits);
            overflows = number.point > counts.integerDigits + counts.groupingCells;
            return;
        }
        DropLeadingZerosAbove(-ExponentLimit);
        if (!number.digits.empty())
            exponent += number.point - counts.integerDigits;
        number.point = counts.integerDigits;
        overflows = std::abs(exponent) >= ExponentLimit;
    }

    // Answers whether a carry made the number a digit longer.
    bool Round()
    {
        const int kept = number.point + counts.fractionDigits;
        if (number[kept] < '5')
            return false;
        // The nines at the end become zeros, which need not be stored.
        const size_t raised = number.digits.substr(0, kept).find_last_not_of('9');
        if (raised == std::string_view::npos) {
            number.digits = "1";
            ++number.point;
            return true;
        }
        number.digits = {rounded, number.digits.copy(rounded, raised + 1)};
        ++rounded[raised];
        return false;
    }

    const NumberCells& counts;
    char rounded[MaxPictureCells];
};

class NumberPrinter {
public:
    NumberPrinter(std::span<const PicCell> cells, const NumberCells& counts, const FittedNumber& fitted,
                  FieldWriter out)
        : cells(cells), fitted(fitted), number(fitted.number), out(out),
          digitIndex(std::min(number.point - counts.integerDigits, 0)),
          extraDigits(number.point - counts.integerDigits), beforeNumber(counts.hasSuppressedDigits)
    {
    }

    void Print()
    {
        for (size_t index = 0; index < cells.size(); ++index)
            PrintCell(index);
        PrintFloatingCells();
    }

private:
    void PrintCell(size_t index)
    {
        const PicCell cell = cells[index];
        // Digits and grouping come first, as plain tests: they are nearly every cell, and a jump through a table
        // for each of them is mispredicted far more often.
        if (cell.kind == Digit || cell.kind == SuppressedDigit || cell.kind == ImpliedPoint)
            return PrintFigure(DigitFor(index));
        if (cell.kind == Grouping)
            return PrintFigure(GroupingFor(cell));
        switch (cell.kind) {
        case DecimalPoint: PrintFloatingCells(); return out.Put(cell.character);
        case ExponentSign: exponentPlace = ExponentLimit; return out.Put(fitted.exponent < 0 ? '-' : '+');
        case Sign:
            if (!number.negative)
                return out.Put(' ');
            [[fallthrough]];
        case Currency:
            if (!beforeNumber)
                return out.Put(cell.character);
            floatingCells = index + 1;
            return;
        default: return out.Put(cell.character);
        }
    }

    char DigitFor(size_t index)
    {
        const PicCell cell = cells[index];
        if (fitted.overflows)
            return OverflowMark;
        if (exponentPlace > 1) {
            exponentPlace /= 10;
            return static_cast<char>('0' + std::abs(fitted.exponent) / exponentPlace % 10);
        }
        const bool isDue = digitIndex >= 0 || cell.kind == ImpliedPoint;
        const char digit = isDue ? number[digitIndex] : cell.character;
        ++digitIndex;
        return digit == '0' && cell.kind == SuppressedDigit && IsLeading(index) ? ' ' : digit;
    }

    bool IsLeading(size_t index) const
    {
        return index != 0 && !IsDecimalDigit(out.Previous()) && cells[index - 1].kind != Grouping &&
               cells[index - 1].kind != DecimalPoint;
    }

    char GroupingFor(PicCell cell)
    {
        if (fitted.overflows)
            return OverflowMark;
        if (extraDigits-- > 0)
            return number[digitIndex++];
        if (IsDecimalDigit(out.Previous()))
            return cell.character;
        return out.Previous() == '*' ? '*' : ' ';
    }

    void PrintFigure(char character)
    {
        if (IsDecimalDigit(character) || character == OverflowMark)
            PrintFloatingCells();
        out.Put(character);
    }

    // Where leading zeros show as blanks, the currency and the minus sign wait to stand right before the number.
    void PrintFloatingCells()
    {
        for (const PicCell cell : cells.first(floatingCells)) {
            if (cell.kind == Currency || number.negative)
                out.Put(cell.character);
        }
        floatingCells = 0;
        beforeNumber = false;
    }

    std::span<const PicCell> cells;
    const FittedNumber& fitted;
    const DigitString& number;
    FieldWriter out;
    int digitIndex;  // below 0 while the cells lie above the number's first digit
    int extraDigits; // those for which grouping cells must make room
    bool beforeNumber;
    size_t floatingCells = 0;
    int exponentPlace = 0;
};

} // namespace

int PlainNumberWidth(const char* picture)
{
    // A zero right after the letter is the fill character, not the first digit of the width.
    if (!picture || picture[0] != '@' || (picture[1] != 'N' && picture[1] != 'n') || !IsDecimalDigit(picture[2]) ||
        picture[2] == '0')
        return 0;
    int width = picture[2] - '0';
    const char* rest = picture + 3;
    if (IsDecimalDigit(*rest))
        width = width * 10 + (*rest++ - '0');
    return *rest == '\0' ? width : 0;
}

// The cells of @N<width> are blanked digits, with a grouping comma before each three and a zero digit at the units.
void FormatPlainLong(char* out, unsigned size, int width, long value)
{
    constexpr int CellsPerGroup = 4;
    if (!out)
        return;
    std::memset(out, ' ', size);
    FieldWriter writer(out, size);
    char buffer[NumberTextSize];
    const DigitString number{WriteLong(buffer, value).substr(value < 0 ? 1 : 0), 0, value < 0};
    const int length = static_cast<int>(number.digits.size());
    if (length > width) {
        for (int index = 0; index < width; ++index)
            writer.Put(OverflowMark);
        return;
    }
    const int integerDigits = width - (width - 1) / CellsPerGroup;
    int digitIndex = std::min(length - integerDigits, 0);
    int extraDigits = length - integerDigits;
    bool afterGrouping = false;
    for (int index = 0; index < width; ++index) {
        const bool grouping = index != 0 && (width - 1 - index) % CellsPerGroup == CellsPerGroup - 1;
        if (grouping && extraDigits-- > 0) {
            writer.Put(number[digitIndex++]);
        } else if (grouping) {
            writer.Put(IsDecimalDigit(writer.Previous()) ? ',' : ' ');
        } else {
            const bool units = index == width - 1;
            const char digit = digitIndex >= 0 ? number[digitIndex] : (units ? '0' : ' ');
            ++digitIndex;
            const bool leading = index != 0 && !IsDecimalDigit(writer.Previous()) && !afterGrouping;
            writer.Put(digit == '0' && !units && leading ? ' ' : digit);
        }
        afterGrouping = grouping;
    }
}

[[gnu::flatten]] void FormatNumber(const PicDesc& picture, FieldWriter out, DigitString number)
{
    if (picture.blankWhenZero && number.digits.find_first_not_of('0') == std::string_view::npos)
        return;
    const NumberCells counts(picture.Cells());
    const FittedNumber fitted(counts, number);
    if (fitted.overflows && picture.kind == PicKind::Pattern && counts.integerDigits == 0)
        return;
    NumberPrinter(picture.Cells(), counts, fitted, out).Print();
}
