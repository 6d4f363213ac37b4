// Which threads a halt or SUSPEND must not stop where they are: those taking, holding or letting go the text layout
// lock, each marked in its own record, however many there are.
#include "foundation/errors/unwinding.h"
#include "support/held_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {

TEST(LayoutMarks, TellTheThreadsAtTheLockFromTheOthersHoweverManyThereAre)
{
    ASSERT_NE(Measure(), nullptr);
    HeldLayout held;
    ASSERT_TRUE(held.Holds());

    // More threads wait for the lock than a list of fixed size would hold.
    constexpr int waiting = 40;
    std::vector<std::atomic<THREAD*>> records(waiting);
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int i = 0; i < waiting; ++i)
        threads.push_back(std::make_unique<TestThread>([&, i] {
            records[i] = OwnRecord();
            const OwnDc own;
            MeasureText(own.dc);
        }));
    std::atomic<THREAD*> idleRecord = nullptr;
    TestThread idle{[&] {
        idleRecord = OwnRecord();
        WaitForSingleObject(held_layout::released.get(), hangBound);
    }};

    EXPECT_TRUE(Eventually([&] { return std::all_of(records.begin(), records.end(), AtTheLock); }));
    EXPECT_TRUE(AtTheLock(held.record));
    ASSERT_TRUE(Eventually([&] { return idleRecord != nullptr; }));
    EXPECT_FALSE(IsInLayout(*idleRecord));

    held.LetGo();
    for (const auto& thread : threads)
        EXPECT_TRUE(thread->EndsWithin(hangBound));
    EXPECT_TRUE(held.Ends());
    EXPECT_EQ(held.fault, EXCEPTION_ACCESS_VIOLATION);
}

// Manual events of the suspended thread, reset as each run of the test begins.
Owned<HANDLE> mayMeasure{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
Owned<HANDLE> mayMeasureAgain{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
std::atomic<THREAD*> suspendedRecord;
std::atomic<int> suspendedMeasured;

void MeasureTwiceWhenAllowed()
{
    const OwnDc own;
    suspendedRecord = ThreadSlot::Get();
    WaitForSingleObject(mayMeasure.get(), hangBound);
    MeasureText(own.dc);
    ++suspendedMeasured;
    WaitForSingleObject(mayMeasureAgain.get(), hangBound);
    MeasureText(own.dc);
    ++suspendedMeasured;
}

// SUSPEND takes the lock's turn before it stops a thread. Stopped while it waits for the lock behind the stop, the
// thread would take the wake that the stop's letting go gives, and the thread queued behind it would wait on with the
// lock free; or, caught in the system's list of waiters, it would hang whoever lets the lock go next.
TEST(LayoutMarks, KeepASuspendedThreadOutOfTheLocksQueue)
{
    ASSERT_NE(Measure(), nullptr);
    ResetEvent(mayMeasure.get());
    ResetEvent(mayMeasureAgain.get());
    suspendedRecord = nullptr;
    suspendedMeasured = 0;
    const int number = Mor$START(MeasureTwiceWhenAllowed, 0);
    // However the test ends, the thread is let go and gone before the next test: left waiting, it would keep its
    // record, and its number, from the tests that follow.
    const Finally started{[number] {
        SetEvent(mayMeasure.get());
        SetEvent(mayMeasureAgain.get());
        Mor$RESUME(number);
        static_cast<void>(Eventually([=] { return THREAD::Thread(number - 1) == nullptr; }));
    }};
    Mor$RESUME(number);
    ASSERT_TRUE(Eventually([] { return suspendedRecord != nullptr; }));

    // Each thread is given its record before the stop holds the thread table, which making one takes.
    Owned<HANDLE> behindMayMeasure{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<THREAD*> behindRecord = nullptr;
    TestThread behind{[&] {
        THREAD* const record = OwnRecord();
        const OwnDc own;
        behindRecord = record;
        WaitForSingleObject(behindMayMeasure.get(), hangBound);
        MeasureText(own.dc);
    }};
    ASSERT_TRUE(Eventually([&] { return behindRecord != nullptr; }));
    HeldLayout held;
    ASSERT_TRUE(held.Holds());
    std::atomic<THREAD*> stopperRecord = nullptr;
    std::atomic<int> suspended = -1;
    TestThread stopper{[&] {
        stopperRecord = OwnRecord();
        suspended = Mor$SUSPEND(number, true);
    }};
    // Whatever fails, every thread is let go before the test waits for them to end.
    const Finally letAllGo{[&] {
        held.LetGo();
        SetEvent(mayMeasure.get());
        SetEvent(behindMayMeasure.get());
        SetEvent(mayMeasureAgain.get());
        Mor$RESUME(number);
    }};

    // The stop waits for the lock first, then the thread that it stops, then another.
    ASSERT_TRUE(Eventually([&] { return AtTheLock(stopperRecord); }));
    SetEvent(mayMeasure.get());
    ASSERT_TRUE(Eventually([] { return AtTheLock(suspendedRecord); }));
    SetEvent(behindMayMeasure.get());
    ASSERT_TRUE(Eventually([&] { return AtTheLock(behindRecord); }));

    held.LetGo();
    ASSERT_TRUE(stopper.EndsWithin(hangBound));
    EXPECT_EQ(suspended, 1);
    EXPECT_TRUE(behind.EndsWithin(hangBound));
    EXPECT_FALSE(IsInLayout(*suspendedRecord));
    // Stopped by the system, once: the count before this stop of the test's own.
    EXPECT_EQ(SuspendThread(suspendedRecord.load()->handle), 1u);
    ResumeThread(suspendedRecord.load()->handle);

    Mor$RESUME(number);
    SetEvent(mayMeasureAgain.get());
    EXPECT_TRUE(Eventually([=] { return THREAD::Thread(number - 1) == nullptr; }));
    EXPECT_EQ(suspendedMeasured, 2);
    EXPECT_TRUE(held.Ends());
}

} // namespace
