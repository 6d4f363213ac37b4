// Normalising, comparing, adding and rounding decimal numbers.
#include "core/decimal/dec_entry.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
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

// The most cells that the short sum and difference take, which leaves the sum a cell for its carry.
constexpr int ShortRun = 15;

// Sixteen bytes of 0 or 1, one for each bit of the mask.
__m128i BytesOfBits(unsigned mask)
{
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(mask));
    const __m128i twice = _mm_unpacklo_epi8(bytes, bytes);
    const __m128i fourTimes = _mm_unpacklo_epi16(twice, twice);
    const __m128i spread = _mm_unpacklo_epi32(fourTimes, fourTimes); // the low byte eight times, then the high one
    const __m128i bit = _mm_set1_epi64x(0x8040201008040201);
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit), _mm_set1_epi8(1));
}

// The cells that take a carry (or a borrow), as a mask, from those that send one and those that pass on the one they
// take: one binary addition ripples them through all cells.
unsigned Rippled(__m128i sending, __m128i passing)
{
    const unsigned sends = _mm_movemask_epi8(sending), passes = _mm_movemask_epi8(passing);
    return ((sends | passes) + sends) ^ passes;
}

// The cells of a short run from `first` up, and zeros above it.
__m128i RunOfCells(const DecEntry& entry, int first, int count)
{
    const __m128i inRun = _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                         _mm_set1_epi8(static_cast<char>(count)));
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entry.digits + first)), inRun);
}

// Adds the cells of two entries that use the same ones, a short run of them, in one step; the carry out of the last
// lands in the cell above it. A cell whose sum is above 9 sends a carry, one whose sum is 9 passes one on.
void AddShortRun(DecEntry& a, const DecEntry& b, int first, int count)
{
    const __m128i sums = _mm_add_epi8(RunOfCells(a, first, count), RunOfCells(b, first, count));
    const __m128i nine = _mm_set1_epi8(9);
    const unsigned carries = Rippled(_mm_cmpgt_epi8(sums, nine), _mm_cmpeq_epi8(sums, nine));
    const __m128i carried = _mm_add_epi8(sums, BytesOfBits(carries));
    const __m128i digits = _mm_sub_epi8(carried, _mm_and_si128(_mm_cmpgt_epi8(carried, nine), _mm_set1_epi8(10)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a.digits + first), digits);
    a.last = first + count - 1 + (carries >> count & 1);
}

// Subtracts the smaller magnitude of two entries that use the same cells, a short run of them, from the larger in one
// step, and gives a the sign of the larger. A cell whose difference is below 0 sends a borrow, one whose difference
// is 0 passes one on. Equal magnitudes leave zeros.
void SubtractShortRun(DecEntry& a, const DecEntry& b, int first, int count)
{
    const __m128i aCells = RunOfCells(a, first, count), bCells = RunOfCells(b, first, count);
    const unsigned differing = ~_mm_movemask_epi8(_mm_cmpeq_epi8(aCells, bCells)) & 0xFFFF;
    // The magnitudes compare as their highest differing cells do.
    const unsigned bAbove = _mm_movemask_epi8(_mm_cmpgt_epi8(bCells, aCells));
    const bool swapped = differing != 0 && (bAbove >> (std::bit_width(differing) - 1) & 1);
    const __m128i differences = swapped ? _mm_sub_epi8(bCells, aCells) : _mm_sub_epi8(aCells, bCells);
    const __m128i zero = _mm_setzero_si128();
    const unsigned borrows = Rippled(_mm_cmplt_epi8(differences, zero), _mm_cmpeq_epi8(differences, zero));
    const __m128i borrowed = _mm_sub_epi8(differences, BytesOfBits(borrows));
    const __m128i digits = _mm_add_epi8(borrowed, _mm_and_si128(_mm_cmplt_epi8(borrowed, zero), _mm_set1_epi8(10)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a.digits + first), digits);
    if (swapped)
        a.Negate();
}

void AddMagnitude(DecEntry& a, DecEntry& b)
{
    Align(a, b);
    // With zeros above the last cell up to a whole word, where there is room, the tail takes no steps of its own and
    // a carry lands in a cell of the word. The zeros lead the sum until it is normalised.
    constexpr int WordCells = 4;
    if (const int padded = a.first + ((a.last - a.first) | (WordCells - 1)); padded <= DecEntry::TopCell) {
        a.Widen(a.first, padded);
        b.Widen(b.first, padded);
    }
    const int last = a.last;
    int cell = a.first;
    int carry = 0;
    for (; cell + WordCells - 1 <= last; cell += WordCells)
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
    const int addedSign = b.sign * direction;
    // Numbers loaded from fields hold every digit of the field, leading and trailing zeros and all. Where their cells
    // together are few, they are added or subtracted as they stand, with no need to normalise them first.
    if (a.sign != 0 && addedSign != 0) {
        const int aFirst = a.first, aLast = a.last, bFirst = b.first, bLast = b.last;
        const int low = std::min(aFirst, bFirst), high = std::max(aLast, bLast);
        if (high - low < ShortRun && low + ShortRun <= DecEntry::TopCell) {
            if (aFirst != bFirst || aLast != bLast)
                Align(a, b);
            if (a.sign == addedSign)
                AddShortRun(a, b, low, high - low + 1);
            else
                SubtractShortRun(a, b, low, high - low + 1);
            a.flags = DecEntry::Ordinary;
            return;
        }
    }
    b.Normalise();
    if (b.sign == 0)
        return;
    a.Normalise();
    if (a.sign == 0) {
        a.Copy(b);
        a.sign = b.sign * direction;
        return;
    }
    if (a.sign == b.sign * direction)
        AddMagnitude(a, b);
    else
        SubtractMagnitude(a, b);
    a.flags = DecEntry::Ordinary;
}

} // namespace

void DecEntry::DropZeros()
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
