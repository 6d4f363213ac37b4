// Waiting for another thread while answering what it sends.
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_life.h"
#include "support/caught_diagnostics.h"
#include "support/program_thread_lock.h"
#include "support/run_files.h"
#include "support/test_thread.h"

#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window of the test's thread that other threads send to.
struct SentTo {
    Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};

    std::string Text() const
    {
        char text[64] = "";
        GetWindowTextA(window.get(), text, sizeof text);
        return text;
    }
};

Owned<HANDLE> NewEvent()
{
    return Owned<HANDLE>{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
}

TEST(CrossThreadWait, AnswersWhatTheAwaitedThreadSendsFirst)
{
    const SentTo sentTo;
    const Owned<HANDLE> done = NewEvent();
    const TestThread other{[&] {
        SendMessageA(sentTo.window.get(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("answered"));
        SetEvent(done.get());
    }};
    EXPECT_EQ(WaitAnsweringSentMessages(done.get(), {.limit = hangBound}), WaitEnd::Done);
    EXPECT_EQ(sentTo.Text(), "answered");
}

// A wait that lets the program's thread lock go lets it go once, for the whole wait, and takes it back at its end. A
// wake whose condition is still false leaves the lock with the thread that took it meanwhile, and the waiter goes on
// looking at its condition and answering what that thread sends it; taking the lock back there, it would wait in the
// program's hook and answer nothing.
TEST(CrossThreadWait, LetsTheProgramsThreadLockGoOnceForTheWholeWait)
{
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    WakeSignal signal;
    std::atomic<bool> over = false;
    std::atomic<int> looks = 0;
    std::atomic<HWND> window = nullptr;
    std::string answered;
    const TestThread waiter{[&] {
        Mor$LOCKTHREAD();
        const SentTo sentTo;
        window = sentTo.window.get();
        WaitAnsweringSentMessages(signal,
                                  [&] {
                                      ++looks;
                                      return over.load();
                                  },
                                  {.letThreadLockGo = true});
        answered = sentTo.Text();
        Mor$UNLOCKTHREAD();
    }};
    ASSERT_TRUE(Eventually([&] { return window.load() != nullptr; }));
    // Had once the waiter has let it go.
    Mor$LOCKTHREAD();
    const int looksBefore = looks;
    signal.Notify();
    EXPECT_TRUE(Eventually([&] { return looks > looksBefore; })) << "the waiter did not look again";
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("answered"), SMTO_NORMAL, hangBound,
                                  &result),
              0);
    over = true;
    signal.Notify();
    Mor$UNLOCKTHREAD();
    ASSERT_TRUE(waiter.EndsWithin(2 * hangBound));
    EXPECT_EQ(answered, "answered");
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the waiter took the lock back in the middle of its wait";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
}

// The program's lock of the tests, installed again by each test that needs it. A thread of an earlier test may take
// it through that test's hooks and find them gone when it lets it go (a window's thread ends its loop, which takes the
// lock back, as its test ends), and may go on or end so; a thread of this test may end holding it. None of them keeps
// a thread of the next test, or of this one, waiting until it gives up.
TEST(TimedThreadLock, IsKeptFromNoThreadByAHoldThatWasNeverLetGo)
{
    // Two threads in turn take the lock and let it go; the first of them finds it left by a thread that ended holding
    // it, or not.
    const auto takenInTurn = [](int abandonedTakes) {
        TimedThreadLock::ResetCounts();
        for (int taker = 0; taker < 2; ++taker) {
            const TestThread taking{[] {
                Mor$LOCKTHREAD();
                Mor$UNLOCKTHREAD();
            }};
            // Past the bound at which a thread gives up waiting for the lock.
            EXPECT_TRUE(taking.EndsWithin(2 * hangBound));
        }
        return TimedThreadLock::givenUp.load() == 0 && TimedThreadLock::abandoned.load() == abandonedTakes;
    };
    const Owned<HANDLE> taken = NewEvent();
    const Owned<HANDLE> letGo = NewEvent();
    const auto earlierTestsThread = [&] {
        auto thread = std::make_unique<TestThread>([&] {
            Mor$LOCKTHREAD();
            SetEvent(taken.get());
            WaitForSingleObject(letGo.get(), 3 * hangBound);
            Mor$UNLOCKTHREAD();
        });
        EXPECT_EQ(WaitForSingleObject(taken.get(), hangBound), WAIT_OBJECT_0);
        return thread;
    };
    const auto endIt = [&](std::unique_ptr<TestThread>& thread) {
        SetEvent(letGo.get());
        thread.reset();
        ResetEvent(taken.get());
        ResetEvent(letGo.get());
    };

    std::unique_ptr<TestThread> earlier;
    {
        const TimedThreadLock earlierTestsLock;
        earlier = earlierTestsThread();
    }
    endIt(earlier);
    {
        const TimedThreadLock programLock;
        EXPECT_TRUE(takenInTurn(0)) << "an earlier test's thread let the lock go between the tests and ended";
    }

    {
        const TimedThreadLock earlierTestsLock;
        earlier = earlierTestsThread();
    }
    {
        const TimedThreadLock programLock;
        EXPECT_TRUE(takenInTurn(0)) << "an earlier test's thread holds the lock still";
        endIt(earlier);
    }

    const TimedThreadLock programLock;
    TestThread{[] { Mor$LOCKTHREAD(); }};
    EXPECT_TRUE(takenInTurn(1)) << "a thread of this test ended holding the lock";
}

