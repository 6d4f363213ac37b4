// A trace object's settings, and how it puts a line together.
#include "data/drivers/driver_texts.h"
#include "data/tracing/trace_log_file.h"

#include <morvane/file_driver.h>
#include <morvane/string_routines.h>
#include <morvane/threads.h>
#include <morvane/trace_file.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr unsigned kLogNameSize = MAX_PATH + 1;
constexpr long kTicksPerSecond = 100;

const DWORD startUpTime = GetTickCount();

long Clock()
{
    return (GetTickCount() - startUpTime) / (1000 / kTicksPerSecond);
}

class TraceOptions final : public DriverStringParser {
public:
    int MOR_CDECL OnOption(const char* name, const char* value) override
    {
        if (SameName(name, "ALLOWDETAILS")) {
            allowsDetails = true;
        } else if (value && SameName(name, "LOGFILE")) {
            const std::string_view text{value};
            const std::size_t bracket = text.find('[');
            logName = text.substr(0, bracket);
            if (bracket != text.npos)
                startMessage = text.substr(bracket + 1, text.find(']', bracket) - bracket - 1);
        }
        return 0;
    }

    bool allowsDetails = false;
    std::optional<std::string> logName;
    std::optional<std::string> startMessage;
};

void AppendEscaped(DynStr& line, std::string_view text)
{
    for (const unsigned char byte : text) {
        if ((byte >= ' ' && byte <= '~') || (byte >= 0xC0 && byte <= 0xFE)) {
            line.cat(static_cast<char>(byte));
        } else {
            line.catf("<0%XH>", byte);
        }
    }
}

} // namespace

TraceFile::TraceFile(const char* driverName, Drv_FCB* file) : logBase{driverName}, section{driverName}
{
    tracing = DrvGetProfileInt(section, "Profile", 0) != 0;
    flush = DrvGetProfileInt(section, "Flush", 0) != 0;

    const std::string defaultName = std::string{logBase.view()} + ".LOG";
    char name[kLogNameSize];
    DrvGetProfileString(section, "TraceFile", defaultName.c_str(), name, sizeof name);
    SetLogName(*name ? name : defaultName.c_str());
    if (file)
        ApplyOptions(file, file->driverString, true);
}

TraceFile::~TraceFile()
{
    StopLogging();
    std::free(logName);
}

void TraceFile::SetLogName(const char* name)
{
    std::free(std::exchange(logName, _makestring(name, kWholeText)));
}

unsigned char TraceFile::Parse(Drv_FCB* file, const char* option)
{
    return ApplyOptions(file, option, false);
}

bool TraceFile::ApplyOptions(Drv_FCB* file, const char* text, bool list)
{
    TraceOptions options;
    options.Parse(text, list);
    if (options.logName) {
        if (!options.logName->empty())
            SetLogName(options.logName->c_str());
        tracing = 1;
    }

    // The values of an encrypted file reach the log only when the program itself allows it.
    const bool wantsDetails = DrvGetProfileInt(section, "Details", 0) != 0;
    const bool isEncrypted = file && file->block && (file->block->attributes & FileAttribute::Encrypt);
    if (!isEncrypted || (options.allowsDetails && wantsDetails))
        details = wantsDetails;

    if (tracing) {
        OpenFile();
        if (options.startMessage)
            Message(options.startMessage->c_str(), true);
    }
    return options.allowsDetails || options.logName;
}

void TraceFile::StartLogging(const char* name)
{
    StopLogging();
    SetLogName(name);
    tracing = 1;
    OpenFile();
}

void MOR_CDECL TraceFile::DestroyInPlace()
{
    this->~TraceFile();
}

void MOR_CDECL TraceFile::DeleteThis()
{
    delete this;
}

void MOR_CDECL TraceFile::StopLogging()
{
    if (!log)
        return;
    std::exchange(log, nullptr)->Release();
    tracing = 0;
}

void TraceFile::OpenFile()
{
    if (!log)
        log = TraceLogFile::Acquire(logName);
}

void TraceFile::StartLine()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    line.kill();
    line.catf("0%lXH(%d) %02d:%02d:%02d.%03d ", GetCurrentProcessId(), Mor$THREAD(), now.wHour, now.wMinute,
              now.wSecond, now.wMilliseconds);
    written = 0;
    atLineStart = 0;
}

void TraceFile::Message(const char* text, unsigned char endLine)
{
    MessageStr(text, LengthCode::Terminated, endLine);
}

void TraceFile::MessageStr(const char* text, unsigned lengthCode, unsigned char endLine)
{
    OpenFile();
    if (atLineStart)
        StartLine();
    AppendEscaped(line, TextWithLengthCode(text, endLine ? LengthCode::Terminated : static_cast<int>(lengthCode)));
    if (endLine)
        line.cat("\r\n");
    if (endLine || flush) {
        log->Write(line.view().substr(std::min(written, line.length())));
        written = line.length();
    }
    if (endLine) {
        line.kill();
        written = 0;
        atLineStart = 1;
    }
}

long TraceFile::StartTiming(const char* text)
{
    if (text)
        Message(text, false);
    return Clock();
}

void TraceFile::EndTime(long start, const char* text)
{
    const long taken = Clock() - start;
    if (text)
        Message(text, false);
    Message(" Time Taken:", false);
    line.catf("%ld.%02ld secs", taken / kTicksPerSecond, taken % kTicksPerSecond);
    Message(nullptr, true);
}
