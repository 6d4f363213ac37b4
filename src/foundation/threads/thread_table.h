// The table of all thread records, which lives in the shared block.
#pragma once

#include "foundation/errors/unwinding.h"
#include "foundation/threads/thread_record.h"

#include <vector>

struct ThreadPage {
    static constexpr int slotCount = 32;
    static constexpr std::uint32_t allFree = 0xFFFFFFFF;

    int firstIndex;
    std::uint32_t freeMask;
    ThreadPage* next;
    DWORD ids[slotCount];
    THREAD records[slotCount];
};
static_assert(sizeof(ThreadPage) == 37772);

// The lock over the table. A thread may take it more than once. It is ranked (LockRank::ThreadTable): any lock but the
// text layout's may be held while it is taken, and only that one and the heaps (HeapsHeld, as a thread is stopped) may
// be taken under it.
void ThreadListLock();
void ThreadListUnlock();
// Whether the calling thread holds the table, taken through this copy of the library.
bool ThreadListHeldHere();

[[nodiscard]] inline auto LockedThreadList()
{
    ThreadListLock();
    return Finally{ThreadListUnlock};
}

struct ThreadListIterator {
    ThreadPage* page;
    int slot;
};

// Walks the records in use, the main one first. The walk itself takes no lock.
THREAD* ThreadListFirst(ThreadListIterator* iterator);
THREAD* ThreadListNext(ThreadListIterator* iterator);

// A cleared record; the main one when the table is empty. Raises NoSharedBlock when there is no memory.
THREAD* ThreadAlloc();

// Prepares a record for the calling thread.
void ThreadSetup(THREAD* thread);

// Lets THREAD::Find find the record by its thread id.
void ThreadRegisterId(THREAD* thread);

// A record is released with its last use; the main one stays until the last copy of the library detaches.
void ThreadUse(THREAD* thread);
void ThreadUnuse(THREAD* thread);

// Frees all that a record holds and gives its slot back.
void ThreadRelease(THREAD& thread);

// Signals and closes the record's event and deletes its critical section.
void CloseThreadObjects(THREAD& thread);

// The calling thread's record, even before the thread-local slot points to it.
THREAD* FindOwnThreadRecord();

// The calling thread's record held by a use that the caller must release, taken under the table; null once its last
// use has gone. That may have gone on another thread, which cannot clear this thread's slot: a slot that the table no
// longer lists under this thread's id is cleared, and the record it named is not touched.
THREAD* UseOwnThreadRecord();

// The record of that index (0 for the main one) if it is in use, held by a use that the caller must release.
THREAD* UseThread(int index);

// Every record in use, each held by a use that the caller must release.
std::vector<THREAD*> UseAllThreads();

// Makes another thread's record the calling thread's own for a scope, so that code can clean up after that thread.
[[nodiscard]] inline auto ActingAs(THREAD& thread)
{
    THREAD* own = ThreadSlot::Get();
    ThreadSlot::Set(&thread);
    return Finally{[own] { ThreadSlot::Set(own); }};
}
