// The sort by the digits of a whole-number key, which is open to it only while no two keys are equal.
//
// Keys that all differ have only one sorted order, so stable passes by eleven-bit digits reach the order that any
// other sort would; where keys repeat, the order of the equal items is the caller's to decide.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

// Sorts items by the key that the member `key` holds.
template <typename Item, std::signed_integral Key, Key Item::*key>
class DistinctKeySort {
public:
    // Below this many items a comparison sort takes no longer than counting the digits does.
    static constexpr std::size_t fewestByDigits = 1024;

    // Keys that repeat are mostly found before the passes, which are then not made in vain: two must be equal when
    // there are more items than numbers between the least key and the greatest, and where keys repeat at all, an
    // evenly spread sample of a thousand most often holds two that are equal. For at least fewestByDigits items.
    static bool RepeatsFound(std::span<const Item> items)
    {
        constexpr std::size_t sampleSize = 1024;
        static_assert(fewestByDigits >= sampleSize);
        const auto [least, greatest] = std::ranges::minmax(items, {}, key);
        if (SortingBits(greatest) - SortingBits(least) < items.size() - 1)
            return true;
        std::array<Key, sampleSize> sample;
        const std::size_t stride = items.size() / sampleSize;
        for (std::size_t n = 0; n < sampleSize; ++n)
            sample[n] = items[n * stride].*key;
        std::ranges::sort(sample);
        return std::ranges::adjacent_find(sample) != sample.end();
    }

    // Whether two neighbours in a sorted sequence have the same key.
    static bool Repeats(std::span<const Item> sorted)
    {
        return std::ranges::adjacent_find(sorted, {}, key) != sorted.end();
    }

    // Sorts the items into first and second, each with room for as many, and answers where the sorted items are, or
    // null when two keys turn out to be equal. The passes read the items once and then go back and forth between
    // first and second, so the items stay as they came unless second is the items themselves.
    static const Item* Sort(std::span<const Item> items, Item* first, Item* second)
    {
        const auto counts = CountDigits(items);
        const Item* from = items.data();
        Item* into = first;
        for (unsigned place = 0; place < digitCount; ++place) {
            const DigitCounts& count = (*counts)[place];
            if (std::ranges::find(count, items.size()) != count.end())
                continue; // every key has the same digit here
            Distribute({from, items.size()}, into, place, count);
            from = std::exchange(into, into == first ? second : first);
        }
        return Repeats({from, items.size()}) ? nullptr : from;
    }

private:
    using Bits = std::make_unsigned_t<Key>;
    static constexpr unsigned keyBits = 8 * sizeof(Key);
    static constexpr unsigned digitBits = 11;
    static constexpr unsigned digitCount = (keyBits + digitBits - 1) / digitBits;
    static constexpr std::uint32_t digitValues = 1u << digitBits;

    using DigitCounts = std::array<std::uint32_t, digitValues>;

    // The key as an unsigned number of the same order: the sign bit flipped.
    static Bits SortingBits(const Item& item)
    {
        return static_cast<Bits>(static_cast<Bits>(item.*key) ^ Bits{1} << (keyBits - 1));
    }

    static unsigned Digit(Bits bits, unsigned place)
    {
        return static_cast<unsigned>(bits >> (place * digitBits)) & (digitValues - 1);
    }

    static std::unique_ptr<std::array<DigitCounts, digitCount>> CountDigits(std::span<const Item> items)
    {
        auto counts = std::make_unique<std::array<DigitCounts, digitCount>>();
        for (const Item& item : items) {
            const Bits bits = SortingBits(item);
            for (unsigned place = 0; place < digitCount; ++place)
                ++(*counts)[place][Digit(bits, place)];
        }
        return counts;
    }

    // One stable pass by a digit, from one array into another.
    static void Distribute(std::span<const Item> from, Item* to, unsigned place, const DigitCounts& count)
    {
        DigitCounts start;
        std::uint32_t next = 0;
        for (unsigned digit = 0; digit < digitValues; ++digit)
            start[digit] = std::exchange(next, next + count[digit]);
        for (const Item& item : from)
            to[start[Digit(SortingBits(item), place)]++] = item;
    }
};
