// The library's own THREAD variables.
#pragma once

#include "foundation/threads/thread_record.h"

// The library's template of THREAD data: a cell for each ThreadLocal.
struct LibraryThreadData {
    static constexpr std::size_t cellCount = 64;

    ThreadDataHeader header;
    void* cells[cellCount]{};
};

extern LibraryThreadData libraryThreadData;

class ThreadLocalBase {
public:
    ThreadLocalBase(const ThreadLocalBase&) = delete;

    // Deletes the calling thread's objects, last cell first.
    static void DeleteAll();

protected:
    explicit ThreadLocalBase(void (*deleteObject)(void*));

    [[gnu::always_inline]] void* Find(const THREAD* thread) const
    {
        const std::uint32_t slot = libraryThreadData.header.slot;
        if (!thread || slot >= moduleSlotCount)
            return nullptr;
        const auto* copy = static_cast<const LibraryThreadData*>(thread->threadData[slot]);
        return copy ? copy->cells[index] : nullptr;
    }

    void*& Cell() const;

private:
    std::size_t index;
};

// One object for each thread, made on first use:  ThreadLocal<Cache> cache;  cache->Find(key);
// It must be a static object at namespace scope. A thread's objects are deleted when the thread ends, before the
// termination routines of the library's init table run. A thread that the run-time does not know is attached.
template <typename Object>
class ThreadLocal : ThreadLocalBase {
public:
    ThreadLocal() : ThreadLocalBase{[](void* object) { delete static_cast<Object*>(object); }} {}

    Object& operator*() const { return *operator->(); }

    Object* operator->() const
    {
        if (Object* object = Find()) [[likely]]
            return object;
        void*& cell = Cell();
        if (!cell)
            cell = new Object{};
        return static_cast<Object*>(cell);
    }

    // Null when the thread has not used it yet.
    Object* Find(const THREAD* thread = ThreadSlot::Get()) const
    {
        return static_cast<Object*>(ThreadLocalBase::Find(thread));
    }
};
