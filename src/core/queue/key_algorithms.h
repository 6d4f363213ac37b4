// Searching and sorting by a key.
//
// Programs can tell these algorithms from others: the merge decides where equal entries end up, and an ADD or PUT with
// another key runs the binary search over a sequence that is not in that key's order.
#pragma once

#include "core/queue/sort_key.h"

// The merge sort of the keys, over any sequence of elements: entries, whose records the comparison reads, or pairs of
// a value and its entry, which spare it that. `reader.Probe(element)` and `reader.Candidate(element)` give what
// `reader.Compare(probe, candidate)` compares; Probe's answer must stay valid while Candidate is called. A reader
// whose comparison is free of side effects and consistent says so in `comparesConsistently`, which lets the merges
// compare in another sequence with the same outcome.
template <typename Element, typename Reader>
class KeyMergeSort {
public:
    // With the merge in place, the comparison must not raise. The scratch has room for every element.
    KeyMergeSort(Reader& reader, bool inPlace, Element* scratch) : reader(reader), inPlace(inPlace), scratch(scratch) {}

    void SortRange(Element* elements, int low, int high)
    {
        if (high - low < longestInsertionSort)
            return InsertionSort(elements, low, high);
        const int middle = (low + high) / 2;
        SortRange(elements, low, middle);
        SortRange(elements, middle + 1, high);
        Merge(elements, low, middle, high);
    }

    // The position after the last element that does not sort after the probe.
    template <typename Probe>
    static int UpperBound(Reader& reader, const Element* elements, const Probe& probe, int low, int high)
    {
        for (;;) {
            const int middle = (low + high) / 2;
            const bool goesAfter = reader.Compare(probe, reader.Candidate(elements[middle])) >= 0;
            if (middle == (goesAfter ? high : low))
                return middle + goesAfter;
            if (goesAfter)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }

private:
    static constexpr int longestInsertionSort = 9;

    void InsertionSort(Element* elements, int low, int high)
    {
        if constexpr (Reader::comparesConsistently)
            return InsertAfterEquals(elements, low, high);
        for (int next = low + 1; next <= high; ++next) {
            const int place = UpperBound(reader, elements, reader.Probe(elements[next]), low, next - 1);
            for (int moving = next; moving > place; --moving)
                std::swap(elements[moving], elements[moving - 1]);
        }
    }

    // The same order as InsertionSort gives, found from the top of the sorted part down, which in so short a range
    // costs fewer comparisons that go either way.
    void InsertAfterEquals(Element* elements, int low, int high)
    {
        for (int next = low + 1; next <= high; ++next) {
            const Element moving = elements[next];
            int place = next;
            for (; place > low && reader.Compare(reader.Probe(moving), reader.Candidate(elements[place - 1])) < 0;
                 --place)
                elements[place] = elements[place - 1];
            elements[place] = moving;
        }
    }

    // The two runs take turns, the upper one first; each goes on while its entries do not sort after the other's next.
    // Unless the key compares in place, the sequence changes only at the end, so that a compare function that raises
    // leaves every entry in it. In place, the lower run waits in the scratch and the output overtakes no entry of the
    // upper run that is still to be read; what is left of the upper run at the end is where it belongs already.
    void Merge(Element* elements, int low, int middle, int high)
    {
        Element* const start = elements + UpperBound(reader, elements, reader.Probe(elements[middle + 1]), low, middle);
        Element* const lowerEnd = elements + middle + 1;
        Element* const upperEnd = elements + high + 1;
        Element* upper = lowerEnd;
        Element* out;
        Element* lower;
        Element* lowerStop;
        if (inPlace) {
            lowerStop = std::copy(start, lowerEnd, scratch);
            lower = scratch;
            out = start;
        } else {
            lower = start;
            lowerStop = lowerEnd;
            out = scratch;
        }
        if constexpr (Reader::comparesConsistently) {
            MergeWithoutBranches(lower, lowerStop, upper, upperEnd, out);
        } else {
            TakeTurns(lower, lowerStop, upper, upperEnd, out);
        }
        if (inPlace)
            std::copy(lower, lowerStop, out);
        else
            std::copy(scratch, std::copy(lower, lowerStop, out), start);
    }

    void TakeTurns(Element*& lower, Element* lowerStop, Element*& upper, Element* upperEnd, Element*& out)
    {
        const auto takeTurn = [&](Element*& run, Element* end, const Element& held) {
            const auto probe = reader.Probe(held);
            do
                *out++ = *run++;
            while (run != end && reader.Compare(probe, reader.Candidate(*run)) >= 0);
        };
        while (lower != lowerStop && upper != upperEnd) {
            takeTurn(upper, upperEnd, *lower);
            if (upper != upperEnd)
                takeTurn(lower, lowerStop, *upper);
        }
    }

    // The same merge as TakeTurns, with the choice of each element made without a jump, which on random keys is
    // mispredicted half the time. Whichever run's turn it is wins a tie; the upper run's turn comes first.
    void MergeWithoutBranches(Element*& lower, Element* lowerStop, Element*& upper, Element* upperEnd, Element*& out)
    {
        Reader ownReader = reader; // in registers, where no store through `out` can change it
        bool upperTurn = true;
        while (lower != lowerStop && upper != upperEnd) {
            const int order = ownReader.Compare(ownReader.Probe(*upper), ownReader.Candidate(*lower));
            upperTurn = (order < 0) | (upperTurn & (order == 0));
            // Choosing the address rather than the element lets the compiler pick it with a conditional move.
            const Element* const chosen = upperTurn ? upper : lower;
            *out++ = *chosen;
            upper += upperTurn;
            lower += !upperTurn;
        }
    }

    Reader& reader;
    const bool inPlace;
    Element* const scratch;
};

// Reads the records of entries from the store for a comparison of records.
template <typename RecordCompare>
struct RecordReader {
    static constexpr bool comparesConsistently = false; // the key may be a function of the program

