#include <morvane/interface_array.h>

#include "core/interfaces/object_support.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ranges>

namespace {

constexpr unsigned kCapacities[] = {
    2,         4,         8,         16,         32,         64,         128,        256,        1024,
    2048,      4096,      8192,      16000,      32768,      65536,      131072,     262144,     524288,
    1048576,   1572864,   2097152,   2621440,    3145728,    3670016,    4194304,    4718592,    5242880,
    8388608,   16777216,  33554432,  50331648,   67108864,   83886080,   100663296,  117440512,  134217728,
    268435456, 536870912, 805306368, 1073741824, 1342177280, 1610612736, 1879048192, 2147483648, 4026531840};

// qsort passes no context to its comparison, so one sort runs at a time.
CriticalSection sortLock;
InterfaceCompare sortOrder = nullptr;

int CompareSlots(const void* first, const void* second)
{
    return sortOrder(*static_cast<IInterface* const*>(first), *static_cast<IInterface* const*>(second));
}

bool AreEqual(InterfaceCompare equal, const IInterface* first, const IInterface* second)
{
    return equal ? equal(first, second) != 0 : first == second;
}

// The elements of an array that anybody may have implemented, which stays locked for as long as this lives.
class ForeignElements {
public:
    explicit ForeignElements(const IArray* array) : hold_(Holding(array ? array->GetSyncObject() : nullptr))
    {
        if (!array)
            return;
        // The interface tells its base only in exchange for another.
        auto* walked = const_cast<IArray*>(array);
        const unsigned base = walked->SetBase(0);
        walked->SetBase(base);
        for (unsigned index = 0; index < array->Items(); ++index)
            all.push_back(array->QueryElement(base + index));
    }

    std::vector<IInterface*> all;

private:
    decltype(Holding(nullptr)) hold_;
};

int SameText(const IInterface* key, const IInterface* element)
{
    return static_cast<const IStringVal*>(key)->EqualsI(static_cast<const IStringVal*>(element));
}

int SameTextNoCase(const IInterface* key, const IInterface* element)
{
    return static_cast<const IStringVal*>(key)->EqualsNoCaseI(static_cast<const IStringVal*>(element));
}

} // namespace

Array::Array(unsigned base, ISyncObject* lock) : base_(base), lock_(lock) {}

Array::~Array()
{
    ReleaseAll();
}

bool Array::Admits(const IInterface*) const
{
    return true;
}

