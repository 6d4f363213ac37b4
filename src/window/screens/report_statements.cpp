// PRINT, ENDPAGE, CLOSE and free of a report, made on the thread that opened it.
#include "window/screens/report_statements.h"

#include "foundation/errors/exception_report.h"
#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_local.h"
#include "foundation/threads/thread_record.h"
#include "foundation/threads/thread_table.h"
#include "window/activation/window_state.h"
#include "window/builtins/targets.h"
#include "window/screens/window_lifetime.h"
#include "window/support/window_objects.h"

#include <morvane/diagnostics.h>
#include <morvane/open_close.h>
#include <morvane/reportscreen.h>
#include <morvane/threads.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

enum class Kind { Statement, Handed };
enum class PutOff { None, Close, Free };

// What the thread runs of its reports, outermost first: its own PRINT, ENDPAGE and CLOSE of each, and the accesses
// handed to each. Only the thread reads or writes its own. Deleted with the thread's other objects of the library as
// it ends: a thread_local of the language would be destroyed by the threads run-time's cleanup, which frees the
// variable's storage before it runs the destructor, so that the destructor reads freed memory and lets go of
// whatever another thread has written there since, keeping the list's own block for good.
struct Entry {
    const reportscreen* report;
    Kind kind;
    PutOff putOff = PutOff::None;
};
const ThreadLocal<std::vector<Entry>> entries;

// The index of the thread's outermost statement of the report, when an access handed to the report came inside it;
// none otherwise.
std::optional<std::size_t> StatementUnderHandedAccess(const reportscreen* report)
{
    const std::vector<Entry>* own = entries.Find();
    if (!own)
        return std::nullopt;
    std::optional<std::size_t> outermost;
    for (std::size_t index = 0; index < own->size(); ++index) {
        const Entry& entry = (*own)[index];
        if (entry.report != report)
            continue;
        if (entry.kind == Kind::Statement && !outermost)
            outermost = index;
        else if (entry.kind == Kind::Handed && outermost)
            return outermost;
    }
    return std::nullopt;
}

// The CLOSEs and frees posted to a report's thread by the holder of the band recording lock, watched for that thread's
// end: a thread killed before it takes the message never makes it, and the caller, which went on, asks no more, so the
// report would stay open on a dead thread (and a free would keep its object for good). Once the thread has ended, the
// system's wait has each statement made on a thread of the library's own (MakePostedCloses), as any thread may for a
// report whose thread has ended, if the report is still open there as the post found it: one that its thread closed
// meanwhile, or that went, is left alone.
//
// One watch for each thread so posted to, made at the first post and kept until the thread ends, so that a post costs
// no wait of the system's of its own. A watch stays listed, its wait registered, also once its posts are made: the
// library as it is let go (EndPostedCloseWatches) cancels every listed wait, waiting for a callback still in the
// library's code to return, and so must find each that may be. A callback that begins takes the watches whose posts
// were made before it off the list and cancels their waits in the same way before it returns; whoever takes a watch
// off the list deletes it.
struct PostedClose {
    reportscreen* report;
    unsigned letting; // the report's count of lettings go as the post was made (reportscreen::lettings)
    HandedReport what;
};

struct ThreadWatch {
    DWORD threadId;
    HANDLE thread;
    HANDLE wait = nullptr; // stored under the window list, where the watch is made
    std::vector<PostedClose> posted;
    HMODULE library = nullptr; // held by the thread that makes the posts, given by the callback
    bool ran = false;          // every post has been carried out (or given up), under the posts' lock
};

// The lock is held over the list and each watch's posts alone; taken under WindowListMutex, never the other way round.
// Never destroyed: objects still go as the library ends, after the static objects.
struct PostedCloses {
    PlainDataMutex lock{"the CLOSEs posted to a report's thread"};
    std::vector<ThreadWatch*> list;
};

PostedCloses& Posted()
{
    static PostedCloses& posted = *new PostedCloses;
    return posted;
}

// Set under the posts' lock as the library is let go: a callback then makes no statement again, and leaves its watch to
// the library's end.
std::atomic<bool> postedClosesEnded = false;

