// The program's thread lock as a program installs it, in two forms: a mutex that LockThreadHook takes and
// UnlockThreadHook lets go, with a trace of what happened to it; and one that tells each thread whether it holds it.
// Only tests include this.
#pragma once

#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "support/test_thread.h"

#include <morvane/exceptions.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class ProgramThreadLock {
public:
    // The calling thread holds the lock from here on, as a program that took it at its start.
    ProgramThreadLock()
    {
        installed = this;
        WaitForSingleObject(mutex.get(), INFINITE);
        systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] { installed->Lock(); }));
        systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(+[] { installed->Unlock(); }));
    }
    ~ProgramThreadLock()
    {
        systemSettings.SetHook(Hook::LockThread, nullptr);
        systemSettings.SetHook(Hook::UnlockThread, nullptr);
        systemSettings.SetHook(Hook::ThreadLocked, nullptr);
        // A contender that never had its turn gets it now, so that it can end.
        ReleaseMutex(mutex.get());
        contender.reset();
        installed = nullptr;
    }
    ProgramThreadLock(const ProgramThreadLock&) = delete;

    // An is-locked hook that always gives this answer.
    static void AnswerHeld(bool held)
    {
        systemSettings.SetHook(Hook::ThreadLocked, held ? reinterpret_cast<void*>(+[] { return 1; })
                                                        : reinterpret_cast<void*>(+[] { return 0; }));
    }

    // Starts another thread that waits for the lock, notes "other;" in the trace once it has it, and lets it go.
    // Answers once that thread is about to wait. A thread that takes the lock back after letting it go waits until the
    // contender has had it: however late the contender comes to its wait, a wait that lets the lock go gives it its
    // turn, and one that does not let it go leaves it waiting.
    void StartContender()
    {
        const Owned<HANDLE> waiting{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        contenderStarted = true;
        contender.emplace([this, signal = waiting.get()] {
            SetEvent(signal);
            WaitForSingleObject(mutex.get(), INFINITE);
            trace += "other;";
            ReleaseMutex(mutex.get());
            contenderHadIt = true;
        });
        WaitForSingleObject(waiting.get(), INFINITE);
    }

    // Read while the calling thread holds the lock, which everything that writes it holds too.
    const std::string& Trace() const { return trace; }
    void ClearTrace() { trace.clear(); }

    // How many waits the trace holds when it holds nothing but waits that let the lock go and took it back, the
    // contender's turn inside one of them; else -1.
    int Waits() const
    {
        std::string_view rest = trace;
        int waits = 0;
        for (; rest.starts_with("unlock;"); ++waits) {
            rest.remove_prefix(std::string_view{"unlock;"}.size());
            if (rest.starts_with("other;"))
                rest.remove_prefix(std::string_view{"other;"}.size());
            if (!rest.starts_with("lock;"))
                return -1;
            rest.remove_prefix(std::string_view{"lock;"}.size());
        }
        return rest.empty() ? waits : -1;
    }

    std::atomic<bool> contenderHadIt = false;

private:
    void Lock()
    {
        if (contenderStarted)
            Eventually([this] { return contenderHadIt.load(); });
        WaitForSingleObject(mutex.get(), INFINITE);
        trace += "lock;";
    }
    void Unlock()
    {
        trace += "unlock;";
        ReleaseMutex(mutex.get());
    }

    static inline ProgramThreadLock* installed = nullptr;
    const Owned<HANDLE> mutex{CreateMutexA(nullptr, FALSE, nullptr)};
    std::string trace;
    std::atomic<bool> contenderStarted = false;
    std::optional<TestThread> contender;
};

// The program's thread lock, with an is-locked hook that tells each thread whether it holds it, or without one, as a
// program may install it. A thread waits for it only so long, and notes when it had to give up.
// Each installation has a lock of its own. The test's threads may outlive it: a window's thread that ends its loop
// takes the lock back through these hooks, and lets it go only as its body ends, maybe after the hooks are gone; its
// hold stays with the lock of that installation, which the next one does not wait for. Nor is that lock closed, since a
// thread may still be waiting for it in the hook.
class TimedThreadLock {
public:
    static constexpr DWORD limit = hangBound;

    enum class IsLockedHook { Installed, Missing };

    // The lock is made free: the installing thread does not hold it. Without an is-locked hook the run-time's own count
    // decides whether a thread holds the lock, and takes a thread that it did not start (the main one, this test's) to
    // hold it from the beginning, as a program's main thread does. So the installing thread lets go through the
    // run-time here what it does not hold, as a program's thread lets its lock go in its event loop, and the count
    // says what the lock says. Without that, a wait of the run-time on this thread would let go a lock that the
    // thread does not hold, take it at the end and keep it. Only the installing thread's count is corrected: another
    // thread that the run-time did not start (a TestThread) is still counted as holding the lock while it is free,
    // and must not wait in the run-time with the lock let go. The count is put back only when the same thread ends
    // the installation.
    explicit TimedThreadLock(IsLockedHook isLocked = IsLockedHook::Installed)
        : installer{isLocked == IsLockedHook::Missing ? GetCurrentThreadId() : 0}
    {
        owner = 0;
        depth = 0;
        mutex = CreateMutexA(nullptr, FALSE, nullptr);
        systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(&Lock));
        systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(&Unlock));
        systemSettings.SetHook(Hook::ThreadLocked,
                               isLocked == IsLockedHook::Installed ? reinterpret_cast<void*>(&Held) : nullptr);
        if (installer)
            Mor$UNLOCKTHREAD();
    }
    ~TimedThreadLock()
    {
        systemSettings.SetHook(Hook::LockThread, nullptr);
        systemSettings.SetHook(Hook::UnlockThread, nullptr);
        systemSettings.SetHook(Hook::ThreadLocked, nullptr);
        // With no hook left this only moves the count back.
        if (installer == GetCurrentThreadId())
            Mor$LOCKTHREAD();
        mutex = nullptr;
        afterLetGo = nullptr;
    }
    TimedThreadLock(const TimedThreadLock&) = delete;

    // Run by the unlock hook once the lock is let go, on the thread that let it go: the program's code there may unwind
    // the run-time out of the wait that it lets the lock go for.
    static inline std::atomic<void (*)()> afterLetGo = nullptr;

    static inline std::atomic<int> givenUp = 0;
    // How many times a thread found the lock left by a thread that ended holding it, in this installation: a thread of
    // the library that took the lock back and ended without letting it go, unless the test ends one so on purpose.
    static inline std::atomic<int> abandoned = 0;
    // How many threads are in the lock hook, about to wait for the lock or waiting.
    static inline std::atomic<int> waiting = 0;

    static void ResetCounts()
    {
        givenUp = 0;
        abandoned = 0;
    }

