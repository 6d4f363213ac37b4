#pragma once

#include <morvane/slist.h>
#include <morvane/synchro.h>

#include <array>
#include <cstddef>

// Hands out the memory of SLink objects from blocks of 1024 bytes. Empty blocks go back to the heap at once, except
// the first, which is part of the pool.
class MOR_CLASS SLinkPool {
public:
    // The lock may be null.
    explicit SLinkPool(ISynchro* lock);
    // Calls Free on every link that is still in use.
    ~SLinkPool();
    SLinkPool(const SLinkPool&) = delete;
    SLinkPool& operator=(const SLinkPool&) = delete;

    // Null when the heap has no block to give.
    void* Allocate();
    // Ignores an address that is not the pool's.
    void Deallocate(void* link);
    unsigned BlockCount() const;

private:
    union Slot {
        Slot* nextFree;
        std::byte link[sizeof(SLink)];
    };

    struct Block {
        static constexpr unsigned kSlots = 84;

        Block();
        bool Contains(const void* address) const;
        bool IsFree(const Slot* slot) const;

        Block* next = nullptr;
        Slot* firstFree = nullptr;
        unsigned used = 0;
        unsigned slotCount = kSlots;
        std::array<Slot, kSlots> slots;
    };
    static_assert(sizeof(Block) == 1024);

    bool IsInUse(const Slot* slot) const;

    Block first_;
    ISynchro* lock_;
};
