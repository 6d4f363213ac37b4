// The caller's side of an access handed to another thread's window: it lists the access, sends it and waits for its
// end, or posts a copy of a change, and takes back the outcome with the value that a read answers.
#include "window/builtins/targets.h"
#include "window/builtins/handed_accesses.h"

#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_local.h"
#include "foundation/threads/thread_lock.h"
#include "window/frame/mdi_lock.h"
#include "window/support/window_objects.h"

#include <morvane/diagnostics.h>
#include <morvane/events.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

AnsweredValue::~AnsweredValue()
{
    if (held)
        StrStack::ReleaseEntry(entry);
}

void AnsweredValue::TakeFrom(StrStack& stack)
{
    StrStackEntry* const source = stack.Peek();
    if (!source)
        return;
    if (std::exchange(held, false))
        StrStack::ReleaseEntry(entry);
    StrStack::MoveEntry(entry, *source);
    StrStack::Empty(*source);
    held = true;
    stack.Drop();
    StrStack::OwnText(entry);
}

void AnsweredValue::MoveTo(StrStack& stack)
{
    if (!held)
        return;
    if (StrStackEntry* const target = stack.Push()) {
        StrStack::MoveEntry(*target, entry);
        held = false;
    }
}

namespace handed_accesses {

PostedChanges& Posted()
{
    static PostedChanges* const posted = new PostedChanges;
    return *posted;
}

void PostChange(HWND handle, std::unique_ptr<WindowAccess> copy)
{
    // A copy made in no caller's error state is made in a clear one.
    if (!copy->outcome)
        copy->outcome = std::make_shared<AccessOutcome>();
    PostedChanges& posted = Posted();
    // Freed unmade once the list is let go, when the window has dropped its posted changes.
    std::unique_ptr<WindowAccess> refused;
    const std::scoped_lock held{posted.mutex};
    if (std::ranges::find(posted.dropped, handle) != posted.dropped.end()) {
        refused = std::move(copy);
        return;
    }
    const LPARAM number = ++posted.lastNumber;
    // Listed and posted at once, so that a window destroyed meanwhile frees it either way.
    if (PostMessageA(handle, QUERY_PROPERTY, HandedPosted, number))
        posted.changes.push_back({handle, number, std::move(copy), GetCurrentThreadId()});
}

} // namespace handed_accesses

using namespace handed_accesses;

namespace {

// The calling thread as a sender of accesses, listed as it first sends one. A thread that ends as threads do takes off
// its accesses not yet begun as its THREAD variables go: it may end in its wait without leaving it, by what it answered
// there (program code that ends its thread), and the window's thread would otherwise come to them with no sign of the
// end on a thread whose end no handle tells. One that the window's thread is running keeps the sender listed, with its
// handle, until it ends. A thread killed never lets its variables go: the handle tells its end, to the window's thread
// that comes to one of its accesses, to the window destroyed that one was sent to, and to the next thread that first
// sends, which looks at every sender. A thread for which the system makes no handle is not listed, says
// so in the diagnostic log, and asks again at its next send; its accesses meanwhile are made as any others, and a kill
// in its wait goes unseen.
struct CallerEnd {
    const DWORD thread = GetCurrentThreadId();
    std::uint64_t serial = 0;
    HANDLE handle = nullptr; // its Sender's, which closes it
    bool failureLogged = false;

    CallerEnd() = default;
    CallerEnd(const CallerEnd&) = delete;
    // Runs on the thread as it ends, or on the thread that lets the library go, for every thread.
    ~CallerEnd()
    {
        PostedChanges& posted = Posted();
        PostedChanges::Unlisted unlisted;
        const std::scoped_lock held{posted.mutex};
        posted.TakeOffSent(unlisted, [this](const PostedChanges::Sent& entry) {
            return entry.sender == 0 && entry.caller == thread && !entry.running;
        });
        // One running is taken off by the window's thread as it ends it.
        for (PostedChanges::Sent& entry : posted.sent)
            if (entry.caller == thread && entry.running)
                entry.callerLeft = true;
        if (serial)
            posted.SenderEnded(serial, unlisted);
    }

