// Products, quotients and powers of decimal numbers.
#include "core/decimal/dec_entry.h"
#include "core/decimal/dec_limbs.h"

#include <algorithm>

namespace {

constexpr int Units = DecEntry::Units;

// Products and quotients must leave the top cell free for a carry.
constexpr int HighestResultCell = DecEntry::TopCell - 1;

// A divisor keeps 29 decimal places.
constexpr int LowestDivisorCell = 3;

// A long division that leaves no cell free above its numbers rounds the dividend to 31 decimal places.
constexpr int LowestWideDividendCell = 1;

// Whether the magnitude grows by a digit when it is multiplied by a one-digit factor.
bool GainsDigit(const DecEntry& entry, int factor)
{
    int carry = 0;
    for (int cell = entry.first; cell <= entry.last; ++cell)
        carry = (entry.digits[cell] * factor + carry) / 10;
    return carry != 0;
}

bool ProductOverflows(const DecEntry& a, const DecEntry& b)
{
    const int top = a.last + b.last - Units;
    return top > HighestResultCell || (top == HighestResultCell && GainsDigit(a, b.digits[b.last]));
}

// For a product with more decimal places than an entry has. Each digit of b yields one row, and every row is cut
// off below cell 0 before the rows are added; stored results depend on that.
void MultiplyByRows(DecEntry& a, const DecEntry& b)
{
    int columns[DecEntry::CellCount] = {};
    for (int row = b.first; row <= b.last; ++row) {
        int carry = 0;
        for (int cell = a.first; cell <= a.last || carry != 0; ++cell) {
            carry += a.DigitAt(cell) * b.digits[row];
            if (const int column = cell + row - Units; column >= 0)
                columns[column] += carry % 10;
            carry /= 10;
        }
    }
    int carry = 0;
    for (int cell = 0; cell < DecEntry::CellCount; ++cell) {
        carry += columns[cell];
        a.digits[cell] = carry % 10;
        carry /= 10;
    }
    a.first = 0;
    a.last = DecEntry::TopCell;
    a.Normalise();
}

// Adds one unit in cell 0. A carry out of the top cell leaves no room for the number, which then gives zero.
void RoundUpLastPlace(DecEntry& a)
{
    int cell = 0;
    for (; cell <= a.last && a.digits[cell] == 9; ++cell)
        a.digits[cell] = 0;
    if (cell <= a.last)
        ++a.digits[cell];
    else if (cell <= DecEntry::TopCell)
        a.digits[a.last = cell] = 1;
    else
        a.Init();
}

// The last decimal place is rounded. A quotient gives zero when it needs a digit above the top cell, and only then.
void DivideByDigit(DecEntry& a, const DecEntry& b)
{
    // The highest quotient cell that can hold a digit other than 0; it may lie above the top cell or below cell 0.
    const int top = a.last - b.last + Units;
    constexpr int RoundingCell = -1;
    if (top < RoundingCell)
        return a.Init();
    const DecEntry dividend = a;
    const int divisor = b.digits[b.last];
    int remainder = 0;
    const auto nextDigit = [&](int cell) {
        const int part = remainder * 10 + dividend.DigitAt(cell + b.last - Units);
        remainder = part % divisor;
        return part / divisor;
    };
    for (int cell = top; cell > DecEntry::TopCell; --cell) {
        if (nextDigit(cell) != 0)
            return a.Init();
    }
    const int high = std::min(top, DecEntry::TopCell);
    a.digits[0] = 0;
    for (int cell = high; cell >= 0; --cell)
        a.digits[cell] = nextDigit(cell);
    a.first = 0;
    a.last = std::max(high, 0);
    if (nextDigit(RoundingCell) >= 5)
        RoundUpLastPlace(a);
    a.Normalise();
}

// The quotient is cut off after the last decimal place, and gives zero when it needs a digit above the top cell. When
// either number reaches the highest cell of a result, the dividend is first rounded to one place fewer, and the
// quotient is that of the rounded dividend: stored results depend on it, though such a quotient can lie a few units
// of the last place from the exact one cut off.
void DivideLong(DecEntry& a, const DecEntry& b)
{
    if (a.last == HighestResultCell || b.last == HighestResultCell)
        a.Round(LowestWideDividendCell);
    DecLimbs divisor(b, b.first);
    DecLimbs(a, b.first - Units).DividedBy(divisor).StoreInto(a, 0);
}

} // namespace

void DecEntry::Mul(DecEntry& other)
{
    Normalise();
    other.Normalise();
    if (sign == 0 || other.sign == 0)
        return Init();
    sign *= other.sign;
    if (other.flags == 0) // a factor of 1
        return;
    const int lowCell = first + other.first - Units;
    if (ProductOverflows(*this, other)) {
        Init();
        flags = Overflowed;
    } else if (lowCell < 0) {
        MultiplyByRows(*this, other);
    } else {
        DecLimbs::Multiply(*this, other, lowCell);
    }
}

void DecEntry::Div(DecEntry& divisor)
{
    Normalise();
    if (sign == 0)
        return;
    if (&divisor == this)
        return FromLong(1);
    divisor.Round(LowestDivisorCell);
    divisor.Normalise();
    if (divisor.sign == 0)
        return Init();
    sign *= divisor.sign;
    if (divisor.flags == 0) // a divisor of 1
        return;
    if (divisor.flags != Ordinary)
        Shift(divisor.flags);
    else if (divisor.first == divisor.last)
        DivideByDigit(*this, divisor);
    else
        DivideLong(*this, divisor);
}

void DecEntry::Power(unsigned long exponent)
{
    Normalise();
    if (sign == 0)
        return;
    DecEntry square = *this;
    FromLong(1);
    for (bool started = false; exponent != 0 && flags != Overflowed; exponent >>= 1) {
        if (exponent & 1) {
            started ? Mul(square) : Copy(square);
            started = true;
        }
        // Squaring after the highest bit could overflow although the result fits.
        if (exponent > 1)
            square.Mul(square);
        if (square.flags == Overflowed)
            Copy(square);
    }
}

void DecEntry::PowerSigned(long exponent)
{
    if (exponent >= 0)
        return Power(exponent);
    Power(0 - static_cast<unsigned long>(exponent));
    if (flags == Overflowed)
        return;
    DecEntry power = *this;
    FromLong(1);
    Div(power);
}
