// The hash index of a field-list key: from each key value to the first entry of its run in the order's sequence.
#pragma once

#include "core/queue/pointer_array.h"
#include "core/queue/record_store.h"
#include "core/queue/sort_key.h"

#include <morvane/type_codes.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A slot holds the first entry of its key value's run; the rest of the run follows that entry in the order's sequence,
// so the slot keeps no count. Eight bytes a slot, so that a group of four shares one cache line. A slot without an
// entry tells by its hash word whether a walk ends there or goes on past a value that was removed.
struct KeySlot {
    static constexpr std::uint32_t vacant = 0;
    static constexpr std::uint32_t deleted = 1;

    bool IsVacant() const { return !first && hash == vacant; }
    bool IsDeleted() const { return !first && hash == deleted; }

    std::uint32_t hash = vacant;
    QueueRecord* first = nullptr;
};
static_assert(sizeof(KeySlot) == 8 || sizeof(void*) != 4);

// The slots of an open-addressing table. Capacities are powers of two; past 4096 slots a table is made of pages of
// 4096 slots, and past 4096 pages of groups of pages, so that no block is ever larger than one page. Grow, Shrink and
// Rehash answer the table to use afterwards, which may be this one or a new one of another kind; they throw
// std::bad_alloc, and then leave this table as it was.
class KeyHashTable {
public:
    static constexpr std::uint32_t pageSlots = 4096;

    // A walk goes through the rest of its slot's group of four, which shares a cache line or two, and then from group
    // to group 10007 groups apart. Where it goes next depends on the slot alone, so that every walk through a slot goes
    // on alike; it is back at its first slot after as many steps as there are slots, since the step is odd and the
    // group count a power of two.
    static constexpr std::uint32_t groupSlots = 4;
    static constexpr std::uint32_t groupStep = 10007 * groupSlots;
    static std::uint32_t NextProbe(std::uint32_t probe)
    {
        return probe % groupSlots == groupSlots - 1 ? probe - (groupSlots - 1) + groupStep : probe + 1;
    }
    static std::uint32_t PreviousProbe(std::uint32_t probe)
    {
        return probe % groupSlots == 0 ? probe + (groupSlots - 1) - groupStep : probe - 1;
    }

    virtual ~KeyHashTable() = default;

    virtual KeySlot& SlotAt(std::uint32_t probe) = 0;

    // The same slot, found without a call through the table's kind where its slots lie in one level of pages.
    KeySlot& Slot(std::uint32_t probe)
    {
        return pageStarts ? pageStarts[(probe >> pageShift) & pageMask][probe & slotMask] : SlotAt(probe);
    }

    // Every slot once, then null.
    virtual KeySlot* First() = 0;
    virtual KeySlot* Next() = 0;

    // Twice, half or the same capacity; Shrink answers null at 256 slots.
    virtual std::unique_ptr<KeyHashTable> Grow();
    virtual std::unique_ptr<KeyHashTable> Shrink();
    virtual std::unique_ptr<KeyHashTable> Rehash();
    std::uint64_t Capacity() const { return slotCount; }

    // An empty table of at least this many slots, of the kind that holds them: one block up to 4096 slots, pages up
    // to 4096 pages, groups of pages beyond.
    static std::unique_ptr<KeyHashTable> WithCapacity(std::uint64_t slots);

    // Copies the slots of another table that have a first entry, each to the first slot of its walk that has none.
    void Reinsert(KeyHashTable& from);

protected:
    explicit KeyHashTable(std::uint64_t slots) : slotCount{slots} {}

    // The pages for Slot: slot probe is at pageStarts[(probe >> 12) & pageMask][probe & slotMask].
    void SetPages(KeySlot* const* starts, std::uint32_t pageCount, std::uint32_t slotsAPage)
    {
        pageStarts = starts;
        pageMask = pageCount - 1;
        slotMask = slotsAPage - 1;
    }

private:
    static constexpr std::uint64_t mostSlots = std::uint64_t{pageSlots} * 4096 * 256;
    static constexpr unsigned pageShift = 12;
    static_assert(pageSlots == 1u << pageShift);

    const std::uint64_t slotCount;
    KeySlot* const* pageStarts = nullptr;
    std::uint32_t pageMask = 0;
    std::uint32_t slotMask = 0;

