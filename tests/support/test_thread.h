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

// Whether the condition comes true within the time limit.
inline bool Eventually(const std::function<bool()>& condition, DWORD limit = 20000)
{
    for (const DWORD start = GetTickCount(); !condition(); Sleep(1)) {
        if (GetTickCount() - start > limit)
            return false;
    }
    return true;
}