void LetWatchGo(ThreadWatch* watch, HANDLE waitsFor)
{
    UnregisterWaitEx(watch->wait, waitsFor);
    Discard(watch->thread);
    delete watch;
}

// The next report posted a statement that is still open as the post found it, pinned under the window list, where it
// is not freed, so that the object stays until the statement is done with it, whoever else closes or frees it
// meanwhile; false once none is left, or once the library is being let go.
bool NextReportLeftOpen(ThreadWatch& watch, PostedClose& next, std::optional<WindowPin>& pin)
{
    const std::scoped_lock list{WindowListMutex()};
    for (;;) {
        {
            const std::scoped_lock held{Posted().lock};
            if (postedClosesEnded.load() || watch.posted.empty())
                return false;
            // In the order posted, as the thread would have taken them.
            next = watch.posted.front();
            watch.posted.erase(watch.posted.begin());
        }
        // Still the window that the post found: let go since, its count has moved on, whatever thread opened it
        // again. The dead thread's window handles are no mark of it: the system may give their numbers to others.
        const reportscreen* report = next.report;
        if (report && report->state && report->lettings == next.letting && HasEnded(*report->state->thread)) {
            pin.emplace(next.report);
            return true;
        }
    }
}

// The count of the library that the thread making a watch's posts holds, given back by FreeLibraryAndExitThread as it
// ends. The program's code there may end the thread itself (ExitThread in a close hook), and never come back to that:
// as the library lets such a thread go, the count is handed to a thread of its own, which gives it back at once, so
// that the library still goes once the last FreeLibrary has been made and nothing of its code runs.
struct HeldLibrary {
    HMODULE library = nullptr;

    HeldLibrary() = default;
    HeldLibrary(const HeldLibrary&) = delete;
    HeldLibrary& operator=(const HeldLibrary&) = delete;
    ~HeldLibrary();
};
const ThreadLocal<HeldLibrary> heldLibrary;

DWORD WINAPI GiveLibraryBack(void* library)
{
    FreeLibraryAndExitThread(static_cast<HMODULE>(library), 0);
}

// In the system's notification of the thread's end, under the loader's lock: the thread made here begins once that
// is over. Not as the process ends, which takes the library with it.
HeldLibrary::~HeldLibrary()
{
    if (!library || ProcessIsEnding())
        return;
    if (const HANDLE giver = CreateThread(nullptr, 0, &GiveLibraryBack, library, 0, nullptr)) {
        Discard(giver);
        return;
    }
    // Given back here it could be the last, and the library's end would run inside its own notification.
    WslDebug$Diagnostic("Error: the thread that made the CLOSEs posted to a report thread ended in the program's code, "
                        "and the library stays loaded until the process ends\r\n");
}

// Makes the watch's posts, on a thread of the library's own made for them once the watched thread has ended. The
// statement runs the program's code (the close hook, the page name procedure), which needs a thread of the language,
// and may make windows: this thread is made one before its first statement, as a thread that the program made itself
// is, and its waits answer what is sent to it while it works. It ends once the posts are made, so that its record, and
// what the program's code left there, go as any thread's do as it ends, and the windows made there go with it: none
// outlives the work with no loop to answer it. It holds the library for as long as it runs, so that a FreeLibrary
// meanwhile only lowers the count, and the library goes once it is done.
DWORD WINAPI MakePostedCloses(void* context)
{
    auto* const watch = static_cast<ThreadWatch*>(context);
    const HMODULE library = watch->library;
    for (;;) {
        std::optional<WindowPin> pin;
        PostedClose next{};
        if (NextReportLeftOpen(*watch, next, pin)) {
            AttachThreadToMorvane(1);
            heldLibrary->library = library;
            const auto statement = [&next] {
                if (next.what == HandedReport::Free)
                    Mor$freewindow(next.report);
                else
                    Mor$CLOSEwindow(next.report);
            };
            // Under the guard of every body that the library runs for the program: a run-time error or a fault of the
            // program's code there is reported, and abandons this statement alone, so that the thread goes on to the
            // next and to its end, which gives the library back. Unguarded, it would end the process.
            if (THREAD* const own = FindOwnThreadRecord())
                RunReported(*own, statement);
            else
                statement();
            continue;
        }
        // A post made meanwhile, as the thread ended, is carried out too; the watch stays listed for the next
        // callback or the library's end to let go, and is not read here again.
        const std::scoped_lock held{Posted().lock};
        if (postedClosesEnded.load() || watch->posted.empty()) {
            watch->ran = true;
            break;
        }
    }
    if (HeldLibrary* const held = heldLibrary.Find())
        held->library = nullptr;
    FreeLibraryAndExitThread(library, 0);
}

