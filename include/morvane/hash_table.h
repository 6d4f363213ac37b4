// Open-addressing hash tables with counted elements, and the atoms built on them.
#pragma once

#include <morvane/api.h>

#include <cstdint>
#include <limits>
#include <memory>

class IWaitableSyncObject;

// A table's key kind is one of these, or n > 0 for n bytes, or -n for n bytes followed by a NUL-terminated text.
inline constexpr int kTextKeys = 0;
inline constexpr int kLengthPrefixedKeys = std::numeric_limits<int>::min();

class MOR_CLASS HashElement {
public:
    // The usage of an element that no HLink or HDelete changes.
    static constexpr unsigned kPermanent = 0x7FFFFFFF;

    HashElement();
    HashElement(const HashElement&) = delete;
    HashElement& operator=(const HashElement&) = delete;
    virtual ~HashElement();

    void HLink();

    char* key = nullptr; // the element's own copy
    unsigned usage = 1;
    unsigned hash = 0;
};

// Takes no lock. Changing the table during an iteration may make that miss or repeat elements. Program code derives
// tables and reaches their operations by slot: the destructor, NewHashElement and the deleting destructor, so the C++
// destructor is not virtual.
class MOR_CLASS HashTable {
protected:
    // Ends the whole table's life without freeing its memory.
    virtual void MOR_CDECL DestroyInPlace();
    // A new element with no key, or null.
    virtual HashElement* MOR_CDECL NewHashElement() const = 0;
    virtual void MOR_CDECL DeleteThis();

public:
    explicit HashTable(int keyKind);
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    ~HashTable();

    // The element of the key with one more use, or a new one; null without memory.
    HashElement* HAdd(const void* key);
    HashElement* HFind(const void* key) const;
    // Drops a use; the last one removes and destroys the element. Null and foreign elements are ignored.
    void HDelete(HashElement* element);
    // The elements in slot order: null gives the first and follows the last.
    HashElement* HNext(const HashElement* element) const;
    // Destroys every element whatever its usage.
    void Kill();

    unsigned Count() const { return count_; }
    unsigned Capacity() const { return capacity_; }
    int KeyKind() const { return keyKind_; }
    // Applies to the text of a key. Set it before the first key is added.
    void SetIgnoreCase(bool ignore) { ignoreCase_ = ignore; }

protected:
    void EnsureStorage();
    void DropStorage();

private:
    struct Key;
    struct IndexEntry;

    Key Examine(const void* key) const;
    HashElement* Find(const Key& key) const;
    bool Rebuild(unsigned capacity);
    void Place(HashElement* element);
    void Vacate(unsigned slot);
    unsigned SlotOf(const HashElement* element) const;
    unsigned SlotAfter(unsigned slot) const;
    IndexEntry* Index() const;
    unsigned IndexMask() const;
    void AddToIndex(unsigned indexHash, HashElement* element);
    void RemoveFromIndex(HashElement* element);

    // Program code derives from the table and finds these fields after the virtual-table pointer. The slots fix the
    // order of iteration. Their hash packs similar texts into very long runs, so keys are looked up through an index
    // with a better one, which the same heap block holds behind the capacity slots.
    HashElement** slots_ = nullptr;
    unsigned capacity_ = 0;
    unsigned count_ = 0;
    mutable unsigned cursor_ = 0;
    int keyKind_;
    bool ignoreCase_ = false;
    // Program code places the fields of a derived table after the whole of these, padding included.
    uint8_t padding_[3] = {};

    friend struct HashTableLayout;
};

// Its users bracket each sequence of operations with Lock and Release, which do nothing while the process closes.
class MOR_CLASS ProtectedHashTable : public HashTable {
public:
    // Borrows the lock, or makes a mutex of its own.
    explicit ProtectedHashTable(int keyKind, IWaitableSyncObject* lock = nullptr);
    ~ProtectedHashTable();

    void Lock() const;
    void Release() const;
    // Destroys every element and frees the storage, under the lock when `lock` is set.
    void Kill(int lock);
    // Gives a killed table storage again.
    void Ensure();

protected:
    void MOR_CDECL DestroyInPlace() override;
    void MOR_CDECL DeleteThis() override;

private:
    bool ownsLock_;
    IWaitableSyncObject* lock_;

    friend struct HashTableLayout;
};

// An interned text: equal texts of one table are the same atom. The null pointer is the null atom.
class MOR_CLASS Atom : public HashElement {
public:
    const char* GetAtomNamePtr() const { return key; }
    static const char* GetAtomNamePtr(const Atom* atom);
    // Copies at most size - 1 characters and a NUL, and answers the bytes written.
    static unsigned CopyAtomName(const Atom* atom, char* buffer, unsigned size);
};

class MOR_CLASS AtomTable : public HashTable {
public:
    AtomTable();

    Atom* HAdd(const char* name) { return static_cast<Atom*>(HashTable::HAdd(name)); }
    Atom* HFind(const char* name) const { return static_cast<Atom*>(HashTable::HFind(name)); }

protected:
    HashElement* MOR_CDECL NewHashElement() const override;
};

class MOR_CLASS ProtectedAtomTable : public ProtectedHashTable {
public:
    explicit ProtectedAtomTable(IWaitableSyncObject* lock = nullptr);

    Atom* HAdd(const char* name) { return static_cast<Atom*>(HashTable::HAdd(name)); }
    Atom* HFind(const char* name) const { return static_cast<Atom*>(HashTable::HFind(name)); }

protected:
    HashElement* MOR_CDECL NewHashElement() const override;
};

// A table as compiled programs see it. An element is known by its data area, which starts as zeros; every operation
// accepts a null one.
class HashTableHandle {
public:
    virtual void* MOR_CDECL Add(const void* key) = 0;
    virtual unsigned MOR_CDECL Count() = 0;
    virtual void MOR_CDECL Delete(void* data) = 0;
    virtual void* MOR_CDECL Find(const void* key) = 0;
    virtual void* MOR_CDECL Next(void* data) = 0;
    virtual void MOR_CDECL Kill() = 0;
    virtual void MOR_CDECL SetIgnoreCase(unsigned char ignore) = 0;
    virtual const void* MOR_CDECL Key(void* data) = 0;
    virtual void MOR_CDECL Link(void* data) = 0;
    virtual unsigned MOR_CDECL Usage(void* data) = 0;
    virtual HashTable* MOR_CDECL Table() = 0;
    virtual void MOR_CDECL Dispose() = 0;

protected:
    ~HashTableHandle() = default;
};

// A new empty table, or null without memory.
MOR_API HashTableHandle* Mor$NewHashTable(int keyKind, unsigned dataSize);
