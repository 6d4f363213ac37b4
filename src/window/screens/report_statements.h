// PRINT, ENDPAGE, CLOSE and free of a report, made on the thread that opened it, and what is handed to a report while
// it runs one of them.
#pragma once

#include "foundation/errors/unwinding.h"

#include <cstddef>
#include <functional>
#include <optional>

class RankedLock;
class reportscreen;

// Recording a band into a metafile, one at a time in the process (LockRank::BandRecording). Its holder runs the
// program's code of the band's controls, which may make a statement of another thread's report: that thread would wait
// for this lock to make it, so the holder never hands such a statement over and waits (see HandReportToItsThread).
RankedLock& BandRecordingLock();

// What is handed: a PRINT or ENDPAGE, a CLOSE, or a free (which, of a report that is closing on its thread, is marked
// on it for the close to carry out).
enum class HandedReport { Statement, Close, Free };

// Hands the statement to the thread of another thread's open report, through its hidden window, and waits for it: true
// when the statement is so over for the caller (made there, or, for a report that is closing on its thread, left
// alone, or a free marked for its close). False for a report of the calling thread, one open on no thread and one
// whose thread has ended, which the caller works on itself. A caller that holds the band recording lock waits for no
// report's thread: a CLOSE or free is posted to the report's thread, which makes it in its own time (true), and a PRINT
// or ENDPAGE is the caller's to make itself (false): no other thread records a band meanwhile. A posted CLOSE or free
// that the report's thread never takes, as it is killed first, is made once that thread has ended.
bool HandReportToItsThread(reportscreen* report, HandedReport what,
                           const std::function<void(reportscreen*)>& statement);

// As the report's thread lets its window go, the posts made to that window (`letting`, the report's count of lettings
// go before this one), and as the object goes, every post to it: a CLOSE or free posted to its thread, watched for that
// thread's end, has nothing left to close. A post made to the report opened again since is kept.
void ForgetPostedCloses(const reportscreen* report, std::optional<unsigned> letting = std::nullopt);

// Runs a PRINT, ENDPAGE or CLOSE of the report on its own thread, which from here until it returns makes no handed
// access that changes what it prints (RefusedInsideOwnStatement) and puts off a handed CLOSE or free until the
// outermost such statement of the report is over (PutOffUntilStatementEnds).
void RunOwnReportStatement(reportscreen* report, const std::function<void()>& statement);

// Around an access to the report handed to its thread (its hidden window's QUERY_PROPERTY). A local variable, whose
// mark goes also when the access is unwound (the program's code that it runs may raise), so that no mark left behind
// refuses the report's own statements in a band that goes on printing.
class HandedReportAccess {
public:
    explicit HandedReportAccess(const reportscreen* report);
    HandedReportAccess(const HandedReportAccess&) = delete;
    HandedReportAccess& operator=(const HandedReportAccess&) = delete;

private:
    struct Unmark {
        void operator()() const;
        std::size_t depth;
    };

    Finally<Unmark> unmarked;
};

// On the report's thread: true, and said in the diagnostic log, for a statement named `what` handed to the report
// while the thread runs a PRINT, ENDPAGE or CLOSE of that report (inside the band lock's wait, or the program's code
// that a band runs): the statement would change the bands or the controls that are printing, and is not made.
bool RefusedInsideOwnStatement(const reportscreen* window, const char* what);

// On the report's thread: true when a handed CLOSE (or, with `free`, a free) of the report comes inside such a
// statement; it is then carried out once the outermost statement of the report on this thread has returned.
bool PutOffUntilStatementEnds(reportscreen* window, bool free);
