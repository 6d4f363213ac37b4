#include "core/decimal/dec_limbs.h"

#include <algorithm>
#include <cstring>

namespace {

// A limb's four cells are handled as one word, the least significant digit in the lowest byte.
unsigned LimbOfCells(const uint8_t* cells)
{
    uint32_t word;
    std::memcpy(&word, cells, sizeof word);
    const uint32_t pairs = (word & 0x00FF00FF) + (word >> 8 & 0x00FF00FF) * 10;
    return (pairs & 0xFFFF) + (pairs >> 16) * 100;
}

void CellsOfLimb(unsigned limb, uint8_t* cells)
{
    const uint32_t pairs = limb % 100 | limb / 100 << 16;
    const uint32_t tens = pairs * 103 >> 10 & 0x000F000F; // 103 / 1024 divides a number below 100 by 10
    const uint32_t word = (pairs - tens * 10) | tens << 8;
    std::memcpy(cells, &word, sizeof word);
}

} // namespace

DecLimbs::DecLimbs(const DecEntry& entry, int lowCell)
{
    for (int cell = lowCell; cell <= entry.last; cell += DigitsPerLimb) {
        const int high = std::min<int>(cell + DigitsPerLimb - 1, entry.last);
        unsigned limb = 0;
        if (cell >= entry.first && high - cell == DigitsPerLimb - 1) {
            limb = LimbOfCells(entry.digits + cell);
        } else if (high >= entry.first) {
            for (int part = high; part >= cell; --part)
                limb = limb * 10 + entry.DigitAt(part);
        }
        limbs[count++] = limb;
    }
}

DecLimbs DecLimbs::Times(const DecLimbs& factor) const
{
    DecLimbs product;
    product.count = count + factor.count;
    unsigned column = 0; // sixteen products of two limbs and a carry fit into 32 bits
    for (int position = 0; position < product.count; ++position) {
        for (int i = std::max(position - factor.count + 1, 0), end = std::min(position + 1, count); i < end; ++i)
            column += limbs[i] * factor.limbs[position - i];
        product.limbs[position] = column % Base;
        column /= Base;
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
    int leadingDigits = 0;
    for (unsigned leading = limbs[used - 1]; leading != 0; leading /= 10)
        ++leadingDigits;
    if (lowCell + (used - 1) * DigitsPerLimb + leadingDigits - 1 > DecEntry::TopCell)
        return entry.Init();
    int cell = lowCell;
    for (int i = 0; i < used - 1; ++i, cell += DigitsPerLimb)
        CellsOfLimb(limbs[i], entry.digits + cell);
    for (unsigned leading = limbs[used - 1]; leading != 0; leading /= 10)
        entry.digits[cell++] = leading % 10;
    entry.first = lowCell;
    entry.last = cell - 1;
    entry.Normalise();
}
