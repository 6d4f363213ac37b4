// The diagnostic log: lines from any thread, each written whole, to a file and optionally to AUX.
#include "foundation/diagnostics/message_names.h"
#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"
#include "foundation/text/text_buf.h"

#include <morvane/errors.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr char defaultLogName[] = "M100LOG.TXT";
constexpr char tracingSection[] = "Morvane 10.0 Tracing";
constexpr unsigned longestLine = 255;
// What wvsprintf writes at most, with the terminator.
constexpr unsigned formattingRoom = 1025;
constexpr int reportedLine = 166;

struct LogState {
    CRITICAL_SECTION lock;
    bool ready = false;
    char name[longestLine + 1] = "";
    bool created = false;
    bool copyToAux = false;
    HANDLE aux = nullptr;
};

LogState logState;
std::atomic<bool> assertionReported = false;

void Start()
{
    InitializeCriticalSection(&logState.lock);
    std::strcpy(logState.name, defaultLogName);
    logState.created = false;
    logState.ready = true;
}

void Stop()
{
    if (!logState.ready)
        return;
    logState.ready = false;
    logState.name[0] = '\0';
    logState.created = false;
    Discard(std::exchange(logState.aux, nullptr));
    DeleteCriticalSection(&logState.lock);
}

const LibraryInit init{{.priority = InitPriority::Threads + 1, .processInit = Start, .processTerm = Stop}};

void WriteAll(HANDLE file, const char* text, DWORD length)
{
    DWORD written = 0;
    WriteFile(file, text, length, &written, nullptr);
}

void WriteToFile(const char* text, DWORD length)
{
    if (!logState.name[0])
        return;
    const DWORD disposition = std::exchange(logState.created, true) ? OPEN_EXISTING : CREATE_ALWAYS;
    const Owned<HANDLE> file{CreateFileA(logState.name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file)
        return;
    SetFilePointer(file.get(), 0, nullptr, FILE_END);
    WriteAll(file.get(), text, length);
}

void WriteLocked(const char* text)
{
    if (!logState.ready)
        return;
    EnterCriticalSection(&logState.lock);
    if (!logState.created) {
        char aux[21] = "";
        GetProfileStringA(tracingSection, "auxtrace", "", aux, sizeof aux);
        if (aux[0])
            logState.copyToAux = true;
    }
    const DWORD length = std::strlen(text);
    WriteToFile(text, length);
    if (logState.copyToAux) {
        if (!logState.aux) {
            logState.aux = CreateFileA("AUX", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (logState.aux == INVALID_HANDLE_VALUE)
                logState.aux = nullptr;
        }
        if (logState.aux)
            WriteAll(logState.aux, text, length);
    }
    LeaveCriticalSection(&logState.lock);
}

// A line too long for the log is cut, and reported once it has been.
void WriteCut(char* text)
{
    if (std::strlen(text) >= longestLine) {
        text[longestLine] = '\0';
        WslDebug$AssertFailed("Error: Output corrupted stack", "wsldebug", reportedLine);
    }
    WriteLocked(text);
}

} // namespace

void WslDebug$Diagnostic(const char* format, ...)
{
    char text[formattingRoom];
    va_list arguments;
    va_start(arguments, format);
    if (format) {
        wvsprintfA(text, format, arguments);
    } else {
        const char* given = va_arg(arguments, const char*);
        std::snprintf(text, sizeof text, "%s", given ? given : "");
    }
    va_end(arguments);
    WriteCut(text);
}

void WslDebug$AssertFailed(const char* expression, const char* file, int line)
{
    if (assertionReported.exchange(true))
        return;
    char storage[3 * longestLine];
    TextBuf report;
    TextBufInit(report, sizeof storage, storage);
    TextBufAppend(report, "Assertion failed: ");
    TextBufAppend(report, expression ? expression : "");
    TextBufAppend(report, "\r\nFile ");
    TextBufAppend(report, file ? file : "");
    TextBufAppendInt(TextBufAppend(report, " Line "), line);
    WriteLocked(TextBufText(report));
    Mor$rterr(static_cast<int>(Error::InternalError01), TextBufText(report));
}

void WslDebug$SetLogFile(const char* name)
{
    if (!logState.ready)
        return;
    EnterCriticalSection(&logState.lock);
    logState.created = false;
    std::snprintf(logState.name, sizeof logState.name, "%s", name ? name : "");
    LeaveCriticalSection(&logState.lock);
}

void WslDebug$PrintLine()
{
    WslDebug$Diagnostic("\r\n");
}

void WslDebug$PrintHex(unsigned long value)
{
    WslDebug$Diagnostic("%x", value);
}

void WslDebug$DumpMessage(const char* prefix, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETCURSOR || message == WM_MOUSEMOVE || message == WM_NCHITTEST || message == WM_NCMOUSEMOVE)
        return;
    char name[messageNameRoom];
    WslDebug$NameMessage(name, message);
    WslDebug$Diagnostic("%-30s %.8x %.8x %.8lx %s\r\n", prefix ? prefix : "", window, wParam, lParam, name);
    if ((message != WM_WINDOWPOSCHANGING && message != WM_WINDOWPOSCHANGED) || !lParam)
        return;

    constexpr struct {
        UINT flag;
        const char* text;
    } flagNames[] = {
        {SWP_NOSIZE, " NOSIZE"},         {SWP_NOMOVE, " NOMOVE"},
        {SWP_NOZORDER, " NOZORDER"},     {SWP_NOREDRAW, " NOREDRAW"},
        {SWP_NOACTIVATE, " NOACTIVATE"}, {SWP_FRAMECHANGED, " FRAMECHANGED"},
        {SWP_SHOWWINDOW, " SHOWWINDOW"}, {SWP_HIDEWINDOW, " HIDEWINDOW"},
        {SWP_NOCOPYBITS, " NOCOPYBITS"}, {SWP_NOOWNERZORDER, " NOOWNERZORDER"},
    };
    const auto& position = *reinterpret_cast<const WINDOWPOS*>(lParam);
    char line[formattingRoom];
    TextBuf text;
    TextBufInit(text, longestLine, line);
    char head[formattingRoom];
    wsprintfA(head, "%-30s xywh(%d,%d,%d,%d) I(%d) Z(%d) S(%lx)", "", position.x, position.y, position.cx, position.cy,
              IsIconic(position.hwnd) ? 1 : 0, IsZoomed(position.hwnd) ? 1 : 0,
              static_cast<unsigned long>(GetWindowLongA(position.hwnd, GWL_STYLE)));
    TextBufAppend(text, head);
    for (const auto& [flag, flagText] : flagNames) {
        if (position.flags & flag)
            TextBufAppend(text, flagText);
    }
    TextBufAppend(text, "\r\n");
    WslDebug$Diagnostic(nullptr, TextBufText(text));
}
