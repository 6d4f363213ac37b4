/*
 * Sorts records by prefix in the caller's spare room and swaps the result in only when no two
 * prefixes have turned out equal. Small sets are copied and sorted by comparison, larger ones go
 * through the digit sort with its two buffers.
 */
#include "data/views/prefix_sort.h"

#include "foundation/containers/distinct_key_sort.h"

#include <algorithm>

namespace {

using ByPrefix = DistinctKeySort<PrefixedRecord, std::int64_t, &PrefixedRecord::prefix>;

bool SortFew(std::vector<PrefixedRecord>& records, std::vector<PrefixedRecord>& sorted)
{
    sorted.assign(records.begin(), records.end());
    std::ranges::sort(sorted, {}, &PrefixedRecord::prefix);
    // Equal prefixes are neighbours after the sort, and a repeat is answered before the swap,
    // while records still has its old order.
    if (ByPrefix::Repeats(sorted))
        return false;
    records.swap(sorted);
    return true;
}

} // namespace

bool SortByDistinctPrefixes(std::vector<PrefixedRecord>& records, PrefixSortRoom& room)
{
    if (!std::ranges::all_of(records, &PrefixedRecord::hasPrefix))
        return false;
    if (records.size() < ByPrefix::fewestByDigits)
        return SortFew(records, room.first);
    if (ByPrefix::RepeatsFound(records))
        return false;
    // The records as they came stay untouched until the order is known to be the only one.
    room.first.resize(records.size());
    room.second.resize(records.size());
    const PrefixedRecord* const sorted = ByPrefix::Sort(records, room.first.data(), room.second.data());
    if (sorted == nullptr || sorted == records.data())
        return false;
    records.swap(sorted == room.first.data() ? room.first : room.second);
    return true;
}
