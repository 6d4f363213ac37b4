// The lock over the frame's shown bars, which threads wait for keeping the program's thread lock.
#include "support/program_thread_lock.h"
#include "support/test_thread.h"

#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "window/attachments/bars_lock.h"

#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <string>

namespace {

#ifdef MORVANE_CHECKED
// A holder of the bars lock that lets the program's thread lock go in a wait, and a thread that then takes the thread
// lock and waits for the bars: the holder would take the thread lock back before it let the bars go, so each would
// wait for the other. The checked build stops the waiter at once, naming the bars.
TEST(BarsLockDeathTest, AWaiterThatKeepsTheThreadLockFromAHolderThatLetItGoStopsTheCheckedBuild)
{
    const auto waitKeepingIt = [] {
        const TimedThreadLock programLock;
        const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const TestThread holder{[&] {
            Mor$LOCKTHREAD();
            {
                const BarsLock bars;
                SetEvent(holding.get());
                WaitAnsweringSentMessages(goOn.get(), {.limit = hangBound, .letThreadLockGo = true});
            }
            Mor$UNLOCKTHREAD();
        }};
        WaitForSingleObject(holding.get(), hangBound);
        // Had once the holder waits.
        Mor$LOCKTHREAD();
        {
            const BarsLock bars;
        }
        SetEvent(goOn.get());
        Mor$UNLOCKTHREAD();
    };
    EXPECT_DEATH(waitKeepingIt(), "waiting for \"the frame's bars\" \\(rank " +
                                      std::to_string(static_cast<int>(LockRank::FrameBars)) +
                                      "\\) keeping the program's thread lock");
}
#endif

} // namespace
