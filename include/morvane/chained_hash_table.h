// Hash tables with a fixed number of sorted chains. A table stores its own copy of each element that is added, so the
// caller's key is only a pattern, usually on the stack.
#pragma once

#include <morvane/api.h>
#include <morvane/simple_object.h>
#include <morvane/synchro.h>

#include <vector>

// A value unique to a class or to a family of classes.
using ClassToken = const void*;

class MOR_CLASS IIAm {
public:
    virtual void* MOR_CDECL Self() const = 0;
    // The bytes that a stored copy needs.
    virtual unsigned long MOR_CDECL Size() const = 0;
    virtual ClassToken MOR_CDECL Guard() const = 0;

protected:
    ~IIAm() = default;
};

class MOR_CLASS ISortable : public IIAm {
public:
    // How an object compares with one of another class.
    static constexpr int Unordered = 0;

    virtual int MOR_CDECL Compare(const ISortable& other) const = 0;

protected:
    ~ISortable() = default;
};

class MOR_CLASS IHashElement : public ISortable {
public:
    virtual unsigned long MOR_CDECL HashValue() const = 0;
    virtual long MOR_CDECL HLink() = 0;
    // Answers the uses left; at 0 the element has destroyed itself.
    virtual long MOR_CDECL HRelease() = 0;
    // Builds a copy in Size() bytes of memory; null when that fails.
    virtual IHashElement* MOR_CDECL CopyTo(void* where) const = 0;
    // One table holds elements of one family.
    virtual ClassToken MOR_CDECL __cid() const = 0;

protected:
    ~IHashElement() = default;
};

// The value that the owner of a table attaches to an element.
class MOR_CLASS IAssociation {
public:
    virtual void MOR_CDECL Associate(long value) = 0;
    virtual long MOR_CDECL Associated() const = 0;
    // Runs before the element is destroyed, for classes that own what the value refers to.
    virtual void MOR_CDECL DestroyAssociation() = 0;

protected:
    ~IAssociation() = default;
};

// What every stored element has: its uses, its place in a chain and its associated value.
class MOR_CLASS HashLink : public IHashElement, public IAssociation, public SimpleObject {
public:
    void* MOR_CDECL Self() const override;
    long MOR_CDECL HLink() override;
    long MOR_CDECL HRelease() override;
    ClassToken MOR_CDECL __cid() const override;
    void MOR_CDECL Associate(long value) override;
    long MOR_CDECL Associated() const override;
    void MOR_CDECL DestroyAssociation() override;
    void MOR_CDECL Destroy() override;

    // A stored copy may be larger than its class.
    static void operator delete(void* memory);

protected:
    HashLink();
    // The copy has one use and is in no chain.
    HashLink(const HashLink& other);

    volatile LONG associated_ = 0;

private:
    friend class BaseHashTable;
    friend class NullHashIterator;

    HashLink* next_ = nullptr;
    unsigned long hash_ = 0;
};

// The base of elements that define their own hash and order.
class MOR_CLASS NullHashElement : public HashLink {};

class MOR_CLASS IntegerHashElement : public HashLink {
public:
    ClassToken MOR_CDECL Guard() const override;
    int MOR_CDECL Compare(const ISortable& other) const override;
    unsigned long MOR_CDECL HashValue() const override;
    // Compares the key with the value, both unsigned.
    virtual int MOR_CDECL Compare(long value) const;
    virtual unsigned long MOR_CDECL Key() const = 0;
};

class MOR_CLASS StringHashElement : public HashLink {
public:
    ClassToken MOR_CDECL Guard() const override;
    int MOR_CDECL Compare(const ISortable& other) const override;
    unsigned long MOR_CDECL HashValue() const override;
    // Compares by the language's collation; every key is greater than null.
    virtual int MOR_CDECL Compare(const char* text) const;
    virtual const char* MOR_CDECL Key() const = 0;
};

class NullHashIterator;
class BaseHashTable;

// The second interface of a table, by which it makes the copies that it stores.
class MOR_CLASS IHashCloner {
public:
    // Lets go of the table's lock, elements and buckets, as BaseHashTable::Destroy.
    virtual void MOR_CDECL Destroy() = 0;
    // As the table's own Clone.
    virtual IHashElement* MOR_CDECL Clone(IHashElement& key) = 0;

protected:
    ~IHashCloner() = default;
};

// Each operation takes and releases the table's lock by itself, when there is one. Program code derives from the
// tables and embeds them, so their fields keep their places.
class MOR_CLASS BaseHashTable {
public:
    BaseHashTable(const BaseHashTable&) = delete;
    BaseHashTable& operator=(const BaseHashTable&) = delete;

    // Holds a use of the lock in place of the old one; null leaves the table unguarded.
    void Init(ISynchro* lock);
    // Lets go of the lock, the elements and the buckets. Only HDestroy may follow.
    void Destroy();