    const char* Probe(const QueueRecord* entry) { return store.Probe(entry); }
    const char* Candidate(const QueueRecord* entry) { return store.Candidate(entry); }
    [[gnu::always_inline]] int Compare(const char* probe, const char* candidate) { return compare(probe, candidate); }

    RecordStore& store;
    RecordCompare compare;
};

// Gives a key class the algorithms, with its own Compare inlined into them. A key may sort with a comparison of its
// own that gives the same results faster (SortWith).
template <typename Key>
class OrderingKey : public SortKey {
public:
    int UpperBound(const PointerArray& entries, const char* probe, int low, int high) final
    {
        auto reader = OwnReader();
        return KeyMergeSort<QueueRecord*, decltype(reader)>::UpperBound(reader, entries.begin(), probe, low, high);
    }

    int LowerEqual(const PointerArray& entries, const char* probe, int low, int high) final
    {
        for (;;) {
            const int middle = (low + high) / 2;
            const int order = static_cast<Key*>(this)->Compare(probe, store.Candidate(entries[middle]));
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
        RecordReader<Compare> reader{store, compare};
        SortElements(entries.begin(), entries.Count(), reader);
    }

    // Sorts the elements as KeyMergeSort does, in a scratch of its own or one with room for every element.
    template <typename Element, typename Reader>
    void SortElements(Element* elements, int count, Reader& reader, Element* scratch = nullptr)
    {
        std::unique_ptr<Element[]> ownScratch;
        if (!scratch)
            scratch = (ownScratch = std::make_unique_for_overwrite<Element[]>(count)).get();
        KeyMergeSort<Element, Reader>(reader, mergesInPlace, scratch).SortRange(elements, 0, count - 1);
    }

    // Set by a key whose comparison runs no code of the program and raises no error.
    bool mergesInPlace = false;

private:
    auto OwnCompare()
    {
        return
            [this](const char* first, const char* second) { return static_cast<Key*>(this)->Compare(first, second); };
    }

    auto OwnReader() { return RecordReader<decltype(OwnCompare())>{store, OwnCompare()}; }
};
