// What the implementations of interface objects share.
#pragma once

#include "foundation/errors/unwinding.h"

#include <morvane/sync.h>

#include <new>
#include <utility>

// A new object, or null when it or its members find no memory.
template <class Object, class... Arguments>
Object* NewOrNull(Arguments&&... arguments)
{
    try {
        return new Object(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Holds a lock, which may be null, for a scope that can run the program's code.
[[nodiscard]] inline auto Holding(ISyncObject* lock)
{
    if (lock)
        lock->Wait();
    return Finally{[lock] {
        if (lock)
            lock->Release();
    }};
}

[[nodiscard]] inline auto Holding(CriticalSection& section)
{
    section.enter();
    return Finally{[&section] { section.leave(); }};
}
