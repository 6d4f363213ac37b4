// Locked lists of interface objects. An array holds one use of each element: a new one, or with `adopt` set the one
// that the caller hands over. An index counts from 0; a position is an index plus the array's base.
#pragma once

#include <morvane/interface.h>
#include <morvane/sync.h>

#include <memory>
#include <vector>

// Equality (not 0 for equal) or order (negative, 0, positive), as its use says.
using InterfaceCompare = int (*)(const IInterface* first, const IInterface* second);

// The operations are those of Array and UniqueArray below.
class IArray : public IInterface {
public:
    virtual unsigned MOR_CDECL Items() const = 0;
    virtual void MOR_CDECL Empty() = 0;
    virtual int MOR_CDECL Contains(const IInterface* element) const = 0;
    virtual ISyncObject* MOR_CDECL GetSyncObject() const = 0;
    virtual unsigned MOR_CDECL SetBase(unsigned base) = 0;
    virtual int MOR_CDECL Add(IInterface* element, int adopt) = 0;
    virtual unsigned MOR_CDECL AddIArray(const IArray* other, int adopt) = 0;
    virtual int MOR_CDECL Insert(IInterface* element, unsigned index, char adopt) = 0;
    virtual int MOR_CDECL RemovePos(unsigned position) = 0;
    virtual IInterface* MOR_CDECL GetElement(unsigned position) const = 0;
    virtual IInterface* MOR_CDECL QueryElement(unsigned position) const = 0;
    virtual IInterface* MOR_CDECL GetTop() const = 0;
    virtual IInterface* MOR_CDECL QueryTop() const = 0;

protected:
    ~IArray() = default;
};

class IUniqueArray : public IArray {
public:
    virtual InterfaceCompare MOR_CDECL SetCompare(InterfaceCompare equal) = 0;
    virtual int MOR_CDECL Remove(const IInterface* key) = 0;
    // Answers a position: the base less one when there is no such element.
    virtual int MOR_CDECL Find(const IInterface* key) const = 0;
    virtual InterfaceCompare MOR_CDECL SetSort(InterfaceCompare order) = 0;
    virtual void MOR_CDECL Sort() = 0;
    virtual InterfaceCompare MOR_CDECL SetArrayCompare(InterfaceCompare equal) = 0;
    virtual int MOR_CDECL ContainsAll(const IUniqueArray* other) const = 0;
    virtual int MOR_CDECL ContainsAny(const IUniqueArray* other) const = 0;
    virtual unsigned MOR_CDECL Intersection(const IUniqueArray* other) const = 0;
    virtual IUniqueArray* MOR_CDECL GetIntersection(const IUniqueArray* other, ISyncObject* lock) const = 0;

protected:
    ~IUniqueArray() = default;
};

// The lock that an object was given, or else a critical section of its own.
class GivenOrOwnLock {
public:
    explicit GivenOrOwnLock(ISyncObject* given) : given_(given), own_(given ? nullptr : NewCriticalSection()) {}

    ISyncObject* get() const { return given_ ? given_ : own_.get(); }

private:
    ISyncObject* given_;
    std::unique_ptr<ISyncObject, DestroySyncObject> own_;
};

// An adding operation that answers 0 has stored nothing, and an adopted use stays with the caller.
class MOR_CLASS Array : public ThreadedObject {
public:
    // A lock that is given must let its owner enter again.
    explicit Array(unsigned base = 0, ISyncObject* lock = nullptr);
    ~Array() override;

    int Add(IInterface* element, int adopt);
    // Inserts before the index; 0 when that is beyond the count.
    int Insert(IInterface* element, unsigned index, char adopt);
    // These answer how many were added.
    unsigned AddArray(const Array* other, int adopt);
    unsigned AddIArray(const IArray* other, int adopt);
    // 0 when there is no such index.
    int RemovePos(unsigned index);
    // Releases the elements, last first.
    void Empty();

    // Null when there is no such index.
    IInterface* QueryElement(unsigned index) const;
    IInterface* GetElement(unsigned index) const;
    IInterface* Query(unsigned index) const { return QueryElement(index); }
    IInterface* Get(unsigned index) const { return GetElement(index); }
    IInterface* QueryTop() const;
    IInterface* GetTop() const;
    // Whether that very object is an element.
    int Contains(const IInterface* element) const;
    unsigned Items() const;
    unsigned Capacity() const { return elements_.capacity(); }
    ISyncObject* GetSyncObject() const;
    // Answers the previous base.
    unsigned SetBase(unsigned base);

protected:
    virtual bool Admits(const IInterface* element) const;

    // These read the base under the lock, where a walk from outside that sets it aside cannot be seen.
    int RemoveAtPosition(unsigned position);
    IInterface* QueryAtPosition(unsigned position) const;
    IInterface* GetAtPosition(unsigned position) const;

    std::vector<IInterface*> elements_;
    unsigned base_;

private:
    bool MakeRoom();
    unsigned AddAll(const std::vector<IInterface*>& elements, int adopt);
    void ReleaseAll();

    GivenOrOwnLock lock_;
};

// Refuses an element that equals one of its own. Without a function, equal means the same object.
class MOR_CLASS UniqueArray : public Array {
public:
    explicit UniqueArray(unsigned base = 0, ISyncObject* lock = nullptr);