    // Deletes a table that is on the heap.
    virtual void MOR_CDECL HDestroy();
    // Destroys every element whatever its usage.
    virtual void MOR_CDECL HFree();
    // The equal element with one more use, or a new copy of the key. Null for a key of another family than the
    // stored elements, and without memory.
    virtual IHashElement* MOR_CDECL HAdd(IHashElement& key);
    virtual IHashElement* MOR_CDECL HFind(IHashElement& key) const;
    // Drops one use of the equal element.
    virtual void MOR_CDECL HDelete(IHashElement& key);
    // The element at that address when this table stores it, else null.
    virtual IHashElement* MOR_CDECL HGet(long handle) const;
    // Memory for a copy.
    virtual void* MOR_CDECL HNew(unsigned long size);
    // Only a NullHashTable gives an iterator; the caller destroys it.
    virtual NullHashIterator* MOR_CDECL HIterate();
    virtual IHashElement* MOR_CDECL Clone(IHashElement& key);
    virtual ~BaseHashTable();

    unsigned Count() const { return count_; }
    unsigned BucketCount() const { return bucketCount_; }

protected:
    // 0 asks for 1024 buckets; other counts are kept within 64 to 10240.
    explicit BaseHashTable(unsigned buckets);

    // How a stored element compares with what is sought.
    using Order = int (*)(const HashLink& element, const void* sought);
    IHashElement* Find(unsigned long hash, Order order, const void* sought) const;
    void Delete(unsigned long hash, Order order, const void* sought);

    // A table of texts files a fingerprint of each key's bytes beside its hash, so that a look-up by text seldom
    // needs to visit an element that it does not want. Only for chains in the order of Compare(const char*), and
    // before the first element is added.
    void KeepTextFingerprints(bool keep);

private:
    friend class NullHashIterator;
    friend class StringHashTable;
    friend struct ChainedTableLayout;

    class Cloner final : public IHashCloner {
    public:
        void MOR_CDECL Destroy() override;
        IHashElement* MOR_CDECL Clone(IHashElement& key) override;

    private:
        BaseHashTable& Table();
    };

    // A bucket's chain, in the order in which its elements are linked from the bucket's head.
    struct ChainEntry {
        unsigned long hash;
        unsigned long fingerprint;
        HashLink* element;
    };
    using Chain = std::vector<ChainEntry>;

    struct Place {
        Chain* chain;
        std::size_t index; // of the match, or of where it would be inserted
        bool found;
    };
    Place Locate(unsigned long hash, Order order, const void* sought) const;
    Place LocateText(const char* text) const;
    bool Insert(const Place& place, unsigned long hash, HashLink* element);
    void Remove(const Place& place);

    // Behind the heads in their heap block: the chains, by which a look-up searches, and whether they file
    // fingerprints.
    struct Index {
        std::vector<Chain> chains;
        bool keepsFingerprints = false;
    };
    Index& TheIndex() const { return *reinterpret_cast<Index*>(heads_ + bucketCount_); }
    Chain& ChainOf(unsigned long hash) const { return TheIndex().chains[hash % bucketCount_]; }
    void SetHead(const Chain& chain);

    ISynchro* lock_ = nullptr;
    // The first element of each bucket's chain, null for an empty one.
    HashLink** heads_ = nullptr;
    unsigned bucketCount_ = 0;
    volatile unsigned count_ = 0;
    ClassToken elementClass_ = nullptr;
    Cloner cloner_;
};

// Walks a table in bucket order. The element just answered may be deleted before the next step.
class MOR_CLASS NullHashIterator final {
public:
    explicit NullHashIterator(const BaseHashTable& table);

    virtual IHashElement* MOR_CDECL First();
    virtual IHashElement* MOR_CDECL Next();
    virtual void MOR_CDECL Destroy();

private:
    const BaseHashTable& table_;
    HashLink* prefetched_ = nullptr;
    unsigned nextBucket_ = 0;
};

class MOR_CLASS NullHashTable : public BaseHashTable {
public:
    explicit NullHashTable(unsigned buckets = 0);

    NullHashIterator* MOR_CDECL HIterate() override;
};

// Holds IntegerHashElements.
class MOR_CLASS IntegerHashTable : public BaseHashTable {
public:
    explicit IntegerHashTable(unsigned buckets = 0);

    using BaseHashTable::HDelete;
    using BaseHashTable::HFind;
    virtual IHashElement* MOR_CDECL HFind(long key) const;
    virtual void MOR_CDECL HDelete(long key);
};

// Holds StringHashElements.
class MOR_CLASS StringHashTable : public BaseHashTable {
public:
    explicit StringHashTable(unsigned buckets = 0);

    using BaseHashTable::HDelete;
    using BaseHashTable::HFind;
    virtual IHashElement* MOR_CDECL HFind(const char* text) const;
    virtual void MOR_CDECL HDelete(const char* text);
};
