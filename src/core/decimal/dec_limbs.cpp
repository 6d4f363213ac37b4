#include "core/decimal/dec_limbs.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr int Width = DecLimbs::DigitsPerLimb;

// Sixteen cells, four limbs, are moved in one step where they lie within the entry.
constexpr int CellsAtOnce = 4 * Width;
static_assert(offsetof(DecEntry, digits) == 0);

// A limb's four cells are handled as one word, the least significant digit in the lowest byte.
unsigned LimbOfCells(uint32_t word)
{
    const uint32_t pairs = (word & 0x00FF00FF) + (word >> 8 & 0x00FF00FF) * 10;
    return (pairs & 0xFFFF) + (pairs >> 16) * 100;
}

// The four cells from `cell` up as one word, with those outside first to last read as zeros. As `cell` lies from 0
// to the last cell, the word of the top cells reaches past the digits into the rest of the entry, never beyond it.
uint32_t CellsAt(const DecEntry& entry, int cell)
{
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(&entry) + cell, sizeof word);
    if (cell >= entry.first && cell + Width - 1 <= entry.last) [[likely]]
        return word;
    const int below = std::clamp(entry.first - cell, 0, Width);
    const int above = std::clamp(cell + Width - 1 - entry.last, 0, Width);
    const uint64_t kept = uint64_t{UINT32_MAX} >> 8 * above >> 8 * below << 8 * below;
    return word & static_cast<uint32_t>(kept);
}

// The highest cell from which sixteen cells can be read without leaving the entry.
constexpr int HighestWideRead = static_cast<int>(sizeof(DecEntry)) - CellsAtOnce;

// Sixteen copies of a cell's number, made in a register: a byte stored and read back as a word could not be
// forwarded from the store.
__m128i EachByte(int value)
{
    return _mm_set1_epi32(value * 0x01010101);
}

// Four limbs from the sixteen cells from `cell` up, with those outside first to last read as zeros.
void FourLimbsAt(const DecEntry& entry, int cell, unsigned* limbs)
{
    const auto* const bytes = reinterpret_cast<const uint8_t*>(&entry) + cell;
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i index =
        _mm_add_epi8(EachByte(cell), _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m128i outside =
        _mm_or_si128(_mm_cmplt_epi8(index, EachByte(entry.first)), _mm_cmpgt_epi8(index, EachByte(entry.last)));
    const __m128i digits = _mm_andnot_si128(outside, cells);
    const __m128i tenAndOne = _mm_set1_epi32(10 << 16 | 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowPairs = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tenAndOne);
    const __m128i highPairs = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tenAndOne);
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(lowPairs, highPairs), _mm_set1_epi32(100 << 16 | 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(limbs), fours);
}

void CellsOfLimb(unsigned limb, uint8_t* cells)
{
    const uint32_t pairs = limb % 100 | limb / 100 << 16;
    const uint32_t tens = pairs * 103 >> 10 & 0x000F000F; // 103 / 1024 divides a number below 100 by 10
    const uint32_t word = (pairs - tens * 10) | tens << 8;
    std::memcpy(cells, &word, sizeof word);
}

// The sixteen cells of four limbs. The high halves of 16-bit products divide by 100 (5243 / 2^19, for numbers
// below the base) and by 10 (6554 / 2^16, for numbers below 100).
void CellsOfFourLimbs(__m128i four, uint8_t* cells)
{
    const __m128i words = _mm_packs_epi32(four, four);
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(words, _mm_set1_epi16(5243)), 3);
    const __m128i rest = _mm_sub_epi16(words, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
    const __m128i pairs = _mm_unpacklo_epi16(rest, hundreds);
    const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
    const __m128i units = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), _mm_or_si128(units, _mm_slli_epi16(tens, 8)));
}

// The digits of a limb, counting one for 0.
int DigitsOfLimb(unsigned limb)
{
    return 1 + (limb >= 10) + (limb >= 100) + (limb >= 1000);
}

