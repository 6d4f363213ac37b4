#include "foundation/diagnostics/report_writer.h"

#include "foundation/diagnostics/memory_read.h"
#include "foundation/diagnostics/runtime_message_box.h"
#include "foundation/diagnostics/symbol_table.h"
#include "foundation/os/os_version.h"
#include "foundation/process/shared_block.h"
#include "foundation/system/system_settings.h"
#include "foundation/text/text_buf.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_record.h"

#include <morvane/exceptions.h>
#include <morvane/os_files.h>

#include <cstdio>
#include <cstring>

namespace {

struct CodeText {
    DWORD code;
    const char* text;
};

constexpr CodeText exceptionTexts[] = {
    {EXCEPTION_ACCESS_VIOLATION, "Access Violation"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "Floating-point operand is denormal"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "Floating-point division by zero"},
    {EXCEPTION_FLT_INEXACT_RESULT, "Floating-point result is inexact"},
    {EXCEPTION_FLT_INVALID_OPERATION, "Invalid floating-point operation"},
    {EXCEPTION_FLT_OVERFLOW, "Overflow of a floating-point value"},
    {EXCEPTION_FLT_STACK_CHECK, "Stack failure on a floating-point operation"},
    {EXCEPTION_FLT_UNDERFLOW, "Underflow of a floating-point value"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "Illegal Instruction"},
    {EXCEPTION_IN_PAGE_ERROR, "Page Fault"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "Division by zero"},
    {EXCEPTION_INT_OVERFLOW, "Integer overflow error"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "Attempt to continue a noncontinuable exception"},
    {EXCEPTION_PRIV_INSTRUCTION, "Privileged Instruction"},
    {EXCEPTION_STACK_OVERFLOW, "Thread stack overflow"},
    {longExceptionCode, "Morvane RTL internal exception"},
    {stringExceptionCode, "Morvane RTL internal exception"},
    {voidExceptionCode, "Morvane RTL internal exception"},
};

constexpr int callStackSteps = 10;
constexpr std::size_t procedureRoom = 296;
constexpr std::size_t longestProcedure = 64;
constexpr std::size_t shortenedProcedure = 60;
constexpr std::size_t imageNameRoom = 257;
constexpr std::size_t longestDataPath = 226;
constexpr std::size_t logNameRoom = 256;
constexpr std::size_t savedNoticeRoom = 275;
constexpr int registerEsp = 7;
constexpr int bytesPerLine = 16;
constexpr int lastVersionWithHexIds = 4;
constexpr DWORD alreadyExists = 183;

TextBuf& AppendHex8(TextBuf& out, unsigned long value)
{
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08lX", value);
    return TextBufAppend(out, digits);
}

TextBuf& AppendId(TextBuf& out, DWORD id)
{
    return WindowsVersionCode() <= lastVersionWithHexIds ? AppendHex8(out, id) : TextBufAppendUnsigned(out, id);
}

void AppendProcessAndThread(TextBuf& out)
{
    char image[imageNameRoom] = "";
    GetModuleFileNameA(nullptr, image, sizeof image - 1);
    const THREAD* thread = ThreadSlot::IsAllocated() ? ThreadSlot::Get() : nullptr;
    AppendId(TextBufAppend(out, "\r\nProcess PID="), GetCurrentProcessId());
    TextBufAppend(TextBufAppend(out, "  Image: "), image);
    TextBufAppendInt(TextBufAppend(out, "\r\nThread "), thread ? thread->Number() : 0);
    AppendHex8(TextBufAppend(out, "  Handle="), thread ? reinterpret_cast<unsigned long>(thread->handle) : 0);
    AppendId(TextBufAppend(out, "  TID="), GetCurrentThreadId());
}

// Writes in pieces of a few kilobytes, so that a long stack dump takes few calls.
class LogOutput {
public:
    explicit LogOutput(OsHandle file) : file{file} { TextBufInit(pending, sizeof storage, storage); }
    ~LogOutput() { Flush(); }

    TextBuf& Buffer(unsigned room)
    {
        if (pending.capacity - pending.length <= room)
            Flush();
        return pending;
    }

    void Write(const char* text)
    {
        const std::size_t length = std::strlen(text);
        for (std::size_t done = 0; done < length;) {
            TextBuf& out = Buffer(1);
            const unsigned room = out.capacity - out.length - 1;
            const std::size_t part = std::min<std::size_t>(room, length - done);
            std::memcpy(out.text + out.length, text + done, part);
            out.length += part;
            done += part;
        }
    }

