#include "support/test_thread.h"
#include "support/window/window_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace decl;

// A wait that runs out is a failure of the test, reported where the test wrote it, and only after the bound against a
// hang. The steps after it count on what it waited for, so they do not run.
TEST(WindowScript, AnUntilWhoseConditionNeverHoldsFailsTheTestWhereItStandsAndEndsTheScript)
{
    const Opened window{Window("Script")};
    int looks = 0;
    bool ranOn = false;
    testing::TestPartResultArray failures;
    const DWORD start = GetTickCount();
    int line = 0;
    {
        const testing::ScopedFakeTestPartResultReporter reporter{
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures};
        line = __LINE__ + 1;
        Play({Until([&] { return ++looks, false; }), [&] { ranOn = true; }});
    }
    EXPECT_GE(GetTickCount() - start, hangBound);
    EXPECT_GT(looks, 1);
    EXPECT_FALSE(ranOn);
    ASSERT_EQ(failures.size(), 1);
    const testing::TestPartResult& failure = failures.GetTestPartResult(0);
    EXPECT_TRUE(failure.nonfatally_failed());
    EXPECT_TRUE(std::string{failure.file_name()}.ends_with("window_script_test.cpp")) << failure.file_name();
    EXPECT_EQ(failure.line_number(), line);
}

} // namespace
