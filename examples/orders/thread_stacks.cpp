#include "thread_stacks.h"

#include <tlhelp32.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kStackWords = 16384; // of a thread's stack, from its stack pointer up
constexpr std::size_t kListed = 96;        // return addresses a thread

// The modules' code, read before any thread is held: finding a module by address takes the loader's lock, which a
// held thread may have.
std::vector<CodeRange> LoadedCode()
{
    std::vector<CodeRange> code;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return code;
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        code.push_back(CodeRange::Of(entry.hModule));
    CloseHandle(snapshot);
    return code;
}

// A copy of the words of the thread's stack from its stack pointer up, made while it is held. Frames cannot be
// followed through the frame pointer: the system's code, and the threads library that the library links in, keep
// none, so a chain of frames skips from the system call to the first of the library's frames that it finds. Every
// word that follows a call is listed instead, with now and then a stale value among the return addresses.
std::vector<DWORD> StackOf(HANDLE thread, DWORD& next)
{
    std::vector<DWORD> words;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    SuspendThread(thread);
    if (GetThreadContext(thread, &context)) {
        next = context.Eip;
        MEMORY_BASIC_INFORMATION stack{};
        VirtualQuery(reinterpret_cast<void*>(context.Esp), &stack, sizeof stack);
        const DWORD top = reinterpret_cast<DWORD>(stack.BaseAddress) + stack.RegionSize;
        const std::size_t count = std::min<std::size_t>(kStackWords, (top - context.Esp) / sizeof(DWORD));
        words.resize(count);
        SIZE_T read = 0;
        ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(context.Esp), words.data(),
                          count * sizeof(DWORD), &read);
        words.resize(read / sizeof(DWORD));
    }
    ResumeThread(thread);
    return words;
}

void SayWhereIs(DWORD threadId, const std::vector<CodeRange>& code)
{
    const HANDLE thread =
        OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, threadId);
    if (!thread)
        return;
    DWORD next = 0;
    const std::vector<DWORD> words = StackOf(thread, next);
    CloseHandle(thread);

    std::printf("soak: thread %lu:\n", threadId);
    std::printf("soak:   at %s\n", CodeLocation(next).c_str());
    std::size_t listed = 1;
    for (const DWORD word : words) {
        if (listed == kListed)
            break;
        for (const CodeRange& range : code) {
            if (range.FollowsCall(word)) {
                std::printf("soak:   at %s\n", CodeLocation(word).c_str());
                ++listed;
                break;
            }
        }
    }
}

} // namespace

CodeRange CodeRange::Of(HMODULE module)
{
    const auto base = reinterpret_cast<DWORD>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto& optional = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew)->OptionalHeader;
    return {base + optional.BaseOfCode, base + optional.BaseOfCode + optional.SizeOfCode};
}

bool CodeRange::FollowsCall(DWORD address) const
{
    if (address < start + 6 || address >= end)
        return false;
    const auto* code = reinterpret_cast<const std::uint8_t*>(address);
    return code[-5] == 0xE8 || (code[-6] == 0xFF && code[-5] == 0x15) || (code[-2] == 0xFF && code[-1] >= 0xD0) ||
           (code[-3] == 0xFF && (code[-2] & 0x38) == 0x10);
}

std::string CodeLocation(DWORD address)
{
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    DWORD laidOut = address;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(address), &module)) {
        GetModuleFileNameA(module, name, sizeof name);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
        const auto* headers =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
        laidOut = laidOut - reinterpret_cast<DWORD>(module) + headers->OptionalHeader.ImageBase;
    }
    const char* file = std::strrchr(name, '\\');
    char text[MAX_PATH + 16];
    std::snprintf(text, sizeof text, "%s %#lx", file ? file + 1 : name, laidOut);
    return text;
}

void SayWhereEveryThreadIs()
{
    const std::vector<CodeRange> code = LoadedCode();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            SayWhereIs(entry.th32ThreadID, code);
    }
    CloseHandle(snapshot);
}
