#include "core/queue/key_hash_index.h"

#include "core/queue/sort_key.h"

#include <morvane/errors.h>
#include <morvane/type_codes.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t widestValueKey = 4;

// At most widestValueKey bytes, each length copied as a whole: a call of the C library's copy would cost more than
// the hash that every GET and every entry of a rebuild works out from them.
void CopyValueBytes(std::uint8_t* to, const char* from, unsigned length)
{
    static_assert(widestValueKey == 4);
    switch (length) {
    case 4: std::memcpy(to, from, 4); break;
    case 3: std::memcpy(to, from, 3); break;
    case 2: std::memcpy(to, from, 2); break;
    case 1: std::memcpy(to, from, 1); break;
    default: break;
    }
}

// The bytes of a small key field in a form that equal values share: a text keeps no bytes after its end nor trailing
// blanks, which the comparison pads with, and a negative zero is zero.
std::array<std::uint8_t, widestValueKey> Normalised(const char* bytes, unsigned size, std::uint8_t type)
{
    std::array<std::uint8_t, widestValueKey> value{};
    const auto clippedLength = [](const char* text, unsigned length) {
        while (length > 0 && text[length - 1] == ' ')
            --length;
        return length;
    };
    switch (type) {
    case TypeCode::Cstring: {
        const unsigned length = clippedLength(bytes, strnlen(bytes, size - 1));
        CopyValueBytes(value.data(), bytes, length);
        break;
    }
    case TypeCode::Pstring: {
        const unsigned length =
            clippedLength(bytes + 1, std::min<unsigned>(static_cast<std::uint8_t>(*bytes), size - 1));
        value[0] = static_cast<std::uint8_t>(length);
        CopyValueBytes(value.data() + 1, bytes + 1, std::min(length, widestValueKey - 1));
        break;
    }
    case TypeCode::Sreal: {
        float number;
        std::memcpy(&number, bytes, sizeof number);
        if (number != 0)
            std::memcpy(value.data(), bytes, sizeof number);
        break;
    }
    default: CopyValueBytes(value.data(), bytes, size);
    }
    return value;
}

} // namespace

void KeyHashTable::Reinsert(KeyHashTable& from)
{
    for (KeySlot* slot = from.First(); slot; slot = from.Next()) {
        if (!slot->first)
            continue;
        std::uint32_t probe = slot->hash;
        while (Slot(probe).first)
            probe = NextProbe(probe);
        Slot(probe) = *slot;
    }
}

// The kind of a table follows from its capacity alone, so every change of size or kind is a refill of a new table.
std::unique_ptr<KeyHashTable> KeyHashTable::Refilled(std::uint64_t slots)
{
    std::unique_ptr<KeyHashTable> table = WithCapacity(slots);
    table->Reinsert(*this);
    return table;
}

std::unique_ptr<KeyHashTable> KeyHashTable::Grow()
{
    if (Capacity() >= mostSlots)
        throw std::bad_alloc{};
    return Refilled(2 * Capacity());
}

std::unique_ptr<KeyHashTable> KeyHashTable::Shrink()
{
    return Capacity() > FlatKeyHashTable::fewestSlots ? Refilled(Capacity() / 2) : nullptr;
}

std::unique_ptr<KeyHashTable> KeyHashTable::Rehash()
{
    return Refilled(Capacity());
}

std::unique_ptr<KeyHashTable> KeyHashTable::WithCapacity(std::uint64_t slots)
{
    constexpr std::uint64_t groupSlots = std::uint64_t{pageSlots} * PagedKeyHashTable::mostPages;
    if (slots <= pageSlots)
        return std::make_unique<FlatKeyHashTable>(std::max<std::uint32_t>(slots, FlatKeyHashTable::fewestSlots));
    if (slots <= groupSlots)
        return std::make_unique<PagedKeyHashTable>((slots + pageSlots - 1) / pageSlots);
    return std::make_unique<GroupedKeyHashTable>(
        std::min<std::uint64_t>((slots + groupSlots - 1) / groupSlots, GroupedKeyHashTable::mostGroups));
}

