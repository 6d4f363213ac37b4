// The guard under every body that the run-time runs for the program, and the report of what escapes such a body.
#pragma once

#include "foundation/threads/thread_record.h"

#include <morvane/diagnostics.h>
#include <morvane/exceptions.h>

// The choices of the exception dialog, which are also the slots of its captions.
enum class DialogChoice : int { Continue, DebugBreak, InvokeDebugger, LogInfo, CloseThread, CloseApplication };
constexpr int dialogChoiceCount = 6;

// "Continue", "DebugBreak", "Invoke Debugger", "Log Info", "Close Thread" and "Close Application".
const char* DefaultCaption(DialogChoice choice);

class ExceptionReport : public CPPEH, public ExceptionInfo {
public:
    // The report is the thread's current one from here until it is destructed.
    explicit ExceptionReport(THREAD& owner);

    int MOR_CDECL Filter(EXCEPTION_POINTERS* pointers) override;
    void MOR_CDECL Handler(EXCEPTION_POINTERS* pointers) override;
    void MOR_CDECL Destruct() override;
    bool MOR_CDECL CatchAll() override;

    CONTEXT* MOR_CDECL ContextRecord() override;
    EXCEPTION_RECORD* MOR_CDECL ExceptionRecord() override;
    DWORD MOR_CDECL Register(int index) override;
    DWORD MOR_CDECL SegmentRegister(int index) override;
    DWORD MOR_CDECL Flags() override;
    double MOR_CDECL FpuRegister(std::uint8_t index) override;
    DWORD MOR_CDECL FpuControlWord() override;
    DWORD MOR_CDECL FpuStatusWord() override;
    DWORD MOR_CDECL ExceptionCode() override;
    DWORD MOR_CDECL ExceptionFlags() override;
    void* MOR_CDECL ExceptionAddress() override;
    DWORD MOR_CDECL ParameterCount() override;
    ULONG_PTR MOR_CDECL Parameter(DWORD number) override;
    DWORD MOR_CDECL LinearAddress(int segment, DWORD offset) override;
    DWORD MOR_CDECL ReadMemory(const void* address, void* buffer, DWORD count) override;
    void MOR_CDECL WriteLog(const char* fileName) override;
    void MOR_CDECL SetCloseApplicationCaption(const char* text) override;
    void MOR_CDECL SetCloseThreadCaption(const char* text) override;
    void MOR_CDECL SetInvokeDebuggerCaption(const char* text) override;
    void MOR_CDECL SetDebugBreakCaption(const char* text) override;
    void MOR_CDECL SetContinueCaption(const char* text) override;
    void MOR_CDECL SetLogInfoCaption(const char* text) override;

    // Null for a hidden button.
    const char* Caption(DialogChoice choice) const { return captions[static_cast<int>(choice)]; }
    // Whether the guard has an exception to describe.
    bool HasException() const { return exception != nullptr; }
    // The report that was the thread's current one as this one began, whose body runs this one's; null for the
    // outermost. Another thread may read it while this one stands still, as a halt does.
    const ExceptionReport* Outer() const { return outer; }
    // While this report's filter runs, the frame that the system's dispatcher laid in the thread's chain for the call
    // of it: the code that the filter runs is the thread's own, not a call that the system made into it. Null
    // otherwise. Another thread may read it while this one stands still, as a halt does.
    const void* DispatchFrame() const { return dispatchFrame; }
    // Whether a halt that this report took is ending its body: from its filter until the body's frames are gone, with
    // the main thread's close-down run in between. Another thread may read it while this one stands still.
    bool TookAHalt() const { return tookAHalt; }
    // After a stack overflow the application closes only once the body's frames are gone, under a guard of its own.
    void CloseIfAsked();

protected:
    ~ExceptionReport() { ExceptionReport::Destruct(); }

private:
    static constexpr unsigned captionRoom = 40;

    int Examine(EXCEPTION_POINTERS* pointers);
    int FinishAbort(const EXCEPTION_RECORD& abort);
    void SetCaption(DialogChoice choice, const char* text, bool canHide);

    THREAD& owner;
    const ExceptionReport* const outer;
    bool closeAfterUnwinding = false;
    const void* dispatchFrame = nullptr;
    bool tookAHalt = false;
    const char* captions[dialogChoiceCount];
    char (*captionStore)[captionRoom] = nullptr;
};

// Runs a body on the calling thread under an exception report. The report that was the thread's current one before is
// its current one again afterwards: a body run inside another (a module's passes as the program loads it, a step of
// the close-down's hand-over) leaves the outer body's report in place, through which a later run-time error's Close
// Thread still ends that body.
template <typename Callable>
void RunReported(THREAD& thread, const Callable& body)
{
    struct Report final : ExceptionReport {
        Report(THREAD& thread, const Callable& body) : ExceptionReport{thread}, body{body} {}
        void MOR_CDECL Body() override { body(); }

        const Callable& body;
    };
    ExceptionReport* const outer = thread.currentReport;
    {
        Report report{thread, body};
        _ProtectedRun(&report);
        report.CloseIfAsked();
    }
    thread.currentReport = outer;
}

// Shows a run-time error or a failed assertion. Returns only when the user may go on and chooses to.
void Exception$RuntimeErrorDialog(const char* text, const char* title, const void* frame, bool cannotContinue);
