#include "support/child_process.h"
#include "support/faults.h"
#include "support/run_files.h"
#include "support/settled_threads.h"
#include "support/test_failure.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// Defined only in programs that hold the library itself: names the library's diagnostic log.
[[gnu::weak]] void NameEmbeddedLibraryLog(const char* name);

namespace {

constexpr char testProgramEnded[] = "All tests ran and the test program ended normally.\n";
constexpr char secondProgramArgument[] = "--second-program";

// Each run of a test program, and each child that a test starts, writes the diagnostic log to a file of its own in
// the working folder: in the library's own file there, runs side by side would each replace what the other wrote.
// The library's entry is looked up, not imported, since a program that loads the library itself and lets it go must
// not have it loaded from its start; the library that such a program loads keeps its own log.
void GiveTheRunALogOfItsOwn()
{
    if (GetEnvironmentVariableA(libraryLogPlace, nullptr, 0) != 0)
        return;
    const std::string name = RunOwnFile(runLogName);
    if (NameEmbeddedLibraryLog) {
        NameEmbeddedLibraryLog(name.c_str());
        return;
    }
    const HMODULE library = GetModuleHandleA("MorRUN.dll");
    if (const FARPROC entry = library ? GetProcAddress(library, "WslDebug$SetLogFile") : nullptr)
        reinterpret_cast<void (*)(const char*)>(reinterpret_cast<void*>(entry))(name.c_str());
}

// Wine can kill a process that ends while it is still setting up one of its threads, with a fault of its own on the
// way out (exit code 139 after every test passed). The test framework's watcher of a thread is the one most often
// caught: it is started when a test first uses a thread's own value, and nothing waits for it.
int EndOnceThreadsSettle(const char* program, int result)
{
    if (!WaitUntilThreadsSettle())
        std::fprintf(stderr,
                     "%s: a thread of the program was still starting or ending after %lu s; it ends regardless\n",
                     program, hangBound / 1000);
    return result;
}

} // namespace

std::string RunOwnFile(std::string_view name)
{
    return RunOwnFileOf(GetCurrentProcess(), name);
}

std::string RunOwnFileOf(HANDLE process, std::string_view name)
{
    FILETIME began{}, ended{}, inKernel{}, inUser{};
    GetProcessTimes(process, &began, &ended, &inKernel, &inUser);
    char own[32];
    std::snprintf(own, sizeof own, "-%lu-%08lX%08lX", GetProcessId(process), began.dwHighDateTime, began.dwLowDateTime);
    const std::size_t dot = name.rfind('.');
    const std::size_t stemEnd = dot == std::string_view::npos ? name.size() : dot;
    return std::string{name.substr(0, stemEnd)} + own + std::string{name.substr(stemEnd)};
}

void FailTest(std::string_view message, std::source_location where)
{
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message;
}

// Defined only in programs that hold the library itself.
[[gnu::weak]] void AttachEmbeddedLibrary();

// Defined only in programs one of whose tests starts the program again, with the argument above, to take the other
// side of something between programs. That run is no test run: GoogleTest never starts, and its result is the exit
// code.
[[gnu::weak]] int RunSecondProgram();

int main(int argc, char** argv)
{
    EndProgramOnFaults();
    if (AttachEmbeddedLibrary)
        AttachEmbeddedLibrary();
    GiveTheRunALogOfItsOwn();
    if (RunSecondProgram && argc == 2 && std::strcmp(argv[1], secondProgramArgument) == 0)
        return EndOnceThreadsSettle(argv[0], RunSecondProgram());
    testing::InitGoogleTest(&argc, argv);
    const int result = EndOnceThreadsSettle(argv[0], RUN_ALL_TESTS());
    // A process that dies of its own stack's overflow under Wine may still exit with 0. A test that sets this line
    // as the pass expression of CTest passes only when the program printed it.
    if (result == 0) {
        std::fputs(testProgramEnded, stdout);
        std::fflush(stdout);
    }
    return result;
}
