#pragma once

#include <morvane/os_files.h>
#include <morvane/sync.h>

#include <string>
#include <string_view>

// An open log, shared by all trace objects of the process that name it alike.
class TraceLogFile {
public:
    // The log of that name with one more user. The first user opens it and the last one closes it.
    static TraceLogFile* Acquire(const char* name);
    void Release();

    // Appends the text in one piece.
    void Write(std::string_view text);

    explicit TraceLogFile(const char* name);
    TraceLogFile(const TraceLogFile&) = delete;
    ~TraceLogFile();

private:
    bool OpenExisting();

    OsHandle handle = 0; // 0 when the file could not be opened
    unsigned users = 0;
    const std::string name;
    const bool toDebugger;
    CriticalSection section;
};
