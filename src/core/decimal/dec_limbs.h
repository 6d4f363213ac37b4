// Whole numbers in base 10000, in which products and quotients take a sixteenth of the steps that single digits would.
#pragma once

#include "core/decimal/dec_entry.h"

class DecLimbs {
public:
    // The entry's magnitude counted in units of `lowCell`, which may lie below cell 0; lower digits are dropped.
    DecLimbs(const DecEntry& entry, int lowCell);

    // Makes `a` the product of the magnitudes of a and b, which must fit, in units of `lowCell`: the sum of their
    // first cells less the units cell, at least 0. Then normalises it.
    static void Multiply(DecEntry& a, const DecEntry& b, int lowCell);

    DecLimbs Times(const DecLimbs& factor) const;

    // The quotient, truncated. The divisor's leading digit must not be 0. Both numbers are used up.
    DecLimbs DividedBy(DecLimbs& divisor);

    // Makes this the entry's magnitude, in units of `lowCell`, and normalises it. A magnitude that needs a digit above
    // the top cell gives zero.
    void StoreInto(DecEntry& entry, int lowCell) const;

    static constexpr int DigitsPerLimb = 4;
    static constexpr unsigned Base = 10000;

private:
    // A product of two entries, which is longer than any dividend.
    static constexpr int Capacity = 2 * DecEntry::CellCount / DigitsPerLimb;

    DecLimbs() = default;

    static constexpr int ShortLimbs = 4;
    static DecLimbs TimesShort(const unsigned* a, const unsigned* b);

    unsigned Scale(unsigned factor);
    unsigned TakeQuotientLimb(int position, const DecLimbs& divisor);

    int count = 0;
    unsigned limbs[Capacity]; // the least significant first
};
