// The tests' own window that runs work sent to its thread: work handed to one such window runs on that window's
// thread, whatever is handed to another's meanwhile.
#include "window/frame/frame_support.h"

#include "foundation/support/owned.h"

#include <gtest/gtest.h>

#include <atomic>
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

    heldWork.load()->Send([&] { ranHeld = GetCurrentThreadId(); });
    EXPECT_TRUE(freeWork.load()->Run([&] { ranFree = GetCurrentThreadId(); }));
    EXPECT_EQ(ranFree.load(), freeThread.load()) << "the answering thread ran other work, or none";
    EXPECT_EQ(ranHeld.load(), 0u) << "the held thread's work ran before its thread answered";
    SetEvent(letGo.get());
    EXPECT_TRUE(Eventually([&] { return ranHeld.load() != 0; })) << "the work sent to the held thread was lost";
    EXPECT_EQ(ranHeld.load(), heldThread.load());
    finish();
}

} // namespace
