// The tests' own means of running work on another thread: work handed to one sent-work window runs on that window's
// thread, whatever is handed to another's meanwhile; what an MDI window's thread is handed runs after what was posted
// to it before.
#include "window/frame/frame_support.h"

#include "foundation/support/owned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(SentWork, EachWindowRunsTheWorkHandedToItOnItsOwnThread)
{
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<const SentWork*> heldWork = nullptr, freeWork = nullptr;
    std::atomic<DWORD> heldThread = 0, freeThread = 0, ranHeld = 0, ranFree = 0;
    std::atomic<bool> over = false;
    // One thread answers nothing until it is let go, so what is sent to it waits; the other answers at once.
    std::thread held{[&] {
        const SentWork work;
        heldThread = GetCurrentThreadId();
        heldWork = &work;
        WaitForSingleObject(letGo.get(), hangBound);
        WaitServingSentMessages([&] { return over.load(); });
    }};
    std::thread answering{[&] {
        const SentWork work;
        freeThread = GetCurrentThreadId();
        freeWork = &work;
        WaitServingSentMessages([&] { return over.load(); });
    }};
    const auto finish = [&] {
        over = true;
        SetEvent(letGo.get());
        held.join();
        answering.join();
    };
    if (!Eventually([&] { return heldWork.load() && freeWork.load(); })) {
        finish();
        FAIL() << "a thread did not make its window";
    }

    // Two pieces of work wait at the held thread's window, the first handed to it before the second.
    std::atomic<int> heldRuns = 0;
    heldWork.load()->Send([&] { ++heldRuns; });
    heldWork.load()->Send([&] { ranHeld = GetCurrentThreadId(); });
    EXPECT_TRUE(freeWork.load()->Run([&] { ranFree = GetCurrentThreadId(); }));
    EXPECT_EQ(ranFree.load(), freeThread.load()) << "the answering thread ran other work, or none";
    EXPECT_EQ(ranHeld.load(), 0u) << "the held thread's work ran before its thread answered";
    SetEvent(letGo.get());
    EXPECT_TRUE(Eventually([&] { return ranHeld.load() != 0; })) << "the work sent to the held thread was lost";
    EXPECT_EQ(ranHeld.load(), heldThread.load());
    EXPECT_EQ(heldRuns.load(), 1) << "the work handed to the held thread first was lost or run twice";
    finish();
}

// Threads that make their windows at once, in rounds that each begin once the windows before have gone, each have a
// window of their own that runs what is handed to it there.
TEST(SentWork, WindowsMadeOnSeveralThreadsAtOnceEachRunTheirWork)
{
    constexpr int threadCount = 8;
    struct Round {
        Owned<HANDLE> start{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> over = false;
        std::array<std::atomic<const SentWork*>, threadCount> works{};
        std::array<std::atomic<DWORD>, threadCount> ids{};
        std::vector<std::thread> threads;

        Round()
        {
            for (int index = 0; index < threadCount; ++index) {
                threads.emplace_back([this, index] {
                    WaitForSingleObject(start.get(), hangBound);
                    const SentWork work;
                    ids[index] = GetCurrentThreadId();
                    works[index] = &work;
                    WaitServingSentMessages([this] { return over.load(); });
                });
            }
        }
        ~Round()
        {
            over = true;
            SetEvent(start.get());
            for (std::thread& thread : threads)
                thread.join();
        }
    };
    for (int round = 0; round < 40; ++round) {
        const auto now = std::make_unique<Round>();
        SetEvent(now->start.get());
        ASSERT_TRUE(Eventually([&] {
            return std::ranges::all_of(now->works, [](const auto& work) { return work.load() != nullptr; });
        })) << "a thread did not come to its window";
        for (int index = 0; index < threadCount; ++index) {
            const SentWork& work = *now->works[index].load();
            std::atomic<DWORD> ranOn = 0;
            EXPECT_TRUE(work.Made()) << "round " << round << ", thread " << index << " made no window";
            EXPECT_TRUE(work.Run([&] { ranOn = GetCurrentThreadId(); })) << "round " << round << ", thread " << index;
            EXPECT_EQ(ranOn.load(), now->ids[index].load());
        }
    }
}

// The window's thread had already begun the look that finds the action when the message was posted.
TEST(MdiThreads, WhatAWindowsThreadIsHandedRunsAfterWhatWasPostedToItBefore)
{
    using namespace decl;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("First", At(0, 0, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); })) << child.Whereabouts();
    std::unique_ptr<HeldLook> look;
    ASSERT_TRUE(child.RunAndWait([&] { look = std::make_unique<HeldLook>(); }));
    ASSERT_TRUE(look->Hold()) << child.Whereabouts();
    std::optional<bool> after;
    look->Handed([&] { child.RunOnThread([&] { after = HeldLook::Taken(); }); });
    ASSERT_TRUE(child.RunAndWait([&] { look.reset(); })) << child.Whereabouts();
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(*after) << "the handed action ran before the message posted to its thread before it";
}

} // namespace