FlatKeyHashTable::FlatKeyHashTable(std::uint32_t capacity)
    : KeyHashTable{capacity}, slots{new KeySlot[capacity]{}}, start{slots.get()}, capacity{capacity}
{
    SetPages(&start, 1, capacity);
}

KeySlot* FlatKeyHashTable::First()
{
    visited = 0;
    return slots.get();
}

KeySlot* FlatKeyHashTable::Next()
{
    return ++visited < capacity ? &slots[visited] : nullptr;
}

PagedKeyHashTable::PagedKeyHashTable(std::uint32_t pageCount)
    : KeyHashTable{std::uint64_t{pageSlots} * pageCount}, pages(pageCount)
{
    starts.reserve(pageCount);
    for (auto& page : pages) {
        page.reset(new KeySlot[pageSlots]{});
        starts.push_back(page.get());
    }
    SetPages(starts.data(), pageCount, pageSlots);
}

KeySlot* PagedKeyHashTable::First()
{
    visited = 0;
    return &pages[0][0];
}

KeySlot* PagedKeyHashTable::Next()
{
    return ++visited < Capacity() ? &pages[visited / pageSlots][visited % pageSlots] : nullptr;
}

GroupedKeyHashTable::GroupedKeyHashTable(std::uint32_t groupCount)
    : KeyHashTable{std::uint64_t{pageSlots} * PagedKeyHashTable::mostPages * groupCount}, groups(groupCount)
{
    for (auto& group : groups)
        group = std::make_unique<PagedKeyHashTable>(PagedKeyHashTable::mostPages);
}

KeySlot* GroupedKeyHashTable::First()
{
    visitedGroup = 0;
    return groups[0]->First();
}

KeySlot* GroupedKeyHashTable::Next()
{
    if (KeySlot* slot = groups[visitedGroup]->Next())
        return slot;
    return ++visitedGroup < groups.size() ? groups[visitedGroup]->First() : nullptr;
}

std::unique_ptr<KeyHashIndex> KeyHashIndex::Create(const PointerArray& entries, SortKey& key, RecordStore& store)
{
    const KeyShape shape = key.Shape();
    if (shape.fieldCount == 1 && shape.width == 1 && shape.type != TypeCode::Any)
        return std::make_unique<ByteKeyIndex>(entries, key, store, shape.offset, shape.type);
    if (shape.fieldCount == 1 && shape.width >= 2 && shape.width <= widestValueKey && shape.type != TypeCode::Any)
        return std::make_unique<ValueHashIndex>(entries, key, store, shape.offset, shape.width, shape.type);
    return std::make_unique<FieldHashIndex>(entries, key, store);
}

void KeyHashIndex::Clear()
{
    distinct = deletedCount = 0;
}

// The entries are in key order, so that the entries of one value follow each other, and their records and their
// slots are met in no order at all: both are fetched ahead, and the hash worked out to fetch a slot is kept until its
// entry's turn. With room for every entry reserved, an entry either continues the run of the one before it or starts
// a value that the table does not have yet.
void KeyHashIndex::Rebuild()
{
    constexpr int recordsAhead = 32, slotsAhead = 16;
    Clear();
    bool reserved = Reserve(entries.Count());
    const std::uint64_t roomForValues = 3 * Capacity() / 4; // the table stays as it is while reserved
    const int count = entries.Count();
    const bool fetchesAhead = !store.IsPacked();
    std::array<std::uint32_t, slotsAhead> hashesAhead; // the hash of position p at p % slotsAhead
    const auto hashAt = [&](int position) { return Hash(store.Probe(entries[position])); };
    const auto fetch = [&](int position) {
        if (position + recordsAhead < count)
            __builtin_prefetch(entries[position + recordsAhead]);
        if (position + slotsAhead < count)
            __builtin_prefetch(SlotAt(hashesAhead[position % slotsAhead] = hashAt(position + slotsAhead)));
    };
    for (int position = 0; fetchesAhead && position < std::min(count, slotsAhead); ++position)
        hashesAhead[position] = hashAt(position);
    KeySlot* run = nullptr;
    for (int position = 0; position < count; ++position) {
        QueueRecord* entry = entries[position];
        if (reserved && std::uint64_t(distinct + 1) > roomForValues)
            reserved = false; // only when the sequence holds more values than entries, which it cannot
        if (!reserved) {
            Add(entry);
            continue;
        }
        const char* record = store.Probe(entry);
        const std::uint32_t hash = fetchesAhead ? hashesAhead[position % slotsAhead] : Hash(record);
        if (fetchesAhead)
            fetch(position);
        if (run && SameKey(*run, record, hash))
            continue;
        run = &FreeSlot(hash);
        if (run->first)
            continue; // a byte's slot, when a collation since changed keeps its entries apart
        *run = {hash, entry};
        ++distinct;
    }
    Fit();
}

