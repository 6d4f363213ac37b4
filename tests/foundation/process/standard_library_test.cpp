#include "support/child_process.h"
#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/errors.h>
#include <morvane/standard_library.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

namespace {

TEST(StandardLibrary, TheOleExitListHoldsTenAndRunsNewestFirst)
{
    static std::string ran;
    for (int count = 0; count < 9; ++count)
        EXPECT_EQ(atOleExit([] { ran += 'a'; }), 0);
    EXPECT_EQ(atOleExit([] { ran += 'b'; }), 0);
    EXPECT_EQ(atOleExit([] { ran += 'c'; }), 1);
    atOleExit(nullptr);
    atOleExit([] { ran += 'd'; });
    atOleExit(reinterpret_cast<Procedure>(-1));
    atOleExit(nullptr);
    EXPECT_EQ(ran, "baaaaaaaaa");
}

TEST(StandardLibrary, TheExitListKeepsThirtyThree)
{
    const auto registerAndExit = [] {
        int kept = 0;
        for (int count = 0; count < 34; ++count)
            kept += StdAtExit([] { Trace("x"); }) == 0;
        kept += StdAtExit(nullptr) == 0;
        Trace(std::to_string(kept) + " ");
        RTLExit(7);
    };
    EXPECT_CHILD(registerAndExit(), 7, "33 " + std::string(33, 'x'));
}

TEST(StandardLibrary, RandomNumbersFollowTheSeedAndSpreadOverFifteenBits)
{
    const auto draw = [] {
        std::vector<int> numbers(8000);
        std::ranges::generate(numbers, StdRand);
        return numbers;
    };
    const auto unseeded = draw();
    StdSrand(1);
    EXPECT_EQ(draw(), unseeded);
    _randomize();
    EXPECT_NE(draw(), unseeded);

    for (int bit = 0; bit < 32; ++bit) {
        const auto ones = std::ranges::count_if(unseeded, [=](int number) { return number >> bit & 1; });
        EXPECT_NEAR(ones, bit < 15 ? 4000 : 0, bit < 15 ? 250 : 0) << bit;
    }
}

TEST(StandardLibrary, ErrnoIsPerThreadAndOutlivesTheErrorState)
{
    *StdErrno() = 34;
    Mor$clearerror();
    TestThread{[] {
        *StdErrno() = 1;
        AttachThreadToMorvane(false);
        EXPECT_EQ(*StdErrno(), 0);
    }};
    EXPECT_EQ(*StdErrno(), 34);
}

} // namespace
