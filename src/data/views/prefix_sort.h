// The sort of a run's records by their prefixes, which is open to it only while no two prefixes are equal.
#pragma once

#include <cstdint>
#include <vector>

// A record waiting for its run, with its prefix when it has one, taken while the record was at hand.
struct PrefixedRecord {
    std::int64_t prefix;
    void* record;
    bool hasPrefix;
};

// Room that the sort works in, kept from one run to the next.
struct PrefixSortRoom {
    std::vector<PrefixedRecord> first;
    std::vector<PrefixedRecord> second;
};

// Puts the records in the order of their prefixes when every one has a prefix and no two are equal, and answers
// whether it did; otherwise they stay in the order in which they came. Prefixes that all differ have only one order,
// so many records are sorted by their digits; equal ones are left to the caller, whose order for them depends on the
// order in which the records came.
bool SortByDistinctPrefixes(std::vector<PrefixedRecord>& records, PrefixSortRoom& room);
