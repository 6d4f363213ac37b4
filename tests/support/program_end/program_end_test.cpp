// A test program ends only once every thread that it started has got past its start: a process that Wine ends while
// it is still setting one of its threads up can be killed on its way out, after all its tests passed.
#include "support/child_process.h"
#include "support/run_files.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr char endCaseVariable[] = "MORRUN_PROGRAM_END_CASE";
constexpr char resumedLate[] = "resumed late";
constexpr char neverResumed[] = "never resumed";
// What the second program's own code returns, which its end must keep.
constexpr DWORD secondProgramResult = 7;
// Long enough that the program's code has returned before the thread is let go, so that only its end can wait for
// it; a busy machine that takes longer over the end only makes the case weaker.
constexpr DWORD resumeDelay = 200;
constexpr char resumedTrace[] = "the thread was let go\n";
constexpr char givenUpTrace[] = "was still starting or ending after 30 s; it ends regardless";

struct Ended {
    DWORD exitCode = STILL_ACTIVE;
    std::string errors;
};

// This test program again, as the second program, with everything that it writes to stderr.
Ended RunSecondProgramFor(const char* endCase)
{
    char name[MAX_PATH];
    GetModuleFileNameA(nullptr, name, sizeof name);
    const std::string errorsFile = RunOwnFile("program_end_errors.txt");
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    Owned<HANDLE> errors{
        CreateFileA(errorsFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr)};
    EXPECT_TRUE(errors);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errors.get();
    startup.hStdError = errors.get();
    std::string line = "\"" + std::string{name} + "\" --second-program";
    SetEnvironmentVariableA(endCaseVariable, endCase);
    PROCESS_INFORMATION started{};
    const bool made =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
    SetEnvironmentVariableA(endCaseVariable, nullptr);
    errors = {};
    Ended ended;
    if (!made) {
        ADD_FAILURE() << "the second program did not start: error " << GetLastError();
        return ended;
    }
    const Owned<HANDLE> process{started.hProcess}, thread{started.hThread};
    // The case that gives up waits the bound once.
    EXPECT_EQ(WaitForSingleObject(process.get(), 3 * hangBound), WAIT_OBJECT_0);
    GetExitCodeProcess(process.get(), &ended.exitCode);
    std::ifstream in{errorsFile, std::ios::binary};
    ended.errors.assign(std::istreambuf_iterator<char>{in}, {});
    in.close();
    DeleteFileA(errorsFile.c_str());
    return ended;
}

bool Wrote(const Ended& ended, const char* text)
{
    return ended.errors.find(text) != std::string::npos;
}

TEST(ProgramEnd, WaitsForAThreadThatStartsAfterTheProgramsCodeReturned)
{
    const Ended ended = RunSecondProgramFor(resumedLate);
    EXPECT_EQ(ended.exitCode, secondProgramResult);
    EXPECT_TRUE(Wrote(ended, resumedTrace)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, givenUpTrace)) << ended.errors;
}

TEST(ProgramEnd, GivesUpOnAThreadThatNeverStartsWithALineAndKeepsTheResult)
{
    const Ended ended = RunSecondProgramFor(neverResumed);
    EXPECT_EQ(ended.exitCode, secondProgramResult);
    EXPECT_TRUE(Wrote(ended, givenUpTrace)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, resumedTrace)) << ended.errors;
}

DWORD WINAPI WaitForTheEnd(void*)
{
    Sleep(INFINITE);
    return 0;
}

DWORD WINAPI LetGoLate(void* thread)
{
    Sleep(resumeDelay);
    Trace(resumedTrace);
    ResumeThread(thread);
    return 0;
}

} // namespace

// Leaves a thread made suspended: let go by another thread once this has returned, or never.
int RunSecondProgram()
{
    char endCase[32] = "";
    GetEnvironmentVariableA(endCaseVariable, endCase, sizeof endCase);
    const HANDLE late = CreateThread(nullptr, 0, WaitForTheEnd, nullptr, CREATE_SUSPENDED, nullptr);
    if (std::string_view{endCase} == resumedLate)
        CloseHandle(CreateThread(nullptr, 0, LetGoLate, late, 0, nullptr));
    return secondProgramResult;
}