void CALLBACK CloseOnThreadEnd(void* context, BOOLEAN)
{
    auto* const watch = static_cast<ThreadWatch*>(context);
    std::vector<ThreadWatch*> ran;
    {
        const std::scoped_lock held{Posted().lock};
        // Taken off already by the library's end, which deletes it once this callback has returned.
        if (postedClosesEnded.load() || std::ranges::find(Posted().list, watch) == Posted().list.end())
            return;
        std::erase_if(Posted().list, [&ran](ThreadWatch* other) {
            if (!other->ran)
                return false;
            ran.push_back(other);
            return true;
        });
    }
    // Their waits were stored under WindowListMutex before their callbacks could take it; this holds no lock that
    // their callbacks wait for.
    for (ThreadWatch* other : ran)
        LetWatchGo(other, INVALID_HANDLE_VALUE);
    HMODULE library = nullptr;
    const bool kept = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                         reinterpret_cast<const char*>(&MakePostedCloses), &library);
    watch->library = library;
    if (kept) {
        if (const HANDLE closer = CreateThread(nullptr, 0, &MakePostedCloses, watch, 0, nullptr)) {
            Discard(closer);
            return;
        }
    }
    // Nothing makes the posts then: the reports stay open, as when the thread's end could not be watched. The count
    // taken is kept, and the library stays loaded until the process ends: given back here it could be the last, and
    // the library's end would run inside this callback, cancel this very wait and wait for it to return, and take the
    // code away from under it. Marked run under the window list, as the thread that makes the posts does, for the
    // callback may have begun before the watch's maker, which holds it, has stored the wait: the next callback must
    // not let the watch go before that.
    WslDebug$Diagnostic("Error: the CLOSEs posted to a report thread that has ended could not be made%s\r\n",
                        kept ? "; the library stays loaded until the process ends" : "");
    const std::scoped_lock list{WindowListMutex()};
    const std::scoped_lock held{Posted().lock};
    watch->ran = true;
}

// Under WindowListMutex, for a report found open on its thread.
void CloseOnceThreadEnds(reportscreen* report, HandedReport what)
{
    const THREAD& owner = *report->state->thread;
    {
        const std::scoped_lock held{Posted().lock};
        // Not one whose thread has ended, which may be carrying out its posts already (and whose number another
        // thread may have now): this post then has a watch of its own, whose wait ends at once.
        const auto found = std::ranges::find_if(Posted().list, [&owner](const ThreadWatch* watch) {
            return !watch->ran && watch->threadId == owner.id && WaitForSingleObject(watch->thread, 0) != WAIT_OBJECT_0;
        });
        if (found != Posted().list.end()) {
            (*found)->posted.push_back({report, report->lettings, what});
            return;
        }
    }
    HANDLE thread = nullptr;
    if (!owner.handle ||
        !DuplicateHandle(GetCurrentProcess(), owner.handle, GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0)) {
        WslDebug$Diagnostic("Error: the end of a thread whose report was posted a CLOSE could not be watched\r\n");
        return;
    }
    auto* const watch = new ThreadWatch{owner.id, thread, nullptr, {{report, report->lettings, what}}};
    {
        const std::scoped_lock held{Posted().lock};
        Posted().list.push_back(watch);
    }
    HANDLE wait = nullptr;
    if (RegisterWaitForSingleObject(&wait, thread, &CloseOnThreadEnd, watch, INFINITE, WT_EXECUTEONLYONCE)) {
        const std::scoped_lock held{Posted().lock};
        watch->wait = wait;
        return;
    }
    {
        const std::scoped_lock held{Posted().lock};
        std::erase(Posted().list, watch);
    }
    Discard(thread);
    delete watch;
    WslDebug$Diagnostic("Error: the end of a thread whose report was posted a CLOSE could not be watched\r\n");
}

