// The text of an exception or run-time error report, and the log file that holds it with the modules and the stack.
#pragma once

#include "foundation/text/text_buf.h"

#include <morvane/diagnostics.h>
#include <morvane/modules.h>

#include <cstddef>

struct SymbolTable;

// Short-lived, on the stack of the dialog code. It reads memory only through protected reads.
class ReportWriter {
public:
    static constexpr unsigned textRoom = 4096;
    static constexpr std::size_t moduleRoom = 256;

    ReportWriter() = default;
    ReportWriter(const ReportWriter&) = delete;
    ~ReportWriter() { Free(); }

    void InitException(ExceptionInfo* info);
    // The info may be null: the report is then made from the frame alone.
    void InitRuntimeError(ExceptionInfo* info, const char* errorText, const void* frame);
    void Free();

    // Empty when memory ran out.
    const char* Text() const { return text ? text : ""; }
    ExceptionInfo* Info() const { return info; }
    std::size_t ModuleCount() const { return moduleCount; }
    ModuleDescriptor* Module(std::size_t index) const { return modules[index]; }

    // The " source:line - name" or " module:offset" that follows an address in the call stack.
    void AppendSymbolPart(TextBuf& out, DWORD address) const;

private:
    void TakeSnapshot();
    bool StartText(TextBuf& out);
    void AppendCallStack(TextBuf& out, DWORD address, DWORD frame) const;

    ModuleDescriptor* modules[moduleRoom]{};
    SymbolTable* tables[moduleRoom]{};
    std::size_t moduleCount = 0;
    std::size_t tableCount = 0;
    ExceptionInfo* info = nullptr;
    char* text = nullptr;
};

// Writes the log file. A null name is made from DataPath, the date and the time, and the place is then told in a
// message box. A stack start marks a run-time error log, whose stack dump starts there.
void Exception$WriteLog(ReportWriter* writer, const char* fileName, const void* runtimeStackStart);

// The description of an exception code in the report: "Access Violation", or "Unknown".
const char* ExceptionDescription(DWORD code);
