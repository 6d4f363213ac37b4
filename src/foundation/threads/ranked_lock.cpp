#include "foundation/threads/ranked_lock.h"

#include "foundation/diagnostics/call_chain.h"
#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"

#include <morvane/diagnostics.h>
#include <morvane/threads.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

#ifdef MORVANE_CHECKED

struct HeldLock {
    const void* lock;
    LockRank rank;
    const char* name;
    // For a lock waited for keeping the program's thread lock, the count of its holder's waits that let that lock go
    // while it held the lock; null for any other. `marks` is how many of them counted this entry.
    ThreadLockKept* kept;
    int marks;
};

// The locks that this thread holds, in the order taken; a lock held again is there again.
struct HeldLocks {
    static constexpr int room = 32;

    HeldLock locks[room];
    int count = 0;
};

// Each thread's list, made as it takes a lock while it holds none and freed as it lets the last one go, or as it
// ends. Not a thread_local: the compiler's emulated ones are never freed for a thread that the C run-time did not
// start, which nearly all of the library's are; nor kept until the thread ends, since the thread's last locks are
// taken in the library's detach, after the system has freed its fiber data.
class HeldLocksOfThreads {
public:
    HeldLocksOfThreads() : slot{FlsAlloc(Free)} {}
    ~HeldLocksOfThreads() { FlsFree(slot); }

    // Null while the thread holds no lock.
    HeldLocks* Find() const { return static_cast<HeldLocks*>(FlsGetValue(slot)); }

    HeldLocks& Own() const
    {
        HeldLocks* locks = Find();
        if (!locks) {
            locks = new (HeapAlloc(GetProcessHeap(), HEAP_GENERATE_EXCEPTIONS, sizeof(HeldLocks))) HeldLocks{};
            FlsSetValue(slot, locks);
        }
        return *locks;
    }

    void LetGoIfEmpty(HeldLocks& locks) const
    {
        if (locks.count == 0) {
            FlsSetValue(slot, nullptr);
            Free(&locks);
        }
    }

private:
    static void WINAPI Free(void* locks) { HeapFree(GetProcessHeap(), 0, locks); }

    const DWORD slot;
};

// Made at the first lock that any thread notes, whichever static object that is for.
const HeldLocksOfThreads& HeldLocksOf()
{
    static const HeldLocksOfThreads locks;
    return locks;
}

[[noreturn]] void Fail(const char* what, const char* taken, int takenRank, const char* holding, int holdingRank)
{
    char text[512];
    std::snprintf(text, sizeof text, "Lock order broken: %s \"%s\" (rank %d) while holding \"%s\" (rank %d)\r\n", what,
                  taken ? taken : "", takenRank, holding ? holding : "", holdingRank);
    StopForBrokenThreadRule(text);
}

bool HeldAlready(const HeldLocks& held, const void* lock)
{
    for (int at = 0; at < held.count; ++at) {
        if (held.locks[at].lock == lock)
            return true;
    }
    return false;
}

// The holder cannot take the thread lock back while this thread keeps it, so a count above 0 is no stale one: the
// holder still holds the lock, and will wait for this thread before it lets it go.
void StopIfHolderLetTheThreadLockGo(const ThreadLockKept* kept, LockRank rank, const char* name)
{
    if (!kept || kept->heldAcrossLetGo.load() == 0 || !HoldsProgramThreadLock())
        return;
    char text[512];
    std::snprintf(text, sizeof text,
                  "Lock order broken: waiting for \"%s\" (rank %d) keeping the program's thread lock, which its holder "
                  "has let go in a wait and takes back before it lets \"%s\" go\r\n",
                  name ? name : "", static_cast<int>(rank), name ? name : "");
    StopForBrokenThreadRule(text);
}

#endif

void NoteTaken([[maybe_unused]] const void* lock, [[maybe_unused]] LockRank rank, [[maybe_unused]] const char* name,
               [[maybe_unused]] ThreadLockKept* kept)
{
#ifdef MORVANE_CHECKED
    HeldLocks& held = HeldLocksOf().Own();
    if (held.count == HeldLocks::room)
        Fail("too deep in locks at", name, static_cast<int>(rank), held.locks[0].name,
             static_cast<int>(held.locks[0].rank));
    held.locks[held.count++] = {lock, rank, name, kept, 0};
#endif
}

} // namespace

void StopForBrokenThreadRule(const char* text)
{
    WslDebug$Diagnostic(nullptr, text);
    std::fputs(text, stderr);
    std::fflush(stderr);
    OutputDebugStringA(text);
    WriteCallChain();
    std::abort();
}

#ifdef MORVANE_CHECKED
namespace {

// `kindred`: whether the locks of the same rank that the thread holds may stay held under this one.
void CheckTaking(const void* lock, LockRank rank, const char* name, const ThreadLockKept* kept, bool kindred)
{
    const HeldLocks* const held = HeldLocksOf().Find();
    if (held && HeldAlready(*held, lock))
        return;
    StopIfHolderLetTheThreadLockGo(kept, rank, name);
    for (int at = 0; held && at < held->count; ++at) {
        const HeldLock& other = held->locks[at];
        if (other.rank > rank || (other.rank == rank && !kindred))
            Fail("taking", name, static_cast<int>(rank), other.name, static_cast<int>(other.rank));
    }
}

} // namespace
#endif

