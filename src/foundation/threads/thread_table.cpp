#include "foundation/threads/thread_table.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/shared_block.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_life.h"

#include <morvane/exceptions.h>

#include <algorithm>
#include <atomic>
#include <bit>

namespace {

constexpr char threadTableName[] = "the thread table";
// Waited for keeping the program's thread lock: no holder lets it go.
constinit ThreadLockKept threadTableKept;

// The thread that holds the table through this copy of the library, and how many times over; the depth is changed only
// by the holder.
constinit std::atomic<DWORD> tableHolder = 0;
constinit int tableDepth = 0;

int SlotOf(int index)
{
    return (index - 1) % ThreadPage::slotCount;
}

bool IsInUse(const ThreadPage& page, int slot)
{
    return !(page.freeMask >> slot & 1);
}

ThreadPage* PageOf(int index)
{
    ThreadPage* page = TheSharedBlock()->firstPage;
    while (page && page->firstIndex != index - SlotOf(index))
        page = page->next;
    return page;
}

ThreadPage* PageWithFreeSlot(SharedBlock& block)
{
    int firstIndex = 1;
    ThreadPage** link = &block.firstPage;
    for (; *link; link = &(*link)->next, firstIndex += ThreadPage::slotCount) {
        if ((*link)->freeMask != 0)
            return *link;
    }
    auto* page =
        static_cast<ThreadPage*>(VirtualAlloc(nullptr, sizeof(ThreadPage), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (page) {
        page->firstIndex = firstIndex;
        page->freeMask = ThreadPage::allFree;
        *link = page;
    }
    return page;
}

void ReleaseTrailingPages(ThreadPage*& page)
{
    if (!page)
        return;
    ReleaseTrailingPages(page->next);
    if (!page->next && page->freeMask == ThreadPage::allFree)
        VirtualFree(std::exchange(page, nullptr), 0, MEM_RELEASE);
}

THREAD* TakeRecord(SharedBlock& block)
{
    const auto locked = LockedThreadList();
    if (block.threadCount == 0) {
        block.threadCount = 1;
        return new (&block.mainThread) MainThread{};
    }

    ThreadPage* page = PageWithFreeSlot(block);
    if (!page)
        return nullptr;
    const int slot = std::countr_zero(page->freeMask);
    THREAD* thread = new (&page->records[slot]) THREAD{};
    thread->index = page->firstIndex + slot;
    page->freeMask &= ~(1u << slot);
    ++block.threadCount;
    return thread;
}

// Fails for a record that is not yet set up, or whose last use is gone and which is about to be released.
bool TryUse(THREAD& thread)
{
    int uses = thread.uses;
    while (uses > 0 || thread.IsMain()) {
        if (thread.uses.compare_exchange_weak(uses, uses + 1))
            return true;
    }
    return false;
}

} // namespace

// A wait that cannot be made is made again once other threads have had the processor: the table is never taken to be
// held without its mutex, which a holder would then share with the caller, and the caller would release as its own.
void ThreadListLock()
{
    if (const SharedBlock* block = TheSharedBlock(); block && block->threadListMutex) {
        const HANDLE mutex = block->threadListMutex;
        NoteLockTaking(mutex, LockRank::ThreadTable, threadTableName, &threadTableKept);
        FailedWaitFallback fallback{threadTableName};
        while (fallback.YieldedAfter(WaitAnsweringSentMessages(mutex, {.waitingFor = threadTableName})))
            continue;
        NoteLockTaken(mutex, LockRank::ThreadTable, threadTableName, &threadTableKept);
        // A holder that ended with the table leaves its id here, which the new holder writes over.
        if (const DWORD self = GetCurrentThreadId(); tableHolder.load(std::memory_order_relaxed) == self) {
            ++tableDepth;
        } else {
            tableHolder.store(self, std::memory_order_relaxed);
            tableDepth = 1;
        }
    }
}

void ThreadListUnlock()
{
    if (const SharedBlock* block = TheSharedBlock(); block && block->threadListMutex) {
        NoteLockReleased(block->threadListMutex);
        if (tableHolder.load(std::memory_order_relaxed) == GetCurrentThreadId() && --tableDepth == 0)
            tableHolder.store(0, std::memory_order_relaxed);
        ReleaseMutex(block->threadListMutex);
    }
}

bool ThreadListHeldHere()
{
    return tableHolder.load(std::memory_order_relaxed) == GetCurrentThreadId();
}

THREAD* ThreadListFirst(ThreadListIterator* iterator)
{
    SharedBlock* block = TheSharedBlock();
    *iterator = {block ? block->firstPage : nullptr, 0};
    return block ? &block->mainThread : nullptr;
}

THREAD* ThreadListNext(ThreadListIterator* iterator)
{
    for (; iterator->page; *iterator = {iterator->page->next, 0}) {
        while (iterator->slot < ThreadPage::slotCount) {
            const int slot = iterator->slot++;
            if (IsInUse(*iterator->page, slot))
                return &iterator->page->records[slot];
        }
    }
    return nullptr;
}

THREAD* THREAD::Find(DWORD threadId)
{
    SharedBlock* block = TheSharedBlock();
    if (!block || threadId == 0)
        return nullptr;
    if (block->mainThread.id == threadId)
        return &block->mainThread;

    const auto locked = LockedThreadList();
    for (ThreadPage* page = block->firstPage; page; page = page->next) {
        if (const DWORD* found = std::ranges::find(page->ids, threadId); found != std::end(page->ids))
            return &page->records[found - page->ids];
    }
    return nullptr;
}

THREAD* THREAD::Thread(int index)
{
    if (index == 0)
        return MainThreadRecord();
    if (index < 0 || !TheSharedBlock())
        return nullptr;
    const auto locked = LockedThreadList();
    ThreadPage* page = PageOf(index);
    return page && IsInUse(*page, SlotOf(index)) ? &page->records[SlotOf(index)] : nullptr;
}

THREAD* FindOwnThreadRecord()
{
    if (!ThreadSlot::Get()) {
        THREAD* found = THREAD::Find(GetCurrentThreadId());
        // The record of a thread that ended without the library hearing of it (killed) keeps the id that the system
        // may have given this thread since: its handle, which tells that thread's end, says that it is not this one's.
        if (found && found->handle && WaitForSingleObject(found->handle, 0) == WAIT_OBJECT_0)
            found = nullptr;
        ThreadSlot::Set(found);
    }
    return ThreadSlot::Get();
}

THREAD* UseOwnThreadRecord()
{
    // The wait for the table marks the slot's record as in a stretch that no stop may cut, and the record may be gone
    // by then, its page given back: the wait is made with no record of its own, and the slot is put back however the
    // wait is left (a message answered there may raise).
    THREAD* const slot = ThreadSlot::Get();
    ThreadSlot::Set(nullptr);
    const auto locked = [slot] {
        const Finally putBack{[slot] { ThreadSlot::Set(slot); }};
        return LockedThreadList();
    }();
    THREAD* const own = FindOwnThreadRecord();
    if (own && own == THREAD::Find(GetCurrentThreadId()) && TryUse(*own))
        return own;
    ThreadSlot::Set(nullptr);
    return nullptr;
}

THREAD* ThreadAlloc()
{
    THREAD* thread = TheSharedBlock() ? TakeRecord(*TheSharedBlock()) : nullptr;
    if (!thread)
        RaiseLong(LongException::NoSharedBlock);
    return thread;
}

void ThreadSetup(THREAD* thread)
{
    thread->event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    thread->informationBlock = ThreadInformationBlock();
    InitializeCriticalSection(&thread->section);
}

void CloseThreadObjects(THREAD& thread)
{
    const auto locked = LockedThreadList();
    if (const Owned<HANDLE> event{std::exchange(thread.event, nullptr)}) {
        SetEvent(event.get());
        DeleteCriticalSection(&thread.section);
    }
}

void ThreadRegisterId(THREAD* thread)
{
    if (thread->IsMain())
        return;
    const auto locked = LockedThreadList();
    // Ids are unique among the threads that run, so another record with this one's id is that of a thread that ended
    // without the library hearing of it (killed), which no one is to find by the id any more.
    if (thread->id != 0) {
        for (ThreadPage* page = TheSharedBlock()->firstPage; page; page = page->next)
            std::ranges::replace(page->ids, thread->id, DWORD{0});
    }
    PageOf(thread->index)->ids[SlotOf(thread->index)] = thread->id;
}

void ThreadUse(THREAD* thread)
{
    ++thread->uses;
}

void ThreadUnuse(THREAD* thread)
{
    if (--thread->uses == 0 && !thread->IsMain())
        ThreadRelease(*thread);
}

void ThreadRelease(THREAD& thread)
{
    {
        // Releasing a service may run the program's code, which must not find the table locked.
        const auto acting = ActingAs(thread);
        ThreadReleaseServices(&thread, nullptr);
    }
    if (ThreadSlot::Get() == &thread)
        ThreadSlot::Set(nullptr);

    const auto locked = LockedThreadList();
    CloseThreadObjects(thread);
    Discard(std::exchange(thread.handle, nullptr));
    thread.id = 0;
    thread.informationBlock = nullptr;
    thread.state = ThreadState::Released;

    SharedBlock& block = *TheSharedBlock();
    --block.threadCount;
    if (!thread.IsMain()) {
        ThreadRegisterId(&thread);
        PageOf(thread.index)->freeMask |= 1u << SlotOf(thread.index);
        ReleaseTrailingPages(block.firstPage);
    }
}

THREAD* UseThread(int index)
{
    const auto locked = LockedThreadList();
    THREAD* thread = THREAD::Thread(index);
    return thread && TryUse(*thread) ? thread : nullptr;
}

std::vector<THREAD*> UseAllThreads()
{
    std::vector<THREAD*> threads;
    const auto locked = LockedThreadList();
    ThreadListIterator iterator;
    for (THREAD* thread = ThreadListFirst(&iterator); thread; thread = ThreadListNext(&iterator)) {
        if (TryUse(*thread))
            threads.push_back(thread);
    }
    return threads;
}