TEST(CrossThreadWait, EndsAtItsLimitAndReportsWhatItWaitedFor)
{
    const Owned<HANDLE> never = NewEvent();
    const SentTo sentTo;
    CaughtDiagnostics log{"limit.log"};
    // Messages answered along the way do not start the limit afresh: they come until the wait has ended, so a wait
    // that counted from the last one would end only when the sender gives up.
    std::atomic<bool> ended = false;
    const Owned<HANDLE> senderDone = NewEvent();
    const TestThread other{[&] {
        for (const DWORD start = GetTickCount(); !ended && GetTickCount() - start < hangBound; Sleep(20))
            SendMessageA(sentTo.window.get(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("again"));
        SetEvent(senderDone.get());
    }};
    EXPECT_EQ(WaitAnsweringSentMessages(never.get(), {.limit = 100, .waitingFor = "the test's event"}),
              WaitEnd::LimitReached);
    EXPECT_EQ(WaitForSingleObject(senderDone.get(), 0), WAIT_TIMEOUT) << "the wait ended only when the sender gave up";
    ended = true;
    // The sender may be in the middle of a message to this thread.
    EXPECT_EQ(WaitAnsweringSentMessages(senderDone.get(), {.limit = hangBound}), WaitEnd::Done);
    EXPECT_EQ(sentTo.Text(), "again");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Error:"), std::string::npos) << text;
    EXPECT_NE(text.find("the test's event after 100 ms"), std::string::npos) << text;
}

// A wait with no limit that lasts the bound against a hang says what it waits for, so that a hang names it, and goes
// on waiting until the thing comes: a handle's wait and a condition's alike. A wait whose limit is that bound writes
// nothing as it ends when its caller reports the end itself, and the wait for a halted thread, which reports its own
// hang, writes one line. (The test lasts that bound.)
TEST(CrossThreadWait, ANeverEndingWaitNamesWhatItWaitsForOnceItHasLastedTheHangBoundAndWaitsOn)
{
    CaughtDiagnostics log{"hang.log"};
    const Owned<HANDLE> event = NewEvent();
    WakeSignal signal;
    std::atomic<bool> ready = false;
    std::atomic<int> done = 0;
    {
        const TestThread handleWaiter{[&] {
            if (WaitAnsweringSentMessages(event.get(), {.waitingFor = "the test's event"}) == WaitEnd::Done)
                ++done;
        }};
        const TestThread conditionWaiter{[&] {
            if (WaitAnsweringSentMessages(signal, [&] { return ready.load(); },
                                          {.waitingFor = "the test's condition"}) == WaitEnd::Done)
                ++done;
        }};
        const TestThread quietWaiter{[&] {
            if (WaitAnsweringSentMessages(event.get(), {.waitingFor = "the quiet wait", .reportHang = false}) ==
                WaitEnd::Done)
                ++done;
        }};
        const Owned<HANDLE> never = NewEvent();
        std::atomic<WaitEnd> boundedEnd = WaitEnd::Done;
        const TestThread boundedWaiter{[&] {
            boundedEnd = WaitAnsweringSentMessages(
                never.get(), {.limit = hangBound, .waitingFor = "the bounded wait", .reportLimit = false});
        }};
        const TestThread haltWaiter{[&] {
            const HANDLE handles[] = {event.get()};
            AwaitStoppedThread(handles, "the halted test thread");
            ++done;
        }};
        const auto reported = [&log](const char* what) {
            return log.SoFar().find(std::string{"has waited 30000 ms for "} + what + "; it waits on") !=
                   std::string::npos;
        };
        for (const DWORD start = GetTickCount(); !(reported("the test's event") && reported("the test's condition") &&
                                                   reported("the halted test thread")) &&
                                                 GetTickCount() - start < 3 * hangBound;)
            Sleep(100);
        EXPECT_TRUE(reported("the test's event")) << log.SoFar();
        EXPECT_TRUE(reported("the test's condition")) << log.SoFar();
        EXPECT_TRUE(reported("the halted test thread")) << log.SoFar();
        EXPECT_TRUE(boundedWaiter.EndsWithin(hangBound));
        EXPECT_EQ(boundedEnd.load(), WaitEnd::LimitReached);
        EXPECT_EQ(log.SoFar().find("the bounded wait"), std::string::npos)
            << "a bounded wait whose caller reports its end reported a hang: " << log.SoFar();
        EXPECT_FALSE(reported("the quiet wait")) << "a wait that follows a report of its own reported again";
        EXPECT_EQ(done.load(), 0) << "a wait with no limit ended at the bound";
        SetEvent(event.get());
        ready = true;
        signal.Notify();
    }
    EXPECT_EQ(done.load(), 4);
    // One line for each of the three waits that report their hang.
    const std::string text = log.Text();
    std::size_t lines = 0;
    for (std::size_t at = text.find("has waited"); at != std::string::npos; at = text.find("has waited", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << text;
}

// The line that a wait taken to hang writes, for a waiter that its caller names and for the calling thread by its
// number, to the byte: the logs that people and tests read look for it as it stands.
TEST(CrossThreadWait, AWaitTakenToHangWritesOneLineForANamedWaiterOrTheCallingThread)
{
    constexpr char name[] = "waiting-on.log";
    std::string text;
    {
        CaughtDiagnostics log{name};
        ReportWaitingOn("a bar", "its frame's thread to let it go");
        ReportWaitingOn(nullptr, "the test's event");
        static_cast<void>(log.Text());
        std::ifstream file{RunOwnFile(name), std::ios::binary};
        text.assign(std::istreambuf_iterator<char>{file}, {});
    }
    EXPECT_EQ(text, "Error: a bar has waited 30000 ms for its frame's thread to let it go; it waits on\r\n"
                    "Error: thread " +
                        std::to_string(GetCurrentThreadId()) +
                        " has waited 30000 ms for the test's event; it waits on\r\n");
}

TEST(CrossThreadWait, AnswersHowTheHandleEnded)
{
    const Owned<HANDLE> set = NewEvent();
    SetEvent(set.get());
    EXPECT_EQ(WaitAnsweringSentMessages(set.get()), WaitEnd::Done);

    const Owned<HANDLE> mutex{CreateMutexA(nullptr, FALSE, nullptr)};
    TestThread{[&] { WaitForSingleObject(mutex.get(), INFINITE); }};
    EXPECT_EQ(WaitAnsweringSentMessages(mutex.get(), {.limit = hangBound}), WaitEnd::Abandoned);
    ReleaseMutex(mutex.get());

    CaughtDiagnostics log{"quiet.log"};
    EXPECT_EQ(WaitAnsweringSentMessages(nullptr, {.limit = 0}), WaitEnd::Failed);
    const Owned<HANDLE> never = NewEvent();
    EXPECT_EQ(WaitAnsweringSentMessages(never.get(), {.limit = 1, .reportLimit = false}), WaitEnd::LimitReached);
    EXPECT_EQ(log.Text(), "");
}

// A halt's wait for the thread it stopped, and the wait for the main thread's end of a thread that handed it a
// close-down, given handles that cannot be waited for (a main thread with none): nothing can be waited on, so the wait
// says so and ends, answering false. It looked again for good, spinning.
struct StoppedThreadWait {
    std::vector<HANDLE> handles;
    std::atomic<int> answer = -1;

    static DWORD WINAPI Run(void* argument)
    {
        auto& wait = *static_cast<StoppedThreadWait*>(argument);
        wait.answer = AwaitStoppedThread(wait.handles, "the test's unwaitable thread");
        return 0;
    }
};

TEST(CrossThreadWait, AStoppedThreadsWaitThatCannotWaitSaysSoAndEnds)
{
    const Owned<HANDLE> never = NewEvent();
    for (const std::vector<HANDLE>& handles :
         {std::vector<HANDLE>{nullptr}, std::vector<HANDLE>{never.get(), nullptr}}) {
        SCOPED_TRACE(handles.size());
        CaughtDiagnostics log{"unwaitable.log"};
        StoppedThreadWait wait{handles};
        const Owned<HANDLE> waiter{CreateThread(nullptr, 0, StoppedThreadWait::Run, &wait, 0, nullptr)};
        const bool ended = WaitForSingleObject(waiter.get(), hangBound) == WAIT_OBJECT_0;
        if (!ended)
            TerminateThread(waiter.get(), 1);
        EXPECT_TRUE(ended) << "the wait went on";
        EXPECT_EQ(wait.answer, 0);
        const std::string text = log.Text();
        EXPECT_NE(text.find("Error: thread"), std::string::npos) << text;
        EXPECT_NE(text.find("cannot wait for the test's unwaitable thread"), std::string::npos) << text;
        EXPECT_NE(text.find("it waits no more"), std::string::npos) << text;
    }
}

// More handles than the system's wait takes beside the message queue and the halt wake are refused, whether one of
// them is signalled already or not, with an error to act on and a line in the diagnostic log. They once answered
// Failed with whatever error came before, or Done when one was signalled.
TEST(CrossThreadWait, RefusesMoreHandlesThanItCanWaitForAndSaysSo)
{
    constexpr std::size_t most = MAXIMUM_WAIT_OBJECTS - 2;
    enum class Last { SetBefore, SetByAnotherThread, NeverSet };
    const struct {
        std::size_t count;
        Last last;
        WaitEnd end;
    } rows[] = {
        {most, Last::SetBefore, WaitEnd::Done},
        {most, Last::SetByAnotherThread, WaitEnd::Done},
        {most + 1, Last::NeverSet, WaitEnd::Failed},
        {most + 1, Last::SetBefore, WaitEnd::Failed},
        {MAXIMUM_WAIT_OBJECTS + 1, Last::SetBefore, WaitEnd::Failed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.count) + " handles, the last " +
                     (row.last == Last::SetBefore  ? "set before"
                      : row.last == Last::NeverSet ? "never set"
                                                   : "set"));
        std::vector<Owned<HANDLE>> events;
        std::vector<HANDLE> handles;
        for (std::size_t index = 0; index < row.count; ++index)
            handles.push_back(events.emplace_back(NewEvent()).get());
        if (row.last == Last::SetBefore)
            SetEvent(handles.back());
        CaughtDiagnostics log{"too_many_handles.log"};
        WaitEnd end = WaitEnd::LimitReached;
        DWORD error = ERROR_SUCCESS;
        {
            const TestThread setter{[&] {
                if (row.last == Last::SetByAnotherThread)
                    SetEvent(handles.back());
            }};
            SetLastError(ERROR_SUCCESS);
            end = WaitAnsweringSentMessages(handles, {.limit = hangBound, .waitingFor = "the test's events"});
            error = GetLastError();
        }
        EXPECT_EQ(end, row.end);
        const std::string text = log.Text();
        if (row.end == WaitEnd::Done) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        const std::string said =
            "cannot wait for the test's events: " + std::to_string(row.count) + " handles given, at most 62";
        EXPECT_NE(text.find(said), std::string::npos) << text;
    }
}

TEST(CrossThreadWait, WakesEveryWaiterOfAConditionAndMissesNoChange)
{
    WakeSignal signal;
    std::atomic<int> value = 0;
    std::atomic<int> woken = 0;
    {
        std::vector<std::unique_ptr<TestThread>> waiters;
        for (int each = 0; each < 4; ++each) {
            waiters.push_back(std::make_unique<TestThread>([&] {
                if (WaitAnsweringSentMessages(signal, [&] { return value.load() == 1; }, {.limit = hangBound}) ==
                    WaitEnd::Done)
                    ++woken;
            }));
        }
        // The change may come before, while or after a waiter begins to listen.
        Sleep(20);
        value = 1;
        signal.Notify();
    }
    EXPECT_EQ(woken, 4);
}

TEST(CrossThreadWait, LooksAtTheConditionAgainAfterEachMessage)
{
    const SentTo sentTo;
    WakeSignal signal;
    // The sender changes nothing that the signal is told of: the message answered is what the condition reads.
    const TestThread other{
        [&] { SendMessageA(sentTo.window.get(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ready")); }};
    EXPECT_EQ(WaitAnsweringSentMessages(signal, [&] { return sentTo.Text() == "ready"; }, {.limit = hangBound}),
              WaitEnd::Done);
}

TEST(CrossThreadWait, EndsAConditionWaitAtItsLimit)
{
    WakeSignal signal;
    CaughtDiagnostics log{"condition.log"};
    int looks = 0;
    EXPECT_EQ(
        WaitAnsweringSentMessages(signal, [&] { return ++looks > 1000; }, {.limit = 50, .waitingFor = "a condition"}),
        WaitEnd::LimitReached);
    EXPECT_LT(looks, 10);
    EXPECT_NE(log.Text().find("a condition after 50 ms"), std::string::npos);
}

} // namespace
