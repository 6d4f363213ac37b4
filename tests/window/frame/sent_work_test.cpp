// The tests' own means of running work on another thread: work handed to one sent-work window runs on that window's
// thread, whatever is handed to another's meanwhile; what an MDI window's thread is handed runs after what was posted
// to it before.
#include "window/frame/frame_support.h"

#include "foundation/support/owned.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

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
