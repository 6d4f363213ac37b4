// A mutex held over plain data alone, which the checked build holds to that.
#pragma once

#include "foundation/threads/ranked_lock.h"

#include <mutex>

// A mutex held only over plain data: its holder takes no other lock, sends nothing and waits for no other thread. The
// checked build notes each take and release with LockRank::PlainData, and so stops a holder that breaks that; the
// release build adds nothing to the mutex. It is taken with std::scoped_lock or std::unique_lock, as std::mutex is.
class PlainDataMutex {
public:
    explicit PlainDataMutex(const char* name) noexcept : name_{name} {}
    PlainDataMutex(const PlainDataMutex&) = delete;
    PlainDataMutex& operator=(const PlainDataMutex&) = delete;

    void lock()
    {
#ifdef MORVANE_CHECKED
        NoteLockTaking(this, LockRank::PlainData, name_);
#endif
        mutex_.lock();
#ifdef MORVANE_CHECKED
        NoteLockTaken(this, LockRank::PlainData, name_);
#endif
    }
    bool try_lock()
    {
        if (!mutex_.try_lock())
            return false;
#ifdef MORVANE_CHECKED
        NoteLockTaken(this, LockRank::PlainData, name_);
#endif
        return true;
    }
    void unlock()
    {
#ifdef MORVANE_CHECKED
        NoteLockReleased(this);
#endif
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
    [[maybe_unused]] const char* const name_;
};
