#include "window/builtins/targets.h"

#include "foundation/errors/error_state.h"
#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/attachments/frame_screen.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_local.h"
#include "foundation/threads/thread_lock.h"
#include "window/frame/mdi_lock.h"
#include "window/screens/window_module.h"
#include "window/support/window_objects.h"

#include <morvane/diagnostics.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/field_creator.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

screen* QueryWindow(Prefer prefer)
{
    FrameScreen* frame = application.frame;
    screen* current = ThreadActiveWindow();
    if (current && current != frame)
        return current;
    screen* child = frame && prefer == Prefer::MdiChild ? frame->ActiveChild() : nullptr;
    return child && child->IsMDIChild() ? child : frame;
}

QueryWindowFound FindQueryWindow(Prefer prefer)
{
    FrameScreen* frame = application.frame;
    if (screen* current = ThreadActiveWindow(); current && current != frame)
        return {.own = current};
    if (!frame)
        return {};
    // Asked outside the window list, since the frame's thread answers it.
    const HWND child = prefer == Prefer::MdiChild ? frame->ActiveChildHwnd() : nullptr;
    const std::scoped_lock held{WindowListMutex()};
    screen* window = child ? OwnClassObject(child) : nullptr;
    if (!window || !window->IsMDIChild())
        window = frame;
    if (!window->state || window->state->IsCallingThread())
        return {.own = window};
    return {.otherThreads = window->hwnd};
}

namespace {

// Whether the handle leads to the window's object: a screen's window, or a report's hidden window.
bool LeadsToWindow(HWND handle, const reportscreen* window)
{
    return handle && (window->IsScreen() ? OwnClassObject(handle) == window : ReportOfWindow(handle) == window);
}

// Under the window list, or for the calling thread's own window.
NamedWindowFound NamedWindowAsItStands(reportscreen* window)
{
    const WindowCondition status = WindowStatus(window);
    if (status != WindowCondition::Open)
        return {.status = status, .window = window};
    if (!IsOtherThreadsWindow(window))
        return {.status = status, .window = window, .own = window};
    const HWND handle = window->hwnd;
    return {.status = status, .window = window, .otherThreads = LeadsToWindow(handle, window) ? handle : nullptr};
}

// Compares the window's state with the caller's own only: another thread's state may be freed as its thread ends.
bool IsCallersOwnWindow(const reportscreen* window)
{
    const WindowState* own = WindowStateOf();
    return own && !IsBadReadPtr(window, sizeof *window) && window->state == own;
}

} // namespace

NamedWindowFound FindNamedWindow(reportscreen* window)
{
    if (window && IsCallersOwnWindow(window))
        return NamedWindowAsItStands(window);
    if (!window) {
        // Without SETTARGET the target is the thread's current window, which only this thread closes.
        const WindowState* state = WindowStateOf();
        if (state && !state->target.load(std::memory_order_relaxed) && state->current)
            return NamedWindowAsItStands(state->current);
    }
    const std::scoped_lock held{WindowListMutex()};
    return NamedWindowAsItStands(window ? window : Wsl$GetTargetWindow());
}

