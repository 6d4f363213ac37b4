#include "support/faults.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

constexpr std::size_t pageSize = 4096;
constexpr UINT faultExitCode = 99;
// A fault while one is being reported: the report may be cut short, the exit code says so.
constexpr UINT nestedFaultExitCode = 98;
// What the C library's abort ends a program with.
constexpr UINT abortExitCode = 3;
constexpr int deepestFrame = 24;
constexpr DWORD heapCorruption = 0xC0000374;
constexpr DWORD stackBufferOverrun = 0xC0000409;
// Where a module's headers say where its export directory, and in it its own name, are.
constexpr DWORD newHeaderOffset = 0x3C;
constexpr DWORD exportDirectoryOffset = 0x78;
constexpr DWORD exportNameOffset = 12;

std::atomic<int> expecting = 0;
std::atomic<bool> reporting = false;

// Looked up before any fault, so that reporting one needs no loader lock.
HMODULE program, kernel, kernelBase;
char programName[MAX_PATH];

bool IsFault(DWORD code)
{
    return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION ||
           code == EXCEPTION_INT_DIVIDE_BY_ZERO || code == EXCEPTION_INT_OVERFLOW || code == EXCEPTION_STACK_OVERFLOW ||
           code == heapCorruption || code == stackBufferOverrun;
}

// Reads memory that may not be there; a fault's report must not fault.
template <typename Value>
bool ReadSafely(DWORD address, Value& value)
{
    return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), &value, sizeof value,
                             nullptr);
}

HMODULE ModuleAt(DWORD address)
{
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region))
        return nullptr;
    return static_cast<HMODULE>(region.AllocationBase);
}

// A module's name as its export directory gives it; the heap may be broken, so nothing asks the loader.
struct ModuleName {
    char text[40] = "?";
};

ModuleName NameOf(HMODULE module)
{
    ModuleName name;
    const DWORD base = reinterpret_cast<DWORD>(module);
    DWORD headers = 0, exports = 0, nameAddress = 0;
    if (!module || !ReadSafely(base + newHeaderOffset, headers) ||
        !ReadSafely(base + headers + exportDirectoryOffset, exports) || exports == 0 ||
        !ReadSafely(base + exports + exportNameOffset, nameAddress) || !ReadSafely(base + nameAddress, name.text))
        return {};
    name.text[sizeof name.text - 1] = 0;
    return name;
}

// A line of the report, made on the stack and written straight to the handle, as no library call may allocate.
class ReportLine {
public:
    ReportLine& operator<<(const char* text)
    {
        while (*text && length < sizeof buffer)
            buffer[length++] = *text++;
        return *this;
    }

    ReportLine& Hex(DWORD value, const char* digits = "0123456789abcdef")
    {
        for (int shift = 28; shift >= 0 && length < sizeof buffer; shift -= 4)
            buffer[length++] = digits[(value >> shift) & 0xF];
        return *this;
    }

    ~ReportLine()
    {
        *this << "\n";
        DWORD written;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), buffer, length, &written, nullptr);
    }

private:
    char buffer[128];
    DWORD length = 0;
};

// scripts/locate turns these lines into source positions.
void PrintAddress(DWORD address)
{
    const HMODULE module = ModuleAt(address);
    ReportLine line;
    line << "  at ";
    if (module == program)
        line << programName;
    else
        line << NameOf(module).text;
    line << " 0x";
    line.Hex(address);
}

// A call to a null or unmapped address faults before the callee has made a frame: the address the call pushed is at
// the top of the stack, and EBP is still the caller's, so the walk goes on from there. A jump there (a tail call
// through a null pointer) pushed nothing: the top of the stack is then the jumping function's own return address, so
// the chain starts at its caller and the jumping function itself is not named.
bool IsCode(DWORD address)
{
    MEMORY_BASIC_INFORMATION region{};
    return address && VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) &&
           region.State == MEM_COMMIT &&
           (region.Protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY));
}

void PrintCallChain(const CONTEXT& context)
{
    struct Frame {
        DWORD caller, returnAddress;
    } frame{context.Ebp, context.Eip};

    if (!IsCode(context.Eip)) {
        PrintAddress(context.Eip);
        DWORD returnAddress = 0;
        if (ReadSafely(context.Esp, returnAddress))
            frame.returnAddress = returnAddress;
    }
    for (int depth = 0; depth < deepestFrame && frame.returnAddress; ++depth) {
        PrintAddress(frame.returnAddress);
        if (!ReadSafely(frame.caller, frame))
            break;
    }
}

// For an access fault, what the faulting instruction did and where: a null record's field shows as a small address.
void PrintAccess(const EXCEPTION_RECORD& record)
{
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
        return;
    static constexpr const char* kinds[] = {"  reading 0x", "  writing 0x"};
    const ULONG_PTR kind = record.ExceptionInformation[0];
    ReportLine line;
    line << (kind < 2 ? kinds[kind] : "  running 0x");
    line.Hex(static_cast<DWORD>(record.ExceptionInformation[1]));
}

// IsBadReadPtr and its relatives fault on purpose.
bool IsProbe(const CONTEXT& context)
{
    const HMODULE module = ModuleAt(context.Eip);
    return module && (module == kernel || module == kernelBase);
}

// The heap may be broken and the loader's lock held, so this allocates nothing and takes no lock. Any exception that
// comes while a fault is reported, on any thread and even one that would be expected, ends the program at once: the
// report may have run out of stack inside the system, which an expected probe would otherwise pass on.
LONG CALLBACK OnException(EXCEPTION_POINTERS* exception)
{
    if (reporting)
        TerminateProcess(GetCurrentProcess(), nestedFaultExitCode);
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (!IsFault(code) || expecting > 0 || IsProbe(*exception->ContextRecord))
        return EXCEPTION_CONTINUE_SEARCH;
    if (reporting.exchange(true))
        TerminateProcess(GetCurrentProcess(), nestedFaultExitCode);
    (ReportLine{} << "Unexpected fault ").Hex(code, "0123456789ABCDEF");
    PrintCallChain(*exception->ContextRecord);
    PrintAccess(*exception->ExceptionRecord);
    TerminateProcess(GetCurrentProcess(), faultExitCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

// A failed check of the standard library, in the program or in the library, ends in the C library's abort, which
// raises no exception; its message names only the check. The call chain says whose it was.
void OnAbort(int)
{
    if (reporting.exchange(true))
        TerminateProcess(GetCurrentProcess(), nestedFaultExitCode);
    CONTEXT context{};
    RtlCaptureContext(&context);
    ReportLine{} << "Aborted";
    PrintCallChain(context);
    TerminateProcess(GetCurrentProcess(), abortExitCode);
}

} // namespace

void EndProgramOnFaults()
{
    program = GetModuleHandleA(nullptr);
    kernel = GetModuleHandleA("kernel32.dll");
    kernelBase = GetModuleHandleA("kernelbase.dll");
    char path[MAX_PATH] = "";
    GetModuleFileNameA(program, path, sizeof path);
    const char* separator = std::strrchr(path, '\\');
    lstrcpynA(programName, separator ? separator + 1 : path, sizeof programName);
    AddVectoredExceptionHandler(TRUE, OnException);
    std::signal(SIGABRT, OnAbort);
    // Windows then ends the program when a heap finds a block broken; Wine accepts the setting and does nothing.
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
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