void KeyHashIndex::Add(QueueRecord* entry)
{
    const char* probe = store.Probe(entry);
    const std::uint32_t hash = Hash(probe);
    KeySlot& slot = SlotForAdd(probe, hash);
    if (!slot.first) {
        if (slot.IsDeleted())
            --deletedCount;
        slot = {hash, entry};
        ++distinct;
    }
    Resized(true);
}

// Only the first entry of a run is in a slot: the run goes on with the entry after it, or ends with it when that entry
// has another value.
void KeyHashIndex::Remove(int position)
{
    const QueueRecord* entry = entries[position];
    const char* probe = store.Probe(entry);
    const std::uint32_t hash = Hash(probe);
    KeySlot* slot = Lookup(probe, hash);
    if (!slot || slot->first != entry)
        return;
    if (position + 1 < entries.Count() && HasKey(entries[position + 1], probe, hash)) {
        slot->first = entries[position + 1];
        return;
    }
    --distinct;
    ++deletedCount;
    Emptied(*slot, foundAt);
    Resized(false);
}

void ByteKeyIndex::Clear()
{
    KeyHashIndex::Clear();
    slots.fill({});
}

std::uint32_t ByteKeyIndex::Hash(const char* record) const
{
    const bool textless = type == TypeCode::Cstring || type == TypeCode::Pstring;
    return textless ? 0 : static_cast<std::uint8_t>(record[offset]);
}

KeySlot* ByteKeyIndex::Lookup(const char*, std::uint32_t hash)
{
    KeySlot& slot = slots[hash & 0xFF];
    return slot.first ? &slot : nullptr;
}

QueueRecord* ByteKeyIndex::FindEqual(const char* probe)
{
    return FirstOf(Lookup(probe, Hash(probe)));
}

void TableKeyIndex::Clear()
{
    KeyHashIndex::Clear();
    table = std::make_unique<FlatKeyHashTable>();
}

// A walk ends at the latest when it is back at its first slot.
KeySlot* TableKeyIndex::Lookup(const char* probe, std::uint32_t hash)
{
    std::uint32_t& walk = foundAt = hash;
    const std::uint64_t capacity = table->Capacity();
    for (std::uint64_t step = 0; step < capacity; ++step, walk = KeyHashTable::NextProbe(walk)) {
        KeySlot& slot = table->Slot(walk);
        if (slot.first) {
            if (SameKey(slot, probe, hash))
                return &slot;
        } else if (slot.hash == KeySlot::vacant) {
            return nullptr;
        }
    }
    return nullptr;
}

bool TableKeyIndex::Reserve(int values)
{
    std::uint64_t slots = FlatKeyHashTable::fewestSlots;
    while (3 * slots < 4 * std::uint64_t(values))
        slots *= 2;
    if (slots <= table->Capacity())
        return true;
    try {
        table = KeyHashTable::WithCapacity(slots);
        return true;
    } catch (const std::bad_alloc&) {
        return false; // the table grows as the values come instead
    }
}

