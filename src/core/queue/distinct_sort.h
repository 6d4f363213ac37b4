// A faster sort for the commonest key, one LONG, that is open to it only while no two entries have the same value.
#pragma once

#include "core/queue/record_store.h"

#include <cstdint>
#include <span>

// An entry and the LONG by which it is sorted, complemented for a descending key.
struct LongKeyed {
    std::int32_t value;
    QueueRecord* entry;
};

// Sorts the pairs by value when no two values are equal, and answers whether it did; the scratch has room for as many
// pairs. Values that are all different have only one sorted order, whatever the sort, so a radix sort reaches the order
// that the merge sort of the keys would; equal values the merge places in its own way, which programs can tell, so
// those are left to it, and the pairs are then in no particular order.
bool SortDistinctValues(std::span<LongKeyed> pairs, LongKeyed* scratch);
