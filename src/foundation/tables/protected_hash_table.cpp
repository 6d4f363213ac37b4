#include <morvane/hash_table.h>

#include "foundation/process/close_down.h"

#include <morvane/sync.h>

#include <new>

ProtectedHashTable::ProtectedHashTable(int keyKind, IWaitableSyncObject* lock)
    : HashTable(keyKind), ownsLock_(!lock), lock_(lock ? lock : NewMutex())
{
}

ProtectedHashTable::~ProtectedHashTable()
{
    DropStorage();
    if (ownsLock_ && lock_)
        lock_->Destroy();
}

void MOR_CDECL ProtectedHashTable::DestroyInPlace()
{
    this->~ProtectedHashTable();
}

void MOR_CDECL ProtectedHashTable::DeleteThis()
{
    this->~ProtectedHashTable();
    ::operator delete(this);
}

// Passed by once the process's end has killed the other threads, one of which may have died holding it.
void ProtectedHashTable::Lock() const
{
    if (lock_ && !OtherThreadsKilled())
        lock_->Wait();
}

void ProtectedHashTable::Release() const
{
    if (lock_ && !OtherThreadsKilled())
        lock_->Release();
}

void ProtectedHashTable::Kill(int lock)
{
    if (lock)
        Lock();
    DropStorage();
    if (lock)
        Release();
}

void ProtectedHashTable::Ensure()
{
    Lock();
    EnsureStorage();
    Release();
}

ProtectedAtomTable::ProtectedAtomTable(IWaitableSyncObject* lock) : ProtectedHashTable(kTextKeys, lock) {}

HashElement* MOR_CDECL ProtectedAtomTable::NewHashElement() const
{
    return new (std::nothrow) Atom;
}
