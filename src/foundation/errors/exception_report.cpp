#include "foundation/errors/exception_report.h"

#include "foundation/diagnostics/exception_dialog.h"
#include "foundation/diagnostics/memory_read.h"
#include "foundation/diagnostics/report_writer.h"
#include "foundation/os/system_code.h"
#include "foundation/process/close_down.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_life.h"

#include <morvane/close_down.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr const char* defaultCaptions[dialogChoiceCount] = {
    "Continue", "DebugBreak", "Invoke Debugger", "Log Info", "Close Thread", "Close Application",
};

constexpr std::size_t fpuRegisterSize = 10;
constexpr std::uint8_t fpuRegisterCount = 8;

// The dialog and the log need far more stack than an overflowed stack has left, so they get one of their own.
constexpr SIZE_T dialogStackCommit = 0x10000;
constexpr SIZE_T dialogStackReserve = 0x100000;

struct DialogCall {
    ExceptionReport* report;
    void* caller;
    DialogChoice choice;
};

void CALLBACK RunDialogCall(void* parameter)
{
    auto& call = *static_cast<DialogCall*>(parameter);
    // Resuming at the fault would only overflow again.
    call.choice = ShowExceptionDialog(*call.report, true);
    SwitchToFiber(call.caller);
}

// The choice of the dialog, shown on a stack of its own; Close Application when there is no room for one.
// Whatever the choice asks for runs back on the thread's own stack, where the guards of the thread are.
DialogChoice DialogOnOwnStack(ExceptionReport& report)
{
    // The program's own fibers keep their stacks; the library makes none.
    if (IsThreadAFiber())
        return ShowExceptionDialog(report, true);
    DialogCall call{&report, ConvertThreadToFiber(nullptr), DialogChoice::CloseApplication};
    if (!call.caller)
        return call.choice;
    if (void* fiber = CreateFiberEx(dialogStackCommit, dialogStackReserve, 0, RunDialogCall, &call)) {
        SwitchToFiber(fiber);
        DeleteFiber(fiber);
    }
    ConvertFiberToThread();
    return call.choice;
}

} // namespace

const char* DefaultCaption(DialogChoice choice)
{
    return defaultCaptions[static_cast<int>(choice)];
}

ExceptionReport::ExceptionReport(THREAD& owner) : CPPEH{catchAll}, owner{owner}, outer{owner.currentReport}
{
    std::copy(std::begin(defaultCaptions), std::end(defaultCaptions), captions);
    // From here on a halt may take the thread, and its waits must wake for it.
    if (&owner == ThreadSlot::Get())
        PrepareHaltWake();
    owner.currentReport = this;
}

void ExceptionReport::Destruct()
{
    dispatchFrame = nullptr;
    owner.currentReport = nullptr;
    if (captionStore)
        HeapFree(GetProcessHeap(), 0, std::exchange(captionStore, nullptr));
}

namespace {

// The frame that the dispatcher lays for the call of a filter: the innermost of the system's in the thread's chain that
// lies further in than the exception's record, which the raise laid on the stack before it dispatched. A frame of the
// system's further out (that of a call that the system made into a window procedure in which the fault came) lies
// beyond the record. Null if the record is not on the thread's stack.
const void* DispatchFrameOf(const EXCEPTION_POINTERS& pointers)
{
    const NT_TIB* const block = ThreadInformationBlock();
    const auto* const record = reinterpret_cast<const std::uint8_t*>(pointers.ExceptionRecord);
    if (record < static_cast<const std::uint8_t*>(block->StackLimit) ||
        record >= static_cast<const std::uint8_t*>(block->StackBase))
        return nullptr;
    const auto* const chainEnd = reinterpret_cast<const EXCEPTION_REGISTRATION_RECORD*>(-1);
    for (const EXCEPTION_REGISTRATION_RECORD* frame = block->ExceptionList;
         frame && frame != chainEnd && reinterpret_cast<const std::uint8_t*>(frame) < record; frame = frame->Next)
        if (IsInThreadStartCode(reinterpret_cast<const void*>(frame->Handler)))
            return frame;
    return nullptr;
}

} // namespace