    void List(PostedChanges& posted)
    {
        Owned<HANDLE> end = DuplicateOf(GetCurrentThread());
        if (!end) {
            if (!std::exchange(failureLogged, true))
                WslDebug$Diagnostic("Error: the system made no handle of thread %lu for its accesses to other threads' "
                                    "windows (error %lu); its end in their wait goes unseen\r\n",
                                    thread, GetLastError());
            return;
        }
        PostedChanges::Unlisted unlisted;
        const std::scoped_lock held{posted.mutex};
        posted.ForgetEndedSenders(unlisted);
        serial = ++posted.lastSender;
        handle = end.get();
        posted.senders.push_back({serial, std::move(end)});
    }
};
const ThreadLocal<CallerEnd> callerEnd;

// A change sent that the window's thread may not be able to answer, since it may be waiting for a lock that the
// sender holds.
void CheckNoLockHeldForSend([[maybe_unused]] const WindowAccess& access)
{
#ifdef MORVANE_CHECKED
    if (!access.IsRead() && MdiLock::HeldByThisThread())
        StopForBrokenThreadRule("QUERY_PROPERTY is sent with a change of another thread's window while this thread "
                                "holds the MDI lock, which the window's thread may wait for");
#endif
}

// What a sent access's entry holds counts of, and the caller takes back from it.
struct SentCounts {
    std::shared_ptr<WindowAccess> access;
    std::shared_ptr<AccessOutcome> outcome;
};

// Takes the sent access off the list, once the window's thread has ended it if it is running it, and answers what the
// entry held; nothing for an entry taken off already. The program's thread lock is let go for the wait: a caller
// unwound out of its send by what it answered has it back, and the running access may wait for a thread that waits for
// the lock in the program's hook, answering nothing.
SentCounts SettleSent(LPARAM number)
{
    PostedChanges& posted = Posted();
    SentCounts counts;
    const auto runningEnded = [&] {
        const std::scoped_lock held{posted.mutex};
        const auto entry = posted.FindSent(number);
        if (entry != posted.sent.end() && entry->running)
            return false;
        if (entry != posted.sent.end()) {
            counts = {std::move(entry->access), std::move(entry->outcome)};
            posted.sent.erase(entry);
        }
        return true;
    };
    ThreadLockLetGo settling;
    WaitAnsweringSentMessages(
        posted.sentEnded, runningEnded,
        {.waitingFor = "another thread's window to end an access sent to it", .threadLockLetGo = &settling});
    return counts;
}

// The handle of an open screen, looked up under the window list, where the window is not freed and is the one that its
// handle leads to while it is open; null for one that is not open.
HWND HandleOfOpenScreen(const screen* window)
{
    const std::scoped_lock held{WindowListMutex()};
    return window->hwnd && OwnClassObject(window->hwnd) == window ? window->hwnd : nullptr;
}

} // namespace

void RunOnWindowsThread(screen* window, WindowAccess& access)
{
    if (const HWND handle = HandleOfOpenScreen(window))
        RunOnWindowsThread(handle, access);
}

std::shared_ptr<AccessOutcome> RunOnWindowsThread(screen* window, std::shared_ptr<WindowAccess> access)
{
    const HWND handle = HandleOfOpenScreen(window);
    return handle ? RunOnWindowsThread(handle, std::move(access)) : nullptr;
}

void RunOnWindowsThread(HWND handle, WindowAccess& access)
{
    // The access on the caller's stack, of which the entry holds no count; its outcome comes back in it.
    access.outcome = RunOnWindowsThread(handle, std::shared_ptr<WindowAccess>{std::shared_ptr<void>{}, &access});
}

std::shared_ptr<AccessOutcome> RunOnWindowsThread(HWND handle, std::shared_ptr<WindowAccess> access)
{
    auto outcome = std::make_shared<AccessOutcome>();
    ErrorBlock::save(&outcome->error);
    const bool holdsTheLock = MdiLock::HeldByThisThread();
    if (!access->IsRead() && holdsTheLock) {
        if (std::unique_ptr<WindowAccess> copy = access->Copy()) {
            copy->outcome = std::move(outcome);
            PostChange(handle, std::move(copy));
            return nullptr;
        }
    }
    CheckNoLockHeldForSend(*access);
    PostedChanges& posted = Posted();
    LPARAM number = 0;
    CallerEnd& own = *callerEnd;
    if (!own.serial)
        own.List(posted);
    const HandedAccess how = holdsTheLock                      ? HandedUnderTheLock
                             : access->HandedBackToItsThread() ? HandedBack
                                                               : HandedAfterPosted;
    SentCounts kept;
    {
        const bool answersValue = access->AnswersValue(), changesWindow = access->ChangesWindow();
        const std::scoped_lock held{posted.mutex};
        number = ++posted.lastNumber;
        // A caller whose end a handle tells holds no count while the access is listed: killed, it leaves the access
        // and its outcome to the entry. One whose end nothing tells keeps its own, since its entry may go before it
        // is back.
        if (!own.serial)
            kept = {access, outcome};
        posted.sent.push_back({number, std::move(access), own.thread, own.serial, own.handle, handle,
                               std::move(outcome), answersValue, changesWindow});
    }
    {
        const Finally settled{[&] {
            if (SentCounts listed = SettleSent(number); listed.outcome)
                kept = std::move(listed);
        }};
        SendAnsweringSentMessages(handle, QUERY_PROPERTY, how, number);
    }
    if (kept.outcome)
        ErrorBlock::restore(&kept.outcome->error);
    return std::move(kept.outcome);
}

bool DeliverAnsweredValue(AccessOutcome* outcome)
{
    StrStack* const own = outcome && outcome->value.Held() ? ThreadStringStack() : nullptr;
    if (own)
        outcome->value.MoveTo(*own);
    return own != nullptr;
}

HWND OtherThreadsWindowOfControl(HWND control)
{
    const DWORD threadId = GetWindowThreadProcessId(control, nullptr);
    if (!threadId || threadId == GetCurrentThreadId())
        return nullptr;
    // The thread's chain of windows is walked only under the window list, and none of them is freed meanwhile; a
    // report, which is in no chain, is the thread's while its hidden window leads to it and its state is the thread's.
    const std::scoped_lock held{WindowListMutex()};
    const WindowState* state = WindowContextOfThread(threadId);
    if (!state)
        return nullptr;
    for (HWND above = control; above; above = GetAncestor(above, GA_PARENT)) {
        for (const screen* window = state->current; window; window = window->below)
            if (window->hwnd == above && OwnClassObject(above) == window)
                return above;
        if (const reportscreen* report = ReportOfWindow(above); report && report->state == state)
            return above;
    }
    return nullptr;
}
