#include "window/frame/mdi_screen.h"

#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

constexpr DWORD kLimit = 5000;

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

    bool Took() const { return WaitForSingleObject(taken, kLimit) == WAIT_OBJECT_0; }
    bool TookAtOnce() const { return WaitForSingleObject(taken, 200) == WAIT_OBJECT_0; }

    bool Release() const
    {
        SetEvent(release);
        return WaitForSingleObject(released, kLimit) == WAIT_OBJECT_0;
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
    const MdiLock lock{kLimit};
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

} // namespace
