/*
 * Keeps bits in a heap block that grows only on request: a bit beyond the block reads as clear and
 * cannot be set until Grow has made room.
 */
#include <morvane/bit_set.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

BitSet::~BitSet()
{
    std::free(bits);
}

void BitSet::Grow(unsigned count)
{
    const unsigned needed = count / CHAR_BIT + (count % CHAR_BIT != 0);
    if (needed <= bytes)
        return;
    // If realloc fails, the old block and its size stay valid.
    if (void* grown = std::realloc(bits, needed)) {
        bits = static_cast<std::uint8_t*>(grown);
        std::fill(bits + bytes, bits + needed, 0);
        bytes = needed;
    }
}

int BitSet::IsSet(unsigned index) const
{
    return index / CHAR_BIT < bytes && (bits[index / CHAR_BIT] >> index % CHAR_BIT & 1);
}

void BitSet::Set(unsigned index, int on)
{
    if (IsSet(index) != (on != 0))
        Toggle(index);
}

void BitSet::Toggle(unsigned index)
{
    if (index / CHAR_BIT < bytes)
        bits[index / CHAR_BIT] ^= 1 << index % CHAR_BIT;
}
