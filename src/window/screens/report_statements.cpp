// PRINT, ENDPAGE, CLOSE and free of a report, made on the thread that opened it.
#include "window/screens/report_statements.h"

#include "foundation/support/scopes.h"
#include "foundation/threads/ranked_lock.h"
#include "window/activation/window_state.h"
#include "window/builtins/targets.h"
#include "window/screens/window_lifetime.h"
#include "window/support/window_objects.h"

#include <morvane/diagnostics.h>
#include <morvane/open_close.h>
#include <morvane/reportscreen.h>

#include <mutex>
#include <optional>
#include <vector>

namespace {

enum class Kind { Statement, Handed };
enum class PutOff { None, Close, Free };

// What the thread runs of its reports, outermost first: its own PRINT, ENDPAGE and CLOSE of each, and the accesses
// handed to each. Only the thread reads or writes its own.
struct Entry {
    const reportscreen* report;
    Kind kind;
    PutOff putOff = PutOff::None;
};
thread_local std::vector<Entry> entries;

// The index of the thread's outermost statement of the report, when an access handed to the report came inside it;
// none otherwise.
std::optional<std::size_t> StatementUnderHandedAccess(const reportscreen* report)
{
    std::optional<std::size_t> outermost;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].report != report)
            continue;
        if (entries[index].kind == Kind::Statement && !outermost)
            outermost = index;
        else if (entries[index].kind == Kind::Handed && outermost)
            return outermost;
    }
    return std::nullopt;
}

} // namespace

RankedLock& BandRecordingLock()
{
    static RankedLock lock{LockRank::BandRecording, "the band recording", WaitersThreadLock::LetGo};
    return lock;
}

bool HandReportToItsThread(reportscreen* report, HandedReport what, const std::function<void(reportscreen*)>& statement)
{
    // The report may close on its thread between the look and the send, so that its window, gone or no longer leading
    // to it, makes nothing: it is looked at again then, once for each window, and is the caller's own once closed.
    HWND tried = nullptr;
    const bool recording = BandRecordingLock().HeldHere();
    for (;;) {
        HWND handle = nullptr;
        {
            // Under the window list the report is not freed, and its hidden window leads to it while it is open.
            const std::scoped_lock held{WindowListMutex()};
            const WindowState* state = report->state;
            if (!state || state->IsCallingThread() || HasEnded(*state->thread))
                return false;
            if (recording && what == HandedReport::Statement)
                return false;
            if (report->hwnd && ReportOfWindow(report->hwnd) == report)
                handle = report->hwnd;
            else if (what == HandedReport::Free)
                // Closing on its thread, which still pins it: its last pin frees it, as for a window (see WindowPin).
                report->letGo = reportscreen::LetGo::FreeAsked;
        }
        if (!handle || handle == tried)
            return true;
        if (recording) {
            // Posted, and the caller goes on: the report's thread closes it as it comes to the message, once what it
            // prints is done, as for a CLOSE inside its own statement. One that closes first drops the post with its
            // window, and a free marked on it is carried out by that close all the same.
            if (what == HandedReport::Free) {
                const std::scoped_lock held{WindowListMutex()};
                if (report->state && report->hwnd == handle)
                    report->letGo = reportscreen::LetGo::FreeAsked;
            }
            PostToWindowsThread(handle, [statement](reportscreen* found, int) { statement(found); });
            return true;
        }
        // The caller waits for what the report's thread records meanwhile (a PRINT's band, and the FORM and footers
        // that an ENDPAGE, a CLOSE or a free output), so its checked build is held to the band recording's rank as if
        // it took the lock itself: a caller holding the MDI lock, say, would wait for the band's code, which may open
        // a window and so wait for that lock.
        NoteLockTaking(&BandRecordingLock(), LockRank::BandRecording, BandRecordingLock().Name());
        bool made = false;
        HandToWindowsThread(handle, TargetUse::AwaitedChange, [&statement, &made](reportscreen* found, int) {
            made = true;
            statement(found);
        });
        if (made)
            return true;
        tried = handle;
    }
}

void RunOwnReportStatement(reportscreen* report, const std::function<void()>& statement)
{
    const std::size_t at = entries.size();
    entries.push_back({report, Kind::Statement});
    // Only the outermost statement of the report holds a CLOSE or free put off (see PutOffUntilStatementEnds). It is
    // made as the statement ends, also when the program's code unwinds it: the caller that asked went on at once, and
    // nobody would ask again, so a free left unmade would keep the report for good.
    const Finally ended{[at, report] {
        const PutOff putOff = entries[at].putOff;
        entries.resize(at);
        if (putOff == PutOff::Free)
            Mor$freewindow(report);
        else if (putOff == PutOff::Close)
            Mor$CLOSEwindow(report);
    }};
    statement();
}

HandedReportAccess::HandedReportAccess(const reportscreen* report) : unmarked{Unmark{entries.size()}}
{
    entries.push_back({report, Kind::Handed});
}

void HandedReportAccess::Unmark::operator()() const
{
    entries.resize(depth);
}

bool RefusedInsideOwnStatement(const reportscreen* window, const char* what)
{
    if (!window->IsReport() || !StatementUnderHandedAccess(window))
        return false;
    WslDebug$Diagnostic("Error: a %s handed to a report while its thread prints it is not made\r\n", what);
    return true;
}

bool PutOffUntilStatementEnds(reportscreen* window, bool free)
{
    const std::optional<std::size_t> outermost = StatementUnderHandedAccess(window);
    if (!outermost)
        return false;
    PutOff& putOff = entries[*outermost].putOff;
    if (free || putOff == PutOff::None)
        putOff = free ? PutOff::Free : PutOff::Close;
    return true;
}
