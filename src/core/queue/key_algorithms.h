// Searching and sorting by a key.
//
// Programs can tell these algorithms from others: the merge decides where equal entries end up, and an ADD or PUT with
// another key runs the binary search over a sequence that is not in that key's order.
#pragma once

#include "core/queue/sort_key.h"

// Gives a key class the algorithms, with its own Compare inlined into them. A key may sort with a comparison of its
// own that gives the same results faster (SortWith).
template <typename Key>
class OrderingKey : public SortKey {
public:
    int UpperBound(const PointerArray& entries, const char* probe, int low, int high) final
    {
        return UpperBoundWith(OwnCompare(), entries, probe, low, high);
    }

    int LowerEqual(const PointerArray& entries, const char* probe, int low, int high) final
    {
        for (;;) {
            const int middle = (low + high) / 2;
            const int order = Against(OwnCompare(), probe, entries[middle]);
            if (middle == (order > 0 ? high : low))
                return order == 0 ? middle : notFound;
            if (order > 0)
                low = middle + 1;
            else
                high = order == 0 ? middle : middle - 1;
        }
    }

    void SortAll(PointerArray& entries) override { SortWith(entries, OwnCompare()); }

protected:
    OrderingKey(const KeyName& name, RecordStore& store) : SortKey{name, store} {}

    // compare(first, second) compares two records as the key does.
    template <typename Compare>
    void SortWith(PointerArray& entries, Compare compare)
    {
        const auto scratch = std::make_unique_for_overwrite<QueueRecord*[]>(entries.Count());
        SortRange(compare, entries, 0, entries.Count() - 1, scratch.get());
    }

    // Set by a key whose comparison runs no code of the program and raises no error.
    bool mergesInPlace = false;

private:
    static constexpr int longestInsertionSort = 9;

    auto OwnCompare()
    {
        return
            [this](const char* first, const char* second) { return static_cast<Key*>(this)->Compare(first, second); };
    }

    template <typename Compare>
    [[gnu::always_inline]] int Against(Compare compare, const char* probe, const QueueRecord* entry)
    {
        return compare(probe, store.Candidate(entry));
    }

    template <typename Compare>
    int UpperBoundWith(Compare compare, const PointerArray& entries, const char* probe, int low, int high)
    {
        for (;;) {
            const int middle = (low + high) / 2;
            const bool goesAfter = Against(compare, probe, entries[middle]) >= 0;
            if (middle == (goesAfter ? high : low))
                return middle + goesAfter;
            if (goesAfter)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }

    template <typename Compare>
    void SortRange(Compare compare, PointerArray& entries, int low, int high, QueueRecord** scratch)
    {
        if (high - low < longestInsertionSort)
            return InsertionSort(compare, entries, low, high);
        const int middle = (low + high) / 2;
        SortRange(compare, entries, low, middle, scratch);
        SortRange(compare, entries, middle + 1, high, scratch);
        Merge(compare, entries, low, middle, high, scratch);
    }

    template <typename Compare>
    void InsertionSort(Compare compare, PointerArray& entries, int low, int high)
    {
        for (int next = low + 1; next <= high; ++next) {
            const int place = UpperBoundWith(compare, entries, store.Probe(entries[next]), low, next - 1);
            for (int moving = next; moving > place; --moving)
                std::swap(entries[moving], entries[moving - 1]);
        }
    }

    // The two runs take turns, the upper one first; each goes on while its entries do not sort after the other's next.
    // Unless the key compares in place, the sequence changes only at the end, so that a compare function that raises
    // leaves every entry in it. In place, the lower run waits in the scratch and the output overtakes no entry of the
    // upper run that is still to be read; what is left of the upper run at the end is where it belongs already.
    template <typename Compare>
    void Merge(Compare compare, PointerArray& entries, int low, int middle, int high, QueueRecord** scratch)
    {
        const auto start =
            entries.begin() + UpperBoundWith(compare, entries, store.Probe(entries[middle + 1]), low, middle);
        const auto lowerEnd = entries.begin() + middle + 1, upperEnd = entries.begin() + high + 1;
        auto upper = lowerEnd;
        QueueRecord** out;
        QueueRecord** lower;
        QueueRecord** lowerStop;
        if (mergesInPlace) {
            lowerStop = std::copy(start, lowerEnd, scratch);
            lower = scratch;
            out = start;
        } else {
            lower = start;
            lowerStop = lowerEnd;
            out = scratch;
        }
        const auto takeTurn = [&](auto& run, auto end, const QueueRecord* held) {
            const char* probe = store.Probe(held);
            do
                *out++ = *run++;
            while (run != end && Against(compare, probe, *run) >= 0);
        };
        while (lower != lowerStop && upper != upperEnd) {
            takeTurn(upper, upperEnd, *lower);
            if (upper != upperEnd)
                takeTurn(lower, lowerStop, *upper);
        }
        if (mergesInPlace)
            std::copy(lower, lowerStop, out);
        else
            std::copy(scratch, std::copy(lower, lowerStop, out), start);
    }
};
