// Tables that map a key to one interface object.
#pragma once

#include <morvane/interface.h>
#include <morvane/sync.h>

// Walks a table in slot order and keeps its contents alive. Removing the current key ends the walk.
class IHashIterator : public IInterface {
public:
    // These three answer whether the iterator then stands on an element.
    virtual int MOR_CDECL First() = 0;
    virtual int MOR_CDECL Next() = 0;
    virtual int MOR_CDECL IsValid() const = 0;
    virtual IInterface* MOR_CDECL GetCurrent() const = 0;
    virtual IInterface* MOR_CDECL QueryCurrent() const = 0;
    virtual const void* MOR_CDECL QueryKey() const = 0;

protected:
    ~IHashIterator() = default;
};

// Each single operation is safe on any thread. Only Add takes the lock of GetSyncObject, with which callers guard
// their sequences.
class IHashTable : public IInterface {
public:
    virtual unsigned MOR_CDECL Items() const = 0;
    virtual void MOR_CDECL Empty() = 0;
    virtual int MOR_CDECL ContainsValue(const IInterface* value) const = 0;
    virtual ISyncObject* MOR_CDECL GetSyncObject() const = 0;
    virtual IHashIterator* MOR_CDECL NewIterator() = 0;
    // Replaces the value of a key that is present; the key then needs as many Remove calls as it had Add calls.
    virtual int MOR_CDECL Add(const void* key, IInterface* value, char adopt) = 0;
    virtual IInterface* MOR_CDECL GetValue(const void* key) const = 0;
    virtual IInterface* MOR_CDECL QueryValue(const void* key) const = 0;
    virtual int MOR_CDECL ContainsKey(const void* key) const = 0;
    // Answers whether the key was present.
    virtual int MOR_CDECL Remove(const void* key) = 0;
    // The same five with the key popped from the value stack, trailing blanks and all.
    virtual int MOR_CDECL AddPopped(IInterface* value, char adopt) = 0;
    virtual IInterface* MOR_CDECL GetValuePopped() const = 0;
    virtual IInterface* MOR_CDECL QueryValuePopped() const = 0;
    virtual int MOR_CDECL ContainsKeyPopped() const = 0;
    virtual int MOR_CDECL RemovePopped() = 0;

protected:
    ~IHashTable() = default;
};

// The keys are texts whose first character always compares exactly. A null lock makes the table use its own.
MOR_API IHashTable* NewStringHashTable(int caseSensitive, ISyncObject* lock);
// The key kinds are those of HashTable.
MOR_API IHashTable* NewHashTable(int keyKind, ISyncObject* lock);
