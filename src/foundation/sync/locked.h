// Holding a lock for a scope, even when an exception unwinds it.
#pragma once

#include "foundation/errors/unwinding.h"

#include <morvane/sync.h>

// Holds a CriticalSection, or anything with lock() and unlock():  const Locked locked{section};
template <typename Lock>
class Locked {
public:
    explicit Locked(Lock& lock) : unlock{Unlock{Take(lock)}} {}

private:
    static constexpr bool isSection = std::is_base_of_v<CriticalSection, Lock>;

    static Lock& Take(Lock& lock)
    {
        if constexpr (isSection)
            lock.enter();
        else
            lock.lock();
        return lock;
    }

    struct Unlock {
        Lock& lock;

        void operator()() const
        {
            if constexpr (isSection)
                lock.leave();
            else
                lock.unlock();
        }
    };

    Finally<Unlock> unlock;
};
