// The count of busy heap blocks that tests compare before and after their work must not catch another thread of the
// process halfway through its start, when it allocates for itself.
#include "support/heap_blocks.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace {

constexpr DWORD startDelay = 200;

DWORD WINAPI WaitForTheEnd(void* end)
{
    WaitForSingleObject(end, INFINITE);
    return 0;
}

TEST(HeapBlocks, CountsOnlyOnceAThreadThatIsStartingHasStarted)
{
    const Owned<HANDLE> end{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> thread{CreateThread(nullptr, 0, WaitForTheEnd, end.get(), CREATE_SUSPENDED, nullptr)};
    std::atomic<bool> resumed = false;
    const TestThread starter{[&] {
        Sleep(startDelay);
        resumed = true;
        ResumeThread(thread.get());
        WaitForSingleObject(end.get(), INFINITE);
    }};

    const int blocks = HeapBlocks();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(HeapBlocks(), blocks);

    SetEvent(end.get());
    WaitForSingleObject(thread.get(), INFINITE);
}

} // namespace
