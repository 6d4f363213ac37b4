// Describing a fault without the exception dialog: texts, logical addresses and call stacks.
#include "foundation/diagnostics/call_chain.h"
#include "foundation/diagnostics/memory_read.h"
#include "foundation/threads/thread_life.h"

#include <morvane/diagnostics.h>
#include <morvane/dynstr.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <span>

namespace {

struct CodeText {
    DWORD code;
    const char* text;
};

constexpr CodeText faultTexts[] = {
    {EXCEPTION_ACCESS_VIOLATION, "Access Violation"},
    {EXCEPTION_IN_PAGE_ERROR, "Page Fault"},
    {0xC0000017, "No Memory"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "Illegal Instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "Privileged Instruction"},
    {EXCEPTION_STACK_OVERFLOW, "Stack Overflow"},
};

constexpr int tracedFrames = 10;
// As deep as the test programs' report of a fault goes.
constexpr int writtenFrames = 24;
constexpr DWORD highestUserAddress = 0x80000000;
constexpr std::size_t moduleNameRoom = 260;

struct FrameLink {
    DWORD next;
    DWORD returnAddress;
};

const char* WithoutDirectory(const char* path)
{
    const char* name = path;
    for (const char* at = path; *at; ++at) {
        if (*at == '\\' || *at == '/' || *at == ':')
            name = at + 1;
    }
    return name;
}

} // namespace

int Fault$GetExceptionString(unsigned long code, char** text)
{
    for (const auto& [known, description] : faultTexts) {
        if (known == code) {
            if (text)
                *text = const_cast<char*>(description);
            return 0;
        }
    }
    return 1;
}

bool Fault$GetLogicalAddress(void* address, char* moduleName, unsigned long nameSize, unsigned long& section,
                             unsigned long& offset)
{
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(address, &region, sizeof region) || !region.AllocationBase)
        return false;
    const auto module = static_cast<HMODULE>(region.AllocationBase);
    if (!moduleName || nameSize == 0 || !GetModuleFileNameA(module, moduleName, nameSize))
        return false;

    const auto* base = static_cast<const std::uint8_t*>(region.AllocationBase);
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    if (!ProtectedReadValue(base, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !ProtectedReadValue(base + dos.e_lfanew, nt) || nt.Signature != IMAGE_NT_SIGNATURE)
        return false;
    const DWORD relative = static_cast<const std::uint8_t*>(address) - base;
    const std::uint8_t* at =
        base + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    for (unsigned index = 0; index < nt.FileHeader.NumberOfSections; ++index, at += sizeof(IMAGE_SECTION_HEADER)) {
        IMAGE_SECTION_HEADER header;
        if (!ProtectedReadValue(at, header))
            return false;
        const DWORD start = header.VirtualAddress;
        const DWORD span = std::max<DWORD>(header.Misc.VirtualSize, header.SizeOfRawData);
        if (relative >= start && relative - start <= span) {
            section = index + 1;
            offset = relative - start;
            return true;
        }
    }
    return false;
}

void Fault$GetCallStack(CONTEXT* context, DynStr& out)
{
    if (!context)
        return;
    DWORD address = context->Eip;
    DWORD frame = context->Ebp;
    for (;;) {
        char module[moduleNameRoom] = "";
        unsigned long section = 0;
        unsigned long offset = 0;
        if (!Fault$GetLogicalAddress(reinterpret_cast<void*>(address), module, sizeof module, section, offset))
            module[0] = '\0', section = 0, offset = 0;
        out.catf("%08X  %08X  %04X:%08X %s\r\n", address, frame, section, offset, module);

        const auto* link = reinterpret_cast<const FrameLink*>(frame);
        if (!IsReadableMemory(&link->returnAddress, sizeof link->returnAddress))
            break;
        address = link->returnAddress;
        if (!IsReadableMemory(&link->next, sizeof link->next))
            break;
        const DWORD next = link->next;
        if (next % 4 != 0 || next <= frame || !IsWritableMemory(reinterpret_cast<void*>(next), sizeof(FrameLink)))
            break;
        frame = next;
    }
}

[[gnu::noinline]] void WalkStack(unsigned long* addresses, int count)
{
    if (!addresses || count <= 0)
        return;
    std::fill_n(addresses, count, 0);
    const NT_TIB* tib = ThreadInformationBlock();
    const auto stackBase = reinterpret_cast<std::uintptr_t>(tib->StackBase);
    const auto stackLimit = reinterpret_cast<std::uintptr_t>(tib->StackLimit);
    auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    for (int stored = 0; stored < count; ++stored) {
        const auto* link = reinterpret_cast<const FrameLink*>(frame);
        if (!IsReadableMemory(link, sizeof *link) || link->returnAddress > highestUserAddress)
            return;
        addresses[stored] = link->returnAddress;
        const std::uintptr_t next = link->next;
        if (next <= frame || next > stackBase || next < stackLimit)
            return;
        frame = next;
    }
}

void TraceCallChain(const char* message)
{
    WslDebug$Diagnostic("Error: %s\r\n", message ? message : "");
    unsigned long addresses[tracedFrames];
    WalkStack(addresses, tracedFrames);
    for (const unsigned long address : addresses) {
        if (!address)
            continue;
        char module[moduleNameRoom] = "";
        unsigned long section = 0;
        unsigned long offset = 0;
        Fault$GetLogicalAddress(reinterpret_cast<void*>(address), module, sizeof module, section, offset);
        WslDebug$Diagnostic("%08X  %04X:%08X %s\r\n", address, section, offset, WithoutDirectory(module));
    }
    WslDebug$Diagnostic("----------------------------------\r\n");
}

[[gnu::noinline]] void WriteCallChain()
{
    unsigned long addresses[writtenFrames + 1];
    WalkStack(addresses, std::size(addresses));
    // The first is the return into this routine, which names no one the reader looks for.
    for (const unsigned long address : std::span{addresses}.subspan(1)) {
        if (!address)
            break;
        char module[moduleNameRoom] = "?";
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) && region.AllocationBase)
            GetModuleFileNameA(static_cast<HMODULE>(region.AllocationBase), module, sizeof module);
        char line[moduleNameRoom + 32];
        std::snprintf(line, sizeof line, "  at %s 0x%08lx\r\n", WithoutDirectory(module), address);
        WslDebug$Diagnostic(nullptr, line);
        std::fputs(line, stderr);
    }
    std::fflush(stderr);
}

void GetMapAddress() {}
void Wsl$DumpLeaked() {}
void Wsl$CheckActiveHeap() {}
void Wsl$MarkMem() {}
void Wsl$SetLeakChecking(int) {}

long Wsl$GetHeapSegUsed()
{
    return 0;
}

long Wsl$GetHeapNumUsed()
{
    return 0;
}

long Wsl$GetHeapUsed()
{
    return 0;
}

int Wsl$GetLeakChecking()
{
    return 0;
}