KeySlot& TableKeyIndex::FreeSlot(std::uint32_t hash)
{
    std::uint32_t walk = hash;
    while (table->Slot(walk).first)
        walk = KeyHashTable::NextProbe(walk);
    return table->Slot(walk);
}

// A shrink that finds no memory leaves the table larger than it need be, which is no reason to try again.
void TableKeyIndex::Fit()
{
    while (table->Capacity() > FlatKeyHashTable::fewestSlots &&
           table->Capacity() - distinct > 2 * std::uint64_t(distinct)) {
        if (!Replace(&KeyHashTable::Shrink))
            return;
    }
}

KeySlot& TableKeyIndex::SlotForAdd(const char* probe, std::uint32_t hash)
{
    for (;;) {
        KeySlot* reusable = nullptr;
        std::uint32_t walk = hash;
        const std::uint64_t capacity = table->Capacity();
        for (std::uint64_t step = 0; step < capacity; ++step, walk = KeyHashTable::NextProbe(walk)) {
            KeySlot& slot = table->Slot(walk);
            if (slot.first && SameKey(slot, probe, hash))
                return slot;
            if (slot.IsVacant())
                return reusable ? *reusable : slot;
            if (!slot.first && !reusable)
                reusable = &slot;
        }
        table = table->Grow();
        deletedCount = 0;
    }
}

// The walk is judged from where the slot stands on it, which is past its hash when other keys were there first.
void TableKeyIndex::Emptied(KeySlot& slot, std::uint32_t at)
{
    slot.first = nullptr;
    if (!table->Slot(KeyHashTable::NextProbe(at)).IsVacant()) {
        slot.hash = KeySlot::deleted;
        return;
    }
    slot.hash = KeySlot::vacant;
    --deletedCount;
    std::uint32_t walk = KeyHashTable::PreviousProbe(at);
    for (std::uint64_t step = 1; step < table->Capacity(); ++step, walk = KeyHashTable::PreviousProbe(walk)) {
        KeySlot& before = table->Slot(walk);
        if (!before.IsDeleted())
            break;
        before.hash = KeySlot::vacant;
        --deletedCount;
    }
}

bool TableKeyIndex::Replace(std::unique_ptr<KeyHashTable> (KeyHashTable::*change)())
{
    try {
        if (std::unique_ptr<KeyHashTable> changed = ((*table).*change)())
            table = std::move(changed);
        deletedCount = 0;
        return true;
    } catch (const std::bad_alloc&) {
        SetError(Error::InsufficientMemory);
        return false;
    }
}

void TableKeyIndex::Resized(bool grew)
{
    const std::uint64_t used = distinct, free = table->Capacity() - used;
    if (grew && 3 * free < used)
        Replace(&KeyHashTable::Grow);
    else if (!grew && free > 2 * used && table->Capacity() > FlatKeyHashTable::fewestSlots)
        Replace(&KeyHashTable::Shrink);
    else if (free < 2 * std::uint64_t(deletedCount))
        Replace(&KeyHashTable::Rehash);
}

std::uint32_t ValueHashIndex::Hash(const char* record) const
{
    if (asItStands) {
        std::uint32_t value;
        std::memcpy(&value, record + offset, sizeof value);
        return value;
    }
    const auto bytes = Normalised(record + offset, size, type);
    const auto low16 = static_cast<std::uint32_t>(static_cast<std::int16_t>(bytes[0] | bytes[1] << 8));
    switch (size) {
    case 2: return low16;
    case 3: return low16 + bytes[2] * 65536u;
    default: return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
}

QueueRecord* ValueHashIndex::FindEqual(const char* probe)
{
    return FirstOf(Lookup(probe, Hash(probe)));
}

std::uint32_t FieldHashIndex::Hash(const char* record) const
{
    return key.HashFields(record);
}

QueueRecord* FieldHashIndex::FindEqual(const char* probe)
{
    return FirstOf(Lookup(probe, Hash(probe)));
}
