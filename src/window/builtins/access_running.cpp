// The window's thread's side of an access handed to it: it takes a posted copy or a sent access from the list, makes
// it in its caller's error state, and marks it made for its caller to take off.
#include "window/builtins/targets.h"
#include "window/builtins/handed_accesses.h"

#include "foundation/errors/error_state.h"
#include "foundation/errors/unwinding.h"
#include "window/frame/mdi_lock.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using namespace handed_accesses;

namespace {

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

} // namespace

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
