// The exception dialog, which ends every exception report, run-time error and failed assertion.
#pragma once

#include "foundation/errors/exception_report.h"

struct DebuggerState;

// The flags of an exception that must not be resumed.
constexpr DWORD cannotContinueFlags = 0xC0000025;

// Shows the dialog and answers the choice. A null report shows the default captions in the proportional font.
DialogChoice Exception$Dialog(const char* text, const char* title, bool cannotContinue, ExceptionReport* report,
                              DebuggerState* debugger);

// The report's dialog, having done what the choice asks for: an Invoke Debugger that started the debugger answers
// DebugBreak, and Log Info writes the log and answers CloseApplication.
DialogChoice ShowExceptionDialog(ExceptionReport& report, bool cannotContinue);

// The close-down with the stored exit code.
[[noreturn]] void CloseApplication();
