// The keys by which the entries of a QUEUE are ordered.
#pragma once

#include "core/queue/pointer_array.h"
#include "core/queue/record_store.h"

#include <morvane/queue.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

// Whether two lists of field numbers are the same. Every built-in with a key compares them, and they are a few numbers
// long: compared here, not by the call of the C library's memcmp that std::equal makes of them.
inline bool SameFieldNumbers(std::span<const int> first, std::span<const int> second)
{
    if (first.size() != second.size())
        return false;
    for (std::size_t n = 0; n < first.size(); ++n) {
        if (first[n] != second[n])
            return false;
    }
    return true;
}

// A key as a built-in names it: by a function, or by field numbers that are negative for descending.
struct KeyName {
    static constexpr unsigned mostFields = 16;

    bool IsEmpty() const { return !function && count == 0; }
    std::span<const int> Fields() const { return {fields.data(), count}; }
    bool operator==(const KeyName& other) const
    {
        return function == other.function && SameFieldNumbers(Fields(), other.Fields());
    }

    QueueCompareFunction function = nullptr;
    unsigned count = 0;
    std::array<int, mostFields> fields{};
};

// The shape of a key, from which its hash index takes its kind. Offset and type are those of the first field; the
// type is Any when the field is compared through value objects.
struct KeyShape {
    unsigned fieldCount = 0;
    unsigned width = 0;
    unsigned offset = 0;
    std::uint8_t type = 0;
};

// The record that a search looks for is the probe. Ranges include both ends and are never empty. An order without a
// key has no SortKey at all, and keeps its entries in insertion order.
class SortKey {
public:
    static constexpr int notFound = -1;

    // The fields of the name must exist. An empty name is not a key. The sample is a record of the layout that lives
    // as long as the key, such as the QUEUE's buffer.
    static std::unique_ptr<SortKey> Create(const KeyName& name, const ClassDesc& layout, RecordStore& store,
                                           char* sample);

    virtual ~SortKey() = default;

    const KeyName& Name() const { return name; }
    bool SameFields(std::span<const int> fields) const
    {
        return !name.function && SameFieldNumbers(name.Fields(), fields);
    }
    bool SameFunction(QueueCompareFunction function) const { return name.function && name.function == function; }
    bool Names(const KeyName& other) const
    {
        return other.function ? SameFunction(other.function) : SameFields(other.Fields());
    }

    // Below, at or above 0 as the first record sorts before, with or after the second.
    virtual int Compare(const char* first, const char* second) = 0;

    // The position after the last entry that does not sort after the probe.
    virtual int UpperBound(const PointerArray& entries, const char* probe, int low, int high) = 0;

    // The first entry that equals the probe.
    virtual int LowerEqual(const PointerArray& entries, const char* probe, int low, int high) = 0;

    virtual void SortAll(PointerArray& entries) = 0;

    // The key that should take this one's place in its order, now that it has been used once more; null to stay.
    virtual std::unique_ptr<SortKey> Reconsider(const PointerArray& /*entries*/) { return nullptr; }

    // Where the probe goes: after its equals.
    int Locate(const PointerArray& entries, const char* probe)
    {
        return entries.IsEmpty() ? 0 : UpperBound(entries, probe, 0, entries.Count() - 1);
    }

    // The entries of the key's own order pass through these, so that an index stays in step. Inserting answers the
    // position, or -1 when the sequence cannot grow.
    int InsertSorted(PointerArray& entries, QueueRecord* entry, const char* record);
    int InsertAt(PointerArray& entries, QueueRecord* entry, int position);
    virtual void Inserted(QueueRecord* /*entry*/) {}
    virtual void RemoveAt(PointerArray& entries, int position) { entries.RemoveAt(position); }

    // The position of a stored entry, found by its key and then by identity among its equals; -1 when not there.
    virtual int FindEntry(const PointerArray& entries, const QueueRecord* entry);

    // The first entry that equals the probe; the position is -1 when it has still to be looked up.
    virtual QueueRecord* FindEqual(const PointerArray& entries, const char* probe, int& position);

    virtual KeyShape Shape() const { return {}; }

    // Equal keys hash alike.
    virtual std::uint32_t HashFields(const char* /*record*/) const { return 0; }

protected:
    SortKey(const KeyName& name, RecordStore& store) : store{store}, name{name} {}

    RecordStore& store;

private:
    KeyName name;
};
