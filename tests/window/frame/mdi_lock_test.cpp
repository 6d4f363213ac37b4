#include "window/frame/mdi_screen.h"
#include "window/screens/destroy_turn.h"

#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace {

// A thread that takes the lock at once, or waits for it, holds it until told to let go, and then stays alive, so that a
// lock it kept would not be released by its end.
class LockingThread {
public:
    LockingThread()
        : thread{[this] {
              {
                  const MdiLock lock;
                  SetEvent(taken);
                  WaitForSingleObject(release, INFINITE);
              }
              SetEvent(released);
              WaitForSingleObject(end, INFINITE);
          }}
    {
    }

    ~LockingThread() { SetEvent(end); }

    bool Took() const { return WaitForSingleObject(taken, hangBound) == WAIT_OBJECT_0; }
    // A pause, since no event shows that the lock is not taken: a busy machine can only make the check weaker.
    bool TookAtOnce() const { return WaitForSingleObject(taken, 200) == WAIT_OBJECT_0; }

    bool Release() const
    {
        SetEvent(release);
        return WaitForSingleObject(released, hangBound) == WAIT_OBJECT_0;
    }

private:
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE end = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    TestThread thread;
};

bool FreeOnThisThread()
{
    const MdiLock lock{hangBound};
    return lock.Held();
}

TEST(MdiLock, ThatWasWaitedForIsFreeAgainOnceItsHolderLetsGo)
{
    LockingThread first;
    ASSERT_TRUE(first.Took());
    LockingThread waiting;
    EXPECT_FALSE(waiting.TookAtOnce());
    ASSERT_TRUE(first.Release());
    ASSERT_TRUE(waiting.Took());
    ASSERT_TRUE(waiting.Release());
    EXPECT_TRUE(FreeOnThisThread());
}

TEST(MdiLock, ThatWasFreeIsFreeAgainOnceItsHolderLetsGo)
{
    LockingThread only;
    ASSERT_TRUE(only.Took());
    ASSERT_TRUE(only.Release());
    EXPECT_TRUE(FreeOnThisThread());
}

// Another thread's MDI window may be sending to the waiter, and wait for it while it holds the lock: that message is
// answered also when it came before the wait and the system looked at the queue since.
TEST(MdiLock, AThreadThatWaitsForItAnswersMessagesSentBeforeTheWait)
{
    for (const DWORD wait : {DWORD{INFINITE}, DWORD{60000}}) {
        SCOPED_TRACE(wait == INFINITE ? "without a limit" : "with a limit");
        LockingThread holder;
        ASSERT_TRUE(holder.Took());
        std::atomic<HWND> window = nullptr;
        const TestThread waiter{[&] {
            const HWND own = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            window = own;
            // Asking whether a message waits leaves it there, no longer new to a wait for messages.
            while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE))
                Sleep(1);
            {
                const MdiLock lock{wait};
            }
            DestroyWindow(own);
        }};
        ASSERT_TRUE(Eventually([&] { return window.load() != nullptr; }));
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer), 0);
        ASSERT_TRUE(holder.Release());
    }
}

#ifdef MORVANE_CHECKED
// A group operation lays windows out, and lists them under the turn to destroy windows: the MDI lock comes first. A
// thread that takes them the other way round could wait for one that holds the lock and waits for the turn.
TEST(MdiLockDeathTest, TakenUnderTheTurnToDestroyWindowsStopsTheCheckedBuild)
{
    EXPECT_DEATH(
        {
            const DestroyTurn turn;
            const MdiLock lock;
        },
        "Lock order broken: taking .the MDI lock");
}
#endif

} // namespace