    std::unique_ptr<KeyHashTable> Refilled(std::uint64_t slots);
};

class FlatKeyHashTable final : public KeyHashTable {
public:
    static constexpr std::uint32_t fewestSlots = 256;

    explicit FlatKeyHashTable(std::uint32_t capacity = fewestSlots);

    KeySlot& SlotAt(std::uint32_t probe) override { return slots[probe & (capacity - 1)]; }
    KeySlot* First() override;
    KeySlot* Next() override;

private:
    std::unique_ptr<KeySlot[]> slots;
    KeySlot* start; // the one page of Slot
    std::uint32_t capacity;
    std::uint32_t visited = 0;
};

class PagedKeyHashTable final : public KeyHashTable {
public:
    static constexpr std::uint32_t mostPages = 4096;

    explicit PagedKeyHashTable(std::uint32_t pageCount);

    KeySlot& SlotAt(std::uint32_t probe) override
    {
        return pages[(probe >> 12) & (pages.size() - 1)][probe & (pageSlots - 1)];
    }
    KeySlot* First() override;
    KeySlot* Next() override;

private:
    std::vector<std::unique_ptr<KeySlot[]>> pages;
    std::vector<KeySlot*> starts; // of the pages, for Slot
    std::uint64_t visited = 0;
};

class GroupedKeyHashTable final : public KeyHashTable {
public:
    static constexpr std::uint32_t mostGroups = 256;

    explicit GroupedKeyHashTable(std::uint32_t groupCount);

    KeySlot& SlotAt(std::uint32_t probe) override { return groups[(probe >> 24) & (groups.size() - 1)]->SlotAt(probe); }
    KeySlot* First() override;
    KeySlot* Next() override;

private:
    std::vector<std::unique_ptr<PagedKeyHashTable>> groups;
    std::size_t visitedGroup = 0;
};

// Kept in step with every insertion into and removal from the order, and rebuilt after each sort. Each slot's first
// entry is the first of its run, because an entry with a key that is already there always goes after its equals.
class KeyHashIndex {
public:
    KeyHashIndex(const PointerArray& entries, SortKey& key, RecordStore& store)
        : entries{entries}, key{key}, store{store}
    {
    }
    virtual ~KeyHashIndex() = default;

    // The kind that suits the key: one byte, one small field, or anything else.
    static std::unique_ptr<KeyHashIndex> Create(const PointerArray& entries, SortKey& key, RecordStore& store);

    int DistinctCount() const { return distinct; }
    int DeletedCount() const { return deletedCount; }

    virtual void Clear();
    void Rebuild();
    void Add(QueueRecord* entry);

    // To be called while the entry is still at the position in the order's sequence.
    void Remove(int position);

    virtual std::uint32_t Hash(const char* record) const = 0;

    // The slot of the probe's key value, or null.
    virtual KeySlot* Lookup(const char* probe, std::uint32_t hash) = 0;

    // The first entry of the probe's key value, or null. Each kind answers it with its own Hash and Lookup, called
    // directly: it is what every GET by the key does.
    virtual QueueRecord* FindEqual(const char* probe) = 0;

    virtual KeySlot* SlotAt(std::uint32_t probe) = 0;

    // Exposed for the tests of the table's growth.
    virtual std::uint64_t Capacity() const = 0;

protected:
    // Before and after a rebuild: room for as many values as there are entries, and then only for those there are.
    // Reserve answers whether there is that room, so that a new value can take the first free slot of its walk.
    virtual bool Reserve(int values) = 0;
    virtual KeySlot& FreeSlot(std::uint32_t hash) = 0;
    virtual void Fit() {}
    virtual KeySlot& SlotForAdd(const char* probe, std::uint32_t hash) = 0;
    virtual void Emptied(KeySlot& slot, std::uint32_t at) = 0;
    virtual void Resized(bool grew) = 0;
    static QueueRecord* FirstOf(const KeySlot* slot) { return slot ? slot->first : nullptr; }
    bool SameKey(const KeySlot& slot, const char* probe, std::uint32_t hash)
    {
        return slot.hash == hash && (hashIsValue || key.Compare(probe, store.Candidate(slot.first)) == 0);
    }
    // Whether an entry other than the probe's has the probe's key value.
    bool HasKey(const QueueRecord* entry, const char* probe, std::uint32_t hash)
    {
        const char* record = store.Candidate(entry);
        return Hash(record) == hash && (hashIsValue || key.Compare(probe, record) == 0);
    }

