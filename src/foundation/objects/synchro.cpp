/*
 * Builds locks from one word changed by interlocked operations, with waiters polling through
 * Sleep. Read requests go to the write lock, so readers exclude one another too. The recursive
 * lock has its own Take and UnlockWrite, which let the owner in again and count its depth.
 */
#include <morvane/synchro.h>

// Embedded in program objects, to these sizes: the table pointer, the spin word and the recursion count.
static_assert(sizeof(ExclusiveNotRecursiveLock) == 8 && sizeof(ExclusiveRecursiveLock) == 12);

namespace {

constexpr LONG kHeld = -1;

} // namespace

long SpinAcquire(SpinWord* word)
{
    for (;;) {
        // A free word holds a value of 0 or more, which the caller receives and must hand back to
        // SpinRelease. A word of 5 becomes -1 and 5 is returned; others swap -1 for -1 and sleep
        // until 5 is back.
        const long value = InterlockedExchange(word, kHeld);
        if (value >= 0)
            return value;
        Sleep(1);
    }
}

void SpinRelease(SpinWord* word, long value)
{
    InterlockedExchange(word, value);
}

long ExclusiveNotRecursiveLock::Link()
{
    return 1;
}

long ExclusiveNotRecursiveLock::Release()
{
    return 1;
}

long ExclusiveNotRecursiveLock::Usage() const
{
    return 1;
}

// The lock is embedded in other objects, so its count stays at 1 and there is nothing to delete.
void ExclusiveNotRecursiveLock::Destroy() {}

void ExclusiveNotRecursiveLock::LockRead()
{
    LockWrite();
}

bool ExclusiveNotRecursiveLock::TryRead(unsigned long milliseconds)
{
    return TryWrite(milliseconds);
}

void ExclusiveNotRecursiveLock::UnlockRead()
{
    UnlockWrite();
}

void ExclusiveNotRecursiveLock::LockWrite()
{
    while (!Take())
        Sleep(0);
}

bool ExclusiveNotRecursiveLock::TryWrite(unsigned long milliseconds)
{
    const DWORD start = GetTickCount();
    while (!Take()) {
        // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32
        // ms. A limit of 0 gives a single try.
        if (GetTickCount() - start >= milliseconds)
            return false;
        Sleep(1);
    }
    return true;
}

void ExclusiveNotRecursiveLock::UnlockWrite()
{
    InterlockedExchange(&word_, 0);
}

bool ExclusiveNotRecursiveLock::Take()
{
    return InterlockedExchange(&word_, kHeld) >= 0;
}

void ExclusiveRecursiveLock::UnlockWrite()
{
    if (InterlockedDecrement(&depth_) == 0)
        InterlockedExchange(&word_, 0);
}

// The word holds the id of the owning thread.
bool ExclusiveRecursiveLock::Take()
{
    const auto self = static_cast<LONG>(GetCurrentThreadId());
    // The exchange answers the old word: 0 means just taken, the own id means already held, and
    // another id is left as it was. Two Takes by one thread bring the depth to 2, so the word is
    // cleared by the second UnlockWrite.
    const LONG owner = InterlockedCompareExchange(&word_, self, 0);
    if (owner != 0 && owner != self)
        return false;
    InterlockedIncrement(&depth_);
    return true;
}
