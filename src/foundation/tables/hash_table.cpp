/*
 * Stores elements under byte or text keys in an array of slots, with a roomier index behind it in
 * the same block. Look-ups by key use the index, while the slots set the order in which HNext
 * walks and are searched by element address. Both probe linearly and stop at the first free entry,
 * so each needs a free one, and a removal must close the hole it leaves. HAdd counts a further use
 * of a key that is present; HDelete counts it down and frees the element at zero.
 */
#include <morvane/hash_table.h>

#include <morvane/collation.h>
#include <morvane/string_routines.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

// The layout that program code derives from: the virtual-table pointer, then key, usage and hash of an element; the
// slots, capacity, count, cursor, key kind and case switch of a table; then the ownership and lock of a protected one.
// The table pointer stands first, where every class of the library has it.

namespace {

constexpr unsigned kFirstCapacity = 15;
constexpr unsigned kLastDoubledCapacity = 1023;
constexpr unsigned kLinearGrowth = 1024;
constexpr unsigned kNoSlot = ~0U;

constexpr unsigned kSlotHashFactor = 5;
// The index hashes by FNV-1a.
constexpr unsigned kIndexHashSeed = 2166136261;
constexpr unsigned kIndexHashFactor = 16777619;

unsigned NextCapacity(unsigned capacity)
{
    // Capacities run 15, 31, 63 and so on to 1023, then 2047, 3071 and onwards in steps of 1024.
    return capacity < kLastDoubledCapacity ? 2 * capacity + 1 : capacity + kLinearGrowth;
}

// The index has twice as many entries as there are slots, rounded up to a power of two.
unsigned IndexSizeFor(unsigned capacity)
{
    // 15 slots give 30, rounded up to 32 entries. The power of two lets a mask replace the
    // division.
    return std::bit_ceil(2 * capacity);
}

unsigned IndexHome(unsigned indexHash, unsigned mask)
{
    // The mask keeps only low bits, so the high half is folded in to count as well.
    return (indexHash ^ (indexHash >> 16)) & mask;
}

} // namespace

// Every kind of key is some exact bytes, followed for two of the kinds by a text.
struct HashTable::Key {
    // Points into the caller's bytes; the Key must not outlive them.
    const char* bytes;
    unsigned exactLength = 0;
    bool hasText = false;
    unsigned textLength = 0;
    unsigned hash = 0;
    unsigned indexHash = kIndexHashSeed;

    // Feeds two separate hashes: one is stored in the element and sets its slot, the other serves
    // the index alone. For bytes 1 and 2 the first goes from 1 to 1 * 5 + 2 = 7.
    void Mix(unsigned char byte)
    {
        hash = hash * kSlotHashFactor + byte;
        indexHash = (indexHash ^ byte) * kIndexHashFactor;
    }