    const PointerArray& entries;
    SortKey& key;
    RecordStore& store;
    int distinct = 0;
    int deletedCount = 0;
    std::uint32_t foundAt = 0; // the probe index at which Lookup stopped

    // Set by the kinds whose hash is the key value itself, tidied as the comparison sees it, so that equal hashes are
    // equal keys and the entry need not be read to tell.
    bool hashIsValue = false;
};

// One field of one byte: slot b belongs to byte value b, so there is nothing to probe and nothing to grow.
class ByteKeyIndex final : public KeyHashIndex {
public:
    ByteKeyIndex(const PointerArray& entries, SortKey& key, RecordStore& store, unsigned offset, std::uint8_t type)
        : KeyHashIndex{entries, key, store}, offset{offset}, type{type}
    {
        hashIsValue = true;
    }

    void Clear() override;
    std::uint32_t Hash(const char* record) const override;
    KeySlot* Lookup(const char* probe, std::uint32_t hash) override;
    QueueRecord* FindEqual(const char* probe) override;
    KeySlot* SlotAt(std::uint32_t probe) override { return &slots[probe & 0xFF]; }
    std::uint64_t Capacity() const override { return slots.size(); }

private:
    bool Reserve(int) override { return true; }
    KeySlot& FreeSlot(std::uint32_t hash) override { return slots[hash & 0xFF]; }
    KeySlot& SlotForAdd(const char*, std::uint32_t hash) override { return slots[hash & 0xFF]; }
    void Emptied(KeySlot& slot, std::uint32_t) override
    {
        slot = {};
        --deletedCount;
    }
    void Resized(bool) override {}

    std::array<KeySlot, 256> slots{};
    unsigned offset;
    std::uint8_t type;
};

// The kinds that keep their slots in a KeyHashTable.
class TableKeyIndex : public KeyHashIndex {
public:
    using KeyHashIndex::KeyHashIndex;

    void Clear() override;
    KeySlot* Lookup(const char* probe, std::uint32_t hash) final;
    KeySlot* SlotAt(std::uint32_t probe) override { return &table->Slot(probe); }
    std::uint64_t Capacity() const override { return table->Capacity(); }

private:
    bool Reserve(int values) override;
    KeySlot& FreeSlot(std::uint32_t hash) override;
    void Fit() override;
    KeySlot& SlotForAdd(const char* probe, std::uint32_t hash) override;
    void Emptied(KeySlot& slot, std::uint32_t at) override;
    void Resized(bool grew) override;
    // False when the change found no memory; the table stays as it was.
    bool Replace(std::unique_ptr<KeyHashTable> (KeyHashTable::*change)());

    std::unique_ptr<KeyHashTable> table = std::make_unique<FlatKeyHashTable>();
};

// One field of 2 to 4 bytes, hashed as the number its bytes make.
class ValueHashIndex final : public TableKeyIndex {
public:
    ValueHashIndex(const PointerArray& entries, SortKey& key, RecordStore& store, unsigned offset, unsigned size,
                   std::uint8_t type)
        : TableKeyIndex{entries, key, store}, offset{offset}, size{size}, type{type},
          asItStands{size == 4 && type != TypeCode::Cstring && type != TypeCode::Pstring && type != TypeCode::Sreal}
    {
        hashIsValue = true;
    }

    std::uint32_t Hash(const char* record) const override;
    QueueRecord* FindEqual(const char* probe) override;

private:
    unsigned offset;
    unsigned size;
    std::uint8_t type;
    bool asItStands; // four bytes that equal values share as they are, as a LONG or a DATE, the commonest keys, do
};

// Any other key: the hashes of the field values, combined in key order.
class FieldHashIndex final : public TableKeyIndex {
public:
    using TableKeyIndex::TableKeyIndex;

    std::uint32_t Hash(const char* record) const override;
    QueueRecord* FindEqual(const char* probe) override;
};
