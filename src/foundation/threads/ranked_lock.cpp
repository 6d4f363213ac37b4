#include "foundation/threads/ranked_lock.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"

#include <morvane/diagnostics.h>

#include <cstdio>
#include <cstdlib>

namespace {

#ifdef MORVANE_CHECKED

struct HeldLock {
    const void* lock;
    LockRank rank;
    const char* name;
};

// The locks that this thread holds, in the order taken; a lock held again is there again.
struct HeldLocks {
    static constexpr int room = 32;

    HeldLock locks[room];
    int count = 0;
};

thread_local HeldLocks held;

[[noreturn]] void Fail(const char* what, const char* taken, int takenRank, const char* holding, int holdingRank)
{
    char text[512];
    std::snprintf(text, sizeof text, "Lock order broken: %s \"%s\" (rank %d) while holding \"%s\" (rank %d)\r\n", what,
                  taken ? taken : "", takenRank, holding ? holding : "", holdingRank);
    WslDebug$Diagnostic(nullptr, text);
    std::fputs(text, stderr);
    std::fflush(stderr);
    OutputDebugStringA(text);
    std::abort();
}

bool HeldAlready(const void* lock)
{
    for (int at = 0; at < held.count; ++at) {
        if (held.locks[at].lock == lock)
            return true;
    }
    return false;
}

#endif

} // namespace

void NoteLockTaking([[maybe_unused]] const void* lock, [[maybe_unused]] LockRank rank,
                    [[maybe_unused]] const char* name)
{
#ifdef MORVANE_CHECKED
    if (HeldAlready(lock))
        return;
    for (int at = 0; at < held.count; ++at) {
        const HeldLock& other = held.locks[at];
        if (other.rank >= rank)
            Fail("taking", name, static_cast<int>(rank), other.name, static_cast<int>(other.rank));
    }
#endif
}

void NoteLockTaken([[maybe_unused]] const void* lock, [[maybe_unused]] LockRank rank, [[maybe_unused]] const char* name)
{
#ifdef MORVANE_CHECKED
    if (held.count == HeldLocks::room)
        Fail("too deep in locks at", name, static_cast<int>(rank), held.locks[0].name,
             static_cast<int>(held.locks[0].rank));
    held.locks[held.count++] = {lock, rank, name};
#endif
}

void NoteLockReleased([[maybe_unused]] const void* lock)
{
#ifdef MORVANE_CHECKED
    for (int at = held.count - 1; at >= 0; --at) {
        if (held.locks[at].lock == lock) {
            for (int after = at + 1; after < held.count; ++after)
                held.locks[after - 1] = held.locks[after];
            --held.count;
            return;
        }
    }
#endif
}

void NoteLockKeptApart([[maybe_unused]] LockRank apart, [[maybe_unused]] const RankedLock& lock)
{
#ifdef MORVANE_CHECKED
    for (int at = 0; at < held.count; ++at) {
        const HeldLock& other = held.locks[at];
        if (other.rank == apart)
            Fail("taking", lock.Name(), static_cast<int>(lock.Rank()), other.name, static_cast<int>(other.rank));
    }
#endif
}

RankedLock::~RankedLock()
{
    Discard(wake_.load());
}

bool RankedLock::TakeFree(DWORD thread)
{
    DWORD free = 0;
    return owner_.compare_exchange_strong(free, thread);
}

void RankedLock::lock()
{
    const DWORD thread = GetCurrentThreadId();
    if (owner_.load(std::memory_order_relaxed) != thread) {
        NoteLockTaking(this, rank_, name_);
        if (!TakeFree(thread))
            WaitForTurn(thread);
    }
    ++depth_;
    NoteLockTaken(this, rank_, name_);
}

// A try is held to no order (see NoteLockTaking); once it has the lock, what is taken under it is.
bool RankedLock::try_lock()
{
    const DWORD thread = GetCurrentThreadId();
    if (owner_.load(std::memory_order_relaxed) != thread && !TakeFree(thread))
        return false;
    ++depth_;
    NoteLockTaken(this, rank_, name_);
    return true;
}

void RankedLock::unlock()
{
    NoteLockReleased(this);
    if (--depth_ > 0)
        return;
    // The waiter counts itself before it tries the lock, and the owner looks for waiters after it has let go, so
    // either the waiter finds the lock free or the owner wakes it.
    owner_.store(0);
    if (waiting_.load() > 0)
        SetEvent(wake_.load());
}

HANDLE RankedLock::WakeEvent()
{
    if (const HANDLE wake = wake_.load())
        return wake;
    Owned<HANDLE> made{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE expected = nullptr;
    if (!wake_.compare_exchange_strong(expected, made.get()))
        return expected;
    return made.release();
}

void RankedLock::WaitForTurn(DWORD thread)
{
    const HANDLE wake = WakeEvent();
    ++waiting_;
    // Also when a message answered during the wait unwinds out of it.
    const Finally counted{[this] { --waiting_; }};
    while (!TakeFree(thread)) {
        // Without an event to wait on, the lock is looked at again once other threads have had the processor.
        if (!wake || WaitAnsweringSentMessages(wake, {.waitingFor = name_}) == WaitEnd::Failed)
            SwitchToThread();
    }
}
