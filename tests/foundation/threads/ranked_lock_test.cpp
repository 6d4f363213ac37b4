// Locks with a rank: one holder at a time, waits that answer sent messages, and the order of ranks.
#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_lock.h"
#include "foundation/threads/thread_table.h"
#include "support/program_thread_lock.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(RankedLock, LetsOneThreadInAtATime)
{
    RankedLock lock{LockRank::WindowList, "the test's lock"};
    int counted = 0; // not atomic: only the lock keeps the increments whole
    {
        std::vector<std::unique_ptr<TestThread>> threads;
        for (int each = 0; each < 8; ++each) {
            threads.push_back(std::make_unique<TestThread>([&] {
                for (int count = 0; count < 20000; ++count) {
                    const Locked held{lock};
                    const int seen = counted;
                    if (count % 1000 == 0)
                        SwitchToThread();
                    counted = seen + 1;
                }
            }));
        }
    }
    EXPECT_EQ(counted, 8 * 20000);
}

TEST(RankedLock, IsTakenAgainByItsHolderAndFreedByTheLastRelease)
{
    RankedLock lock{LockRank::WindowList, "the test's lock"};
    lock.lock();
    EXPECT_TRUE(lock.try_lock());
    lock.lock();
    EXPECT_TRUE(lock.HeldHere());
    lock.unlock();
    lock.unlock();
    bool takenElsewhere = true;
    TestThread{[&] { takenElsewhere = lock.try_lock(); }};
    EXPECT_FALSE(takenElsewhere);
    lock.unlock();
    EXPECT_FALSE(lock.HeldHere());
    TestThread{[&] {
        takenElsewhere = lock.try_lock();
        lock.unlock();
    }};
    EXPECT_TRUE(takenElsewhere);
}

