#include "foundation/threads/cross_thread_wait.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_lock.h"

#include <morvane/diagnostics.h>

#include <algorithm>
#include <utility>

namespace {

// The time a bounded wait has left, counted from its start rather than from the last message answered. A wait with no
// limit has a moment instead, once it has lasted otherThreadHangBound, when it says in the diagnostic log what it
// waits for, once, and waits on: a thread that hangs there names what it waits for.
class Deadline {
public:
    explicit Deadline(DWORD limit) : limit_{limit}, start_{GetTickCount()} {}

    DWORD Left() const
    {
        if (limit_ == INFINITE)
            return INFINITE;
        const DWORD spent = GetTickCount() - start_;
        return spent < limit_ ? limit_ - spent : 0;
    }

    // How long the system's wait may last before this one looks at the time again.
    DWORD NextLook() const
    {
        if (limit_ != INFINITE)
            return Left();
        if (hangReported_)
            return INFINITE;
        const DWORD spent = GetTickCount() - start_;
        return spent < otherThreadHangBound ? otherThreadHangBound - spent : 0;
    }

    // After a time-out of a wait with no limit: reports, once it has lasted the bound. A wait with a limit reports
    // only its end (ReportLimit), and its caller, which then goes on, says what it makes of that: a hang reported here
    // too would be a second line for the one wait, saying that it waits on when it does not.
    void ReportHangOnce(const WaitOptions& options)
    {
        if (limit_ != INFINITE || !options.reportHang || hangReported_ ||
            GetTickCount() - start_ < otherThreadHangBound)
            return;
        hangReported_ = true;
        ReportWaitingOn(nullptr, options.waitingFor ? options.waitingFor : "another thread");
    }

private:
    DWORD limit_;
    DWORD start_;
    bool hangReported_ = false;
};

WaitEnd ReportLimit(const WaitOptions& options)
{
    if (!options.reportLimit)
        return WaitEnd::LimitReached;
    WslDebug$Diagnostic("Error: thread %lu gave up waiting for %s after %lu ms\r\n", GetCurrentThreadId(),
                        options.waitingFor ? options.waitingFor : "another thread", options.limit);
    return WaitEnd::LimitReached;
}

// The most handles that a caller may give: the system's wait takes one fewer than its own maximum beside the message
// queue, and the halt wake takes another.
constexpr std::size_t maximumHandles = MAXIMUM_WAIT_OBJECTS - 2;

WaitEnd RefuseTooMany(std::size_t count, const WaitOptions& options)
{
    WslDebug$Diagnostic("Error: thread %lu cannot wait for %s: %u handles given, at most %u\r\n", GetCurrentThreadId(),
                        options.waitingFor ? options.waitingFor : "another thread", static_cast<unsigned>(count),
                        static_cast<unsigned>(maximumHandles));
    SetLastError(ERROR_INVALID_PARAMETER);
    return WaitEnd::Failed;
}

// Any of `count` handles.
WaitEnd EndOf(DWORD result, DWORD count = 1)
{
    if (result - WAIT_OBJECT_0 < count)
        return WaitEnd::Done;
    if (result - WAIT_ABANDONED_0 < count)
        return WaitEnd::Abandoned;
    return WaitEnd::Failed;
}

// Waits for one of the handles (at most maximumHandles, which the callers check) until it is signalled or the deadline
// passes, answering sent messages; `answered` runs after each message, and a true answer from it ends the wait as done.
// The program's thread lock is let go, once for the whole wait, by `own` or by the caller's holder.
//
// The thread's halt wake is waited for too, first, so that a halt that finds what the wait is for free as well (a
// mutex) leaves it: the halted thread goes from the system's wait straight to leaving its body, and would keep it. A
// wake that finds the thread here was not for this wait, which looks again. The wait holds a use of the wake for as
// long as it lasts. A halt marked on the wake, for the thread to make itself, is made here, at each look, once the
// thread is outside the call of the system's that the halt found it in: as it comes back from answering a message.
template <typename Answered>
WaitEnd WaitFor(std::span<const HANDLE> handles, const WaitOptions& options, Deadline& deadline, Answered answered,
                ThreadLockLetGo& own)
{
    CountedEvent* const wake = UseHaltWakeOfThisThread();
    const Finally letGo{[wake] {
        if (wake)
            wake->LetGo();
    }};
    HANDLE waited[maximumHandles + 1];
    waited[0] = wake ? wake->Event() : nullptr;
    std::copy(handles.begin(), handles.end(), waited + 1);
    const DWORD halt = waited[0] ? 1 : 0;
    const HANDLE* const first = waited + 1 - halt;
    const auto count = static_cast<DWORD>(handles.size()) + halt;
    const DWORD messageArrived = WAIT_OBJECT_0 + count;
    if (options.threadLockLetGo)
        options.threadLockLetGo->LetGo();
    else if (options.letThreadLockGo)
        own.LetGo();
    for (;;) {
        if (wake)
            MakeMarkedHalt(*wake);
        // Also a message that came before the wait began and is not answered yet ends the wait for it.
        const DWORD result =
            MsgWaitForMultipleObjectsEx(count, first, deadline.NextLook(), QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (halt && result == WAIT_OBJECT_0)
            continue;
        if (result == WAIT_TIMEOUT)
            deadline.ReportHangOnce(options);
        // The system's time-out runs on a clock of its own, which the tick count may lag behind on a busy machine;
        // the limit is in ticks.
        if (result == WAIT_TIMEOUT && deadline.Left() > 0)
            continue;
        if (result == WAIT_TIMEOUT)
            return ReportLimit(options);
        if (result != messageArrived)
            return EndOf(result, count);
        AnswerSentMessages();
        if (answered())
            return WaitEnd::Done;
    }
}

} // namespace

void ReportWaitingOn(const char* waiter, const char* waitingFor)
{
    if (waiter)
        WslDebug$Diagnostic("Error: %s has waited %lu ms for %s; it waits on\r\n", waiter, otherThreadHangBound,
                            waitingFor);
    else
        WslDebug$Diagnostic("Error: thread %lu has waited %lu ms for %s; it waits on\r\n", GetCurrentThreadId(),
                            otherThreadHangBound, waitingFor);
}

bool FailedWaitFallback::YieldedAfter(WaitEnd end)
{
    if (end != WaitEnd::Failed)
        return false;
    if (!std::exchange(reported_, true))
        WslDebug$Diagnostic("Error: thread %lu cannot wait for %s (error %lu); it looks again as others run\r\n",
                            GetCurrentThreadId(), waitingFor_ ? waitingFor_ : "another thread", GetLastError());
    SwitchToThread();
    return true;
}

WaitEnd WaitAnsweringSentMessages(HANDLE handle, const WaitOptions& options)
{
    return WaitAnsweringSentMessages(std::span<const HANDLE>{&handle, 1}, options);
}

WaitEnd WaitAnsweringSentMessages(std::span<const HANDLE> handles, const WaitOptions& options)
{
    NoteWaitingForAnotherThread(options.waitingFor);
    // Refused before the first look, so that the answer does not depend on whether one of them is signalled already.
    if (handles.size() > maximumHandles)
        return RefuseTooMany(handles.size(), options);
    const auto count = static_cast<DWORD>(handles.size());
    // Most waits find their object free, and the plain look is far cheaper.
    if (const DWORD result = WaitForMultipleObjects(count, handles.data(), FALSE, 0); result != WAIT_TIMEOUT)
        return EndOf(result, count);
    if (options.limit == 0)
        return ReportLimit(options);
    ThreadLockLetGo letOthersIn;
    Deadline deadline{options.limit};
    return WaitFor(
        handles, options, deadline, [] { return false; }, letOthersIn);
}

void WakeSignal::Notify()
{
    const std::scoped_lock held{lock_};
    for (const HANDLE listener : listeners_)
        SetEvent(listener);
}

// A waiter's own event, known to the signal for as long as the waiter listens, also when the wait is left by
// unwinding out of a message that it answered.
class ListeningWaiter {
public:
    explicit ListeningWaiter(WakeSignal& signal) : signal_{signal}, event_{CreateEventA(nullptr, FALSE, FALSE, nullptr)}
    {
        const std::scoped_lock held{signal_.lock_};
        signal_.listeners_.push_back(event_.get());
    }

