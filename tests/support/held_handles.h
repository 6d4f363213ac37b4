// The handles that the library makes and frees, counted through its diverted imports: Wine's GetGuiResources counts
// no GDI objects. Divert a function that makes a handle to `Counted<&Function>::Make` and one that frees a handle
// (its last argument) to `Freed<&Function>::Call`; a handle made while diverted and never freed is still held.
// CountGdiHandles diverts every such function of GDI that the library imports.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <tuple>

namespace held_handles {

// Told of every handle that the register takes in or lets go, on the thread that made or freed it and under the
// register's lock, so that it sees them in their order and must not call back into the register: where a count grows,
// an observer can say who made what is still held.
using Observer = void (*)(void* handle, bool made);

struct Register {
    std::mutex lock;
    std::set<void*> live;
    std::atomic<Observer> observer = nullptr;
};

// Never destroyed: the library frees the handles that it keeps for the whole process when it is unloaded, after the
// test program's own static objects are gone, and that still goes through the diverted imports.
inline Register& Held()
{
    static Register& held = *new Register;
    return held;
}

inline void Track(void* handle, bool made)
{
    if (!handle)
        return;
    Register& held = Held();
    const std::scoped_lock locked{held.lock};
    if (made)
        held.live.insert(handle);
    else
        held.live.erase(handle);
    if (const Observer observer = held.observer)
        observer(handle, made);
}

inline std::size_t Count()
{
    Register& held = Held();
    const std::scoped_lock locked{held.lock};
    return held.live.size();
}

// The handles held now, in order.
inline std::set<void*> Live()
{
    Register& held = Held();
    const std::scoped_lock locked{held.lock};
    return held.live;
}

inline void Observe(Observer observer)
{
    Held().observer = observer;
}

template <auto real>
struct Counted;

template <typename Result, typename... Arguments, Result(WINAPI* real)(Arguments...)>
struct Counted<real> {
    static Result WINAPI Make(Arguments... arguments)
    {
        const Result handle = real(arguments...);
        Track(handle, true);
        return handle;
    }
};

template <auto real>
struct Freed;

template <typename Result, typename... Arguments, Result(WINAPI* real)(Arguments...)>
struct Freed<real> {
    static Result WINAPI Call(Arguments... arguments)
    {
        Track(std::get<sizeof...(Arguments) - 1>(std::tuple{arguments...}), false);
        return real(arguments...);
    }
};

// For a function that turns its one argument, which it frees, into a handle of another kind.
template <auto real>
struct Exchanged;

template <typename Result, typename Argument, Result(WINAPI* real)(Argument)>
struct Exchanged<real> {
    static Result WINAPI Call(Argument argument)
    {
        Track(argument, false);
        const Result handle = real(argument);
        Track(handle, true);
        return handle;
    }
};

// Counts the GDI objects, DCs and metafiles that the module makes and frees from now on (a later call, as a test runs
// again in the process, finds them counted). Answers the first function whose import could not be diverted, or null.
const char* CountGdiHandles(HMODULE module);

} // namespace held_handles
