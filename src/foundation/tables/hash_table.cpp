#include <morvane/hash_table.h>

#include <morvane/collation.h>
#include <morvane/string_routines.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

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
    return capacity < kLastDoubledCapacity ? 2 * capacity + 1 : capacity + kLinearGrowth;
}

} // namespace

// Every kind of key is some exact bytes, followed for two of the kinds by a text.
struct HashTable::Key {
    const char* bytes;
    unsigned exactLength = 0;
    bool hasText = false;
    unsigned textLength = 0;
    unsigned hash = 0;
    unsigned indexHash = kIndexHashSeed;

    void Mix(unsigned char byte)
    {
        hash = hash * kSlotHashFactor + byte;
        indexHash = (indexHash ^ byte) * kIndexHashFactor;
    }

    bool Matches(const char* stored, bool ignoreCase) const
    {
        if (exactLength != 0 && !std::equal(bytes, bytes + exactLength, stored, [](char a, char b) { return a == b; }))
            return false;
        if (!hasText)
            return true;
        const char* storedText = stored + exactLength;
        const char* text = bytes + exactLength;
        if (!ignoreCase)
            return std::strcmp(storedText, text) == 0;
        return std::strlen(storedText) == textLength && CollatedCompareBytesNoCase(storedText, text, textLength) == 0;
    }
};

HashElement::HashElement() = default;

HashElement::~HashElement()
{
    std::free(key);
}

void HashElement::HLink()
{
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

HashTable::Key HashTable::Examine(const void* bytes) const
{
    Key key{static_cast<const char*>(bytes)};
    if (keyKind_ == kLengthPrefixedKeys) {
        key.exactLength = static_cast<unsigned char>(key.bytes[0]) + 1;
    } else {
        key.exactLength = std::abs(keyKind_);
        key.hasText = keyKind_ <= kTextKeys;
    }
    for (unsigned index = 0; index < key.exactLength; ++index)
        key.Mix(key.bytes[index]);
    if (key.hasText) {
        for (const char* text = key.bytes + key.exactLength; *text; ++text, ++key.textLength)
            key.Mix(ignoreCase_ ? Mor$isftoupper(static_cast<unsigned char>(*text)) : *text);
    }
    return key;
}

unsigned HashTable::BucketOf(unsigned indexHash) const
{
    return (indexHash ^ (indexHash >> 16)) & (index_.size() - 1);
}

HashElement* HashTable::Find(const Key& key) const
{
    for (HashElement* element = index_[BucketOf(key.indexHash)]; element; element = element->nextInIndex_) {
        if (element->indexHash_ == key.indexHash && key.Matches(element->key, ignoreCase_))
            return element;
    }
    return nullptr;
}

HashElement* HashTable::HFind(const void* key) const
{
    return key && count_ != 0 ? Find(Examine(key)) : nullptr;
}

HashElement* HashTable::HAdd(const void* bytes)
{
    if (!bytes)
        return nullptr;
    EnsureStorage();
    const Key key = Examine(bytes);
    if (HashElement* present = Find(key)) {
        present->HLink();
        return present;
    }

    if (count_ >= Capacity() * 3 / 4)
        Rebuild(NextCapacity(Capacity()));
    std::unique_ptr<HashElement> element{NewHashElement()};
    if (!element || !(element->key = _makestring(key.bytes, key.exactLength + key.textLength)))
        return nullptr;
    element->hash = key.hash;
    element->indexHash_ = key.indexHash;
    Place(element.get());
    ++count_;
    return element.release();
}

void HashTable::Place(HashElement* element)
{
    auto slot = std::find(slots_.begin() + element->hash % Capacity(), slots_.end(), nullptr);
    if (slot == slots_.end())
        slot = std::ranges::find(slots_, nullptr);
    *slot = element;
    element->nextInIndex_ = std::exchange(index_[BucketOf(element->indexHash_)], element);
}

void HashTable::Rebuild(unsigned capacity)
{
    std::vector<HashElement*> elements(capacity);
    index_ = std::vector<HashElement*>(std::bit_ceil(capacity));
    slots_.swap(elements);
    for (HashElement* element : elements) {
        if (element)
            Place(element);
    }
}

unsigned HashTable::SlotAfter(unsigned slot) const
{
    return slot + 1 == Capacity() ? 0 : slot + 1;
}

unsigned HashTable::SlotOf(const HashElement* element) const
{
    if (count_ == 0)
        return kNoSlot;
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
    const auto distance = [capacity](unsigned from, unsigned to) { return to - from + (to < from ? capacity : 0); };
    slots_[hole] = nullptr;
    for (unsigned slot = SlotAfter(hole); slots_[slot]; slot = SlotAfter(slot)) {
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
    if (slot == kNoSlot || --element->usage != 0)
        return;

    Vacate(slot);
    HashElement** link = &index_[BucketOf(element->indexHash_)];
    while (*link != element)
        link = &(*link)->nextInIndex_;
    *link = element->nextInIndex_;
    --count_;
    delete element;
}

HashElement* HashTable::HNext(const HashElement* element) const
{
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
    DropStorage();
    EnsureStorage();
}

void HashTable::EnsureStorage()
{
    if (slots_.empty())
        Rebuild(kFirstCapacity);
}

// The table is empty before the first destructor runs, in case that looks at it.
void HashTable::DropStorage()
{
    std::vector<HashElement*> elements;
    elements.swap(slots_);
    std::vector<HashElement*>().swap(index_);
    count_ = 0;
    cursor_ = 0;
    for (HashElement* element : elements)
        delete element;
}