int ExceptionReport::Filter(EXCEPTION_POINTERS* pointers)
{
    // A filter that an exception inside it abandons leaves its frame named until the report's handler runs.
    const void* const outerFilter = std::exchange(dispatchFrame, DispatchFrameOf(*pointers));
    const int verdict = Examine(pointers);
    dispatchFrame = outerFilter;
    return verdict;
}

void ExceptionReport::Handler(EXCEPTION_POINTERS* pointers)
{
    dispatchFrame = nullptr;
    CPPEH::Handler(pointers);
}

int ExceptionReport::Examine(EXCEPTION_POINTERS* pointers)
{
    exception = pointers;
    // A stack overflow is reported like a fault, although the guards inside this one let it pass.
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW && PassThrough(pointers))
        return EXCEPTION_CONTINUE_SEARCH;

    // The IDLE procedure must not run inside the dialog. The abort and a hook that abandons the body leave it off.
    const int idleSeconds = owner.IsMain() ? static_cast<MainThread&>(owner).idleSeconds : 0;
    const Procedure idle = THREAD$SetIdleTimer(&owner, nullptr, 0);
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode == abortExceptionCode)
        return FinishAbort(record);

    if (const auto hook = systemSettings.HookAs<int MOR_CDECL(ExceptionInfo*)>(Hook::LastChance)) {
        const int verdict = hook(this);
        if (verdict > 0)
            return EXCEPTION_EXECUTE_HANDLER;
        if (verdict < 0 && !(record.ExceptionFlags & EXCEPTION_NONCONTINUABLE)) {
            THREAD$SetIdleTimer(&owner, idle, idleSeconds);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
    }

    const int verdict = RTLFilter();
    THREAD$SetIdleTimer(&owner, idle, idleSeconds);
    return verdict;
}

int ExceptionReport::FinishAbort(const EXCEPTION_RECORD& abort)
{
    tookAHalt = true;
    if (owner.event)
        SetEvent(owner.event);
    // An abort that carries no mode abandons the body and no more.
    if (owner.IsMain() && abort.NumberParameters >= 1)
        CloseDownFinal(static_cast<CloseDownMode>(abort.ExceptionInformation[0]));
    return EXCEPTION_EXECUTE_HANDLER;
}

bool ExceptionReport::CatchAll()
{
    // The thread that hands the close-down over to the main thread has asked for it already, and never goes back into
    // the program: a close of the application asked for there would end the process before the exit procedures are
    // over, or be refused and asked again for ever. It closes the report's body instead, and the hand-over goes on.
    const bool mayClose = !HasHandedTheCloseDownOver(GetCurrentThreadId());
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
        switch (DialogOnOwnStack(*this)) {
        case DialogChoice::DebugBreak: return false;
        case DialogChoice::CloseThread: return true;
        default: closeAfterUnwinding = mayClose; return true;
        }
    }
    const bool cannotContinue = record.ExceptionFlags & cannotContinueFlags;
    switch (ShowExceptionDialog(*this, cannotContinue)) {
    case DialogChoice::Continue: return Continue();
    case DialogChoice::DebugBreak: return false;
    case DialogChoice::CloseThread: return true;
    default:
        if (mayClose)
            CloseApplication();
        return true;
    }
}

void ExceptionReport::CloseIfAsked()
{
    if (std::exchange(closeAfterUnwinding, false))
        RunReported(owner, [] { CloseApplication(); });
}

CONTEXT* ExceptionReport::ContextRecord()
{
    return exception ? exception->ContextRecord : nullptr;
}

EXCEPTION_RECORD* ExceptionReport::ExceptionRecord()
{
    return exception ? exception->ExceptionRecord : nullptr;
}

DWORD ExceptionReport::Register(int index)
{
    const CONTEXT* context = ContextRecord();
    if (!context)
        return 0;
    const DWORD registers[] = {context->Eax, context->Ecx, context->Edx, context->Ebx, context->Esi,
                               context->Edi, context->Eip, context->Esp, context->Ebp};
    return index >= 0 && index < static_cast<int>(std::size(registers)) ? registers[index] : 0;
}

DWORD ExceptionReport::SegmentRegister(int index)
{
    const CONTEXT* context = ContextRecord();
    if (!context)
        return 0;
    const DWORD segments[] = {context->SegSs, context->SegCs, context->SegDs,
                              context->SegEs, context->SegFs, context->SegGs};
    return index >= 0 && index < static_cast<int>(std::size(segments)) ? segments[index] : 0;
}