// The holder sends to the waiting thread before it lets go: a wait that answered nothing would hang both.
TEST(RankedLock, AnswersWhatTheHolderSendsWhileWaitingForIt)
{
    RankedLock lock{LockRank::FrameBars, "the test's lock"};
    const Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const TestThread holder{[&] {
        lock.lock();
        SetEvent(holding.get());
        Sleep(50); // lets the test's thread come to its wait, though the test holds either way
        SendMessageA(window.get(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("answered"));
        lock.unlock();
        SetEvent(done.get());
    }};
    ASSERT_EQ(WaitAnsweringSentMessages(holding.get(), {.limit = hangBound}), WaitEnd::Done);
    lock.lock();
    char text[16] = "";
    GetWindowTextA(window.get(), text, sizeof text);
    EXPECT_STREQ(text, "answered");
    lock.unlock();
    EXPECT_EQ(WaitAnsweringSentMessages(done.get(), {.limit = hangBound}), WaitEnd::Done);
}

TEST(RankedLock, AllowsRanksInTheirOrder)
{
    RankedLock outer{LockRank::Mdi, "outer"};
    RankedLock inner{LockRank::FrameBars, "inner"};
    const int foreign = 0;
    {
        const Locked first{outer};
        const Locked second{inner};
        // The outer lock again, inside the inner one, is no new take.
        const Locked again{outer};
        NoteLockTaking(&foreign, LockRank::PlacementTable, "foreign");
        NoteLockTaken(&foreign, LockRank::PlacementTable, "foreign");
        NoteLockReleased(&foreign);
    }
    // Released out of the order taken, and then taken the other way round one at a time.
    outer.lock();
    inner.lock();
    outer.unlock();
    inner.unlock();
    const Locked alone{inner};
}

// The holder of such a lock may let the program's thread lock go in a wait and take it back before it lets the lock go.
TEST(RankedLock, IsWaitedForLettingTheProgramsThreadLockGoWhenItsHolderMayTakeThatBack)
{
    const TimedThreadLock programLock;
    RankedLock lock{LockRank::FieldNumbers, "the test's lock", WaitersThreadLock::LetGo};
    ExpectAWaiterToLetTheThreadLockGoToAHolderThatTakesItBack([&] { lock.lock(); }, [&] { lock.unlock(); });
}

#ifdef MORVANE_CHECKED
// A rank as the report of a lock taken out of order writes it.
std::string RankText(LockRank rank)
{
    return std::to_string(static_cast<int>(rank));
}

using RankedLockDeathTest = testing::Test;

TEST_F(RankedLockDeathTest, StopsAtATakeOutOfOrderNamingBothLocks)
{
    const auto takeOutOfOrder = [](LockRank first, LockRank second) {
        RankedLock held{first, "the first"};
        RankedLock taken{second, "the second"};
        const Locked holding{held};
        const Locked taking{taken};
    };
    // The stop names its path too: the stopping thread's call chain follows, in the form that scripts/locate reads.
    EXPECT_DEATH(takeOutOfOrder(LockRank::FrameBars, LockRank::Mdi),
                 "taking \"the second\" \\(rank " + RankText(LockRank::Mdi) +
                     "\\) while holding \"the first\" \\(rank " + RankText(LockRank::FrameBars) +
                     "\\)\\s+at \\w+\\.\\w+ 0x\\w+\\s+at ");
    EXPECT_DEATH(takeOutOfOrder(LockRank::FrameBars, LockRank::FrameBars), "taking \"the second\"");
    // A lock that is not a RankedLock is held to its rank too, before it is waited for.
    const auto waitOutOfOrder = [] {
        RankedLock held{LockRank::PlacementTable, "the table"};
        const Locked holding{held};
        const int mutex = 0;
        NoteLockTaking(&mutex, LockRank::Mdi, "the MDI mutex");
    };
    EXPECT_DEATH(waitOutOfOrder(),
                 "taking \"the MDI mutex\" \\(rank " + RankText(LockRank::Mdi) + "\\) while holding \"the table\"");
    // The thread table, a mutex that SUSPEND holds as it takes the layout lock, comes after the window list.
    const auto underTheThreadTable = [] {
        const auto table = LockedThreadList();
        RankedLock list{LockRank::WindowList, "the window list"};
        const Locked taking{list};
    };
    EXPECT_DEATH(underTheThreadTable(), "taking \"the window list\" \\(rank " + RankText(LockRank::WindowList) +
                                            "\\) while holding \"the thread table\" \\(rank " +
                                            RankText(LockRank::ThreadTable) + "\\)");
}

// A try gives up rather than wait, so it may take a lock ranked before one held; what is then taken under the lock it
// took is held to that lock's rank.
TEST_F(RankedLockDeathTest, HoldsATryToNoOrderButWhatIsTakenUnderIt)
{
    RankedLock later{LockRank::FrameBars, "the later"};
    RankedLock earlier{LockRank::Mdi, "the earlier"};
    {
        const Locked holding{later};
        ASSERT_TRUE(earlier.try_lock());
        earlier.unlock();
    }
    const auto takeUnderATry = [&] {
        ASSERT_TRUE(later.try_lock());
        const Locked taking{earlier};
    };
    EXPECT_DEATH(takeUnderATry(), "taking \"the earlier\" \\(rank " + RankText(LockRank::Mdi) +
                                      "\\) while holding \"the later\" \\(rank " + RankText(LockRank::FrameBars) +
                                      "\\)");
}

// A thread that waits for a lock keeping the program's thread lock, while the lock's holder has let it go in a wait
// and will take it back before it lets the lock go: each would wait for the other. A RankedLock, and a lock that is
// noted around a wait of its own, as the thread table's mutex is.
// Also for a program that installs no is-locked hook, whose thread lock the library's own count follows.
TEST_F(RankedLockDeathTest, StopsAWaiterThatKeepsTheThreadLockFromTheLocksHolder)
{
    using IsLockedHook = TimedThreadLock::IsLockedHook;
    RankedLock ranked{LockRank::FieldNumbers, "the test's lock"};
    const struct {
        const char* what;
        std::function<void()> take;
        std::function<void()> release;
        IsLockedHook isLocked;
        std::string stop;
    } rows[] = {
        {"a RankedLock", [&] { ranked.lock(); }, [&] { ranked.unlock(); }, IsLockedHook::Installed,
         "waiting for \"the test's lock\" \\(rank " + RankText(LockRank::FieldNumbers) + "\\)"},
        {"a RankedLock, no is-locked hook", [&] { ranked.lock(); }, [&] { ranked.unlock(); }, IsLockedHook::Missing,
         "waiting for \"the test's lock\" \\(rank " + RankText(LockRank::FieldNumbers) + "\\)"},
        {"the thread table", ThreadListLock, ThreadListUnlock, IsLockedHook::Installed,
         "waiting for \"the thread table\" \\(rank " + RankText(LockRank::ThreadTable) + "\\)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto waitKeepingIt = [&row] {
            const TimedThreadLock programLock{row.isLocked};
            const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
            const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
            const TestThread holder{[&] {
                Mor$LOCKTHREAD();
                row.take();
                SetEvent(holding.get());
                WaitAnsweringSentMessages(goOn.get(), {.limit = hangBound, .letThreadLockGo = true});
                row.release();
                Mor$UNLOCKTHREAD();
            }};
            WaitForSingleObject(holding.get(), hangBound);
            // Had once the holder waits.
            Mor$LOCKTHREAD();
            row.take();
            row.release();
            SetEvent(goOn.get());
            Mor$UNLOCKTHREAD();
        };
        EXPECT_DEATH(waitKeepingIt(), row.stop + " keeping the program's thread lock");
    }
}

// A lock over plain data comes after every other, and its holder waits for no other thread: the checked build stops a
// holder that takes another lock or waits through the one wait, naming the lock it holds.
TEST_F(RankedLockDeathTest, StopsTheHolderOfALockOverPlainDataThatTakesALockOrWaits)
{
    static const int plain = 0;
    const Owned<HANDLE> set{CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    WakeSignal signal;
    const struct {
        const char* what;
        std::function<void()> act;
        std::string stop;
    } rows[] = {
        {"a ranked lock",
         [] {
             RankedLock later{LockRank::TextLayout, "the layout"};
             const Locked taking{later};
         },
         "taking \"the layout\" \\(rank " + RankText(LockRank::TextLayout) +
             "\\) while holding \"the plain lock\" \\(rank " + RankText(LockRank::PlainData) + "\\)"},
        {"a wait for a handle, though it is set",
         [&] { WaitAnsweringSentMessages(set.get(), {.waitingFor = "the event"}); },
         "waiting for the event while holding \"the plain lock\""},
        {"a wait for a condition, though it holds",
         [&] { WaitAnsweringSentMessages(signal, [] { return true; }, {.waitingFor = "the condition"}); },
         "waiting for the condition while holding \"the plain lock\""},
        // Whoever waits for such a lock keeps the program's thread lock, which the holder would wait for to take back.
        {"a let-go of the program's thread lock",
         [] {
             const TimedThreadLock programLock;
             Mor$LOCKTHREAD();
             ThreadLockLetGo letGo;
             letGo.LetGo();
         },
         "waiting for the program's thread lock, let go and taken back, while holding \"the plain lock\""},
        {"a release of the program's thread lock",
         [] {
             const TimedThreadLock programLock;
             Mor$LOCKTHREAD();
             const ThreadLockReleased released;
         },
         "waiting for the program's thread lock, let go and taken back, while holding \"the plain lock\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto actHoldingIt = [&row] {
            NoteLockTaken(&plain, LockRank::PlainData, "the plain lock");
            row.act();
            NoteLockReleased(&plain);
        };
        EXPECT_DEATH(actHoldingIt(), row.stop);
    }
    // Taken under any other lock, it is in order, and once it is let go its former holder may wait.
    RankedLock layout{LockRank::TextLayout, "the layout"};
    const Locked outer{layout};
    NoteLockTaking(&plain, LockRank::PlainData, "the plain lock");
    NoteLockTaken(&plain, LockRank::PlainData, "the plain lock");
    NoteLockReleased(&plain);
    EXPECT_EQ(WaitAnsweringSentMessages(set.get()), WaitEnd::Done);
}

#else

TEST(RankedLock, ChecksNoOrderInTheReleaseBuild)
{
    RankedLock held{LockRank::FrameBars, "the first"};
    RankedLock taken{LockRank::Mdi, "the second"};
    const Locked holding{held};
    const Locked taking{taken};
    EXPECT_TRUE(taken.HeldHere());
}

#endif

} // namespace
