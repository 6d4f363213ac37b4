// Which threads a halt must not stop where they are: those taking, holding or letting go the text layout lock, each
// marked in its own record, however many there are.
#include "foundation/os/text_layout_lock.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_record.h"
#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {

std::atomic<DWORD> holder;
// Manual events, set by each run of the test and reset as the next begins: a run that found them set would read the
// records of threads that had already gone.
Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
Owned<HANDLE> released{CreateEventA(nullptr, TRUE, FALSE, nullptr)};

// Runs before any frame's handler, while the faulting layout still holds the lock.
LONG CALLBACK HoldTheFaultingLayout(EXCEPTION_POINTERS* pointers)
{
    if (GetCurrentThreadId() == holder && pointers->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        SetEvent(holding.get());
        WaitForSingleObject(released.get(), hangBound);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// A thread of the language's, which a halt may stop.
THREAD* OwnRecord()
{
    AttachThreadToMorvane(false);
    return ThreadSlot::Get();
}

TEST(LayoutMarks, TellTheThreadsAtTheLockFromTheOthersHoweverManyThereAre)
{
    // As the system's controls measure text, read once the library has diverted it.
    const auto measure = ImportedFunction<decltype(&GetTextExtentPoint32W)>("user32.dll", "GetTextExtentPoint32W");
    ASSERT_NE(measure, nullptr);
    ResetEvent(holding.get());
    ResetEvent(released.get());
    const std::unique_ptr<void, decltype(&RemoveVectoredExceptionHandler)> handler{
        AddVectoredExceptionHandler(1, HoldTheFaultingLayout), &RemoveVectoredExceptionHandler};

    std::atomic<THREAD*> holderRecord = nullptr;
    std::optional<DWORD> fault;
    TestThread faulting{[&] {
        holderRecord = OwnRecord();
        holder = GetCurrentThreadId();
        const HDC dc = CreateCompatibleDC(nullptr);
        fault = RaisedException([&] { measure(dc, L"abc", 3, reinterpret_cast<SIZE*>(8)); });
        DeleteDC(dc);
    }};
    ASSERT_EQ(WaitForSingleObject(holding.get(), hangBound), WAIT_OBJECT_0);

    // More threads wait for the lock than a list of fixed size would hold.
    constexpr int waiting = 40;
    std::vector<std::atomic<THREAD*>> records(waiting);
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int i = 0; i < waiting; ++i)
        threads.push_back(std::make_unique<TestThread>([&, i] {
            records[i] = OwnRecord();
            const HDC dc = CreateCompatibleDC(nullptr);
            SIZE size;
            measure(dc, L"abc", 3, &size);
            DeleteDC(dc);
        }));
    std::atomic<THREAD*> idleRecord = nullptr;
    TestThread idle{[&] {
        idleRecord = OwnRecord();
        WaitForSingleObject(released.get(), hangBound);
    }};

    const auto atTheLock = [&](const std::atomic<THREAD*>& record) { return record && IsInLayout(*record); };
    EXPECT_TRUE(Eventually([&] { return std::all_of(records.begin(), records.end(), atTheLock); }));
    EXPECT_TRUE(atTheLock(holderRecord));
    ASSERT_TRUE(Eventually([&] { return idleRecord != nullptr; }));
    EXPECT_FALSE(IsInLayout(*idleRecord));

    SetEvent(released.get());
    for (const auto& thread : threads)
        EXPECT_TRUE(thread->EndsWithin(hangBound));
    EXPECT_TRUE(faulting.EndsWithin(hangBound));
    EXPECT_EQ(fault, EXCEPTION_ACCESS_VIOLATION);
}

} // namespace
