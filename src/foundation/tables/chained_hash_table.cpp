/*
 * Keeps use-counted elements in buckets, each a vector sorted by hash and then by the elements'
 * own order. Look-ups turn a key into a place in its chain, and insertion and removal work on that
 * place. Beside the vectors, the heads and next links repeat the same order for the iterator, so
 * every change must keep both in step. Adding a key that is present raises its use count; deleting
 * lowers it and takes the element out at zero. A place holds only as long as its chain is
 * unchanged, so finding and using it belong under one guard.
 */
#include <morvane/chained_hash_table.h>

#include "foundation/text/text_hash.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <ranges>
#include <utility>

namespace {

constexpr unsigned kDefaultBuckets = 1024;
constexpr unsigned kFewestBuckets = 64;
constexpr unsigned kMostBuckets = 10240;

// Like the two functions below, answers how the element stands to the sought key, not the reverse;
// Locate relies on that sign.
int OrderByElement(const HashLink& element, const void* sought)
{
    return element.Compare(*static_cast<const IHashElement*>(sought));
}

int OrderByNumber(const HashLink& element, const void* sought)
{
    // The cast is unchecked, so an integer table must hold integer elements only.
    return static_cast<const IntegerHashElement&>(element).Compare(*static_cast<const long*>(sought));
}

int OrderByText(const HashLink& element, const void* sought)
{
    return static_cast<const StringHashElement&>(element).Compare(static_cast<const char*>(sought));
}

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Fixes the layout for 32-bit pointers, so that a moved or added member stops the build. The equal
// sizes also mean that the derived tables add no members.
struct ChainedTableLayout {
    static_assert(offsetof(BaseHashTable, lock_) == 4 && offsetof(BaseHashTable, heads_) == 8);
    static_assert(offsetof(BaseHashTable, bucketCount_) == 12 && offsetof(BaseHashTable, count_) == 16);
    static_assert(offsetof(BaseHashTable, elementClass_) == 20 && offsetof(BaseHashTable, cloner_) == 24);
    static_assert(sizeof(BaseHashTable) == 28 && sizeof(NullHashTable) == 28);
    static_assert(sizeof(IntegerHashTable) == 28 && sizeof(StringHashTable) == 28);
    static_assert(sizeof(NullHashIterator) == 16);
    // The index follows the heads in their block.
    static_assert(alignof(BaseHashTable::Index) <= alignof(HashLink*));
};

BaseHashTable& BaseHashTable::Cloner::Table()
{
    // Steps back from the embedded cloner to the table around it. This holds only for a Cloner
    // that is the cloner_ member of a table.
    return *reinterpret_cast<BaseHashTable*>(reinterpret_cast<char*>(this) - offsetof(BaseHashTable, cloner_));
}
#pragma GCC diagnostic pop

void BaseHashTable::Cloner::Destroy()
{
    Table().Destroy();
}

IHashElement* BaseHashTable::Cloner::Clone(IHashElement& key)
{
    return Table().Clone(key);
}

// Zero asks for the default of 1024 buckets; other numbers are brought into range, so 10 becomes
// 64 and 50000 becomes 10240.
BaseHashTable::BaseHashTable(unsigned buckets)
    : bucketCount_(buckets == 0 ? kDefaultBuckets : std::clamp(buckets, kFewestBuckets, kMostBuckets))
{
    // One block holds the heads and, right behind them, the index. The index is built in place, so
    // Destroy has to run its destructor by hand before it frees the block.
    void* const block = ::operator new(bucketCount_ * sizeof(HashLink*) + sizeof(Index));
    heads_ = static_cast<HashLink**>(block);
    std::fill_n(heads_, bucketCount_, nullptr);
    try {
        new (heads_ + bucketCount_) Index{std::vector<Chain>(bucketCount_)};
    } catch (...) {
        ::operator delete(block);
        throw;
    }
}

BaseHashTable::~BaseHashTable()
{
    Destroy();
}

void BaseHashTable::Init(ISynchro* lock)
{
    // The new lock is linked before the old one is released, so that setting the same lock again
    // cannot drop its last use.
    if (lock)
        lock->Link();
    if (ISynchro* old = std::exchange(lock_, lock))
        old->Release();
}

void BaseHashTable::Destroy()
{
    // The lock goes first, so the clearing below runs without one and no other thread may still
    // use the table. A second call finds no heads and returns, which lets the destructor follow an
    // explicit Destroy.
    Init(nullptr);
    if (!heads_)
        return;
    BaseHashTable::HFree();
    TheIndex().~Index();
    ::operator delete(std::exchange(heads_, nullptr));
    bucketCount_ = 0;
}

void BaseHashTable::HDestroy()
{
    delete this;
}

void BaseHashTable::HFree()
{
    const WriteGuard guard{lock_};
    if (!heads_)
        return;
    std::vector<Chain>& chains = TheIndex().chains;
    // Stops as soon as the count reaches zero, without visiting the remaining empty buckets.
    for (unsigned bucket = bucketCount_; bucket-- > 0 && count_ != 0;) {
        heads_[bucket] = nullptr;
        // The chain is taken out of the table before its elements are destroyed, so one that looks
        // at the table meanwhile does not find them there. They go whatever their use count.
        for (const ChainEntry& entry : std::exchange(chains[bucket], {})) {
            count_ = count_ - 1;
            entry.element->Destroy();
        }
    }
    elementClass_ = nullptr;
}

void BaseHashTable::KeepTextFingerprints(bool keep)
{
    // Only for tables of text elements, since Insert then casts each element to one.
    TheIndex().keepsFingerprints = keep;
}

void BaseHashTable::SetHead(const Chain& chain)
{
    // The bucket number comes from the chain's address, so the chain must be the one in the index
    // and not a copy.
    heads_[&chain - TheIndex().chains.data()] = chain.empty() ? nullptr : chain.front().element;
}

// A chain ascends by hash, and among equal hashes by the elements' own order.
BaseHashTable::Place BaseHashTable::Locate(unsigned long hash, Order order, const void* sought) const
{
    Chain& chain = ChainOf(hash);
    // A binary search finds the first equal hash, and a walk goes on from there. With hashes 3, 7,
    // 7, 9 and a new key of hash 7 that sorts after both, the walk starts at 1 and ends at 3, the
    // place to insert.
    std::size_t index = std::ranges::lower_bound(chain, hash, {}, &ChainEntry::hash) - chain.begin();
    for (; index < chain.size() && chain[index].hash == hash; ++index) {
        if (const int comparison = order(*chain[index].element, sought); comparison >= 0)
            return {&chain, index, comparison == 0};
    }
    return {&chain, index, false};
}

// A table holds no two keys that compare equal, so a key with the very bytes sought is the one that the walk by
// order would stop at. Only when there is none must the walk decide.
BaseHashTable::Place BaseHashTable::LocateText(const char* text) const
{
    const TextHashes hashes = HashText(text);
    if (TheIndex().keepsFingerprints && text) {
        Chain& chain = ChainOf(hashes.hash);
        auto entry = std::ranges::lower_bound(chain, hashes.hash, {}, &ChainEntry::hash);
        for (; entry != chain.end() && entry->hash == hashes.hash; ++entry) {
            // Different fingerprints prove different bytes and spare the comparison; equal ones
            // prove nothing, so the text is still compared.
            if (entry->fingerprint != hashes.fingerprint)
                continue;
            const char* key = static_cast<const StringHashElement&>(*entry->element).Key();
            if (key && std::strcmp(key, text) == 0)
                return {&chain, static_cast<std::size_t>(entry - chain.begin()), true};
        }
    }
    // The collation may treat texts with different bytes as equal, so a miss above is not yet an
    // answer.
    return Locate(hashes.hash, OrderByText, text);
}

bool BaseHashTable::Insert(const Place& place, unsigned long hash, HashLink* element)
{
    Chain& chain = *place.chain;
    unsigned long fingerprint = 0;
    if (TheIndex().keepsFingerprints)
        fingerprint = HashText(static_cast<const StringHashElement&>(*element).Key()).fingerprint;
    try {
        // The one step that can run out of memory comes before any link is changed, so a failure
        // leaves the chain as it was. The count is left to the caller.
        chain.insert(chain.begin() + place.index, {hash, fingerprint, element});
    } catch (const std::bad_alloc&) {
        return false;
    }
    element->hash_ = hash;
    // Between A and C, a new B first points to C, and then A points to B.
    element->next_ = place.index + 1 < chain.size() ? chain[place.index + 1].element : nullptr;
    if (place.index > 0)
        chain[place.index - 1].element->next_ = element;
    SetHead(chain);
    return true;
}

// The element has gone already; only its place is left.
void BaseHashTable::Remove(const Place& place)
{
    Chain& chain = *place.chain;
    // The neighbours come from the vector, because the removed element's own next link can no
    // longer be read.
    HashLink* successor = place.index + 1 < chain.size() ? chain[place.index + 1].element : nullptr;
    if (place.index > 0)
        chain[place.index - 1].element->next_ = successor;
    chain.erase(chain.begin() + place.index);
    SetHead(chain);
    count_ = count_ - 1;
    // An empty table forgets its class, so the next element added may be of another.
    if (count_ == 0)
        elementClass_ = nullptr;
}

IHashElement* BaseHashTable::Find(unsigned long hash, Order order, const void* sought) const
{
    if (count_ == 0)
        return nullptr;
    const ReadGuard guard{lock_};
    const Place place = Locate(hash, order, sought);
    return place.found ? place.chain->at(place.index).element : nullptr;
}

void BaseHashTable::Delete(unsigned long hash, Order order, const void* sought)
{
    if (count_ == 0)
        return;
    const WriteGuard guard{lock_};
    // HRelease answers zero when the last use has gone; otherwise the element stays in its chain.
    if (const Place place = Locate(hash, order, sought);
        place.found && (*place.chain)[place.index].element->HRelease() == 0)
        Remove(place);
}

IHashElement* BaseHashTable::HAdd(IHashElement& key)
{
    const WriteGuard guard{lock_};
    // The first element sets the class, and keys of other classes are refused while the table has
    // elements.
    if (count_ != 0 && key.__cid() != elementClass_)
        return nullptr;
    const unsigned long hash = key.HashValue();
    const Place place = Locate(hash, OrderByElement, &key);
    if (place.found) {
        HashLink* found = (*place.chain)[place.index].element;
        found->HLink();
        return found;
    }

    // The place found above is used again after this call, so cloning must not add elements to
    // this table or remove them.
    auto* copy = static_cast<HashLink*>(cloner_.Clone(key));
    if (!copy)
        return nullptr;
    if (!Insert(place, hash, copy)) {
        copy->Destroy();
        return nullptr;
    }
    if (count_ == 0)
        elementClass_ = copy->__cid();
    count_ = count_ + 1;
    return copy;
}

IHashElement* BaseHashTable::HFind(IHashElement& key) const
{
    return Find(key.HashValue(), OrderByElement, &key);
}

void BaseHashTable::HDelete(IHashElement& key)
{
    Delete(key.HashValue(), OrderByElement, &key);
}

IHashElement* BaseHashTable::HGet(long handle) const
{
    if (handle == 0 || count_ == 0)
        return nullptr;
    const ReadGuard guard{lock_};
    const auto* sought = reinterpret_cast<const HashLink*>(handle);
    // The handle is the element's address. Its stored hash picks the chain, and the search
    // compares addresses, not keys.
    const Chain& chain = ChainOf(sought->hash_);
    const auto found = std::ranges::find(chain, sought, &ChainEntry::element);
    return found == chain.end() ? nullptr : found->element;
}

void* BaseHashTable::HNew(unsigned long size)
{
    return ::operator new(size, std::nothrow);
}

NullHashIterator* BaseHashTable::HIterate()
{
    return nullptr;
}

IHashElement* BaseHashTable::Clone(IHashElement& key)
{
    void* memory = HNew(key.Size());
    // CopyTo builds the copy in the memory it is given. If it answers null, the raw memory is
    // freed here without a destructor.
    IHashElement* copy = memory ? key.CopyTo(memory) : nullptr;
    if (!copy)
        HashLink::operator delete(memory);
    return copy;
}

NullHashIterator::NullHashIterator(const BaseHashTable& table) : table_(table) {}

IHashElement* NullHashIterator::First()
{
    prefetched_ = nullptr;
    nextBucket_ = 0;
    return Next();
}

IHashElement* NullHashIterator::Next()
{
    const ReadGuard guard{table_.lock_};
    // Moves on to later buckets only when the last chain has run out, and skips empty ones.
    while (!prefetched_ && nextBucket_ < table_.bucketCount_)
        prefetched_ = table_.heads_[nextBucket_++];
    // The following element is fetched before this one is handed out, so the caller may delete the
    // one it gets, but not the one after it, before calling again.
    return prefetched_ ? std::exchange(prefetched_, prefetched_->next_) : nullptr;
}

void NullHashIterator::Destroy()
{
    delete this;
}

NullHashTable::NullHashTable(unsigned buckets) : BaseHashTable(buckets) {}

NullHashIterator* NullHashTable::HIterate()
{
    return new (std::nothrow) NullHashIterator(*this);
}

IntegerHashTable::IntegerHashTable(unsigned buckets) : BaseHashTable(buckets) {}

IHashElement* IntegerHashTable::HFind(long key) const
{
    // The key serves as its own hash, converted to unsigned just as the element's HashValue is: -1
    // becomes the largest number in both.
    return Find(key, OrderByNumber, &key);
}

void IntegerHashTable::HDelete(long key)
{
    Delete(key, OrderByNumber, &key);
}

StringHashTable::StringHashTable(unsigned buckets) : BaseHashTable(buckets)
{
    KeepTextFingerprints(true);
}

IHashElement* StringHashTable::HFind(const char* text) const
{
    if (count_ == 0)
        return nullptr;
    const ReadGuard guard{lock_};
    // Goes through LocateText rather than the general Find, so that an exact match is found by its
    // fingerprint without collation.
    const Place place = LocateText(text);
    return place.found ? (*place.chain)[place.index].element : nullptr;
}

void StringHashTable::HDelete(const char* text)
{
    if (count_ == 0)
        return;
    const WriteGuard guard{lock_};
    if (const Place place = LocateText(text); place.found && (*place.chain)[place.index].element->HRelease() == 0)
        Remove(place);
}