    void Flush()
    {
        unsigned long written = 0;
        if (pending.length)
            __OsWriteFile(file, pending.length, pending.text, &written);
        pending.length = 0;
    }

private:
    OsHandle file;
    char storage[4096];
    TextBuf pending;
};

void WriteStackDump(LogOutput& log, std::uintptr_t start)
{
    const auto base = reinterpret_cast<std::uintptr_t>(ThreadInformationBlock()->StackBase);
    for (std::uintptr_t line = start & ~std::uintptr_t{bytesPerLine - 1}; line < base; line += bytesPerLine) {
        std::uint8_t bytes[bytesPerLine];
        if (ProtectedRead(reinterpret_cast<const void*>(line), bytes, sizeof bytes) != sizeof bytes)
            break;
        TextBuf& out = log.Buffer(80);
        AppendHex8(out, line);
        TextBufAppendChar(out, ':');
        for (int index = 0; index < bytesPerLine; ++index) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", bytes[index]);
            TextBufAppend(out, hex);
            if (index % 4 == 3)
                TextBufAppendChar(out, ' ');
        }
        TextBufAppend(out, "\r\n");
    }
}

void WriteModules(LogOutput& log, const ReportWriter& writer)
{
    for (std::size_t index = writer.ModuleCount(); index-- > 0;) {
        const ModuleDescriptor& module = *writer.Module(index);
        char name[imageNameRoom] = "";
        GetModuleFileNameA(module.instance, name, sizeof name - 1);
        const int tenths = module.version / 100;
        char line[imageNameRoom + 40];
        std::snprintf(line, sizeof line, "%08lX  %02u.%02u:%-5u %s\r\n",
                      reinterpret_cast<unsigned long>(module.instance), unsigned(tenths / 10), unsigned(tenths % 10),
                      unsigned(module.release), name);
        log.Write(line);
    }
}

// DataPath when it is set and short enough, then the kind and the local date and time.
void MakeLogName(char (&name)[logNameRoom], bool runtimeError)
{
    TextBuf out;
    TextBufInit(out, sizeof name, name);
    const std::string& dataPath = systemSettings.dataPath;
    if (!dataPath.empty() && dataPath.size() < longestDataPath) {
        TextBufAppend(out, dataPath.c_str());
        if (dataPath.back() != '\\')
            TextBufAppendChar(out, '\\');
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%s-%02u%02u%02u-%02u%02u%02u.LOG", runtimeError ? "RT_ERROR" : "EXCEPTION",
                  now.wYear % 100u, unsigned(now.wMonth), unsigned(now.wDay), unsigned(now.wHour),
                  unsigned(now.wMinute), unsigned(now.wSecond));
    TextBufAppend(out, stamp);
    TextBufText(out);
}

} // namespace

const char* ExceptionDescription(DWORD code)
{
    for (const auto& [known, text] : exceptionTexts) {
        if (known == code)
            return text;
    }
    return "Unknown";
}

void ReportWriter::TakeSnapshot()
{
    moduleCount = CopyRegisteredModules(modules, moduleRoom);
    tableCount = 0;
    // Oldest first, as the report lists them.
    for (std::size_t index = moduleCount; index-- > 0;) {
        if (SymbolTable* table = LoadSymbolTable(modules[index]->instance))
            tables[tableCount++] = table;
    }
}

bool ReportWriter::StartText(TextBuf& out)
{
    text = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, textRoom));
    TextBufInit(out, text ? textRoom : 0, text);
    return text != nullptr;
}

void ReportWriter::InitException(ExceptionInfo* given)
{
    Free();
    info = given;
    TakeSnapshot();
    TextBuf out;
    if (!info || !StartText(out))
        return;
    const DWORD code = info->ExceptionCode();
    AppendHex8(TextBufAppend(out, "Exception occurred at address "),
               reinterpret_cast<unsigned long>(info->ExceptionAddress()));
    AppendHex8(TextBufAppend(out, "\r\nException code "), code);
    TextBufAppend(TextBufAppend(out, ": "), ExceptionDescription(code));
    AppendProcessAndThread(out);
    if (const DWORD count = info->ParameterCount()) {
        TextBufAppend(out, "\r\n\r\nException parameters:");
        for (DWORD number = 1; number <= count; ++number)
            AppendHex8(TextBufAppend(out, "\r\n"), info->Parameter(number));
    }
    TextBufAppend(out, "\r\n");
    const struct {
        const char* label;
        int index;
    } registers[] = {{"\r\nEAX=", 0}, {"    EBX=", 3}, {"    ECX=", 1}, {"    EDX=", 2}, {"\r\nESI=", 4},
                     {"    EDI=", 5}, {"    EBP=", 8}, {"    ESP=", 7}, {"\r\nEIP=", 6}};
    for (const auto& [label, index] : registers)
        AppendHex8(TextBufAppend(out, label), info->Register(index));
    AppendHex8(TextBufAppend(out, "    FLG="), info->Flags());
    AppendCallStack(out, info->Register(6), info->Register(8));
    TextBufText(out);
}

