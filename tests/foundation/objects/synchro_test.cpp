/*
 * Exercises reference counting, two locks and a spin word that carries a value, partly by slot
 * number as compiled callers would reach them.
 */
#include "support/in_parallel.h"
#include "support/slots.h"

#include <morvane/simple_object.h>
#include <morvane/synchro.h>

#include <gtest/gtest.h>

#include <future>

TEST(SimpleObject, IsDestroyedOnceWithItsLastUse)
{
    struct Object : SimpleObject {
        void MOR_CDECL Destroy() override { ++destroyed; }
        int destroyed = 0;
    } object;
    // The count starts at 1, so slot 0 raises it to 2. It then falls to 1, 0 and -1, and Destroy
    // runs just at the step to 0.
    EXPECT_EQ(CallSlot(&object, 0), 2);
    EXPECT_EQ(CallSlot(&object, 1), 1);
    EXPECT_EQ(object.Release(), 0);
    EXPECT_EQ(object.Release(), -1);
    EXPECT_EQ(CallSlot(&object, 2), 0);
    EXPECT_EQ(object.destroyed, 1);
}

TEST(Locks, OnlyTheRecursiveOneLetsItsOwnerInAgain)
{
    ExclusiveNotRecursiveLock plain;
    EXPECT_TRUE(CallSlot<bool>(&plain, 8, 0));
    const DWORD start = GetTickCount();
    EXPECT_FALSE(CallSlot<bool>(&plain, 5, 50));
    EXPECT_GE(GetTickCount() - start, 50U);

    ExclusiveRecursiveLock recursive;
    // A recursive lock would let this thread in regardless, so a new thread has to ask.
    const auto otherThreadGetsIt = [&] {
        return std::async(std::launch::async, [&] { return recursive.TryRead(0); }).get();
    };
    recursive.LockRead();
    // Read and write holds add up for the one owner, so the lock stays taken until both are
    // undone.
    EXPECT_TRUE(recursive.TryWrite(0));
    recursive.UnlockRead();
    EXPECT_FALSE(otherThreadGetsIt());
    recursive.UnlockWrite();
    EXPECT_TRUE(otherThreadGetsIt());
}

TEST(SpinWord, HandsItsValueFromHolderToHolder)
{
    SpinWord word = 3;
    EXPECT_EQ(SpinAcquire(&word), 3);
    // While held, the word reads -1 and its value is with the holder, who hands back a value on
    // release.
    EXPECT_EQ(word, -1);
    SpinRelease(&word, 0);
    InParallel([&](int) {
        for (int round = 0; round < 2000; ++round) {
            SpinGuard guard{word};
            ++guard.value;
        }
    });
    // Eight workers with 2000 rounds make 16,000, and a lost update would leave less.
    EXPECT_EQ(word, 16'000);
}
