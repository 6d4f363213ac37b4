// The guard under every body that the run-time runs for the program, and the report of what escapes such a body.
#pragma once

#include "foundation/threads/thread_record.h"

#include <morvane/exceptions.h>

class ExceptionReport : public CPPEH {
public:
    // The report is the thread's current one from here until it is destructed.
    explicit ExceptionReport(THREAD& owner);

    int MOR_CDECL Filter(EXCEPTION_POINTERS* pointers) override;
    void MOR_CDECL Destruct() override;
    bool MOR_CDECL CatchAll() override;

protected:
    ~ExceptionReport() { ExceptionReport::Destruct(); }

private:
    int FinishAbort(const EXCEPTION_RECORD& abort);

    THREAD& owner;
};

// Runs a body on the calling thread under an exception report.
template <typename Callable>
void RunReported(THREAD& thread, const Callable& body)
{
    struct Report final : ExceptionReport {
        Report(THREAD& thread, const Callable& body) : ExceptionReport{thread}, body{body} {}
        void MOR_CDECL Body() override { body(); }

        const Callable& body;
    } report{thread, body};
    _ProtectedRun(&report);
}

// Shows a run-time error or a failed assertion. Returns only when the user may go on and chooses to.
void Exception$RuntimeErrorDialog(const char* text, const char* title, const void* frame, bool cannotContinue);