void ReportWriter::InitRuntimeError(ExceptionInfo* given, const char* errorText, const void* frame)
{
    Free();
    info = given;
    TakeSnapshot();
    TextBuf out;
    if (!StartText(out))
        return;
    TextBufAppend(out, errorText ? errorText : "");
    AppendProcessAndThread(out);
    AppendHex8(TextBufAppend(out, "\r\n\r\nStack frame: "), reinterpret_cast<unsigned long>(frame));
    AppendCallStack(out, 0, reinterpret_cast<DWORD>(frame));
    TextBufText(out);
}

void ReportWriter::Free()
{
    for (std::size_t index = 0; index < tableCount; ++index)
        FreeSymbolTable(tables[index]);
    tableCount = moduleCount = 0;
    if (text)
        HeapFree(GetProcessHeap(), 0, std::exchange(text, nullptr));
}

void ReportWriter::AppendCallStack(TextBuf& out, DWORD address, DWORD frame) const
{
    TextBufAppend(out, "\r\n\r\nCall Stack:");
    for (int step = 0; step < callStackSteps; ++step) {
        if (address) {
            AppendHex8(TextBufAppend(out, "\r\n"), address);
            AppendSymbolPart(out, address);
        }
        DWORD link[2];
        if (ProtectedRead(reinterpret_cast<const void*>(frame), link, sizeof link) != sizeof link)
            break;
        address = link[1];
        const DWORD next = link[0];
        if (next % 4 != 0 || next <= frame)
            break;
        frame = next;
    }
}

void ReportWriter::AppendSymbolPart(TextBuf& out, DWORD address) const
{
    const void* const at = reinterpret_cast<const void*>(address);
    const SymbolTable* table = nullptr;
    for (std::size_t index = 0; index < tableCount && !table; ++index) {
        if (tables[index]->Contains(at))
            table = tables[index];
    }
    if (!table)
        return;
    const char* source = nullptr;
    int line = 0;
    if (!FindSymbolByAddress(table, at, &source, &line)) {
        const char* name = nullptr;
        DWORD offset = 0;
        table->ModuleOffset(at, &name, &offset);
        AppendHex8(TextBufAppendChar(TextBufAppend(TextBufAppend(out, "  "), name), ':'), offset);
        return;
    }
    TextBufAppend(TextBufAppend(out, "  "), source);
    if (line > 0)
        TextBufAppendInt(TextBufAppendChar(out, ':'), line);
    char procedure[procedureRoom];
    table->ProcedureName(at, procedure, sizeof procedure);
    if (!procedure[0])
        return;
    TextBufAppend(out, " - ");
    if (std::strlen(procedure) > longestProcedure) {
        procedure[shortenedProcedure] = '\0';
        TextBufAppend(TextBufAppend(out, procedure), "...");
    } else {
        TextBufAppend(out, procedure);
    }
}

void Exception$WriteLog(ReportWriter* writer, const char* fileName, const void* runtimeStackStart)
{
    if (!writer)
        return;
    const bool runtimeError = runtimeStackStart != nullptr;
    char made[logNameRoom];
    if (!fileName) {
        MakeLogName(made, runtimeError);
    }
    const char* name = fileName ? fileName : made;

    SetLastError(0);
    const auto invalid = reinterpret_cast<OsHandle>(INVALID_HANDLE_VALUE);
    OsHandle file = invalid;
    const OsError created = __OsCreateFile(name, &file, 0);
    if ((created != 0 && created != alreadyExists) || file == invalid)
        return;
    {
        LogOutput log{file};
        log.Write(writer->Text());
        log.Write("\r\n\r\nMorvane modules:\r\n");
        WriteModules(log, *writer);
        log.Write("\r\nThread stack:\r\n");
        const std::uintptr_t start = runtimeError     ? reinterpret_cast<std::uintptr_t>(runtimeStackStart)
                                     : writer->Info() ? writer->Info()->Register(registerEsp)
                                                      : 0;
        if (start)
            WriteStackDump(log, start);
    }
    __OsCloseFile(file);

    if (fileName)
        return;
    char notice[savedNoticeRoom + 20];
    TextBuf out;
    TextBufInit(out, sizeof notice, notice);
    char path[savedNoticeRoom] = "";
    if (!GetFullPathNameA(name, sizeof path, path, nullptr))
        std::snprintf(path, sizeof path, "%s", name);
    TextBufAppend(TextBufAppend(out, "Log file saved as "), path);
    RuntimeMessageBox(TextBufText(out), MessageBoxButton::Ok, runtimeError ? "Run-time Error" : "Exception",
                      MessageBoxButton::Ok, MessageBoxStyle::Exclamation);
}
