// The library's diagnostic log, written to a file of the test's own while the object lives, for a test that checks
// what the library reported.
#pragma once

#include "support/run_files.h"

#include <morvane/diagnostics.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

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