// Whether the entry's cells in use become four limbs or fewer in one step: sixteen cells from the first lie within
// the entry and hold them all.
bool FitsFourLimbs(const DecEntry& entry)
{
    return entry.last - entry.first < CellsAtOnce && entry.first <= HighestWideRead;
}

} // namespace

DecLimbs::DecLimbs(const DecEntry& entry, int lowCell)
{
    int cell = lowCell;
    // Cells below 0 hold no digits, and are only met when a dividend is counted in units that small.
    for (; cell < 0 && cell <= entry.last; cell += Width) {
        unsigned limb = 0;
        for (int part = std::min<int>(cell + Width - 1, entry.last); part >= cell; --part)
            limb = limb * 10 + entry.DigitAt(part);
        limbs[count++] = limb;
    }
    const int end = count + (cell <= entry.last ? (entry.last - cell) / Width + 1 : 0);
    // The last step may make up to three limbs more, of zeros, which the count leaves out.
    for (; count < end && cell <= HighestWideRead; cell += CellsAtOnce, count += 4)
        FourLimbsAt(entry, cell, limbs + count);
    for (; count < end; cell += Width)
        limbs[count++] = LimbOfCells(CellsAt(entry, cell));
    count = end;
}

// Factors of up to four limbs, sixteen digits, are nearly all that programs multiply. Their limbs are read straight
// from the cells, and when the product's thirty-two cells lie within the digits they are written in two steps from
// registers: limbs stored one by one and read back as one block could not be forwarded from the stores.
void DecLimbs::Multiply(DecEntry& a, const DecEntry& b, int lowCell)
{
    if (!FitsFourLimbs(a) || !FitsFourLimbs(b) || lowCell + 2 * CellsAtOnce - 1 > DecEntry::TopCell)
        return DecLimbs(a, a.first).Times(DecLimbs(b, b.first)).StoreInto(a, lowCell);
    unsigned x[ShortLimbs], y[ShortLimbs];
    FourLimbsAt(a, a.first, x);
    FourLimbsAt(b, b.first, y);
    const DecLimbs product = TimesShort(x, y);
    const unsigned* const limbs = product.limbs;
    CellsOfFourLimbs(_mm_setr_epi32(limbs[0], limbs[1], limbs[2], limbs[3]), a.digits + lowCell);
    CellsOfFourLimbs(_mm_setr_epi32(limbs[4], limbs[5], limbs[6], limbs[7]), a.digits + lowCell + CellsAtOnce);
    int used = product.count;
    while (used > 1 && limbs[used - 1] == 0)
        --used;
    a.first = lowCell;
    a.last = lowCell + (used - 1) * Width + DigitsOfLimb(limbs[used - 1]) - 1;
    a.Normalise();
}

// With the columns written out and the missing limbs taken as zeros, no column waits on a loop's bounds.
DecLimbs DecLimbs::TimesShort(const unsigned* a, const unsigned* b)
{
    const unsigned columns[] = {
        a[0] * b[0],
        a[0] * b[1] + a[1] * b[0],
        a[0] * b[2] + a[1] * b[1] + a[2] * b[0],
        a[0] * b[3] + a[1] * b[2] + a[2] * b[1] + a[3] * b[0],
        a[1] * b[3] + a[2] * b[2] + a[3] * b[1],
        a[2] * b[3] + a[3] * b[2],
        a[3] * b[3],
    };
    DecLimbs product;
    product.count = 2 * ShortLimbs;
    unsigned carry = 0;
    for (int position = 0; position < std::ssize(columns); ++position) {
        const unsigned column = columns[position] + carry;
        product.limbs[position] = column % Base;
        carry = column / Base;
    }
    product.limbs[std::size(columns)] = carry;
    return product;
}

