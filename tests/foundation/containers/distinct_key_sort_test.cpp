#include "foundation/containers/distinct_key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace {

struct Tagged {
    std::int64_t key;
    int tag;

    bool operator==(const Tagged&) const = default;
};

using ByKey = DistinctKeySort<Tagged, std::int64_t, &Tagged::key>;

} // namespace

// Distinct keys come out in their one order, in the room that the last pass filled: the passes skip the digits that
// every key shares and alternate between the rooms, first one first. A repeat that neither the range nor the sample
// shows is found only after the passes, which have then written into the rooms alone.
TEST(DistinctKeySort, SortsDistinctKeysIntoTheRoomsAndLeavesTheItemsAsTheyCame)
{
    constexpr int count = 2048;
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
    // The numbers below 2048 in a scrambled order, since 7919 is odd.
    const auto scrambled = [](int n) { return std::int64_t{n} * 7919 % count; };
    const auto extremes = [&](int n) {
        return n == 5 ? least : n == 17 ? greatest : (scrambled(n) - 1024) * (std::int64_t{1} << 50);
    };
    const struct {
        const char* what;
        std::function<std::int64_t(int)> key;
        bool repeatsFound;
        int room; // 1 or 2 for the room that holds the sorted items, 0 when they are not sorted
    } cases[] = {
        {"both ends of the range: six passes", extremes, false, 2},
        {"the low two digits differ", [&](int n) { return scrambled(n) + 5000; }, false, 2},
        {"only the low digit differs", [&](int n) { return scrambled(n) + (std::int64_t{1} << 40); }, false, 1},
        // The sample takes every second item, from the first on.
        {"one repeat between the samples", [&](int n) { return scrambled(n == 1 ? 3 : n); }, false, 0},
        {"one repeat in the sample", [&](int n) { return scrambled(n == 2 ? 4 : n); }, true, 0},
        {"more items than numbers between the least and the greatest", [](int n) { return n % (count - 1); }, true, 0},
    };
    for (const auto& test : cases) {
        std::vector<Tagged> items(count);
        for (int n = 0; n < count; ++n)
            items[n] = {test.key(n), n};
        EXPECT_EQ(ByKey::RepeatsFound(items), test.repeatsFound) << test.what;
        const std::vector<Tagged> came = items;
        std::vector<Tagged> first(count), second(count);
        const Tagged* const sorted = ByKey::Sort(items, first.data(), second.data());
        EXPECT_EQ(items, came) << test.what;
        const Tagged* const rooms[] = {nullptr, first.data(), second.data()};
        EXPECT_EQ(sorted, rooms[test.room]) << test.what;
        if (test.room == 0)
            continue;
        std::vector<Tagged> expected = items;
        std::ranges::sort(expected, {}, &Tagged::key);
        EXPECT_TRUE(std::ranges::equal(std::span{sorted, items.size()}, expected)) << test.what;
    }
}