DWORD ExceptionReport::Flags()
{
    const CONTEXT* context = ContextRecord();
    return context ? context->EFlags : 0;
}

double ExceptionReport::FpuRegister(std::uint8_t index)
{
    const CONTEXT* context = ContextRecord();
    if (!context || index >= fpuRegisterCount)
        return 0.0;
    long double extended = 0;
    static_assert(sizeof extended >= fpuRegisterSize);
    std::memcpy(&extended, context->FloatSave.RegisterArea + index * fpuRegisterSize, fpuRegisterSize);
    return static_cast<double>(extended);
}

DWORD ExceptionReport::FpuControlWord()
{
    const CONTEXT* context = ContextRecord();
    return context ? context->FloatSave.ControlWord : 0;
}

DWORD ExceptionReport::FpuStatusWord()
{
    const CONTEXT* context = ContextRecord();
    return context ? context->FloatSave.StatusWord : 0;
}

DWORD ExceptionReport::ExceptionCode()
{
    const EXCEPTION_RECORD* record = ExceptionRecord();
    return record ? record->ExceptionCode : 0;
}

DWORD ExceptionReport::ExceptionFlags()
{
    const EXCEPTION_RECORD* record = ExceptionRecord();
    return record ? record->ExceptionFlags : 0;
}

void* ExceptionReport::ExceptionAddress()
{
    const EXCEPTION_RECORD* record = ExceptionRecord();
    return record ? record->ExceptionAddress : nullptr;
}

DWORD ExceptionReport::ParameterCount()
{
    const EXCEPTION_RECORD* record = ExceptionRecord();
    return record ? std::min<DWORD>(record->NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS) : 0;
}

ULONG_PTR ExceptionReport::Parameter(DWORD number)
{
    return number == 0 || number > ParameterCount() ? 0 : ExceptionRecord()->ExceptionInformation[number - 1];
}

DWORD ExceptionReport::LinearAddress(int segment, DWORD offset)
{
    LDT_ENTRY entry{};
    if (!GetThreadSelectorEntry(GetCurrentThread(), SegmentRegister(segment), &entry))
        return offset;
    const DWORD base =
        entry.BaseLow | (DWORD{entry.HighWord.Bytes.BaseMid} << 16) | (DWORD{entry.HighWord.Bytes.BaseHi} << 24);
    return base + offset;
}

DWORD ExceptionReport::ReadMemory(const void* address, void* buffer, DWORD count)
{
    return ProtectedRead(address, buffer, count);
}

void ExceptionReport::WriteLog(const char* fileName)
{
    ReportWriter writer;
    writer.InitException(this);
    Exception$WriteLog(&writer, fileName, nullptr);
}

void ExceptionReport::SetCaption(DialogChoice choice, const char* text, bool canHide)
{
    const int slot = static_cast<int>(choice);
    if (!text && canHide) {
        captions[slot] = nullptr;
        return;
    }
    if (!text || !*text) {
        captions[slot] = defaultCaptions[slot];
        return;
    }
    if (!captionStore) {
        captionStore = static_cast<char(*)[captionRoom]>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, dialogChoiceCount * captionRoom));
        if (!captionStore)
            return;
    }
    char* stored = captionStore[slot];
    std::strncpy(stored, text, captionRoom - 1);
    stored[captionRoom - 1] = '\0';
    captions[slot] = stored;
}

void ExceptionReport::SetCloseApplicationCaption(const char* text)
{
    SetCaption(DialogChoice::CloseApplication, text, false);
}

void ExceptionReport::SetCloseThreadCaption(const char* text)
{
    SetCaption(DialogChoice::CloseThread, text, true);
}

void ExceptionReport::SetInvokeDebuggerCaption(const char* text)
{
    SetCaption(DialogChoice::InvokeDebugger, text, true);
}

void ExceptionReport::SetDebugBreakCaption(const char* text)
{
    SetCaption(DialogChoice::DebugBreak, text, true);
}

void ExceptionReport::SetContinueCaption(const char* text)
{
    SetCaption(DialogChoice::Continue, text, true);
}

void ExceptionReport::SetLogInfoCaption(const char* text)
{
    SetCaption(DialogChoice::LogInfo, text, true);
}
