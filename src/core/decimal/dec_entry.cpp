// Normalising, comparing, adding and rounding decimal numbers.
#include "core/decimal/dec_entry.h"

#include <algorithm>
#include <cstring>

namespace {

// Both must be normalised and not zero.
int CompareMagnitudes(const DecEntry& a, const DecEntry& b)
{
    if (a.last != b.last)
        return a.last > b.last ? 1 : -1;
    for (int cell = a.last, lowest = std::max(a.first, b.first); cell >= lowest; --cell) {
        if (a.digits[cell] != b.digits[cell])
            return a.digits[cell] > b.digits[cell] ? 1 : -1;
    }
    return (a.first < b.first) - (a.first > b.first);
}

void Align(DecEntry& a, DecEntry& b)
{
    a.Widen(b.first, b.last);
    b.Widen(a.first, a.last);
}

// Adds four cells in one step and answers the carry. With 246 added to each byte, a sum of ten carries into the next
// byte by itself; the bytes that did not carry have their top bit set, and give the 246 back.
int AddFourCells(uint8_t* sum, const uint8_t* addend, int carry)
{
    constexpr uint32_t EachByte = 0x01010101;
    constexpr uint32_t Bias = 256 - 10;
    uint32_t word, other;
    std::memcpy(&word, sum, sizeof word);
    std::memcpy(&other, addend, sizeof other);
    word += other + Bias * EachByte + carry;
    const uint32_t withoutCarry = word >> 7 & EachByte;
    word -= withoutCarry * Bias;
    std::memcpy(sum, &word, sizeof word);
    return (withoutCarry >> 24) ^ 1;
}

void AddMagnitude(DecEntry& a, DecEntry& b)
{
    Align(a, b);
    const int last = a.last;
    int cell = a.first;
    int carry = 0;
    for (; cell + 3 <= last; cell += 4)
        carry = AddFourCells(a.digits + cell, b.digits + cell, carry);
    for (; cell <= last; ++cell) {
        const int sum = a.digits[cell] + b.digits[cell] + carry;
        carry = sum >= 10;
        a.digits[cell] = sum - carry * 10;
    }
    if (carry && a.last < DecEntry::TopCell)
        a.digits[++a.last] = 1;
}

void SubtractMagnitude(DecEntry& a, DecEntry& b)
{
    const bool swapped = CompareMagnitudes(a, b) < 0;
    Align(a, b);
    const uint8_t* const larger = swapped ? b.digits : a.digits;
    const uint8_t* const smaller = swapped ? a.digits : b.digits;
    int borrow = 0;
    for (int cell = a.first, last = a.last; cell <= last; ++cell) {
        const int difference = larger[cell] - smaller[cell] - borrow;
        borrow = difference < 0;
        a.digits[cell] = difference + borrow * 10;
    }
    if (swapped)
        a.Negate();
}

// a += direction * b, where direction is 1 or -1.
void Accumulate(DecEntry& a, DecEntry& b, int direction)
{
    b.Normalise();
    if (b.sign == 0)
        return;
    a.Normalise();
    const int addedSign = b.sign * direction;
    if (a.sign == 0) {
        a.Copy(b);
        a.sign = addedSign;
        return;
    }
    if (a.sign == addedSign)
        AddMagnitude(a, b);
    else
        SubtractMagnitude(a, b);
    a.flags = DecEntry::Ordinary;
}

} // namespace

void DecEntry::Normalise()
{
    int low = first;
    int high = last;
    while (low < high && digits[low] == 0)
        ++low;
    while (high > low && digits[high] == 0)
        --high;
    if (digits[high] == 0)
        return Init();
    first = low;
    last = high;
    flags = low == high && digits[low] == 1 ? low - Units : Ordinary;
}

void DecEntry::Widen(int low, int high)
{
    while (first > low)
        digits[--first] = 0;
    while (last < high)
        digits[++last] = 0;
}

int DecEntry::Compare(DecEntry& other)
{
    Normalise();
    other.Normalise();
    if (sign != other.sign)
        return sign > other.sign ? 1 : -1;
    return sign == 0 ? 0 : sign * CompareMagnitudes(*this, other);
}

[[gnu::flatten]] void DecEntry::Add(DecEntry& other)
{
    Accumulate(*this, other, 1);
}

[[gnu::flatten]] void DecEntry::Sub(DecEntry& other)
{
    Accumulate(*this, other, -1);
}

void DecEntry::Round(int cell)
{
    if (cell <= first)
        return;
    const bool up = DigitAt(cell - 1) >= 5;
    // Rounding up turns a run of nines into zeros; either way the zeros at the end are dropped.
    while (cell <= last && digits[cell] == (up ? 9 : 0))
        ++cell;
    if (cell <= last) {
        digits[cell] += up;
        first = cell;
    } else if (!up) {
        Init();
    } else if (cell <= TopCell) {
        digits[cell] = 1;
        first = last = cell;
    }
    flags = Ordinary;
}

void DecEntry::RoundTo(DecEntry& order)
{
    order.Normalise();
    Round(order.sign == 0 ? Units : order.last);
}

void DecEntry::Int()
{
    if (last < Units)
        return Init();
    first = std::max<int>(first, Units);
    Normalise();
}

void DecEntry::Shift(int power)
{
    const int high = last - power;
    if (high < 0 || high > TopCell)
        return Init();
    const int low = std::max(first - power, 0);
    std::memmove(digits + low, digits + low + power, high - low + 1);
    first = low;
    last = high;
    Normalise();
}
