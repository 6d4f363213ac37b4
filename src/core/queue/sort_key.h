// The keys by which the entries of a QUEUE are ordered.
#pragma once

#include "core/queue/record_store.h"

#include <morvane/queue.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

// A key as a built-in names it: by a function, or by field numbers that are negative for descending.
struct KeyName {
    static constexpr unsigned mostFields = 16;

    bool IsEmpty() const { return !function && count == 0; }
    std::span<const int> Fields() const { return {fields.data(), count}; }
    bool operator==(const KeyName& other) const
    {
        return function == other.function && std::ranges::equal(Fields(), other.Fields());
    }

    QueueCompareFunction function = nullptr;
    unsigned count = 0;
    std::array<int, mostFields> fields{};
};

// The record that a search looks for is the probe. Ranges include both ends and are never empty.
class SortKey {
public:
    static constexpr int notFound = -1;

    // The fields of the name must exist. An empty name is not a key.
    static std::unique_ptr<SortKey> Create(const KeyName& name, const ClassDesc& layout, RecordStore& store);

    virtual ~SortKey() = default;

    const KeyName& Name() const { return name; }

    // Below, at or above 0 as the first record sorts before, with or after the second.
    virtual int Compare(const char* first, const char* second) = 0;

    // The position after the last entry that does not sort after the probe.
    virtual int UpperBound(const PointerArray& entries, const char* probe, int low, int high) = 0;

    // The first entry that equals the probe.
    virtual int LowerEqual(const PointerArray& entries, const char* probe, int low, int high) = 0;

    virtual void SortAll(PointerArray& entries) = 0;

    // Whether a hash of the key's bytes is likely to find an entry sooner than a binary search does.
    virtual bool SuitsHashing() const { return false; }
    virtual std::uint32_t Hash(const char* /*record*/) const { return 0; }

protected:
    explicit SortKey(const KeyName& name) : name{name} {}

private:
    KeyName name;
};