    bool Matches(const char* stored, bool ignoreCase) const
    {
        // The exact part is compared byte for byte even when the table ignores case.
        if (exactLength != 0 && !std::equal(bytes, bytes + exactLength, stored, [](char a, char b) { return a == b; }))
            return false;
        if (!hasText)
            return true;
        const char* storedText = stored + exactLength;
        const char* text = bytes + exactLength;
        if (!ignoreCase)
            return std::strcmp(storedText, text) == 0;
        // Equal lengths come first, because the comparison is given only textLength bytes and
        // would miss a longer stored text.
        return std::strlen(storedText) == textLength && CollatedCompareBytesNoCase(storedText, text, textLength) == 0;
    }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct HashTableLayout {
    static_assert(offsetof(HashElement, key) == 4 && offsetof(HashElement, hash) == 12 && sizeof(HashElement) == 16);
    static_assert(offsetof(HashTable, slots_) == 4 && offsetof(HashTable, cursor_) == 16);
    static_assert(offsetof(HashTable, ignoreCase_) == 24 && sizeof(HashTable) == 28);
    static_assert(offsetof(ProtectedHashTable, ownsLock_) == 28 && offsetof(ProtectedHashTable, lock_) == 32);
    static_assert(sizeof(ProtectedHashTable) == 36 && sizeof(AtomTable) == 28 && sizeof(Atom) == 16);
};
#pragma GCC diagnostic pop

HashElement::HashElement() = default;

HashElement::~HashElement()
{
    std::free(key);
}

void HashElement::HLink()
{
    // The count stays at kPermanent once it gets there, and HDelete then leaves the element alone.
    if (usage < kPermanent)
        ++usage;
}

HashTable::HashTable(int keyKind) : keyKind_(keyKind)
{
    EnsureStorage();
}

HashTable::~HashTable()
{
    DropStorage();
}

void MOR_CDECL HashTable::DestroyInPlace()
{
    // Runs the destructor only and leaves the memory to the caller; DeleteThis frees it too.
    this->~HashTable();
}

void MOR_CDECL HashTable::DeleteThis()
{
    this->~HashTable();
    ::operator delete(this);
}

HashTable::Key HashTable::Examine(const void* bytes) const
{
    Key key{static_cast<const char*>(bytes)};
    if (keyKind_ == kLengthPrefixedKeys) {
        // The length byte belongs to the key: a first byte of 3 makes 4 exact bytes. The unsigned
        // cast keeps lengths above 127 from turning negative.
        key.exactLength = static_cast<unsigned char>(key.bytes[0]) + 1;
    } else {
        key.exactLength = std::abs(keyKind_);
        key.hasText = keyKind_ <= kTextKeys;
    }
    for (unsigned index = 0; index < key.exactLength; ++index)
        key.Mix(key.bytes[index]);
    if (key.hasText) {
        // Measures the text while hashing it. When case is ignored, the upper-case form is hashed,
        // so that Abc and ABC get the same hashes and can meet in the index.
        for (const char* text = key.bytes + key.exactLength; *text; ++text, ++key.textLength)
            key.Mix(ignoreCase_ ? Mor$isftoupper(static_cast<unsigned char>(*text)) : *text);
    }
    return key;
}

// One entry of the look-up index: a null element is a free entry.
struct HashTable::IndexEntry {
    unsigned indexHash;
    HashElement* element;
};

HashTable::IndexEntry* HashTable::Index() const
{
    return reinterpret_cast<IndexEntry*>(slots_ + capacity_);
}

unsigned HashTable::IndexMask() const
{
    return IndexSizeFor(capacity_) - 1;
}

HashElement* HashTable::Find(const Key& key) const
{
    const IndexEntry* const index = Index();
    const unsigned mask = IndexMask();
    // Needs storage, which the callers check first. The mask wraps the probe from the last entry
    // to the first.
    for (unsigned at = IndexHome(key.indexHash, mask); index[at].element; at = (at + 1) & mask) {
        if (index[at].indexHash == key.indexHash && key.Matches(index[at].element->key, ignoreCase_))
            return index[at].element;
    }
    return nullptr;
}

void HashTable::AddToIndex(unsigned indexHash, HashElement* element)
{
    IndexEntry* const index = Index();
    const unsigned mask = IndexMask();
    unsigned at = IndexHome(indexHash, mask);
    while (index[at].element)
        at = (at + 1) & mask;
    index[at] = {indexHash, element};
}

// Closes the hole as Vacate does for the slots.
void HashTable::RemoveFromIndex(HashElement* element)
{
    IndexEntry* const index = Index();
    const unsigned mask = IndexMask();
    // The element does not store its index hash, so it is worked out again from the key. The key
    // must still exist, and the case switch must be as it was when the element was added.
    unsigned hole = IndexHome(Examine(element->key).indexHash, mask);
    // Has no other end, so the element must be in the index.
    while (index[hole].element != element)
        hole = (hole + 1) & mask;
    index[hole] = {};
    for (unsigned at = (hole + 1) & mask; index[at].element; at = (at + 1) & mask) {
        const unsigned home = IndexHome(index[at].indexHash, mask);
        // An entry moves if its home is not after the hole. With the hole at 5, an entry at 7
        // whose home is 4 moves, since 3 >= 2; one whose home is 6 stays, since 1 < 2.
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            index[hole] = std::exchange(index[at], {});
            hole = at;
        }
    }
}

HashElement* HashTable::HFind(const void* key) const
{
    // A zero count also covers a table without storage, which Find could not search.
    return key && count_ != 0 ? Find(Examine(key)) : nullptr;
}

HashElement* HashTable::HAdd(const void* bytes)
{
    if (!bytes)
        return nullptr;
    // Tries again if the constructor found no memory.
    EnsureStorage();
    if (!slots_)
        return nullptr;
    const Key key = Examine(bytes);
    if (HashElement* present = Find(key)) {
        present->HLink();
        return present;
    }

    // Without memory for more slots, the table takes no more elements.
    if (count_ >= Capacity() * 3 / 4 && !Rebuild(NextCapacity(Capacity())))
        return nullptr;
    // Owned here until the key is copied, so a failure frees the element before the table has seen
    // it.
    std::unique_ptr<HashElement> element{NewHashElement()};
    if (!element || !(element->key = _makestring(key.bytes, key.exactLength + key.textLength)))
        return nullptr;
    element->hash = key.hash;
    Place(element.get());
    AddToIndex(key.indexHash, element.get());
    ++count_;
    return element.release();
}