private:
    static void Lock()
    {
        // A hook called as the installation ends has nothing to take.
        const HANDLE lock = mutex;
        if (!lock)
            return;
        ++waiting;
        const DWORD end = WaitForSingleObject(lock, limit);
        --waiting;
        // A thread that ended holding the lock leaves it to the waiter, which holds it then as it would otherwise.
        const bool held = end == WAIT_OBJECT_0 || end == WAIT_ABANDONED;
        if (lock != mutex) {
            // Waited for in an earlier installation: that one is over.
            if (held)
                ReleaseMutex(lock);
            return;
        }
        if (!held) {
            ++givenUp;
            return;
        }
        owner = GetCurrentThreadId();
        if (end == WAIT_ABANDONED)
            ++abandoned;
        // Left so, the lock is held once, however deep its last holder was.
        depth = end == WAIT_ABANDONED ? 1 : depth + 1;
    }
    // Lets go the lock of this installation: a holder of an earlier one is never its owner, since each sets it to 0.
    static void Unlock()
    {
        if (owner != GetCurrentThreadId())
            return;
        if (--depth == 0)
            owner = 0;
        ReleaseMutex(mutex);
        if (const auto then = afterLetGo.load())
            then();
    }
    static int Held() { return owner == GetCurrentThreadId() ? 1 : 0; }

    static inline std::atomic<HANDLE> mutex = nullptr;
    static inline std::atomic<DWORD> owner = 0;
    static inline int depth = 0;
    // The thread whose count the installation moved, or 0.
    const DWORD installer;
};

// A holder of a lock that lets the program's thread lock go in a wait and takes it back before it lets the lock go, and
// a thread that takes the thread lock meanwhile and then waits for the lock, with a TimedThreadLock installed: the
// waiter must let the thread lock go while it waits, and have it again once it holds the lock. One that kept it would
// keep it from the holder, until the holder gave up waiting for it.
inline void ExpectAWaiterToLetTheThreadLockGoToAHolderThatTakesItBack(const std::function<void()>& take,
                                                                      const std::function<void()>& release)
{
    TimedThreadLock::ResetCounts();
    const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> threadLockTaken{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> heldBoth = false;
    const TestThread holder{[&] {
        Mor$LOCKTHREAD();
        take();
        SetEvent(holding.get());
        // As the library's waits let the thread lock go and take it back.
        Mor$UNLOCKTHREAD();
        WaitForSingleObject(goOn.get(), 3 * hangBound);
        Mor$LOCKTHREAD();
        Mor$UNLOCKTHREAD();
        release();
    }};
    const TestThread waiter{[&] {
        WaitForSingleObject(holding.get(), hangBound);
        // Had once the holder waits.
        Mor$LOCKTHREAD();
        SetEvent(threadLockTaken.get());
        take();
        heldBoth = Mor$THREADLOCKED() != 0;
        release();
        Mor$UNLOCKTHREAD();
    }};
    EXPECT_EQ(WaitForSingleObject(threadLockTaken.get(), 2 * hangBound), WAIT_OBJECT_0);
    SetEvent(goOn.get());
    // Past the bound at which a thread gives up waiting for the thread lock, which ends a hang.
    EXPECT_TRUE(holder.EndsWithin(3 * hangBound));
    EXPECT_TRUE(waiter.EndsWithin(3 * hangBound));
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the waiter kept the thread lock from the holder";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
    EXPECT_TRUE(heldBoth) << "the waiter did not take the thread lock back";
}

// The hooks of a program whose code unwinds the run-time out of a wait, as the run-time lets the thread lock go for it:
// they raise `code` once, on the thread that Arm was last called on, which alone holds the lock meanwhile.
struct RaisingThreadLockHooks {
    static void Install(int code)
    {
        raised = code;
        systemSettings.SetHook(Hook::ThreadLocked,
                               reinterpret_cast<void*>(+[] { return armed == GetCurrentThreadId() ? 1 : 0; }));
        systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] {}));
        systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(+[] {
                                   DWORD self = GetCurrentThreadId();
                                   if (armed.compare_exchange_strong(self, 0))
                                       RaiseLong(raised);
                               }));
    }
    static void Arm() { armed = GetCurrentThreadId(); }
    static void Remove()
    {
        armed = 0;
        for (const Hook hook : {Hook::ThreadLocked, Hook::LockThread, Hook::UnlockThread})
            systemSettings.SetHook(hook, nullptr);
    }

    static inline std::atomic<DWORD> armed = 0;
    static inline std::atomic<int> raised = 0;
};
