// The stop of a thread that suspends itself, in a program of its own: the stop is the first turn that the process
// takes on a thread other than the one that started the library, so that nothing done once per process has been done
// before it.
#include "own_stop.h"

#include <gtest/gtest.h>

namespace {

// The stop of a thread that suspends itself needs nothing of the loader's: while another thread holds the loader's
// lock, as one does that begins or ends, the system has the thread stopped before any RESUME comes.
TEST(ThreadState, AThreadThatSuspendsItselfIsStoppedWhileAnotherHoldsTheLoaderLock)
{
    using namespace own_stop;
    const LoaderLock loader;
    ASSERT_TRUE(loader.Found());
    ResetEvent(LoaderLocked());
    const Owned<HANDLE> seenStopped{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    Stop stop{false};
    ASSERT_TRUE(stop.Diverted());
    const int number = stop.StartSuspendingItself(AfterTheLoaderLock);
    const Owned<HANDLE> handle = DuplicateOf(THREAD::Thread(number - 1)->handle);
    std::atomic<DWORD> holderSaw = WAIT_FAILED;
    const TestThread holder{[&] { holderSaw = loader.HoldUntil(LoaderLocked(), seenStopped.get()); }};
    ASSERT_EQ(WaitForSingleObject(stopping, hangBound), WAIT_OBJECT_0);
    // The stopper stops the thread after it has asked, and nothing but the count itself shows when.
    const bool stopped = Eventually([&] { return SystemStops(handle.get()) == 1; });
    SetEvent(seenStopped.get());
    ASSERT_TRUE(holder.EndsWithin(2 * hangBound));
    EXPECT_TRUE(stopped) << "the thread was not stopped";
    EXPECT_EQ(holderSaw.load(), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the thread that suspended itself was stopped only once the loader lock was let go";
    Mor$RESUME(number);
    ASSERT_EQ(WaitForSingleObject(stop.Returned(), hangBound), WAIT_OBJECT_0) << "the RESUME was lost";
    EXPECT_EQ(Stop::answer, 1);
    EXPECT_TRUE(Eventually([number] { return !THREAD::Thread(number - 1); }));
}

} // namespace
