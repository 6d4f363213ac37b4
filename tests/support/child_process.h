// Running code that ends the process. Only tests include this.
#pragma once

#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string_view>

// In the environment of a child that a test starts: the child keeps the diagnostic log where the library puts it by
// itself, instead of in a file of the run's own.
constexpr char libraryLogPlace[] = "MORVANE_LIBRARY_LOG_PLACE";

// In a child process: adds to the trace that the parent compares. It is not buffered, so no way of ending loses it.
inline void Trace(std::string_view text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size(), &written, nullptr);
}

// In a child process: ends the process with its own code (99, and "hung" in the trace) if it has not ended within
// twice the bound against a hang. It is killed outright: a hung end may hold the loader's lock, which ExitProcess
// would wait for.
inline DWORD WINAPI EndAfterTheBound(void*)
{
    Sleep(2 * hangBound);
    Trace("hung");
    TerminateProcess(GetCurrentProcess(), 99);
    return 0;
}

inline void EndIfHung()
{
    CloseHandle(CreateThread(nullptr, 0, EndAfterTheBound, nullptr, 0, nullptr));
}

// Runs the statement in a fresh copy of the test program, which must end with this exit code and this trace.
#define EXPECT_CHILD(statement, exitCode, trace)                                                                       \
    EXPECT_EXIT(statement, testing::ExitedWithCode(exitCode), testing::Matcher<const std::string&>{trace})
