// Threads for tests, and waiting for what they do.
#pragma once

#include "foundation/support/owned.h"

#include <functional>

// A plain Windows thread. The destructor waits until it has ended, the loader's notifications included.
class TestThread {
public:
    explicit TestThread(std::function<void()> work)
        : work{std::move(work)}, thread{CreateThread(nullptr, 0, Run, this, 0, nullptr)}
    {
    }

    TestThread(const TestThread&) = delete;
    ~TestThread() { WaitForSingleObject(thread.get(), INFINITE); }

    bool EndsWithin(DWORD milliseconds) const { return WaitForSingleObject(thread.get(), milliseconds) == 0; }

private:
    static DWORD WINAPI Run(void* self)
    {
        static_cast<TestThread*>(self)->work();
        return 0;
    }

    std::function<void()> work;
    Owned<HANDLE> thread;
};

// A bound against a hang only, for a wait for another thread or for the system's own work: a wait that passes it has
// failed however busy the machine is. A test waits for the thing itself or for an event, never for a time that is
// meant to be long enough; a shorter limit only checks that something does not happen, which a busy machine can make
// weaker but never makes fail.
constexpr DWORD hangBound = 30000;

// Whether the condition comes true, looking every millisecond; false once the limit has passed.
inline bool Eventually(const std::function<bool()>& condition, DWORD limit = hangBound)
{
    for (const DWORD start = GetTickCount(); !condition(); Sleep(1)) {
        if (GetTickCount() - start > limit)
            return false;
    }
    return true;
}

// The system's loader lock, which a thread holds while it begins or ends and the loaded DLLs are told of it.
class LoaderLock {
public:
    LoaderLock() : lock{Function<Lock>("LdrLockLoaderLock")}, unlock{Function<Unlock>("LdrUnlockLoaderLock")} {}
    bool Found() const { return lock && unlock; }

    // Takes the lock on this thread, sets `locked`, and holds the lock until `until` is set or the bound against a
    // hang passes; answers what that wait saw.
    DWORD HoldUntil(HANDLE locked, HANDLE until) const
    {
        ULONG_PTR cookie = 0;
        lock(0, nullptr, &cookie);
        SetEvent(locked);
        const DWORD saw = WaitForSingleObject(until, hangBound);
        unlock(0, cookie);
        return saw;
    }

    // Takes the lock on this thread and never lets it go (a thread that ends the process while it holds it).
    void Keep() const
    {
        ULONG_PTR cookie = 0;
        lock(0, nullptr, &cookie);
    }

    // Whether another thread holds the lock now, asked without waiting for it.
    bool HeldByAnother() const
    {
        constexpr ULONG tryOnly = 2;
        constexpr ULONG taken = 1;
        ULONG disposition = 0;
        ULONG_PTR cookie = 0;
        if (lock(tryOnly, &disposition, &cookie) != 0)
            return false;
        if (disposition == taken)
            unlock(0, cookie);
        return disposition != taken;
    }

private:
    using Lock = LONG(NTAPI*)(ULONG, ULONG*, ULONG_PTR*);
    using Unlock = LONG(NTAPI*)(ULONG, ULONG_PTR);
    template <typename Pointer>
    static Pointer Function(const char* name)
    {
        return reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
    }

    Lock lock;
    Unlock unlock;
};
