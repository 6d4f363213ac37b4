#include "support/call_hold.h"
#include "support/slots.h"
#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/sync.h>

#include <gtest/gtest.h>

namespace {

template <typename Object>
using SyncPtr = std::unique_ptr<Object, DestroySyncObject>;

// A pause that checks that a thread stays held, since no event shows that it does: a busy machine can make the check
// weaker, never make it fail.
constexpr DWORD aMoment = 150;

TEST(Semaphores, HaveTheirCountsNormalised)
{
    const struct {
        int initial, maximum, available, capacity;
    } cases[] = {{5, 3, 5, 5}, {0, 0, 0, 1}, {-2, 3, 0, 3}};
    for (const auto& [initial, maximum, available, capacity] : cases) {
        const SyncPtr<IWaitableSyncObject> semaphore{NewSemaphore(initial, maximum)};
        const auto drain = [&] {
            int count = 0;
            while (semaphore->TryWait(0) == WaitResult::Signalled)
                ++count;
            return count;
        };
        EXPECT_EQ(drain(), available);
        for (int count = 0; count < 10; ++count)
            semaphore->Release();
        EXPECT_EQ(drain(), capacity);
    }
}

TEST(Semaphores, AnswerBySlot)
{
    IWaitableSyncObject* semaphore = NewSemaphore(0, 5);
    CallSlot<void>(semaphore, 1);
    CallSlot<void>(semaphore, 4, 2);
    EXPECT_EQ(CallSlot<int>(semaphore, 0), 0);
    EXPECT_EQ(WaitForSingleObject(CallSlot<HANDLE>(semaphore, 5), 0), WAIT_OBJECT_0);
    EXPECT_EQ(CallSlot<int>(semaphore, 3, 0), 0);
    EXPECT_EQ(CallSlot<int>(semaphore, 3, 0), 1);
    CallSlot<void>(semaphore, 2);
}

TEST(NamedObjects, AreCreatedOnceAndOpenedByName)
{
    DWORD error = 1;
    EXPECT_EQ(GetProcessMutex("ledger", &error), nullptr);
    EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});
    Push("ledger");
    const SyncPtr<IWaitableSyncObject> mutex{NewProcessMutexMor(true, &error)};
    EXPECT_EQ(error, 0u);
    const SyncPtr<IWaitableSyncObject> again{NewProcessMutex("ledger", false, &error)};
    EXPECT_EQ(error, DWORD{ERROR_ALREADY_EXISTS});
    EXPECT_EQ(NewProcessSemaphore("ledger", 0, 1, nullptr), nullptr);
    Push("missing", "ledger");
    const SyncPtr<IWaitableSyncObject> named{GetProcessMutexMor(&error)};
    EXPECT_NE(named, nullptr);
    EXPECT_EQ(GetProcessMutexMor(&error), nullptr);
    EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});

    mutex->Wait();
    TestThread{[&] { EXPECT_EQ(again->TryWait(1), WaitResult::TimedOut); }};
    mutex->ReleaseCount(2);
    TestThread{[&] { EXPECT_EQ(again->TryWait(1), WaitResult::Signalled); }};
    EXPECT_EQ(mutex->Wait(), WaitResult::Abandoned);

    Push("seats", "seats");
    const SyncPtr<IWaitableSyncObject> seats{NewProcessSemaphoreMor(1, 1, nullptr)};
    const SyncPtr<IWaitableSyncObject> opened{GetProcessSemaphoreMor(nullptr)};
    EXPECT_EQ(opened->Wait(), WaitResult::Signalled);
    EXPECT_EQ(seats->TryWait(0), WaitResult::TimedOut);
}

TEST(Waits, AnswerSentMessagesAndLeavePostedOnes)
{
    const Owned<HWND> window{CreateWindowA("STATIC", "text", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    Semaphore semaphore{0, 1};
    const TestThread sender{[&] {
        PostMessageA(window.get(), WM_APP, 0, 0);
        EXPECT_EQ(SendMessageA(window.get(), WM_GETTEXTLENGTH, 0, 0), 4);
        semaphore.release(1);
    }};
    EXPECT_EQ(semaphore.wait(hangBound), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore.wait(1), DWORD{WAIT_TIMEOUT});
    MSG message;
    EXPECT_TRUE(PeekMessageA(&message, window.get(), WM_APP, WM_APP, PM_REMOVE));
}

TEST(ReaderWriterLocks, WithWritersFirstQueueReadersBehindAWaitingWriter)
{
    const SyncPtr<IReaderWriterLock> lock{NewReaderWriterLock(true)};
    lock->ReadLock()->Wait();
    // The readers come only once the writer waits: before, they would go in ahead of it by right.
    const WaitWatch writerWaits;
    ASSERT_TRUE(writerWaits.Diverted());
    const TestThread writer{[&] {
        writerWaits.Arm();
        lock->WriteLock()->Wait();
    }};
    EXPECT_TRUE(Eventually([&] { return writerWaits.Waited(); }));
    EXPECT_FALSE(writer.EndsWithin(aMoment));
    const TestThread first{[&] { lock->ReadLock()->Wait(); }};
    const TestThread second{[&] { lock->ReadLock()->Wait(); }};
    EXPECT_FALSE(first.EndsWithin(aMoment));

    lock->ReadLock()->Release();
    EXPECT_TRUE(writer.EndsWithin(hangBound));
    EXPECT_FALSE(second.EndsWithin(aMoment));
    lock->WriteLock()->Release();
    EXPECT_TRUE(first.EndsWithin(hangBound) && second.EndsWithin(hangBound));
}

TEST(ReaderWriterLocks, WithoutAreFreedByTheLastReaderAndReenteredByTheWriter)
{
    const SyncPtr<IReaderWriterLock> lock{NewReaderWriterLock(false)};
    ISyncObject& read = *lock->ReadLock();
    ISyncObject& write = *lock->WriteLock();
    read.Wait();
    const TestThread writer{[&] {
        for (ISyncObject* side : {&write, &read, &write})
            side->Wait();
        for (ISyncObject* side : {&write, &write})
            side->Release();
    }};
    EXPECT_FALSE(writer.EndsWithin(aMoment));
    TestThread{[&] { read.Wait(); }};
    read.Release();
    EXPECT_FALSE(writer.EndsWithin(aMoment));
    TestThread{[&] { read.Release(); }};
    EXPECT_TRUE(writer.EndsWithin(hangBound));

    const TestThread next{[&] { write.Wait(); }};
    EXPECT_FALSE(next.EndsWithin(aMoment));
    read.Release();
    EXPECT_TRUE(next.EndsWithin(hangBound));
}

TEST(ReadWriteLockClass, AWritersOwnReadLocksLetNobodyInLater)
{
    ReadWriteLock lock;
    lock.lockWrite();
    lock.lockRead();
    lock.lockRead();
    lock.unlockWrite();
    const TestThread writer{[&] { lock.lockWrite(); }};
    lock.unlockRead();
    EXPECT_FALSE(writer.EndsWithin(aMoment));
    lock.unlockRead();
    EXPECT_TRUE(writer.EndsWithin(hangBound));

    const TestThread reader{[&] { lock.lockRead(); }};
    EXPECT_FALSE(reader.EndsWithin(aMoment));
    lock.unlockWrite();
    EXPECT_TRUE(reader.EndsWithin(hangBound));
}

} // namespace