DecLimbs DecLimbs::Times(const DecLimbs& factor) const
{
    if (count <= ShortLimbs && factor.count <= ShortLimbs) {
        unsigned a[ShortLimbs], b[ShortLimbs];
        for (int i = 0; i < ShortLimbs; ++i) {
            a[i] = i < count ? limbs[i] : 0;
            b[i] = i < factor.count ? factor.limbs[i] : 0;
        }
        return TimesShort(a, b);
    }
    DecLimbs product;
    product.count = count + factor.count;
    // Sixteen products of two limbs and a carry fit into 32 bits. A column's products are summed apart from the
    // carry, so that the carry waits on one addition only.
    unsigned carry = 0;
    for (int position = 0; position < product.count; ++position) {
        unsigned column = 0;
        for (int i = std::max(position - factor.count + 1, 0), end = std::min(position + 1, count); i < end; ++i)
            column += limbs[i] * factor.limbs[position - i];
        column += carry;
        product.limbs[position] = column % Base;
        carry = column / Base;
    }
    return product;
}

// Multiplies by a number below the base and answers the carry.
unsigned DecLimbs::Scale(unsigned factor)
{
    unsigned carry = 0;
    for (int i = 0; i < count; ++i) {
        carry += limbs[i] * factor;
        limbs[i] = carry % Base;
        carry /= Base;
    }
    return carry;
}

// One step of long division: subtracts the largest possible multiple of the divisor, shifted up by `position` limbs.
unsigned DecLimbs::TakeQuotientLimb(int position, const DecLimbs& divisor)
{
    unsigned* const window = limbs + position;
    const int size = divisor.count;
    const unsigned leading = divisor.limbs[size - 1];
    const unsigned top = window[size] * Base + window[size - 1];
    unsigned estimate = std::min(top / leading, Base - 1);
    while (size > 1 && estimate * divisor.limbs[size - 2] > (top - estimate * leading) * Base + window[size - 2])
        --estimate;

    unsigned borrow = 0;
    for (int i = 0; i < size; ++i) {
        // Adding Base * Base keeps the difference positive; it comes off the borrow again.
        const unsigned difference = Base * Base + window[i] - estimate * divisor.limbs[i] - borrow;
        window[i] = difference % Base;
        borrow = Base - difference / Base;
    }
    if (borrow <= window[size])
        return estimate;

    // Rarely the estimate is still one too high.
    unsigned carry = 0;
    for (int i = 0; i < size; ++i) {
        carry += window[i] + divisor.limbs[i];
        window[i] = carry % Base;
        carry /= Base;
    }
    return estimate - 1;
}

DecLimbs DecLimbs::DividedBy(DecLimbs& divisor)
{
    // A leading limb of at least half the base keeps every estimate within two of the truth.
    const unsigned factor = Base / (divisor.limbs[divisor.count - 1] + 1);
    divisor.Scale(factor);
    limbs[count] = Scale(factor);

    DecLimbs quotient;
    quotient.count = std::max(count - divisor.count + 1, 0);
    for (int position = quotient.count - 1; position >= 0; --position)
        quotient.limbs[position] = TakeQuotientLimb(position, divisor);
    return quotient;
}

void DecLimbs::StoreInto(DecEntry& entry, int lowCell) const
{
    int used = count;
    while (used > 0 && limbs[used - 1] == 0)
        --used;
    if (used == 0)
        return entry.Init();
    const unsigned leading = limbs[used - 1];
    const int leadingDigits = DigitsOfLimb(leading);
    const int leadingCell = lowCell + (used - 1) * Width;
    if (leadingCell + leadingDigits - 1 > DecEntry::TopCell)
        return entry.Init();
    // Zeros written above the leading digit lie beyond the last cell, where they do no harm.
    int i = 0;
    for (int cell = lowCell; i + 4 <= used && cell + CellsAtOnce - 1 <= DecEntry::TopCell; i += 4, cell += CellsAtOnce)
        CellsOfFourLimbs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(limbs + i)), entry.digits + cell);
    for (int cell = lowCell + i * Width; i < used && cell + Width - 1 <= DecEntry::TopCell; ++i, cell += Width)
        CellsOfLimb(limbs[i], entry.digits + cell);
    if (i < used) {
        unsigned rest = leading;
        for (int cell = leadingCell; rest != 0; rest /= 10)
            entry.digits[cell++] = rest % 10;
    }
    entry.first = lowCell;
    entry.last = leadingCell + leadingDigits - 1;
    entry.Normalise();
}
