#include "core/queue/distinct_sort.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Below this many entries the merge sort takes no longer than counting the digits does.
constexpr std::size_t fewestForRadix = 1024;

constexpr unsigned digitBits = 11;
constexpr unsigned digitCount = (32 + digitBits - 1) / digitBits;
constexpr std::uint32_t digitValues = 1u << digitBits;

using Counts = std::array<std::array<std::uint32_t, digitValues>, digitCount>;

// The value as an unsigned number of the same order: the sign bit flipped.
std::uint32_t SortingBits(const LongKeyed& pair)
{
    return static_cast<std::uint32_t>(pair.value) ^ 0x8000'0000u;
}

unsigned Digit(const LongKeyed& pair, unsigned place)
{
    return SortingBits(pair) >> (place * digitBits) & (digitValues - 1);
}

// Values that repeat are mostly found before the passes, which are then not made in vain: two must be equal when there
// are more entries than values between the least and the greatest, and where values repeat at all, an evenly spread
// sample of a thousand most often holds two that are equal.
bool RepeatsFound(std::span<const LongKeyed> pairs)
{
    constexpr std::size_t sampleSize = 1024;
    const auto [least, greatest] = std::ranges::minmax(pairs, {}, &LongKeyed::value);
    if (std::uint64_t(std::int64_t{greatest.value} - least.value) + 1 < pairs.size())
        return true;
    static_assert(fewestForRadix >= sampleSize);
    std::array<std::int32_t, sampleSize> sample;
    const std::size_t stride = pairs.size() / sampleSize;
    for (std::size_t n = 0; n < sampleSize; ++n)
        sample[n] = pairs[n * stride].value;
    std::ranges::sort(sample);
    return std::ranges::adjacent_find(sample) != sample.end();
}

Counts CountDigits(std::span<const LongKeyed> pairs)
{
    Counts counts{};
    for (const LongKeyed& pair : pairs) {
        for (unsigned place = 0; place < digitCount; ++place)
            ++counts[place][Digit(pair, place)];
    }
    return counts;
}

// One stable pass by a digit, from one array into another.
void Distribute(std::span<const LongKeyed> from, LongKeyed* to, unsigned place,
                const std::array<std::uint32_t, digitValues>& count)
{
    std::array<std::uint32_t, digitValues> start;
    std::uint32_t next = 0;
    for (unsigned digit = 0; digit < digitValues; ++digit)
        start[digit] = std::exchange(next, next + count[digit]);
    for (const LongKeyed& pair : from)
        to[start[Digit(pair, place)]++] = pair;
}

} // namespace

bool SortDistinctValues(std::span<LongKeyed> pairs, LongKeyed* scratch)
{
    if (pairs.size() < fewestForRadix || RepeatsFound(pairs))
        return false;
    const Counts counts = CountDigits(pairs);
    LongKeyed* from = pairs.data();
    LongKeyed* into = scratch;
    for (unsigned place = 0; place < digitCount; ++place) {
        if (std::ranges::find(counts[place], pairs.size()) != counts[place].end())
            continue; // every value has the same digit here
        Distribute({from, pairs.size()}, into, place, counts[place]);
        std::swap(from, into);
    }
    const std::span<const LongKeyed> sorted{from, pairs.size()};
    if (std::ranges::adjacent_find(sorted, {}, &LongKeyed::value) != sorted.end())
        return false;
    if (from != pairs.data())
        std::ranges::copy(sorted, pairs.begin());
    return true;
}