    ListeningWaiter(const ListeningWaiter&) = delete;

    ~ListeningWaiter()
    {
        const std::scoped_lock held{signal_.lock_};
        std::erase(signal_.listeners_, event_.get());
    }

    HANDLE Event() const { return event_.get(); }

private:
    WakeSignal& signal_;
    Owned<HANDLE> event_;
};

WaitEnd WaitAnsweringSentMessages(WakeSignal& signal, const std::function<bool()>& condition,
                                  const WaitOptions& options)
{
    NoteWaitingForAnotherThread(options.waitingFor);
    if (condition())
        return WaitEnd::Done;
    // A wake whose condition is still false goes on waiting without the lock: it is taken back once, at the end.
    ThreadLockLetGo letOthersIn;
    const Unwound<ListeningWaiter> waiter{signal};
    if (!waiter->Event())
        return WaitEnd::Failed;
    // Listening began before this look, so a change made after it is notified to this waiter.
    Deadline deadline{options.limit};
    while (!condition()) {
        const HANDLE event = waiter->Event();
        if (const WaitEnd end = WaitFor(std::span<const HANDLE>{&event, 1}, options, deadline, condition, letOthersIn);
            end != WaitEnd::Done)
            return end;
    }
    return WaitEnd::Done;
}

LRESULT SendAnsweringSentMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  ThreadLockLetGo* threadLockLetGo)
{
    // A window that has gone has no thread, and the send fails at once.
    if (const DWORD owner = GetWindowThreadProcessId(window, nullptr); owner == 0 || owner == GetCurrentThreadId())
        return SendMessageA(window, message, wParam, lParam);
    NoteWaitingForAnotherThread("the answer of another thread's window");
    if (threadLockLetGo) {
        threadLockLetGo->LetGo();
        return SendMessageA(window, message, wParam, lParam);
    }
    ThreadLockLetGo letOthersIn;
    letOthersIn.LetGo();
    return SendMessageA(window, message, wParam, lParam);
}
