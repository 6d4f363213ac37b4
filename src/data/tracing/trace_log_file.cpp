#include "data/tracing/trace_log_file.h"

#include "data/drivers/driver_texts.h"
#include "foundation/sync/locked.h"

#include <map>

namespace {

constexpr char kDebuggerName[] = "DEBUG:";
constexpr char kVersionLine[] = "Version: 10.0.12258\r\n";

CriticalSection tableSection;
std::map<std::string, TraceLogFile> openLogs;

} // namespace

TraceLogFile* TraceLogFile::Acquire(const char* name)
{
    const Locked locked{tableSection};
    TraceLogFile& log = openLogs.try_emplace(name, name).first->second;
    ++log.users;
    return &log;
}

void TraceLogFile::Release()
{
    const Locked locked{tableSection};
    if (--users == 0)
        openLogs.erase(openLogs.find(name));
}

TraceLogFile::TraceLogFile(const char* name) : name{name}, toDebugger{SameName(name, kDebuggerName)}
{
    if (toDebugger)
        return;
    // A new file is shared with nobody, so it is closed and opened again.
    if (OsHandle created; !OpenExisting() && __OsCreateFile(name, &created, CreateAttribute::Normal) == 0) {
        __OsCloseFile(created);
        OpenExisting();
    }
    Write(kVersionLine);
}

TraceLogFile::~TraceLogFile()
{
    if (handle)
        __OsCloseFile(handle);
}

bool TraceLogFile::OpenExisting()
{
    return __OsOpenFile(name.c_str(), &handle, OpenMode::Write | OpenMode::DenyNone) == 0;
}

void TraceLogFile::Write(std::string_view text)
{
    if (text.empty())
        return;
    const Locked locked{section};
    if (toDebugger) {
        OutputDebugStringA(std::string{text}.c_str());
    } else if (handle) {
        // Other processes may have appended since the last write.
        __OsSeekFile(handle, 0, FILE_END);
        unsigned long written;
        __OsWriteFile(handle, text.size(), text.data(), &written);
    }
}