bool Array::MakeRoom()
{
    if (Items() < Capacity())
        return true;
    try {
        elements_.reserve(std::min(*std::ranges::upper_bound(kCapacities, Items()), elements_.max_size()));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int Array::Add(IInterface* element, int adopt)
{
    const auto hold = Holding(GetSyncObject());
    return Insert(element, Items(), adopt != 0);
}

int Array::Insert(IInterface* element, unsigned index, char adopt)
{
    const auto hold = Holding(GetSyncObject());
    if (index > Items() || !Admits(element) || !MakeRoom())
        return 0;
    elements_.insert(elements_.begin() + index, adopt ? element : Linked(element));
    return 1;
}

unsigned Array::AddAll(const std::vector<IInterface*>& elements, int adopt)
{
    unsigned added = 0;
    for (IInterface* element : elements)
        added += Add(element, adopt);
    return added;
}

unsigned Array::AddArray(const Array* other, int adopt)
{
    if (!other)
        return 0;
    const auto hold = Holding(GetSyncObject());
    const auto holdOther = Holding(other->GetSyncObject());
    // A copy, as the other array may be this one.
    return AddAll(std::vector(other->elements_), adopt);
}

unsigned Array::AddIArray(const IArray* other, int adopt)
{
    const auto hold = Holding(GetSyncObject());
    return AddAll(ForeignElements(other).all, adopt);
}

int Array::RemovePos(unsigned index)
{
    const auto hold = Holding(GetSyncObject());
    if (index >= Items())
        return 0;
    const InterfacePtr<IInterface> removed{elements_[index]};
    elements_.erase(elements_.begin() + index);
    return 1;
}

void Array::ReleaseAll()
{
    const std::vector<IInterface*> elements = std::move(elements_);
    for (IInterface* element : elements | std::views::reverse) {
        if (element)
            element->Release();
    }
}

void Array::Empty()
{
    const auto hold = Holding(GetSyncObject());
    ReleaseAll();
}

IInterface* Array::QueryElement(unsigned index) const
{
    const auto hold = Holding(GetSyncObject());
    return index < Items() ? elements_[index] : nullptr;
}

IInterface* Array::GetElement(unsigned index) const
{
    const auto hold = Holding(GetSyncObject());
    return Linked(QueryElement(index));
}

IInterface* Array::QueryTop() const
{
    const auto hold = Holding(GetSyncObject());
    return elements_.empty() ? nullptr : elements_.back();
}

IInterface* Array::GetTop() const
{
    const auto hold = Holding(GetSyncObject());
    return Linked(QueryTop());
}

int Array::RemoveAtPosition(unsigned position)
{
    const auto hold = Holding(GetSyncObject());
    return RemovePos(position - base_);
}

IInterface* Array::QueryAtPosition(unsigned position) const
{
    const auto hold = Holding(GetSyncObject());
    return QueryElement(position - base_);
}

IInterface* Array::GetAtPosition(unsigned position) const
{
    const auto hold = Holding(GetSyncObject());
    return GetElement(position - base_);
}

int Array::Contains(const IInterface* element) const
{
    const auto hold = Holding(GetSyncObject());
    return std::ranges::find(elements_, element) != elements_.end();
}

unsigned Array::Items() const
{
    return elements_.size();
}

ISyncObject* Array::GetSyncObject() const
{
    return lock_.get();
}

unsigned Array::SetBase(unsigned base)
{
    return std::exchange(base_, base);
}

UniqueArray::UniqueArray(unsigned base, ISyncObject* lock) : Array(base, lock) {}

bool UniqueArray::Admits(const IInterface* element) const
{
    return Find(element) < 0;
}

int UniqueArray::Find(const IInterface* key) const
{
    const auto hold = Holding(GetSyncObject());
    for (unsigned index = 0; index < Items(); ++index) {
        if (AreEqual(compare_, key, elements_[index]))
            return index;
    }
    return -1;
}

int UniqueArray::PositionOf(const IInterface* key) const
{
    const auto hold = Holding(GetSyncObject());
    return Find(key) + base_;
}

int UniqueArray::Remove(const IInterface* key)
{
    const auto hold = Holding(GetSyncObject());
    const int index = Find(key);
    return index >= 0 && RemovePos(index);
}

InterfaceCompare UniqueArray::SetCompare(InterfaceCompare equal)
{
    return std::exchange(compare_, equal);
}

InterfaceCompare UniqueArray::SetArrayCompare(InterfaceCompare equal)
{
    return std::exchange(arrayCompare_, equal);
}

InterfaceCompare UniqueArray::SetSort(InterfaceCompare order)
{
    return std::exchange(order_, order);
}

// The program's order may contradict itself, which qsort survives and std::sort does not.
void UniqueArray::Sort()
{
    if (!order_ || elements_.empty()) {
        std::ranges::sort(elements_);
        return;
    }
    const auto hold = Holding(sortLock);
    const Finally restore{[outer = std::exchange(sortOrder, order_)] { sortOrder = outer; }};
    std::qsort(elements_.data(), Items(), sizeof(IInterface*), CompareSlots);
}

bool UniqueArray::HasMatch(const IInterface* foreign) const
{
    return std::ranges::any_of(elements_, [&](const IInterface* own) { return AreEqual(arrayCompare_, foreign, own); });
}

unsigned UniqueArray::Intersection(const IUniqueArray* other) const
{
    const auto hold = Holding(GetSyncObject());
    return std::ranges::count_if(ForeignElements(other).all, std::bind_front(&UniqueArray::HasMatch, this));
}

int UniqueArray::ContainsAny(const IUniqueArray* other) const
{
    const auto hold = Holding(GetSyncObject());
    const ForeignElements others{other};
    return others.all.empty() || std::ranges::any_of(others.all, std::bind_front(&UniqueArray::HasMatch, this));
}

int UniqueArray::ContainsAll(const IUniqueArray* other) const
{
    const auto hold = Holding(GetSyncObject());
    return std::ranges::all_of(ForeignElements(other).all, std::bind_front(&UniqueArray::HasMatch, this));
}

IUniqueArray* UniqueArray::GetIntersection(const IUniqueArray* other, ISyncObject* lock) const
{
    IUniqueArray* result = NewUniqueArray(0, lock);
    if (!result)
        return nullptr;
    const auto hold = Holding(GetSyncObject());
    const ForeignElements others{other};
    for (IInterface* foreign : others.all)
        result->Add(foreign, false);
    for (IInterface* own : elements_) {
        const auto matches = [&](const IInterface* foreign) { return AreEqual(arrayCompare_, own, foreign); };
        if (std::ranges::none_of(others.all, matches))
            result->Add(own, false);
    }
    return result;
}

UniqueStringList::UniqueStringList(int caseSensitive)
{
    UniqueArray::SetCompare(caseSensitive ? SameText : SameTextNoCase);
}

IArray* NewArray(unsigned base, ISyncObject* lock)
{
    return NewOrNull<ArrayObject<IArray>>(base, lock);
}

IUniqueArray* NewUniqueArray(unsigned base, ISyncObject* lock)
{
    return NewOrNull<UniqueArrayObject<IUniqueArray>>(base, lock);
}

const char* StringList$GetStr(const IArray* list, unsigned index)
{
    const auto* array = dynamic_cast<const Array*>(list);
    const auto* string = static_cast<const IStringVal*>(array ? array->QueryElement(index) : nullptr);
    return string ? string->GetValue() : nullptr;
}

int StringList$Add(IArray* list, const char* text)
{
    const InterfacePtr<IStringVal> string{MakeStringVal(text)};
    return string && list->Add(string.get(), false);
}

int UniqueStringList$Add(UniqueStringList* list, const char* text)
{
    return StringList$Add(list, text);
}

int UniqueStringList$Find(const UniqueStringList* list, const char* text)
{
    const CStringVal key{text};
    return list->UniqueArray::Find(&key);
}
