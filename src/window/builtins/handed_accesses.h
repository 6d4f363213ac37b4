// What the two sides of an access handed to another thread's window share: the list of the copies posted and the
// accesses sent, with their callers. The caller's side, which lists an access and waits for it or posts a copy, is in
// access_sending.cpp; the window's thread's side, which makes it, in access_running.cpp. Nothing outside this folder
// includes it: the rest of the library uses targets.h.
#pragma once

#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/builtins/targets.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace handed_accesses {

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

// The one list of the process, which is never freed.
PostedChanges& Posted();

// Lists a copy of a change and posts it to the window's thread, which makes it in its own time; one for a window that
// has dropped what was posted to it is freed unmade.
void PostChange(HWND handle, std::unique_ptr<WindowAccess> copy);

} // namespace handed_accesses
