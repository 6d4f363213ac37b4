// A halt of a thread that waits for another thread: it takes hold at once, in whatever wait the thread is, however
// long that wait would last by itself.
#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "foundation/process/thread_data.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_table.h"
#include "support/import_diversion.h"
#include "support/language_threads.h"
#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace {

// The system's wait that answers messages, as the library calls it. The waiting thread's wait is made endless, as a
// wait with no limit is once it has written its report, and tells as it begins.
std::atomic<DWORD> madeEndless;
const Owned<HANDLE> waitBegun{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const auto systemWait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));

DWORD WINAPI EndlessWait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
{
    if (GetCurrentThreadId() == madeEndless) {
        milliseconds = INFINITE;
        SetEvent(waitBegun.get());
    }
    return systemWait(count, handles, milliseconds, wakeMask, flags);
}

const Owned<HANDLE> neverSet{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
WakeSignal neverNotified;
RankedLock heldByTheTest{LockRank::WindowList, "the test's lock"};

// The thread table is held by the halter as it halts: the halted thread wakes for the halt and not with the table,
// which it would go on holding as it left its body.
struct Wait {
    const char* name;
    void (*wait)();
    bool halterHoldsTheTable;
};

const Wait waits[] = {
    {"ForAHandle", [] { WaitAnsweringSentMessages(neverSet.get(), {.waitingFor = "a handle never set"}); }, false},
    {"ForACondition",
     [] { WaitAnsweringSentMessages(neverNotified, [] { return false; }, {.waitingFor = "a condition never met"}); },
     false},
    {"ForALock",
     [] {
         heldByTheTest.lock();
         heldByTheTest.unlock();
     },
     false},
    {"ForTheThreadTable", [] { const auto table = LockedThreadList(); }, true},
};

std::atomic<THREAD*> waiter;
std::atomic<int> halted;
const Owned<HANDLE> mayWait{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const Owned<HANDLE> haltReturned{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
// Until it is set, a halted thread stays in its unwinding, holding whatever it took along out of its wait.
const Owned<HANDLE> mayEnd{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const Wait* row;

// Once the thread waits; -2 when it never came to its wait.
int HaltTheWaiter()
{
    SetEvent(mayWait.get());
    if (WaitForSingleObject(waitBegun.get(), hangBound) != WAIT_OBJECT_0)
        return -2;
    return StopThreadSafely(waiter, CloseDownMode::StopThread);
}

class HaltedWait : public testing::TestWithParam<Wait> {};

TEST_P(HaltedWait, EndsAtOnceAndLeavesWhatItWaitedFor)
{
    ASSERT_NE(systemWait, nullptr);
    const LibraryImportDiversion endless{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                         reinterpret_cast<void*>(&EndlessWait)};
    ASSERT_TRUE(endless.Diverted());
    for (const HANDLE event : {mayWait.get(), waitBegun.get(), haltReturned.get(), mayEnd.get()})
        ResetEvent(event);
    waiter = nullptr;
    halted = -1;
    row = &GetParam();
    int number = 0;
    {
        const std::lock_guard held{heldByTheTest};
        number = Mor$START(
            [] {
                waiter = CurrentThreadRecord();
                madeEndless = GetCurrentThreadId();
                const Finally staying{[] { WaitForSingleObject(mayEnd.get(), hangBound); }};
                WaitForSingleObject(mayWait.get(), hangBound);
                row->wait();
            },
            0);
        Mor$RESUME(number);
        ASSERT_TRUE(Eventually([] { return waiter != nullptr; }));
        // The halter waits for the halted thread to leave its body; on a hang both are left where they are.
        const int halter = Mor$START(
            [] {
                if (row->halterHoldsTheTable) {
                    const auto table = LockedThreadList();
                    halted = HaltTheWaiter();
                } else {
                    halted = HaltTheWaiter();
                }
                SetEvent(haltReturned.get());
            },
            0);
        Mor$RESUME(halter);
        ASSERT_EQ(WaitForSingleObject(haltReturned.get(), 2 * hangBound), WAIT_OBJECT_0)
            << "the halt did not take hold";
        EXPECT_EQ(halted, 1) << "-2: the thread never waited";
        madeEndless = 0;
    }
    const TestThread other{[] {
        {
            const std::lock_guard lock{heldByTheTest};
        }
        const auto table = LockedThreadList();
    }};
    EXPECT_TRUE(other.EndsWithin(hangBound)) << "the halted thread kept what it waited for";
    SetEvent(mayEnd.get());
    EXPECT_TRUE(Eventually([=] { return !Exists(number); }));
}

// A mutex that comes free as the halted thread runs again, before its wake could be set after that: the thread's wait
// must end for the halt, and leave the mutex to others.
namespace mutex_freed {

std::atomic<DWORD> waiterId;
std::atomic<THREAD*> waiterRecord;
std::atomic<bool> armed;
const Owned<HANDLE> lock{CreateMutexA(nullptr, FALSE, nullptr)};
const Owned<HANDLE> owned{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const Owned<HANDLE> release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const Owned<HANDLE> released{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const auto systemResume = reinterpret_cast<decltype(&ResumeThread)>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ResumeThread")));

// The halter's resumption of the halted thread: the owner frees the mutex as soon as the thread runs again.
DWORD WINAPI ResumeThenFree(HANDLE thread)
{
    const DWORD count = systemResume(thread);
    if (GetThreadId(thread) == waiterId && armed.exchange(false)) {
        SetEvent(release.get());
        WaitForSingleObject(released.get(), hangBound);
    }
    return count;
}

// Whether the thread stands in the system's wait that answers messages, its user-mode registers inside the module of
// that system call.
bool InTheSystemWait(HANDLE thread)
{
    const auto module = GetModuleHandleA("win32u.dll");
    if (!module || SuspendThread(thread) == static_cast<DWORD>(-1))
        return false;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    const bool read = GetThreadContext(thread, &context);
    ResumeThread(thread);
    const auto* header = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        reinterpret_cast<const BYTE*>(module) + reinterpret_cast<const IMAGE_DOS_HEADER*>(module)->e_lfanew);
    const DWORD offset = context.Eip - reinterpret_cast<DWORD>(module);
    return read && offset < header->OptionalHeader.SizeOfImage;
}

} // namespace mutex_freed

TEST(HaltedWait, LeavesAMutexThatCameFreeAsTheThreadRanAgain)
{
    using namespace mutex_freed;
    const LibraryImportDiversion diverted{"kernel32.dll", "ResumeThread", reinterpret_cast<void*>(&ResumeThenFree)};
    ASSERT_TRUE(diverted.Diverted());
    for (const HANDLE event : {owned.get(), release.get(), released.get(), mayEnd.get()})
        ResetEvent(event);
    waiterId = 0;
    waiterRecord = nullptr;
    const TestThread owner{[] {
        WaitForSingleObject(lock.get(), INFINITE);
        SetEvent(owned.get());
        WaitForSingleObject(release.get(), 3 * hangBound);
        ReleaseMutex(lock.get());
        SetEvent(released.get());
    }};
    ASSERT_EQ(WaitForSingleObject(owned.get(), hangBound), WAIT_OBJECT_0);
    const int number = Mor$START(
        [] {
            waiterId = GetCurrentThreadId();
            waiterRecord = CurrentThreadRecord();
            const Finally staying{[] { WaitForSingleObject(mayEnd.get(), 3 * hangBound); }};
            WaitAnsweringSentMessages(lock.get(), {.waitingFor = "a mutex of another thread"});
        },
        0);
    Mor$RESUME(number);
    ASSERT_TRUE(Eventually([] { return waiterRecord != nullptr; }));
    ASSERT_TRUE(Eventually([] { return InTheSystemWait(waiterRecord.load()->handle); })) << "never waited";
    armed = true;
    EXPECT_EQ(StopThreadSafely(waiterRecord, CloseDownMode::StopThread), 1);
    EXPECT_FALSE(armed) << "the halt never resumed the thread";
    ASSERT_EQ(WaitForSingleObject(released.get(), hangBound), WAIT_OBJECT_0);
    const TestThread other{[] {
        if (WaitForSingleObject(lock.get(), hangBound) == WAIT_OBJECT_0)
            ReleaseMutex(lock.get());
        else
            ADD_FAILURE() << "the halted thread took the mutex along";
    }};
    EXPECT_TRUE(other.EndsWithin(2 * hangBound));
    SetEvent(mayEnd.get());
    EXPECT_TRUE(Eventually([=] { return !Exists(number); }));
}

// A library let go while a thread of the program runs on deletes that thread's THREAD variables from the thread that
// lets it go, the thread's halt wake among them, while the thread may be waiting on it.
namespace deleted_under_a_wait {

std::atomic<DWORD> waiterId;
std::atomic<THREAD*> waiterRecord;
std::atomic<HWND> waiterWindow;
std::atomic<int> systemWaits;
std::atomic<DWORD> handlesOfTheFirst;
std::atomic<WaitEnd> answer;
const Owned<HANDLE> awaited{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const Owned<HANDLE> answered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
// Set as each of the waiter's system waits begins.
const Owned<HANDLE> lookBegun{CreateEventA(nullptr, FALSE, FALSE, nullptr)};

DWORD WINAPI NotedWait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
{
    if (GetCurrentThreadId() == waiterId) {
        if (systemWaits++ == 0)
            handlesOfTheFirst = count;
        SetEvent(lookBegun.get());
    }
    return systemWait(count, handles, milliseconds, wakeMask, flags);
}

} // namespace deleted_under_a_wait

// The wait goes on with its wake open, and ends when what it waits for comes. With the wake closed under it, its next
// look, after the message that it answers, found the handle gone and answered Failed, or found its number given to
// the object made meanwhile, signalled, and took that for a wake again and again.
TEST(HaltWake, StaysOpenForAWaitOnItWhenAnotherThreadDeletesTheWaitersThreadVariables)
{
    using namespace deleted_under_a_wait;
    ASSERT_NE(systemWait, nullptr);
    const LibraryImportDiversion noted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                       reinterpret_cast<void*>(&NotedWait)};
    ASSERT_TRUE(noted.Diverted());
    for (const HANDLE event : {awaited.get(), answered.get(), lookBegun.get()})
        ResetEvent(event);
    waiterId = 0;
    waiterRecord = nullptr;
    waiterWindow = nullptr;
    systemWaits = 0;
    answer = WaitEnd::LimitReached;
    const int number = Mor$START(
        [] {
            const Owned<HWND> window{
                CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
            waiterWindow = window.get();
            waiterRecord = CurrentThreadRecord();
            waiterId = GetCurrentThreadId();
            answer = WaitAnsweringSentMessages(awaited.get(), {.waitingFor = "the test's event"});
            SetEvent(answered.get());
        },
        0);
    Mor$RESUME(number);
    ASSERT_EQ(WaitForSingleObject(lookBegun.get(), hangBound), WAIT_OBJECT_0) << "the thread never waited";
    ASSERT_EQ(handlesOfTheFirst, 2u) << "the thread waited without a halt wake";

    // As the library's end does it for each thread but its own.
    THREAD& waiter = *waiterRecord;
    {
        ExceptionReport* const report = waiter.currentReport;
        const auto acting = ActingAs(waiter);
        TerminateForThread(LibraryModule(), waiter);
        waiter.currentReport = report;
    }
    const Owned<HANDLE> madeMeanwhile{CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(waiterWindow, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &result))
        << "the waiter did not answer";
    ASSERT_EQ(WaitForSingleObject(lookBegun.get(), hangBound), WAIT_OBJECT_0) << "the wait did not look again";
    SetEvent(awaited.get());
    ASSERT_EQ(WaitForSingleObject(answered.get(), 2 * hangBound), WAIT_OBJECT_0) << "the wait never ended";
    EXPECT_EQ(answer.load(), WaitEnd::Done);
    EXPECT_TRUE(Eventually([=] { return !Exists(number); }));
}

// A thread that acts as another, as the library's end does for each thread but its own, waits with no halt wake but
// its own. It once took the other thread's: a halt of that thread woke this wait, and the other thread's own wait
// missed it.
namespace acting_as_another {

std::atomic<DWORD> actorId;
std::atomic<HANDLE> othersWake;
std::atomic<bool> tookOthersWake;
const Owned<HANDLE> lookBegun{CreateEventA(nullptr, FALSE, FALSE, nullptr)};

DWORD WINAPI NotedWait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
{
    if (GetCurrentThreadId() == actorId) {
        if (std::find(handles, handles + count, othersWake.load()) != handles + count)
            tookOthersWake = true;
        SetEvent(lookBegun.get());
    }
    return systemWait(count, handles, milliseconds, wakeMask, flags);
}

} // namespace acting_as_another

TEST(HaltWake, IsNotTakenByAThreadThatActsAsItsThread)
{
    using namespace acting_as_another;
    ASSERT_NE(systemWait, nullptr);
    const LibraryImportDiversion noted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                       reinterpret_cast<void*>(&NotedWait)};
    ASSERT_TRUE(noted.Diverted());
    actorId = 0;
    othersWake = nullptr;
    tookOthersWake = false;
    static std::atomic<THREAD*> record;
    static const Owned<HANDLE> known{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static const Owned<HANDLE> release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ResetEvent(known.get());
    ResetEvent(release.get());
    const int number = Mor$START(
        [] {
            CountedEvent* const wake = UseHaltWakeOfThisThread();
            othersWake = wake ? wake->Event() : nullptr;
            if (wake)
                wake->LetGo();
            record = CurrentThreadRecord();
            SetEvent(known.get());
            WaitForSingleObject(release.get(), INFINITE);
        },
        0);
    Mor$RESUME(number);
    ASSERT_EQ(WaitForSingleObject(known.get(), hangBound), WAIT_OBJECT_0) << "the thread never ran";
    const Finally released{[] { SetEvent(release.get()); }};
    ASSERT_NE(othersWake.load(), nullptr) << "the thread has no halt wake";

    const Owned<HANDLE> awaited{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    WaitEnd end = WaitEnd::LimitReached;
    {
        const TestThread actor{[&] {
            actorId = GetCurrentThreadId();
            const auto acting = ActingAs(*record);
            end = WaitAnsweringSentMessages(awaited.get(), {.waitingFor = "the test's event"});
        }};
        EXPECT_EQ(WaitForSingleObject(lookBegun.get(), hangBound), WAIT_OBJECT_0) << "the actor never waited";
        SetEvent(awaited.get());
    }
    EXPECT_EQ(end, WaitEnd::Done);
    EXPECT_FALSE(tookOthersWake) << "the actor's wait took the other thread's halt wake";
    SetEvent(release.get());
    EXPECT_TRUE(Eventually([=] { return !Exists(number); }));
}

INSTANTIATE_TEST_SUITE_P(Waits, HaltedWait, testing::ValuesIn(waits),
                         [](const testing::TestParamInfo<Wait>& info) { return std::string{info.param.name}; });

} // namespace
