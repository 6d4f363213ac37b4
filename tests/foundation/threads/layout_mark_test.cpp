// Which threads a halt or SUSPEND must not stop where they are: those taking, holding or letting go the text layout
// lock, each marked in its own record, however many there are.
#include "foundation/errors/unwinding.h"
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

// As the system's controls measure text, read once the library has diverted it.
decltype(&GetTextExtentPoint32W) Measure()
{
    static const auto measure =
        ImportedFunction<decltype(&GetTextExtentPoint32W)>("user32.dll", "GetTextExtentPoint32W");
    return measure;
}

void MeasureText(HDC dc)
{
    SIZE size;
    Measure()(dc, L"abc", 3, &size);
}

// A device context of the thread's own. The system may keep its own lock while it makes or deletes one; a thread that
// SUSPEND stops there, as it may wherever the thread holds no layout, would keep the others' drawing waiting.
struct OwnDc {
    OwnDc() : dc{CreateCompatibleDC(nullptr)} {}
    ~OwnDc() { DeleteDC(dc); }
    const HDC dc;
};

bool AtTheLock(const std::atomic<THREAD*>& record)
{
    return record && IsInLayout(*record);
}

// A thread of the language's that holds the layout lock, inside a layout that faults, until it is let go.
class HeldLayout {
public:
    ~HeldLayout() { LetGo(); }

    bool Holds() const { return WaitForSingleObject(holding.get(), hangBound) == WAIT_OBJECT_0; }
    void LetGo() const { SetEvent(released.get()); }
    bool Ends() const { return faulting.EndsWithin(hangBound); }

    std::atomic<THREAD*> record = nullptr;
    std::optional<DWORD> fault;

private:
    static bool ResetEvents() { return ResetEvent(holding.get()) && ResetEvent(released.get()); }

    // In this order: the events are reset before the thread can set them.
    const bool reset = ResetEvents();
    const std::unique_ptr<void, decltype(&RemoveVectoredExceptionHandler)> handler{
        AddVectoredExceptionHandler(1, HoldTheFaultingLayout), &RemoveVectoredExceptionHandler};
    TestThread faulting{[this] {
        record = OwnRecord();
        holder = GetCurrentThreadId();
        const OwnDc own;
        fault = RaisedException([&] { Measure()(own.dc, L"abc", 3, reinterpret_cast<SIZE*>(8)); });
    }};
};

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
        WaitForSingleObject(released.get(), hangBound);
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
