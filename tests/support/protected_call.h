// Calling code that may raise an exception or report a run-time error. What is caught runs no C++ destructors.
#pragma once

#include <morvane/exceptions.h>

#include <functional>
#include <optional>
#include <string>

// Runs the body in a protected frame and answers the Windows code of the exception that ended it, if any.
std::optional<DWORD> RaisedException(const std::function<void()>& body);

// The same for the long exception, answering the code that it carries.
std::optional<int> RaisedLong(const std::function<void()>& body);

struct RuntimeErrorReport {
    int number = 0;
    std::string text;
};

// Runs the body with a fatal-error hook that abandons it. The report is empty when there was no run-time error.
RuntimeErrorReport ReportedRuntimeError(const std::function<void()>& body);
