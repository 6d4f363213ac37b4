#include <morvane/chained_hash_table.h>

#include <morvane/string_routines.h>

#include <algorithm>
#include <new>
#include <ranges>
#include <utility>

namespace {

constexpr unsigned kDefaultBuckets = 1024;
constexpr unsigned kFewestBuckets = 64;
constexpr unsigned kMostBuckets = 10240;

int OrderByElement(const HashLink& element, const void* sought)
{
    return element.Compare(*static_cast<const IHashElement*>(sought));
}

int OrderByNumber(const HashLink& element, const void* sought)
{
    return static_cast<const IntegerHashElement&>(element).Compare(*static_cast<const long*>(sought));
}

int OrderByText(const HashLink& element, const void* sought)
{
    return static_cast<const StringHashElement&>(element).Compare(static_cast<const char*>(sought));
}

} // namespace

BaseHashTable::BaseHashTable(unsigned buckets)
    : buckets_(buckets == 0 ? kDefaultBuckets : std::clamp(buckets, kFewestBuckets, kMostBuckets))
{
}

BaseHashTable::~BaseHashTable()
{
    Destroy();
}

void BaseHashTable::Init(ISynchro* lock)
{
    if (lock)
        lock->Link();
    if (ISynchro* old = std::exchange(lock_, lock))
        old->Release();
}

void BaseHashTable::Destroy()
{
    Init(nullptr);
    BaseHashTable::HFree();
    std::vector<HashLink*>().swap(buckets_);
}

void BaseHashTable::HDestroy()
{
    delete this;
}

void BaseHashTable::HFree()
{
    const WriteGuard guard{lock_};
    for (HashLink*& head : buckets_ | std::views::reverse) {
        if (count_ == 0)
            break;
        for (HashLink* element = std::exchange(head, nullptr); element;) {
            count_ = count_ - 1;
            std::exchange(element, element->next_)->Destroy();
        }
    }
    elementClass_ = nullptr;
}

// A chain ascends by hash, and among equal hashes by the elements' own order.
BaseHashTable::Place BaseHashTable::Locate(unsigned long hash, Order order, const void* sought) const
{
    HashLink** link = &buckets_[hash % buckets_.size()];
    for (; *link && (*link)->hash_ <= hash; link = &(*link)->next_) {
        if ((*link)->hash_ != hash)
            continue;
        if (const int comparison = order(**link, sought); comparison >= 0)
            return {link, comparison == 0};
    }
    return {link, false};
}

IHashElement* BaseHashTable::Find(unsigned long hash, Order order, const void* sought) const
{
    if (count_ == 0)
        return nullptr;
    const ReadGuard guard{lock_};
    const Place place = Locate(hash, order, sought);
    return place.found ? *place.link : nullptr;
}

void BaseHashTable::Delete(unsigned long hash, Order order, const void* sought)
{
    if (count_ == 0)
        return;
    const WriteGuard guard{lock_};
    const Place place = Locate(hash, order, sought);
    if (!place.found)
        return;
    HashLink* successor = (*place.link)->next_;
    if ((*place.link)->HRelease() != 0)
        return;
    *place.link = successor;
    count_ = count_ - 1;
    if (count_ == 0)
        elementClass_ = nullptr;
}

IHashElement* BaseHashTable::HAdd(IHashElement& key)
{
    const WriteGuard guard{lock_};
    if (count_ != 0 && key.__cid() != elementClass_)
        return nullptr;
    const unsigned long hash = key.HashValue();
    const Place place = Locate(hash, OrderByElement, &key);
    if (place.found) {
        (*place.link)->HLink();
        return *place.link;
    }

    auto* copy = static_cast<HashLink*>(Clone(key));
    if (!copy)
        return nullptr;
    copy->hash_ = hash;
    copy->next_ = std::exchange(*place.link, copy);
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
    HashLink* element = buckets_[sought->hash_ % buckets_.size()];
    while (element && element != sought)
        element = element->next_;
    return element;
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
    while (!prefetched_ && nextBucket_ < table_.buckets_.size())
        prefetched_ = table_.buckets_[nextBucket_++];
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
    return Find(key, OrderByNumber, &key);
}

void IntegerHashTable::HDelete(long key)
{
    Delete(key, OrderByNumber, &key);
}

StringHashTable::StringHashTable(unsigned buckets) : BaseHashTable(buckets) {}

IHashElement* StringHashTable::HFind(const char* text) const
{
    return Find(_strhash(text), OrderByText, text);
}

void StringHashTable::HDelete(const char* text)
{
    Delete(_strhash(text), OrderByText, text);
}
