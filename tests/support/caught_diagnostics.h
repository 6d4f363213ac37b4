// The library's diagnostic log, written to a file of the test's own while the object lives, for a test that checks
// what the library reported.
#pragma once

#include "support/run_files.h"

#include <morvane/diagnostics.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CaughtDiagnostics {
public:
    // The file is made anew in the working folder, with a part of the run's own in its name.
    explicit CaughtDiagnostics(std::string_view name) : name_{RunOwnFile(name)}
    {
        std::remove(name_.c_str());
        WslDebug$SetLogFile(name_.c_str());
    }
    CaughtDiagnostics(const CaughtDiagnostics&) = delete;
    CaughtDiagnostics& operator=(const CaughtDiagnostics&) = delete;
    ~CaughtDiagnostics()
    {
        Stop();
        std::remove(name_.c_str());
    }

    // Ends the catching, and answers what the library wrote meanwhile.
    std::string Text()
    {
        Stop();
        return SoFar();
    }
    // What the library has written so far, while it goes on writing.
    std::string SoFar() const
    {
        std::ifstream log{name_};
        return {std::istreambuf_iterator<char>{log}, {}};
    }

private:
    void Stop()
    {
        if (std::exchange(catching_, false))
            WslDebug$SetLogFile("");
    }

    std::string name_;
    bool catching_ = true;
};

// The lines of a diagnostic log that report an error, but for those that hold one of the texts accepted: the reports
// that the one wait a test draws out has lasted as long as a hang would and goes on waiting, say. A busy machine may
// draw that wait out long past the library's bound for a hang, and the library then says so, which tells nothing of
// what the test checks; any other report, another wait's among them, is an error still.
inline std::vector<std::string> ErrorsBut(const std::string& log, std::initializer_list<std::string_view> accepted)
{
    std::vector<std::string> errors;
    std::istringstream lines{log};
    for (std::string line; std::getline(lines, line);) {
        const bool isAccepted = std::ranges::any_of(
            accepted, [&line](std::string_view text) { return line.find(text) != std::string::npos; });
        if (line.find("Error") != std::string::npos && !isAccepted)
            errors.push_back(line);
    }
    return errors;
}
