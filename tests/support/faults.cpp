#include "support/faults.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t pageSize = 4096;
constexpr UINT faultExitCode = 99;
constexpr int deepestFrame = 24;

std::atomic<int> expecting = 0;

bool IsFault(DWORD code)
{
    return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION ||
           code == EXCEPTION_INT_DIVIDE_BY_ZERO || code == EXCEPTION_INT_OVERFLOW || code == EXCEPTION_STACK_OVERFLOW;
}

std::string ModuleAt(DWORD address)
{
    MEMORY_BASIC_INFORMATION region{};
    char path[MAX_PATH] = "";
    if (VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region) && region.AllocationBase)
        GetModuleFileNameA(static_cast<HMODULE>(region.AllocationBase), path, sizeof path);
    const char* separator = std::strrchr(path, '\\');
    return separator ? separator + 1 : path;
}

// IsBadReadPtr and its relatives fault on purpose.
bool IsProbe(const CONTEXT& context)
{
    const std::string module = ModuleAt(context.Eip);
    return lstrcmpiA(module.c_str(), "kernel32.dll") == 0 || lstrcmpiA(module.c_str(), "kernelbase.dll") == 0;
}

// scripts/locate turns these lines into source positions.
void PrintCallChain(const CONTEXT& context)
{
    struct Frame {
        DWORD caller, returnAddress;
    } frame{context.Ebp, context.Eip};

    for (int depth = 0; depth < deepestFrame; ++depth) {
        std::fprintf(stderr, "  at %s 0x%08lx\n", ModuleAt(frame.returnAddress).c_str(), frame.returnAddress);
        if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(frame.caller), &frame, sizeof frame,
                               nullptr))
            break;
    }
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* exception)
{
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (!IsFault(code) || expecting > 0 || IsProbe(*exception->ContextRecord))
        return EXCEPTION_CONTINUE_SEARCH;
    std::fprintf(stderr, "Unexpected fault %08lX\n", code);
    PrintCallChain(*exception->ContextRecord);
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), faultExitCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void EndProgramOnFaults()
{
    AddVectoredExceptionHandler(TRUE, OnException);
}

ExpectedFaults::ExpectedFaults()
{
    ++expecting;
}

ExpectedFaults::~ExpectedFaults()
{
    --expecting;
}

GuardedBytes::GuardedBytes(const void* source, std::size_t size)
{
    const std::size_t usable = (size / pageSize + 1) * pageSize;
    pages = VirtualAlloc(nullptr, usable + pageSize, MEM_RESERVE, PAGE_NOACCESS);
    VirtualAlloc(pages, usable, MEM_COMMIT, PAGE_READWRITE);
    bytes = {static_cast<std::uint8_t*>(pages) + usable - size, size};
    if (size > 0)
        std::memcpy(bytes.data(), source, size);
}

GuardedBytes::~GuardedBytes()
{
    VirtualFree(pages, 0, MEM_RELEASE);
}