void NoteLockTaking([[maybe_unused]] const void* lock, [[maybe_unused]] LockRank rank,
                    [[maybe_unused]] const char* name, [[maybe_unused]] const ThreadLockKept* kept)
{
#ifdef MORVANE_CHECKED
    CheckTaking(lock, rank, name, kept, false);
#endif
}

void NoteKindredLockTaking([[maybe_unused]] const void* lock, [[maybe_unused]] LockRank rank,
                           [[maybe_unused]] const char* name)
{
#ifdef MORVANE_CHECKED
    CheckTaking(lock, rank, name, nullptr, true);
#endif
}

void NoteLockTaken(const void* lock, LockRank rank, const char* name, ThreadLockKept* kept)
{
    NoteTaken(lock, rank, name, kept);
}

void NoteLockReleased([[maybe_unused]] const void* lock)
{
#ifdef MORVANE_CHECKED
    HeldLocks* const held = HeldLocksOf().Find();
    if (!held)
        return;
    for (int at = held->count - 1; at >= 0; --at) {
        if (held->locks[at].lock == lock) {
            if (const HeldLock& released = held->locks[at]; released.kept)
                released.kept->heldAcrossLetGo -= released.marks;
            for (int after = at + 1; after < held->count; ++after)
                held->locks[after - 1] = held->locks[after];
            --held->count;
            HeldLocksOf().LetGoIfEmpty(*held);
            return;
        }
    }
#endif
}

void NoteWaitingForAnotherThread([[maybe_unused]] const char* waitingFor)
{
#ifdef MORVANE_CHECKED
    const HeldLocks* const held = HeldLocksOf().Find();
    for (int at = 0; held && at < held->count; ++at) {
        if (const HeldLock& plain = held->locks[at]; plain.rank == LockRank::PlainData) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Lock held over plain data broken: waiting for %s while holding \"%s\"\r\n",
                          waitingFor ? waitingFor : "another thread", plain.name ? plain.name : "");
            StopForBrokenThreadRule(text);
        }
    }
#endif
}

void NoteLockKeptApart([[maybe_unused]] LockRank apart, [[maybe_unused]] const RankedLock& lock)
{
#ifdef MORVANE_CHECKED
    const HeldLocks* const held = HeldLocksOf().Find();
    for (int at = 0; held && at < held->count; ++at) {
        const HeldLock& other = held->locks[at];
        if (other.rank == apart)
            Fail("taking", lock.Name(), static_cast<int>(lock.Rank()), other.name, static_cast<int>(other.rank));
    }
#endif
}

// Every entry held as the wait begins is marked, once for each such wait that it is held across. Waits nest, and an
// entry taken inside a wait is not marked by it, so the end of the innermost wait takes one mark off every entry that
// has one.
void NoteThreadLockLetGo()
{
#ifdef MORVANE_CHECKED
    HeldLocks* const held = HeldLocksOf().Find();
    for (int at = 0; held && at < held->count; ++at) {
        if (HeldLock& entry = held->locks[at]; entry.kept) {
            ++entry.marks;
            ++entry.kept->heldAcrossLetGo;
        }
    }
#endif
}

void NoteThreadLockTakenBack()
{
#ifdef MORVANE_CHECKED
    HeldLocks* const held = HeldLocksOf().Find();
    for (int at = 0; held && at < held->count; ++at) {
        if (HeldLock& entry = held->locks[at]; entry.kept && entry.marks > 0) {
            --entry.marks;
            --entry.kept->heldAcrossLetGo;
        }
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
        NoteLockTaking(this, rank_, name_, Kept());
        if (!TakeFree(thread))
            WaitForTurn(thread);
    }
    ++depth_;
    NoteTaken(this, rank_, name_, Kept());
}

// A try is held to no order (see NoteLockTaking); once it has the lock, what is taken under it is.
bool RankedLock::try_lock()
{
    const DWORD thread = GetCurrentThreadId();
    if (owner_.load(std::memory_order_relaxed) != thread && !TakeFree(thread))
        return false;
    ++depth_;
    NoteTaken(this, rank_, name_, Kept());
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
    // Let go once for the whole wait, and taken back once the lock is this thread's.
    ThreadLockLetGo letOthersIn;
    if (waiters_ == WaitersThreadLock::LetGo)
        letOthersIn.LetGo();
    // Without an event to wait on, the lock is looked at again once other threads have had the processor.
    FailedWaitFallback fallback{name_};
    while (!TakeFree(thread))
        fallback.YieldedAfter(wake ? WaitAnsweringSentMessages(wake, {.waitingFor = name_}) : WaitEnd::Failed);
}
