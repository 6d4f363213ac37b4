// Waiting for another thread while answering what it sends.
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "support/caught_diagnostics.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <atomic>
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
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitAnsweringSentMessages(never.get(), {.limit = 100, .waitingFor = "the test's event"}),
              WaitEnd::LimitReached);
    ended = true;
    EXPECT_LT(GetTickCount() - start, hangBound / 2);
    // The sender may be in the middle of a message to this thread.
    EXPECT_EQ(WaitAnsweringSentMessages(senderDone.get(), {.limit = hangBound}), WaitEnd::Done);
    EXPECT_EQ(sentTo.Text(), "again");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Error:"), std::string::npos) << text;
    EXPECT_NE(text.find("the test's event after 100 ms"), std::string::npos) << text;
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
