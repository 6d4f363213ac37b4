// A case that this platform cannot run, reported as such without a GoogleTest skip. A skip, like a failure, is a
// report of the thread, and GoogleTest then starts a thread that waits for the reporting thread to end; one that
// waits for the main thread is still there as the process ends, and Wine now and then ends such a process with a
// fault of its own after the program has ended normally.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

// Prints the case's name and the reason; the caller then returns from the case.
inline void NotRunHere(const char* why)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::printf("[ NOT HERE ] %s.%s: %s\n", test ? test->test_suite_name() : "?", test ? test->name() : "?", why);
    std::fflush(stdout);
}
