#include "core/queue/distinct_sort.h"

#include "foundation/containers/distinct_key_sort.h"

#include <algorithm>

bool SortDistinctValues(std::span<LongKeyed> pairs, LongKeyed* scratch)
{
    using ByValue = DistinctKeySort<LongKeyed, std::int32_t, &LongKeyed::value>;
    if (pairs.size() < ByValue::fewestByDigits || ByValue::RepeatsFound(pairs))
        return false;
    // The passes go back and forth between the scratch and the pairs themselves.
    const LongKeyed* const sorted = ByValue::Sort(pairs, scratch, pairs.data());
    if (sorted == nullptr)
        return false;
    if (sorted != pairs.data())
        std::copy_n(sorted, pairs.size(), pairs.begin());
    return true;
}
