#include "foundation/errors/exception_report.h"

#include "foundation/process/close_down.h"

#include <cstdio>

namespace {

void CloseApplication()
{
    RTLExitJump(StoredExitCode());
}

} // namespace

ExceptionReport::ExceptionReport(THREAD& owner) : CPPEH{catchAll}, owner{owner}
{
    owner.currentReport = this;
}

void ExceptionReport::Destruct()
{
    owner.currentReport = nullptr;
}

int ExceptionReport::Filter(EXCEPTION_POINTERS* pointers)
{
    exception = pointers;
    if (PassThrough(pointers))
        return EXCEPTION_CONTINUE_SEARCH;

    // The IDLE procedure must not run inside the dialog.
    const int idleSeconds = owner.IsMain() ? static_cast<MainThread&>(owner).idleSeconds : 0;
    const Procedure idle = THREAD$SetIdleTimer(&owner, nullptr, 0);
    if (pointers->ExceptionRecord->ExceptionCode == abortExceptionCode)
        return FinishAbort(*pointers->ExceptionRecord);

    const int verdict = RTLFilter();
    THREAD$SetIdleTimer(&owner, idle, idleSeconds);
    return verdict;
}

int ExceptionReport::FinishAbort(const EXCEPTION_RECORD& abort)
{
    if (owner.event)
        SetEvent(owner.event);
    if (owner.IsMain())
        CloseDownFinal(static_cast<CloseDownMode>(abort.ExceptionInformation[0]));
    return EXCEPTION_EXECUTE_HANDLER;
}

bool ExceptionReport::CatchAll()
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    char text[80];
    std::snprintf(text, sizeof text, "Exception %08lX (%08lX) at address %p", record.ExceptionCode,
                  record.NumberParameters > 0 ? record.ExceptionInformation[0] : 0, record.ExceptionAddress);
    MessageBoxA(nullptr, text, "Exception", MB_ICONSTOP);
    CloseApplication();
    return true;
}

void Exception$RuntimeErrorDialog(const char* text, const char* title, const void*, bool cannotContinue)
{
    const UINT buttons = cannotContinue ? MB_OK : MB_OKCANCEL | MB_DEFBUTTON2;
    if (MessageBoxA(nullptr, text, title, MB_ICONSTOP | buttons) != IDOK || cannotContinue)
        CloseApplication();
}