    // The first index for which equal(key, element) holds, or -1.
    int Find(const IInterface* key) const;
    int Remove(const IInterface* key);
    // Each setter answers the previous function.
    InterfaceCompare SetCompare(InterfaceCompare equal);
    InterfaceCompare SetArrayCompare(InterfaceCompare equal);
    InterfaceCompare SetSort(InterfaceCompare order);
    // By address when no order was set. Does not take the array's lock.
    void Sort();

    // The set operations go by the array compare. This one counts the other's elements that are here too.
    unsigned Intersection(const IUniqueArray* other) const;
    // Both hold for an empty other.
    int ContainsAny(const IUniqueArray* other) const;
    int ContainsAll(const IUniqueArray* other) const;
    // A new array with all of the other's elements, followed by those of this one that the other lacks.
    IUniqueArray* GetIntersection(const IUniqueArray* other, ISyncObject* lock) const;

protected:
    bool Admits(const IInterface* element) const override;
    int PositionOf(const IInterface* key) const;

private:
    bool HasMatch(const IInterface* foreign) const;

    InterfaceCompare compare_ = nullptr;
    InterfaceCompare arrayCompare_ = nullptr;
    InterfaceCompare order_ = nullptr;
};

// An array behind an interface that has the operations of IArray, in whatever order of slots.
template <class Interface, class Base = Array>
class ArrayObject : public Counted<Interface, Base> {
public:
    using Counted<Interface, Base>::Counted;

    unsigned MOR_CDECL Items() const override { return Base::Items(); }
    void MOR_CDECL Empty() override { Base::Empty(); }
    int MOR_CDECL Contains(const IInterface* element) const override { return Base::Contains(element); }
    ISyncObject* MOR_CDECL GetSyncObject() const override { return Base::GetSyncObject(); }
    unsigned MOR_CDECL SetBase(unsigned base) override { return Base::SetBase(base); }
    int MOR_CDECL Add(IInterface* element, int adopt) override { return Base::Add(element, adopt); }
    unsigned MOR_CDECL AddIArray(const IArray* other, int adopt) override { return Base::AddIArray(other, adopt); }
    int MOR_CDECL Insert(IInterface* element, unsigned index, char adopt) override
    {
        return Base::Insert(element, index, adopt);
    }
    int MOR_CDECL RemovePos(unsigned position) override { return Base::RemoveAtPosition(position); }
    IInterface* MOR_CDECL GetElement(unsigned position) const override { return Base::GetAtPosition(position); }
    IInterface* MOR_CDECL QueryElement(unsigned position) const override { return Base::QueryAtPosition(position); }
    IInterface* MOR_CDECL GetTop() const override { return Base::GetTop(); }
    IInterface* MOR_CDECL QueryTop() const override { return Base::QueryTop(); }
};

// The same for the operations of IUniqueArray.
template <class Interface>
class UniqueArrayObject : public ArrayObject<Interface, UniqueArray> {
public:
    using ArrayObject<Interface, UniqueArray>::ArrayObject;

    InterfaceCompare MOR_CDECL SetCompare(InterfaceCompare equal) override { return UniqueArray::SetCompare(equal); }
    int MOR_CDECL Remove(const IInterface* key) override { return UniqueArray::Remove(key); }
    int MOR_CDECL Find(const IInterface* key) const override { return UniqueArray::PositionOf(key); }
    InterfaceCompare MOR_CDECL SetSort(InterfaceCompare order) override { return UniqueArray::SetSort(order); }
    void MOR_CDECL Sort() override { UniqueArray::Sort(); }
    InterfaceCompare MOR_CDECL SetArrayCompare(InterfaceCompare equal) override
    {
        return UniqueArray::SetArrayCompare(equal);
    }
    int MOR_CDECL ContainsAll(const IUniqueArray* other) const override { return UniqueArray::ContainsAll(other); }
    int MOR_CDECL ContainsAny(const IUniqueArray* other) const override { return UniqueArray::ContainsAny(other); }
    unsigned MOR_CDECL Intersection(const IUniqueArray* other) const override
    {
        return UniqueArray::Intersection(other);
    }
    IUniqueArray* MOR_CDECL GetIntersection(const IUniqueArray* other, ISyncObject* lock) const override
    {
        return UniqueArray::GetIntersection(other, lock);
    }
};

// Arrays of IStringVal objects.
using StringList = ArrayObject<IArray>;

class MOR_CLASS UniqueStringList : public UniqueArrayObject<IUniqueArray> {
public:
    explicit UniqueStringList(int caseSensitive);
};

// A null lock makes the array use a critical section of its own.
MOR_API IArray* NewArray(unsigned base, ISyncObject* lock);
MOR_API IUniqueArray* NewUniqueArray(unsigned base, ISyncObject* lock);

// The text at an index of one of the library's arrays, or null.
MOR_API const char* StringList$GetStr(const IArray* list, unsigned index);
// These append a new string value and answer whether it was stored.
MOR_API int StringList$Add(IArray* list, const char* text);
MOR_API int UniqueStringList$Add(UniqueStringList* list, const char* text);
// The index of the equal text, or -1.
MOR_API int UniqueStringList$Find(const UniqueStringList* list, const char* text);
