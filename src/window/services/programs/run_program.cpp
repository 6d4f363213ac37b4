#include <morvane/running_programs.h>

#include "core/stack/stack_text.h"
#include "foundation/os/os_version.h"
#include "foundation/os/wide_api.h"
#include "foundation/support/owned.h"
#include "foundation/threads/thread_local.h"
#include "foundation/threads/thread_lock.h"
#include "window/services/programs/command_split.h"

#include <morvane/program_services.h>
#include <morvane/errors.h>
#include <morvane/text_utilities.h>
#include <morvane/threads.h>
#include <morvane/value_stack.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kFailedToStart = -4;
// Windows 8 and later; it keeps a restricted parent from starting a program more trusted than itself.
constexpr int kPreserveAuthzVersion = 8;
constexpr DWORD kPreserveCodeAuthzLevel = 0x02000000;
// The program needs more rights than this one has; the shell can ask for them.
constexpr DWORD kElevationRequired = 740;
constexpr ULONG kShellMask = SEE_MASK_CONNECTNETDRV | SEE_MASK_DOENVSUBST;

const ThreadLocal<int> runCode;

struct Outcome {
    DWORD error = ERROR_SUCCESS;
    int runCode = 0;
};

Outcome Failure(DWORD error)
{
    return {error, kFailedToStart};
}

// Waits with the thread's windows painted and sent messages answered; other input waits for the program's end.
int WaitForProcess(HANDLE process)
{
    for (;;) {
        const DWORD woken = [&] {
            const ThreadLockReleased letOthersIn;
            return MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_PAINT | QS_SENDMESSAGE);
        }();
        if (woken != WAIT_OBJECT_0 + 1)
            break;
        for (MSG message; PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_NOYIELD);)
            DispatchMessageA(&message);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    return static_cast<int>(exitCode);
}

std::string QuotedCommandLine(const SplitCommand& command)
{
    std::string line = '"' + command.program + '"';
    if (!command.arguments.empty())
        line += ' ' + command.arguments;
    return line;
}

// Answers kElevationRequired when the shell must start the program instead.
Outcome CreateProgramProcess(const SplitCommand& command, bool wait)
{
    std::string line = QuotedCommandLine(command);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    const DWORD flags = WindowsVersionCode() >= kPreserveAuthzVersion ? kPreserveCodeAuthzLevel : 0;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &started))
        return Failure(GetLastError());
    const Owned<HANDLE> process{started.hProcess};
    const Owned<HANDLE> thread{started.hThread};
    const int code = wait ? WaitForProcess(process.get()) : 0;
    SetLastError(0);
    return {ERROR_SUCCESS, code};
}

using WideText = std::unique_ptr<wchar_t, decltype(&std::free)>;

WideText Wide(const std::string& text)
{
    return {text.empty() ? nullptr : MultiByteToWide(text.c_str(), CP_ACP, nullptr, 0), &std::free};
}

Outcome OpenWithShell(const SplitCommand& command, bool wait)
{
    const auto shellExecute = LoadUnicodeLayer().ShellExecuteExW;
    if (!shellExecute)
        return Failure(ERROR_PROC_NOT_FOUND);
    const WideText file = Wide(command.program);
    const WideText arguments = Wide(command.arguments);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = kShellMask | (wait ? SEE_MASK_NOCLOSEPROCESS : 0);
    request.lpVerb = L"open";
    request.lpFile = file.get();
    request.lpParameters = arguments.get();
    request.nShow = SW_SHOWNORMAL;
    if (!shellExecute(&request))
        return Failure(GetLastError());
    const Owned<HANDLE> process{request.hProcess};
    const int code = wait && process ? WaitForProcess(process.get()) : 0;
    SetLastError(0);
    return {ERROR_SUCCESS, code};
}

Outcome Run(std::string_view text, bool wait)
{
    SplitCommand command;
    if (const DWORD error = SplitCommandLine(text, command))
        return Failure(error);
    const bool executable = MakeExecutableName(command.program);
    SetLastError(0);
    if (const DWORD error = QualifyProgramPath(command.program))
        return Failure(error);
    if (executable) {
        const Outcome created = CreateProgramProcess(command, wait);
        if (created.error != kElevationRequired)
            return created;
    }
    return OpenWithShell(command, wait);
}

} // namespace

MOR_API void Mor$RUN(int wait)
{
    const std::string command = PopText();
    Mor$clearerror();
    const Outcome outcome = Run(command, wait != 0);
    *runCode = outcome.runCode;
    if (outcome.error != ERROR_SUCCESS)
        Mor$seterror(outcome.error);
    else
        Mor$clearerror();
}

MOR_API int Mor$RUNCODE()
{
    return *runCode;
}

MOR_API void Mor$CHAIN()
{
    Mor$RUN(0);
    PushText("");
    Mor$HALT(0, 1);
}
