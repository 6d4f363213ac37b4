#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_calls_shared.h"

#include "foundation/errors/unwinding.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/menus/menu_handle.h"

#include <morvane/diagnostics.h>
#include <morvane/events.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace frame_calls {

std::list<SentWork> sentWork;
WakeSignal sentWorkDone;

} // namespace frame_calls

using namespace frame_calls;

namespace {

LPARAM lastSent = 0;

// Runs the piece numbered so, once, and takes it out of the list, also when it is left by unwinding: its window's
// thread may wait for it.
std::function<void()> SentPiece(LPARAM number)
{
    return [number] {
        std::function<void()> work;
        {
            const std::scoped_lock held{handedLock};
            const auto found = std::ranges::find(sentWork, number, &SentWork::number);
            if (found == sentWork.end())
                return;
            work = std::move(found->work);
        }
        const Finally done{[number] {
            {
                const std::scoped_lock held{handedLock};
                std::erase_if(sentWork, [number](const SentWork& sent) { return sent.number == number; });
            }
            sentWorkDone.Notify();
        }};
        work();
    };
}

// A piece taken in, as the frame's thread puts it off, copied under the lock of the handed calls.
struct TakenPiece {
    LPARAM number;
    bool answering;
    DWORD sender;
    HWND frame;
};

// Under the lock of the handed calls: notes the piece taken in, for the frame's thread to put it off behind the others
// or run it.
void TakeIn(SentWork& sent, std::vector<TakenPiece>& taking)
{
    sent.taken = true;
    taking.push_back({sent.number, sent.answering, sent.sender, sent.frame});
}

// Puts off the pieces taken in, in order, before any of them runs: a piece that runs answers sent messages, and a
// later piece that comes in there must come behind all of them. Like a call handed over, a piece runs inside a running
// call only for a sender that the call may wait for: it is the system's MDI code, which must not run in the middle of
// another window's.
void PutOffTaken(const std::vector<TakenPiece>& taking)
{
    for (const TakenPiece& piece : taking)
        PutOff(SentPiece(piece.number), piece.answering, piece.sender, piece.frame);
}

} // namespace

namespace frame_calls {

bool TakeInPosted(DWORD sender)
{
    std::vector<TakenPiece> taking;
    {
        const std::scoped_lock held{handedLock};
        for (SentWork& sent : sentWork) {
            if (sent.posted && !sent.taken && (sender == 0 || sent.sender == sender))
                TakeIn(sent, taking);
        }
    }
    PutOffTaken(taking);
    return !taking.empty();
}

} // namespace frame_calls

bool SendToFrameThread(HWND frame, HWND window, std::function<void()> work)
{
    // The frame's own thread sends itself the message as a plain call, answering whatever another thread sent it
    // meanwhile; no running call of its own waits for that piece, which so waits for the running calls to end.
    const bool answering = AnswersAnotherThread() && GetWindowThreadProcessId(frame, nullptr) != GetCurrentThreadId();
    LPARAM number = 0;
    {
        const std::scoped_lock held{handedLock};
        if (frame == endedFrame)
            return false;
        lastSent = lastSent == std::numeric_limits<LPARAM>::max() ? 1 : lastSent + 1;
        number = lastSent;
        sentWork.push_back({number, frame, window, std::move(work), answering, GetCurrentThreadId()});
    }
    if (SendNotifyMessageA(frame, QUERY_MDIDEFAULT, 0, number))
        return true;
    // Refused, as with the frame's queue full, while the frame's window is there: dropped, the piece would leave the
    // frame's bar, its caption or its note of maximized children apart from the window for good. So it stays and goes
    // posted. Posted, its message comes after the later pieces that this thread sends; each of those takes it in ahead
    // of itself (RunSentWork), and so does a later call of this thread's, so it keeps its place among them.
    if (IsWindow(frame)) {
        {
            const std::scoped_lock held{handedLock};
            if (const auto found = std::ranges::find(sentWork, number, &SentWork::number); found != sentWork.end())
                found->posted = true;
        }
        WslDebug$Diagnostic("Error: work for an MDI window could not be sent to the frame's thread; it is posted\r\n");
        if (PostMessageA(frame, QUERY_MDIDEFAULT, 0, number))
            return true;
    }
    {
        const std::scoped_lock held{handedLock};
        const auto found = std::ranges::find(sentWork, number, &SentWork::number);
        // Taken in meanwhile by the frame's thread, ahead of another's piece or at a reminder: it runs.
        if (found != sentWork.end() && found->taken)
            return true;
        if (found != sentWork.end())
            sentWork.erase(found);
    }
    sentWorkDone.Notify();
    if (IsWindow(frame))
        WslDebug$Diagnostic("Error: work for an MDI window could not be posted to the frame's thread either; it is "
                            "dropped\r\n");
    return false;
}