// As the library is let go by FreeLibrary, while the threads watched may live on. Not as the process ends, where the
// system has stopped every other thread and no callback runs again.
void EndPostedCloseWatches()
{
    if (ProcessIsEnding())
        return;
    std::vector<ThreadWatch*> watches;
    {
        const std::scoped_lock list{WindowListMutex()};
        const std::scoped_lock held{Posted().lock};
        postedClosesEnded = true;
        watches.swap(Posted().list);
    }
    for (ThreadWatch* watch : watches)
        LetWatchGo(watch, INVALID_HANDLE_VALUE);
}

const LibraryInit postedClosesEnd{{.priority = InitPriority::Default, .processTerm = EndPostedCloseWatches}};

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
            // window, and a free marked on it is carried out by that close all the same. One that ends first, killed,
            // has the statement made once it has ended.
            {
                const std::scoped_lock held{WindowListMutex()};
                if (report->state && report->hwnd == handle) {
                    if (what == HandedReport::Free)
                        report->letGo = reportscreen::LetGo::FreeAsked;
                    CloseOnceThreadEnds(report, what);
                }
            }
            PostToWindowsThread(handle, [statement](reportscreen* found, int) { statement(found); });
            return true;
        }
        // The caller waits for what the report's thread records meanwhile (a PRINT's band, and the FORM and footers
        // that an ENDPAGE, a CLOSE or a free output), so its checked build is held to the band recording's rank as if
        // it took the lock itself: a caller holding the MDI lock, say, would wait for the band's code, which may open
        // a window and so wait for that lock.
        NoteLockTaking(&BandRecordingLock(), LockRank::BandRecording, BandRecordingLock().Name());
        // Made once begun, also when the statement is unwound there.
        HandedAnswer made{false};
        HandToWindowsThread(handle, TargetUse::AwaitedChange,
                            [statement, made = made.Block()](reportscreen* found, int) {
                                *made = true;
                                statement(found);
                            });
        if (made.Take())
            return true;
        tried = handle;
    }
}

void RunOwnReportStatement(reportscreen* report, const std::function<void()>& statement)
{
    const std::size_t at = entries->size();
    entries->push_back({report, Kind::Statement});
    // Only the outermost statement of the report holds a CLOSE or free put off (see PutOffUntilStatementEnds). It is
    // made as the statement ends, also when the program's code unwinds it: the caller that asked went on at once, and
    // nobody would ask again, so a free left unmade would keep the report for good.
    const Finally ended{[at, report] {
        const PutOff putOff = (*entries)[at].putOff;
        entries->resize(at);
        if (putOff == PutOff::Free)
            Mor$freewindow(report);
        else if (putOff == PutOff::Close)
            Mor$CLOSEwindow(report);
    }};
    statement();
}

HandedReportAccess::HandedReportAccess(const reportscreen* report) : unmarked{Unmark{entries->size()}}
{
    entries->push_back({report, Kind::Handed});
}

void HandedReportAccess::Unmark::operator()() const
{
    entries->resize(depth);
}

bool RefusedInsideOwnStatement(const reportscreen* window, const char* what)
{
    if (!window->IsReport() || !StatementUnderHandedAccess(window))
        return false;
    WslDebug$Diagnostic("Error: a %s handed to a report while its thread prints it is not made\r\n", what);
    return true;
}

void ForgetPostedCloses(const reportscreen* report, std::optional<unsigned> letting)
{
    const std::scoped_lock held{Posted().lock};
    for (ThreadWatch* watch : Posted().list)
        std::erase_if(watch->posted, [report, letting](const PostedClose& posted) {
            return posted.report == report && (!letting || posted.letting == *letting);
        });
}

bool PutOffUntilStatementEnds(reportscreen* window, bool free)
{
    const std::optional<std::size_t> outermost = StatementUnderHandedAccess(window);
    if (!outermost)
        return false;
    PutOff& putOff = (*entries)[*outermost].putOff;
    if (free || putOff == PutOff::None)
        putOff = free ? PutOff::Free : PutOff::Close;
    return true;
}