void HashTable::Place(HashElement* element)
{
    HashElement** const end = slots_ + capacity_;
    // Searches from the home slot to the end, then from the start. HAdd grows the table at three
    // quarters, 11 of 15 slots, so a free one is left.
    HashElement** slot = std::find(slots_ + element->hash % capacity_, end, nullptr);
    if (slot == end)
        slot = std::find(slots_, end, nullptr);
    *slot = element;
}

// The elements keep their slot order, and the index entries their hashes.
bool HashTable::Rebuild(unsigned capacity)
{
    const unsigned indexSize = IndexSizeFor(capacity);
    // Zeroed memory means null slots and free index entries. If there is none, the old block stays
    // in use unchanged.
    auto* const block =
        static_cast<HashElement**>(std::calloc(1, capacity * sizeof(HashElement*) + indexSize * sizeof(IndexEntry)));
    if (!block)
        return false;
    // The new block is put in first, because Place and AddToIndex work on the table's current
    // storage.
    HashElement** const oldSlots = std::exchange(slots_, block);
    const unsigned oldCapacity = std::exchange(capacity_, capacity);
    if (oldSlots) {
        for (unsigned slot = 0; slot < oldCapacity; ++slot) {
            if (oldSlots[slot])
                Place(oldSlots[slot]);
        }
        const auto* const oldIndex = reinterpret_cast<const IndexEntry*>(oldSlots + oldCapacity);
        for (unsigned at = 0; at < IndexSizeFor(oldCapacity); ++at) {
            if (oldIndex[at].element)
                AddToIndex(oldIndex[at].indexHash, oldIndex[at].element);
        }
    }
    std::free(oldSlots);
    return true;
}

unsigned HashTable::SlotAfter(unsigned slot) const
{
    return slot + 1 == Capacity() ? 0 : slot + 1;
}

unsigned HashTable::SlotOf(const HashElement* element) const
{
    if (count_ == 0)
        return kNoSlot;
    // A walk with HNext usually asks for the element it has just been given, and the cursor still
    // points to it.
    if (cursor_ < Capacity() && slots_[cursor_] == element)
        return cursor_;
    for (unsigned slot = element->hash % Capacity(); slots_[slot]; slot = SlotAfter(slot)) {
        if (slots_[slot] == element)
            return slot;
    }
    return kNoSlot;
}

// Closes the hole with those later elements of the run that would otherwise be cut off from their home slots.
void HashTable::Vacate(unsigned hole)
{
    const unsigned capacity = Capacity();
    // Counts forward with wrap-round: with 15 slots, from 13 to 2 is 4.
    const auto distance = [capacity](unsigned from, unsigned to) { return to - from + (to < from ? capacity : 0); };
    slots_[hole] = nullptr;
    for (unsigned slot = SlotAfter(hole); slots_[slot]; slot = SlotAfter(slot)) {
        // Uses the same test as the index. With the hole at 4, an element at 6 with home 3 moves,
        // and one with home 5 stays.
        if (distance(slots_[slot]->hash % capacity, slot) >= distance(hole, slot)) {
            std::swap(slots_[hole], slots_[slot]);
            hole = slot;
        }
    }
}

void HashTable::HDelete(HashElement* element)
{
    if (!element || element->usage == HashElement::kPermanent)
        return;
    const unsigned slot = SlotOf(element);
    // The use is counted down only for an element found in this table.
    if (slot == kNoSlot || --element->usage != 0)
        return;

    Vacate(slot);
    // Reads the element's key, so it has to come before the deletion.
    RemoveFromIndex(element);
    --count_;
    delete element;
}

HashElement* HashTable::HNext(const HashElement* element) const
{
    // Null starts the walk. An element that is not in the table ends it, so a caller that deletes
    // as it goes must fetch the next element first.
    const unsigned current = element ? SlotOf(element) : kNoSlot;
    if (element && current == kNoSlot)
        return nullptr;
    for (cursor_ = element ? current + 1 : 0; cursor_ < Capacity(); ++cursor_) {
        if (slots_[cursor_])
            return slots_[cursor_];
    }
    cursor_ = 0;
    return nullptr;
}

void HashTable::Kill()
{
    // Leaves an empty table of the first capacity, ready for use again.
    DropStorage();
    EnsureStorage();
}

void HashTable::EnsureStorage()
{
    if (!slots_)
        Rebuild(kFirstCapacity);
}

// The table is empty before the first destructor runs, in case that looks at it.
void HashTable::DropStorage()
{
    HashElement** const slots = std::exchange(slots_, nullptr);
    const unsigned capacity = std::exchange(capacity_, 0);
    count_ = 0;
    cursor_ = 0;
    // Deletes whatever the use count, permanent elements included; empty slots are null, which
    // delete ignores.
    for (unsigned slot = 0; slot < capacity; ++slot)
        delete slots[slot];
    std::free(slots);
}
