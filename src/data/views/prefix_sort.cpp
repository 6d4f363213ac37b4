#include "data/views/prefix_sort.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>

namespace {

// Below this many records a comparison sort takes no longer than counting the digits does.
constexpr std::size_t fewestByDigits = 1024;

constexpr unsigned digitBits = 11;
constexpr unsigned digitCount = (64 + digitBits - 1) / digitBits;
constexpr std::uint32_t digitValues = 1u << digitBits;

using DigitCounts = std::array<std::uint32_t, digitValues>;

// The prefix as an unsigned number of the same order: the sign bit flipped.
std::uint64_t SortingBits(const PrefixedRecord& record)
{
    return static_cast<std::uint64_t>(record.prefix) ^ (std::uint64_t{1} << 63);
}

unsigned Digit(std::uint64_t bits, unsigned place)
{
    return static_cast<unsigned>(bits >> (place * digitBits)) & (digitValues - 1);
}

bool Repeats(std::span<const PrefixedRecord> sorted)
{
    return std::ranges::adjacent_find(sorted, {}, &PrefixedRecord::prefix) != sorted.end();
}

// Prefixes that repeat are mostly found before the passes, which are then not made in vain: two must be equal when
// there are more records than numbers between the least prefix and the greatest, and where prefixes repeat at all, an
// evenly spread sample of a thousand most often holds two that are equal.
bool RepeatsFound(std::span<const PrefixedRecord> records)
{
    constexpr std::size_t sampleSize = 1024;
    static_assert(fewestByDigits >= sampleSize);
    const auto [least, greatest] = std::ranges::minmax(records, {}, &PrefixedRecord::prefix);
    if (SortingBits(greatest) - SortingBits(least) < records.size() - 1)
        return true;
    std::array<std::int64_t, sampleSize> sample;
    const std::size_t stride = records.size() / sampleSize;
    for (std::size_t n = 0; n < sampleSize; ++n)
        sample[n] = records[n * stride].prefix;
    std::ranges::sort(sample);
    return std::ranges::adjacent_find(sample) != sample.end();
}

// One stable pass by a digit, from one array into another.
void Distribute(std::span<const PrefixedRecord> from, PrefixedRecord* to, unsigned place, const DigitCounts& count)
{
    DigitCounts start;
    std::uint32_t next = 0;
    for (unsigned digit = 0; digit < digitValues; ++digit)
        start[digit] = std::exchange(next, next + count[digit]);
    for (const PrefixedRecord& record : from)
        to[start[Digit(SortingBits(record), place)]++] = record;
}

bool SortFew(std::vector<PrefixedRecord>& records, std::vector<PrefixedRecord>& sorted)
{
    sorted.assign(records.begin(), records.end());
    std::ranges::sort(sorted, {}, &PrefixedRecord::prefix);
    if (Repeats(sorted))
        return false;
    records.swap(sorted);
    return true;
}

} // namespace

bool SortByDistinctPrefixes(std::vector<PrefixedRecord>& records, PrefixSortRoom& room)
{
    if (!std::ranges::all_of(records, &PrefixedRecord::hasPrefix))
        return false;
    if (records.size() < fewestByDigits)
        return SortFew(records, room.first);
    if (RepeatsFound(records))
        return false;
    const auto counts = std::make_unique<std::array<DigitCounts, digitCount>>();
    for (const PrefixedRecord& record : records) {
        const std::uint64_t bits = SortingBits(record);
        for (unsigned place = 0; place < digitCount; ++place)
            ++(*counts)[place][Digit(bits, place)];
    }
    // The records as they came stay untouched until the order is known to be the only one.
    room.first.resize(records.size());
    room.second.resize(records.size());
    std::vector<PrefixedRecord>* from = &records;
    std::vector<PrefixedRecord>* into = &room.first;
    for (unsigned place = 0; place < digitCount; ++place) {
        if (std::ranges::find((*counts)[place], records.size()) != (*counts)[place].end())
            continue; // every prefix has the same digit here
        Distribute(*from, into->data(), place, (*counts)[place]);
        from = std::exchange(into, from == &records ? &room.second : from);
    }
    if (from == &records || Repeats(*from))
        return false;
    records.swap(*from);
    return true;
}