namespace {

// The copies posted and not yet made, oldest first, each with the window that it is posted to and its number, which
// its message carries: a number is never given twice, whereas a copy made early leaves its address free for a later
// one while its message is still queued. Held only over the list and the post, which waits for no one.
struct PostedChanges {
    struct Change {
        HWND window;
        LPARAM number;
        std::unique_ptr<WindowAccess> copy;
        DWORD poster; // the thread that posted it
    };
    // An access sent and waited for, with its outcome, each of which the entry holds a count of: the access handed in
    // a block of its own, or one on its caller's stack, which has no count. The window's thread runs it only while it
    // is listed, and marks it running under the mutex first, taking counts of its own, and writes only to the outcome
    // and the block; the caller takes the entry off as it stops waiting, with the counts, also when it is unwound out
    // of its wait by what it answered meanwhile, and waits for one already running to end, which the window's thread
    // marks made as it ends it: nothing then reaches the caller's stack once it has left. A caller killed in its wait
    // never takes its access off, and the system still hands its message to the window's thread, which makes none
    // whose caller has ended; one killed while its access runs has the access end on what the window's thread holds,
    // its entry taken off once its end is seen. A caller whose end no handle tells keeps counts of its own, since
    // nothing could tell when to take its entry off: the window's thread takes off such an entry as it ends it, and
    // its window as it is destroyed one it never began.
    struct Sent {
        LPARAM number;
        std::shared_ptr<WindowAccess> access;
        DWORD caller;
        std::uint64_t sender; // the caller's Sender; 0 for a caller whose end no handle tells
        HANDLE callerEnd;     // that sender's handle, open while the access is listed
        HWND window;          // the window that it is sent to
        std::shared_ptr<AccessOutcome> outcome;
        bool answersValue;  // the access's AnswersValue, noted by its caller
        bool changesWindow; // and its ChangesWindow
        bool running = false;
        bool made = false;
        bool callerLeft = false; // the caller's thread ended, as threads do, while the access ran
    };
    // A thread that sends accesses, with a handle of its own that tells the thread's end (`CallerEnd`). The handle is
    // kept while an access of the thread is listed, and until the thread is known to have ended: it tells that end
    // to a window's thread that comes to such an access, and keeps the thread's id, which the accesses carry, from
    // being given again. Nothing reads it once the thread has ended and none of its accesses is listed, and it is
    // then closed.
    struct Sender {
        std::uint64_t serial; // never given twice
        Owned<HANDLE> end;
        bool ended = false; // as the thread's own variables went, or as its handle told (killed)
    };
    // What is taken off the list under the mutex and let go only once the mutex is: entries whose counts may be the
    // last of what a killed caller handed (a built-in's captured values, the outcome's answered value, whose release
    // may run the program's or the system's code, which may send another access), and the handles of senders
    // forgotten. Made before the lock is taken, it is destroyed after the lock is let go.
    struct Unlisted {
        std::vector<Sent> entries;
        std::vector<Owned<HANDLE>> ends;
    };
    std::mutex mutex;
    LPARAM lastNumber = 0;
    std::vector<Change> changes;
    // The windows that have dropped what was posted to them as they are destroyed: the system may still take a post
    // to one until its handle dies, and then throws the message away with the window, so a copy is no longer listed
    // for it. A window made with such a handle takes it off; the others go once their handle has died.
    std::vector<HWND> dropped;
    std::vector<Sent> sent;
    WakeSignal sentEnded;
    std::vector<Sender> senders;
    std::uint64_t lastSender = 0;

    // The sent access listed under this number, or the end of the list; under the mutex.
    std::vector<Sent>::iterator FindSent(LPARAM number) { return std::ranges::find(sent, number, &Sent::number); }

    // Under the mutex: takes off the sent accesses that `which` picks, in their order, into what is let go once the
    // mutex is.
    template <typename Which>
    void TakeOffSent(Unlisted& into, Which which)
    {
        const auto left = std::ranges::stable_partition(sent, [&](const Sent& entry) { return !which(entry); });
        into.entries.insert(into.entries.end(), std::make_move_iterator(left.begin()),
                            std::make_move_iterator(left.end()));
        sent.erase(left.begin(), left.end());
    }

    // Whether an access of the sender is listed; under the mutex.
    bool ListsAccessOf(std::uint64_t serial) { return std::ranges::find(sent, serial, &Sent::sender) != sent.end(); }

    // Under the mutex: takes the sender off once its thread has ended and none of its accesses is listed. Its handle
    // is answered, for the caller to close once the mutex is let go.
    Owned<HANDLE> ForgetSenderIfDone(std::uint64_t serial)
    {
        const auto found = std::ranges::find(senders, serial, &Sender::serial);
        if (found == senders.end() || !found->ended || ListsAccessOf(serial))
            return {};
        Owned<HANDLE> end = std::move(found->end);
        senders.erase(found);
        return end;
    }

