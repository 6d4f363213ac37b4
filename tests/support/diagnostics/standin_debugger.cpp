// standin_debugger PID EVENT LOG: attaches to the process as the just-in-time debugger does, signals the event once
// it has, and writes to LOG what it sees until the process ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int count, char** arguments)
{
    if (count < 4)
        return 2;
    const DWORD process = std::strtoul(arguments[1], nullptr, 10);
    const auto event = reinterpret_cast<HANDLE>(std::strtoul(arguments[2], nullptr, 10));
    FILE* log = std::fopen(arguments[3], "w");
    if (!log)
        return 3;
    if (!DebugActiveProcess(process)) {
        std::fprintf(log, "cannot attach %lu\n", GetLastError());
        std::fclose(log);
        return 1;
    }
    std::fprintf(log, "attached\n");
    std::fflush(log);
    SetEvent(event);
    for (;;) {
        DEBUG_EVENT debugEvent{};
        if (!WaitForDebugEvent(&debugEvent, 60000))
            break;
        DWORD verdict = DBG_CONTINUE;
        if (debugEvent.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            const EXCEPTION_DEBUG_INFO& info = debugEvent.u.Exception;
            if (info.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                std::fprintf(log, "breakpoint\n");
            } else {
                std::fprintf(log, "exception %08lX %s\n", info.ExceptionRecord.ExceptionCode,
                             info.dwFirstChance ? "first" : "last");
                verdict = DBG_EXCEPTION_NOT_HANDLED;
            }
        } else if (debugEvent.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            std::fprintf(log, "ended %lu\n", debugEvent.u.ExitProcess.dwExitCode);
            std::fclose(log);
            ContinueDebugEvent(debugEvent.dwProcessId, debugEvent.dwThreadId, DBG_CONTINUE);
            return 0;
        }
        std::fflush(log);
        ContinueDebugEvent(debugEvent.dwProcessId, debugEvent.dwThreadId, verdict);
    }
    std::fclose(log);
    return 4;
}
