/*
 * Serves the operators new and delete of SLink from one pool for the whole process. Each block
 * chains its free slots through the slots themselves, so taking and returning one only changes the
 * head of a list. Allocate, Deallocate and BlockCount take the lock themselves, so a caller must
 * not already hold it if it is not recursive.
 */
#include "foundation/containers/link_pool.h"

#include <functional>
#include <new>
#include <ranges>
#include <utility>
#include <vector>

namespace {

// Initialised at compile time, so it is ready when the pool below is built and links to it.
constinit ExclusiveNotRecursiveLock poolLock;
// Built before and destroyed after every static list.
[[gnu::init_priority(101)]] SLinkPool processPool{&poolLock};

} // namespace

SLinkPool::Block::Block()
{
    // Chaining from the last slot to the first makes a new block hand out its slots in ascending
    // order.
    for (Slot& slot : slots | std::views::reverse)
        slot.nextFree = std::exchange(firstFree, &slot);
}

bool SLinkPool::Block::Contains(const void* address) const
{
    // std::less orders pointers into different arrays too, which the plain operator does not
    // promise.
    const std::less<const void*> before;
    return !before(address, slots.data()) && before(address, slots.data() + slotCount);
}

bool SLinkPool::Block::IsFree(const Slot* slot) const
{
    const Slot* free = firstFree;
    while (free && free != slot)
        free = free->nextFree;
    return free != nullptr;
}

SLinkPool::SLinkPool(ISynchro* lock) : lock_(lock)
{
    if (lock_)
        lock_->Link();
}

SLinkPool::~SLinkPool()
{
    // At the end of the process the lock may belong to a thread that Windows has already stopped.
    if (lock_) {
        if (!lock_->TryWrite(0))
            return;
        // Taking the lock was only a test. It is released before links are freed, since Deallocate
        // takes it again.
        lock_->UnlockWrite();
    }
    std::vector<Slot*> slots;
    for (Block* block = &first_; block; block = block->next) {
        for (Slot& slot : block->slots)
            slots.push_back(&slot);
    }
    // Freeing one link may free others, and whole blocks with them.
    for (Slot* slot : slots | std::views::reverse) {
        // The slots were listed beforehand, and their blocks may be gone by now. IsInUse only
        // compares addresses, so it answers false for such a slot without reading it.
        if (IsInUse(slot))
            std::launder(reinterpret_cast<SLink*>(slot))->Free();
    }
}

bool SLinkPool::IsInUse(const Slot* slot) const
{
    for (const Block* block = &first_; block; block = block->next) {
        if (block->Contains(slot))
            return !block->IsFree(slot);
    }
    return false;
}

void* SLinkPool::Allocate()
{
    const WriteGuard guard{lock_};
    Block* block = &first_;
    while (block && !block->firstFree)
        block = block->next;
    if (!block) {
        block = new (std::nothrow) Block;
        if (!block)
            return nullptr;
        // The new block goes right behind the first, which has to remain the head of the chain.
        block->next = std::exchange(first_.next, block);
    }
    ++block->used;
    return std::exchange(block->firstFree, block->firstFree->nextFree);
}

void SLinkPool::Deallocate(void* link)
{
    const WriteGuard guard{lock_};
    Block* previous = nullptr;
    Block* block = &first_;
    while (block && !block->Contains(link))
        previous = std::exchange(block, block->next);
    if (!block)
        return;

    auto* slot = static_cast<Slot*>(link);
    slot->nextFree = std::exchange(block->firstFree, slot);
    // Previous is null only for the first block, which is a member of the pool and must not be
    // deleted.
    if (--block->used == 0 && previous)
        delete std::exchange(previous->next, block->next);
}

unsigned SLinkPool::BlockCount() const
{
    const ReadGuard guard{lock_};
    unsigned count = 0;
    for (const Block* block = &first_; block; block = block->next)
        ++count;
    return count;
}

void* SLink::operator new(std::size_t size) noexcept
{
    // A larger derived object does not fit a slot and fails like exhausted memory. If a handler
    // continues after the exception, null is returned, and because the operator is noexcept the
    // constructor is then skipped.
    void* link = size <= sizeof(SLink) ? processPool.Allocate() : nullptr;
    if (!link)
        RaiseException(ERROR_NOT_ENOUGH_MEMORY, 0, 0, nullptr);
    return link;
}

void SLink::operator delete(void* link)
{
    processPool.Deallocate(link);
}