    // Under the mutex: the sender's thread has ended, and its accesses not begun go unmade, with the stack that they
    // live on; one that runs keeps the sender until it ends. What is taken off goes to `unlisted`.
    void SenderEnded(std::uint64_t serial, Unlisted& unlisted)
    {
        if (const auto found = std::ranges::find(senders, serial, &Sender::serial); found != senders.end())
            found->ended = true;
        TakeOffSent(unlisted, [serial](const Sent& entry) { return entry.sender == serial && !entry.running; });
        if (Owned<HANDLE> end = ForgetSenderIfDone(serial))
            unlisted.ends.push_back(std::move(end));
    }

    // Under the mutex, for what is seldom done (a thread's first send, a window's destruction): whether the sender's
    // thread has ended, asked of the system. Its handle is open while the sender is listed.
    bool HasEnded(std::uint64_t serial) const
    {
        const auto found = std::ranges::find(senders, serial, &Sender::serial);
        return found != senders.end() && (found->ended || WaitForSingleObject(found->end.get(), 0) == WAIT_OBJECT_0);
    }

    // Under the mutex: takes off the senders whose threads have ended (killed), with their accesses not begun, into
    // `unlisted` with their handles. Nothing else may look at them again: a sender killed with nothing listed, and one
    // killed with an access listed whose window has already dropped what was sent to it, and whose message the system
    // then throws away with the window.
    void ForgetEndedSenders(Unlisted& unlisted)
    {
        std::vector<std::uint64_t> ended;
        for (const Sender& sender : senders)
            if (HasEnded(sender.serial))
                ended.push_back(sender.serial);
        for (const std::uint64_t serial : ended)
            SenderEnded(serial, unlisted);
    }
};

PostedChanges& Posted()
{
    static PostedChanges* const posted = new PostedChanges;
    return *posted;
}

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

// The copy posted to the window under this number, or with none the oldest posted to it, taken from the list; null
// when there is none.
std::unique_ptr<WindowAccess> TakePostedChange(HWND window, std::optional<LPARAM> number = std::nullopt)
{
    PostedChanges& posted = Posted();
    const std::scoped_lock held{posted.mutex};
    const auto found = std::ranges::find_if(posted.changes, [&](const PostedChanges::Change& change) {
        return change.window == window && (!number || change.number == *number);
    });
    if (found == posted.changes.end())
        return nullptr;
    std::unique_ptr<WindowAccess> taken = std::move(found->copy);
    posted.changes.erase(found);
    return taken;
}

// The oldest copy posted to the window, taken from the list, when the read sent under the MDI lock with this number is
// to see it: it comes no later than the last copy that the read's caller posted to the window before the read, and it
// does not wait for the lock, which the caller holds while it waits for the read. Null when there is none, and at the
// first that waits for the lock, which is left with all after it for the window's thread to make in its own time.
std::unique_ptr<WindowAccess> TakePostedChangeAheadOfRead(HWND window, LPARAM read)
{
    PostedChanges& posted = Posted();
    const std::scoped_lock held{posted.mutex};
    const auto sent = posted.FindSent(read);
    if (sent == posted.sent.end())
        return nullptr;
    LPARAM last = 0;
    for (const PostedChanges::Change& change : posted.changes)
        if (change.window == window && change.poster == sent->caller && change.number < read)
            last = change.number;
    const auto oldest = std::ranges::find_if(
        posted.changes, [&](const PostedChanges::Change& change) { return change.window == window; });
    if (oldest == posted.changes.end() || oldest->number > last || oldest->copy->WaitsForTheMdiLock())
        return nullptr;
    std::unique_ptr<WindowAccess> taken = std::move(oldest->copy);
    posted.changes.erase(oldest);
    return taken;
}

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

// A sent access that the window's thread has begun: the access, which it reads, and the outcome, which it writes, of
// its own counts.
struct BegunSent {
    std::shared_ptr<WindowAccess> access;
    std::shared_ptr<AccessOutcome> outcome;
    bool answersValue = false;
};

// Whether the access listed under this number and not yet made changes what its window's fields hold; looked at
// before it is begun, to wait for the window's lent fields first.
bool SentChangesWindow(LPARAM number)
{
    PostedChanges& posted = Posted();
    const std::scoped_lock held{posted.mutex};
    const auto found = posted.FindSent(number);
    return found != posted.sent.end() && !found->made && found->changesWindow;
}

// The sent access under this number, marked running; no access once its caller has stopped waiting for it, or has
// ended (killed) in its wait, when it is taken off with the caller's other accesses not begun. The caller's end is
// asked outside the list, since the system's answer takes a round trip that every other thread's access would wait
// for: marked running, the entry keeps its caller's handle open meanwhile, a caller that leaves its wait waiting for
// the mark to go, and one that ends keeping it. A caller killed just before the look, whose handle the system has not
// signalled yet, has its access begun as if the kill came an instant later: the access and its outcome are blocks that
// the entry and this thread hold counts of, so nothing of the dead stack is read (only an access handed by reference
// lives there, which the library hands none of).
BegunSent BeginSent(LPARAM number)
{
    PostedChanges& posted = Posted();
    HANDLE end = nullptr;
    BegunSent begun;
    {
        const std::scoped_lock held{posted.mutex};
        const auto found = posted.FindSent(number);
        if (found == posted.sent.end() || found->made)
            return {};
        found->running = true;
        end = found->callerEnd;
        begun = {found->access, found->outcome, found->answersValue};
    }
    if (!end || WaitForSingleObject(end, 0) != WAIT_OBJECT_0)
        return begun;
    // The caller's other entries may hold the last counts of what it handed, let go after the list.
    PostedChanges::Unlisted unlisted;
    const std::scoped_lock held{posted.mutex};
    if (const auto found = posted.FindSent(number); found != posted.sent.end()) {
        const std::uint64_t sender = found->sender;
        posted.TakeOffSent(unlisted, [number](const PostedChanges::Sent& entry) { return entry.number == number; });
        posted.SenderEnded(sender, unlisted);
    }
    return {};
}

// Marks the access made as it ends, for its caller to take off with its outcome. A caller known to have ended
// meanwhile, by what it answered in its wait or killed and seen so, never takes it off, and it is taken off here, as
// is one of a caller whose end no handle tells, which holds counts of its own; one
// killed meanwhile and not yet seen has it taken off as its end is seen (`ForgetEndedSenders`, `DropPostedChanges`),
// so that it leaves nothing listed. The outcome lives on in the entry until then.
void EndSent(LPARAM number)
{
    PostedChanges& posted = Posted();
    {
        Owned<HANDLE> closed;
        std::shared_ptr<AccessOutcome> unread;
        std::shared_ptr<WindowAccess> access;
        const std::scoped_lock held{posted.mutex};
        if (const auto found = posted.FindSent(number); found != posted.sent.end()) {
            found->running = false;
            found->made = true;
            const auto sender = std::ranges::find(posted.senders, found->sender, &PostedChanges::Sender::serial);
            if (!found->sender || found->callerLeft || (sender != posted.senders.end() && sender->ended)) {
                const std::uint64_t sender = found->sender;
                unread = std::move(found->outcome);
                access = std::move(found->access);
                posted.sent.erase(found);
                if (sender)
                    closed = posted.ForgetSenderIfDone(sender);
            }
        }
    }
    posted.sentEnded.Notify();
}

// Makes the access in the error state of its outcome, and leaves there the state that it ends in and, for one that
// answers a value, the value that it pushed. Nothing of the access is read once it has run: its caller may be gone.
void RunInOwnErrorState(reportscreen* window, WindowAccess& access, AccessOutcome& outcome, bool answersValue)
{
    // The thread's own state comes back also when the access unwinds, as program code run by a control it destroys
    // may raise.
    const auto own = KeepingErrorState();
    ErrorBlock::restore(&outcome.error);
    StrStack* const values = answersValue ? ThreadStringStack() : nullptr;
    const unsigned depth = values ? values->Depth() : 0;
    access.RunOn(window);
    ErrorBlock::save(&outcome.error);
    if (values && values->Depth() > depth)
        outcome.value.TakeFrom(*values);
}

// Whether a change waits for the copies of the fields that its window lent to other threads (WaitForLentFields): not
// for the MDI lock's holder, which waits for this thread holding the lock, while the copying thread may wait for
// that lock as it makes its copy.
enum class LentFields { Awaited, NotAwaited };

// A copy posted, which owns its outcome; made only on a window still open once the wait, if any, is over.
void RunCopyIfOpen(reportscreen* window, WindowAccess& copy, LentFields lent)
{
    if (lent == LentFields::Awaited && copy.ChangesWindow())
        WaitForLentFields(window);
    if (WindowStatus(window) == WindowCondition::Open)
        RunInOwnErrorState(window, copy, *copy.outcome, false);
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

void RunHandedAccess(reportscreen* window, WPARAM how, LPARAM number)
{
    if (how == HandedPosted) {
        const std::unique_ptr<WindowAccess> copy = TakePostedChange(window->hwnd, number);
        if (copy)
            RunCopyIfOpen(window, *copy, LentFields::Awaited);
        return;
    }
    // Sent by the holder of the MDI lock, which waits for the answer: neither the copies made first nor the access
    // itself may wait for the lock, a registration of a handler no more than a read.
    const bool forTheLocksHolder = how == HandedUnderTheLock;
    if (forTheLocksHolder)
        BeginChangesForTheMdiLocksHolder();
    const Finally unmarked{[forTheLocksHolder] {
        if (forTheLocksHolder)
            EndChangesForTheMdiLocksHolder();
    }};
    if (how == HandedAfterPosted) {
        // Asked for after the copies posted to the window, so made after them, oldest first, one at a time, since
        // making one may answer another such access: their messages, still queued, then find nothing.
        while (const std::unique_ptr<WindowAccess> earlier = TakePostedChange(window->hwnd))
            RunCopyIfOpen(window, *earlier, LentFields::Awaited);
    } else if (forTheLocksHolder) {
        // A read of the lock's holder sees the changes that the holder posted before it, and so the copies posted
        // ahead of those, up to one that would wait for the lock.
        while (const std::unique_ptr<WindowAccess> earlier = TakePostedChangeAheadOfRead(window->hwnd, number))
            RunCopyIfOpen(window, *earlier, LentFields::NotAwaited);
    }
    // The wait for lent fields comes before the access begins: a caller that stops waiting meanwhile, or ends, has it
    // left unmade, and nothing of it is read across the wait.
    if (!forTheLocksHolder && SentChangesWindow(number))
        WaitForLentFields(window);
    const BegunSent handed = BeginSent(number);
    if (!handed.access)
        return;
    const Finally ended{[&] { EndSent(number); }};
    if (WindowStatus(window) == WindowCondition::Open)
        RunInOwnErrorState(window, *handed.access, *handed.outcome, handed.answersValue);
}

void DropPostedChanges(HWND window)
{
    PostedChanges& posted = Posted();
    std::vector<std::unique_ptr<WindowAccess>> unmade;
    PostedChanges::Unlisted unlisted;
    {
        const std::scoped_lock held{posted.mutex};
        // An access sent to the window whose caller has died is never delivered once the window has gone, and so
        // never comes to the look that would take it off: the callers of those still listed are looked at here.
        std::vector<std::uint64_t> ended;
        for (const PostedChanges::Sent& entry : posted.sent)
            if (entry.window == window && entry.sender && !entry.running &&
                std::ranges::find(ended, entry.sender) == ended.end() && posted.HasEnded(entry.sender))
                ended.push_back(entry.sender);
        for (const std::uint64_t sender : ended)
            posted.SenderEnded(sender, unlisted);
        // Nothing tells whether the caller of one whose end no handle tells is alive; that caller holds counts of its
        // own, and a window that is going makes no access anyway.
        posted.TakeOffSent(unlisted, [window](const PostedChanges::Sent& entry) {
            return entry.window == window && !entry.sender && !entry.running;
        });
        std::erase_if(posted.dropped, [](HWND handle) { return !IsWindow(handle); });
        posted.dropped.push_back(window);
        for (PostedChanges::Change& change : posted.changes)
            if (change.window == window)
                unmade.push_back(std::move(change.copy));
        std::erase_if(posted.changes, [&](const PostedChanges::Change& change) { return change.window == window; });
    }
    // Each is freed unmade, outside the list.
}

void AcceptPostedChanges(HWND window)
{
    PostedChanges& posted = Posted();
    const std::scoped_lock held{posted.mutex};
    std::erase(posted.dropped, window);
}

std::size_t ListedSentAccesses()
{
    PostedChanges& posted = Posted();
    const std::scoped_lock held{posted.mutex};
    return posted.sent.size();
}

namespace {

// A built-in handed to the thread of the window that it works on.
class HandedBuiltIn final : public WindowAccess {
public:
    HandedBuiltIn(TargetUse use, int control, std::function<void(reportscreen*, int)> builtIn, bool handedBack = false)
        : use{use}, control{control}, builtIn{std::move(builtIn)}, handedBack{handedBack}
    {
    }

    void RunOn(reportscreen* window) override { builtIn(window, control); }

    std::unique_ptr<WindowAccess> Copy() const override
    {
        return use == TargetUse::Change ? std::make_unique<HandedBuiltIn>(*this) : nullptr;
    }

    bool IsRead() const override { return use != TargetUse::Change; }
    bool ChangesWindow() const override { return use == TargetUse::Change; }
    bool HandedBackToItsThread() const override { return handedBack; }

private:
    TargetUse use;
    int control;
    std::function<void(reportscreen*, int)> builtIn;
    bool handedBack;
};

// What a built-in is to work on, found under the window list: the caller's own window, or another thread's open screen
// by its handle, or neither; and whether the window is open on no thread.
struct TargetFound {
    reportscreen* own = nullptr;
    HWND otherThreads = nullptr;
    int control = 0;
    bool onNoThread = false;
};

// Under the window list. A window of no thread, which is not open or is letting its thread go as it closes, is no one's
// to work on as a target, and nor is another thread's screen without a handle that leads to it, which is opening or
// closing.
TargetFound FoundUnderTheList(reportscreen* window, int control)
{
    if (!window->state)
        return {.onNoThread = true};
    if (window->state->IsCallingThread())
        return {.own = window, .control = control};
    const HWND handle = window->hwnd;
    return {.otherThreads = LeadsToWindow(handle, window) ? handle : nullptr, .control = control};
}

// In a block of its own, with what it captured: the window's thread reads nothing of the caller's stack.
void HandBuiltIn(HWND window, TargetUse use, int control, std::function<void(reportscreen*, int)> builtIn)
{
    RunOnWindowsThread(window, std::make_shared<HandedBuiltIn>(use, control, std::move(builtIn)));
}

void WithTarget(TargetUse use, bool frameWhenNone, TargetOnNoThread onNoThread,
                std::function<void(reportscreen*, int)> builtIn)
{
    const WindowState* state = WindowStateOf();
    TargetFound found;
    bool noWindow = true;
    if (state && !state->target.load(std::memory_order_relaxed)) {
        // Without SETTARGET the target is the thread's current window, which only this thread closes; another thread
        // only ever clears the target.
        found.own = state->current;
        noWindow = !found.own;
    } else if (state) {
        const std::scoped_lock held{WindowListMutex()};
        if (reportscreen* window = TargetWindowOfThread()) {
            const int control = state->targetControl.load(std::memory_order_relaxed);
            found = FoundUnderTheList(window, control);
            // Held over the statement, as for a window given to it (see WithWindowOrTarget).
            if (found.onNoThread && onNoThread == TargetOnNoThread::Prepared)
                return builtIn(window, control);
            noWindow = false;
        }
    }
    if (noWindow && frameWhenNone) {
        // The frame is its own thread's, as any window is.
        const std::scoped_lock held{WindowListMutex()};
        if (FrameScreen* frame = application.frame)
            found = FoundUnderTheList(frame, 0);
    }
    if (found.own)
        builtIn(found.own, found.control);
    else if (found.otherThreads)
        HandBuiltIn(found.otherThreads, use, found.control, std::move(builtIn));
}

} // namespace

void HandToWindowsThread(HWND window, TargetUse use, std::function<void(reportscreen*, int)> builtIn)
{
    HandBuiltIn(window, use, 0, std::move(builtIn));
}

void PostToWindowsThread(HWND window, std::function<void(reportscreen*, int)> builtIn)
{
    PostChange(window, std::make_unique<HandedBuiltIn>(TargetUse::Change, 0, std::move(builtIn)));
}

void HandBackToWindowsThread(HWND window, std::function<void(reportscreen*, int)> builtIn)
{
    // The window's thread may be running it as this thread is killed in its wait (a lender killed in the copy that it
    // handed back), and goes on with what the block holds.
    RunOnWindowsThread(window, std::make_shared<HandedBuiltIn>(TargetUse::AwaitedChange, 0, std::move(builtIn), true));
}

void WithTargetWindow(TargetUse use, bool frameWhenNone, std::function<void(reportscreen*, int)> builtIn)
{
    WithTarget(use, frameWhenNone, TargetOnNoThread::LeftAlone, std::move(builtIn));
}

void WithWindowOrTarget(reportscreen* window, TargetUse use, std::function<void(reportscreen*, int)> builtIn,
                        TargetOnNoThread onNoThread)
{
    if (!window)
        return WithTarget(use, true, onNoThread, std::move(builtIn));
    TargetFound found;
    {
        // An open gives the window its thread's state under the list: held over the statement, the window stays open
        // on no thread until it is done, and no thread's open reads or walks what it changes meanwhile.
        const std::scoped_lock held{WindowListMutex()};
        found = FoundUnderTheList(window, 0);
        if (found.onNoThread)
            return builtIn(window, 0);
    }
    if (found.own)
        builtIn(found.own, 0);
    else if (found.otherThreads)
        HandBuiltIn(found.otherThreads, use, 0, std::move(builtIn));
}

int SelectIncomplete(screen* window)
{
    const int equate = window->FindIncomplete();
    if (equate != 0)
        window->SelectField(equate, 0, 0, true);
    return equate;
}

int ChoiceOfField(const screen* window, int equate)
{
    const field* subject = window->GetFieldData(equate);
    return subject ? subject->choice() : 0;
}

HWND TargetWindowHandle()
{
    const screen* current = ThreadActiveWindow();
    return current && !current->IsToolbox() ? current->hwnd : systemSettings.frameWindow;
}

screen* AsScreen(reportscreen* window)
{
    return window && window->IsScreen() ? static_cast<screen*>(window) : nullptr;
}

bool IsMergedFrameItem(reportscreen* window, property* object)
{
    const screen* holder = AsScreen(window);
    if (!holder || !object->IsField())
        return false;
    if (object->type == ObjectType::Menu || object->type == ObjectType::Item)
        return holder->menuBar && holder->menuBar == menuFactory->FrameBar();
    return static_cast<field*>(object)->HasMode(Mode::InToolBar) && holder->toolbar &&
           holder->toolbar == toolbarFactory->FrameBar();
}

bool IsOwnField(const property& object)
{
    return object.IsField() && !static_cast<const field&>(object).HasMode(Mode::FromFrame);
}

bool NormaliseRange(int& first, int& last)
{
    if (first == 0 || last == 0)
        last = first;
    else if (first > last)
        std::swap(first, last);
    return first != INT32_MAX;
}

std::optional<EquateRange> FieldsNamed(const reportscreen* window, int first, int last)
{
    if (!window || !NormaliseRange(first, last))
        return std::nullopt;
    return first == 0 ? window->equates : EquateRange{first, last};
}

std::optional<int> NextEquate(const reportscreen* window, int equate)
{
    const std::optional own = window->fieldTable.After(equate), linked = window->linkedTable.After(equate);
    return own && linked ? std::min(own, linked) : own ? own : linked;
}

void SendRequest(reportscreen* window, const EquateRange& fields, WindowRequest&& request)
{
    if (window->IsFrame())
        MergeIntoAllThreads(request);
    else
        window->RefreshBarFields(fields.low, fields.high);
    request.Apply(window);
}