void RunSentWork(LPARAM number)
{
    // A reminder: the work held back may run now, and with it the posted pieces, whose senders may be waiting for them
    // (WaitForWorkSentFor) where the frame's thread takes nothing from its queue.
    if (number == 0) {
        TakeInPosted(0);
        if (!SystemMenuWalk::Active())
            RunPutOff();
        return;
    }
    std::vector<TakenPiece> taking;
    {
        const std::scoped_lock held{handedLock};
        const auto found = std::ranges::find(sentWork, number, &SentWork::number);
        // Gone with the frame's window (EndFrameCalls), which the frame's thread may be answering messages in as it
        // goes: nothing is left to run, and its number never comes back. Or taken in already, ahead of a later piece.
        if (found == sentWork.end() || found->taken)
            return;
        // The sender's earlier pieces for this frame that have not come in yet were posted, and come before it: the
        // list holds the pieces in the order in which they were sent.
        for (auto earlier = sentWork.begin(); earlier != found; ++earlier) {
            if (!earlier->taken && earlier->sender == found->sender && earlier->frame == found->frame)
                TakeIn(*earlier, taking);
        }
        TakeIn(*found, taking);
    }
    PutOffTaken(taking);
    if (!SystemMenuWalk::Active())
        RunPutOff();
}

void WaitForWorkSentFor(HWND window)
{
#ifdef MORVANE_CHECKED
    // Only another thread's frame runs the work; the frame's own thread sends it none.
    if (GetWindowThreadProcessId(GetAncestor(window, GA_ROOT), nullptr) != GetCurrentThreadId())
        CheckNoCallPastTheChange(false, false,
                                 "Frame call rule broken: a wait for the work sent to the frame's thread while the "
                                 "thread holds the change of a menu; a frame that waits for the change would run that "
                                 "work only after it\r\n");
#endif
    // The frame's thread may be waiting for the turn to destroy windows, which this thread may hold, and not run the
    // work until it is reminded: the work of the turn's holder runs in that wait.
    std::vector<HWND> frames;
    {
        const std::scoped_lock held{handedLock};
        for (const SentWork& sent : sentWork) {
            if (sent.window == window && std::ranges::find(frames, sent.frame) == frames.end())
                frames.push_back(sent.frame);
        }
    }
    // A reminder that the system refuses is posted for the frame's loop, and a frame's thread that waits for the turn,
    // which takes nothing from its queue, is woken to run the work held back, as it runs the turn holder's refused
    // calls.
    for (const HWND frame : frames) {
        if (SendNotifyMessageA(frame, QUERY_MDIDEFAULT, 0, 0) || !IsWindow(frame))
            continue;
        PostMessageA(frame, QUERY_MDIDEFAULT, 0, 0);
        if (HoldsDestroyTurn())
            SetEvent(TurnHolderCallRefused());
    }
    // A frame's thread that ended took its window with it, without the window hearing of it: its work never runs.
    const auto allRun = [window] {
        const std::scoped_lock held{handedLock};
        return std::ranges::none_of(
            sentWork, [window](const SentWork& sent) { return sent.window == window && IsWindow(sent.frame); });
    };
    // A wait that cannot be made is made again once other threads have had the processor: the window never goes on
    // to its end as though the frame had run its work.
    const DWORD start = GetTickCount();
    bool reported = false;
    ThreadLockLetGo letOthersIn;
    const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false, .threadLockLetGo = &letOthersIn};
    FailedWaitFallback fallback{"the work sent to the frame's thread"};
    for (;;) {
        const WaitEnd end = WaitAnsweringSentMessages(sentWorkDone, allRun, options);
        if (end != WaitEnd::LimitReached) {
            if (fallback.YieldedAfter(end))
                continue;
            return;
        }
        if (!std::exchange(reported, true))
            WslDebug$Diagnostic(
                "Error: the frame's thread has not run what window %p sent it in %lu ms; it waits on\r\n",
                static_cast<void*>(window), GetTickCount() - start);
    }
}
