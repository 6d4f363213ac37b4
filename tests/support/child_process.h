// Running code that ends the process. Only tests include this.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string_view>

// In a child process: adds to the trace that the parent compares. It is not buffered, so no way of ending loses it.
inline void Trace(std::string_view text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size(), &written, nullptr);
}

// Runs the statement in a fresh copy of the test program, which must end with this exit code and this trace.
#define EXPECT_CHILD(statement, exitCode, trace)                                                                       \
    EXPECT_EXIT(statement, testing::ExitedWithCode(exitCode), testing::Matcher<const std::string&>{trace})
