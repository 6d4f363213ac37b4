#include "window/attachments/frame_calls.h"

#include "foundation/errors/unwinding.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/menus/menu_handle.h"

#include <morvane/diagnostics.h>
#include <morvane/events.h>
#include <morvane/threads.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <list>
#include <mutex>
#include <optional>

namespace {

// The calls that threads hand to the frame's thread while they wait, by number. Only a call that is still waiting is
// run. Its thread takes it out when it stops waiting, unless the frame's thread is running it then, which takes it out
// once done: the frame's thread never writes to a thread that no longer waits.
enum class CallState { Waiting, Running, Done, Abandoned };

struct HandedCall {
    LPARAM number;
    std::function<LRESULT()> call;
    LRESULT result = 0;
    CallState state = CallState::Waiting;
};

std::mutex handedLock;
std::list<HandedCall> handedCalls;
LPARAM lastHanded = 0;

std::list<HandedCall>::iterator FindHanded(LPARAM number)
{
    return std::ranges::find(handedCalls, number, &HandedCall::number);
}

LPARAM EnterHanded(std::function<LRESULT()> call)
{
    const std::scoped_lock held{handedLock};
    lastHanded = lastHanded == std::numeric_limits<LPARAM>::max() ? 1 : lastHanded + 1;
    handedCalls.push_back({lastHanded, std::move(call)});
    return lastHanded;
}

void LeaveHanded(LPARAM number)
{
    const std::scoped_lock held{handedLock};
    if (const auto found = FindHanded(number); found != handedCalls.end()) {
        if (found->state == CallState::Running)
            found->state = CallState::Abandoned;
        else
            handedCalls.erase(found);
    }
}

bool StillWaiting(LPARAM number)
{
    const std::scoped_lock held{handedLock};
    return FindHanded(number)->state == CallState::Waiting;
}

enum class Outcome { Running, Ran, NeverBegun };

// Whether the frame's thread has run the call, and its result then. One that has not begun by now never will.
Outcome OutcomeOf(LPARAM number, LRESULT& result)
{
    const std::scoped_lock held{handedLock};
    const auto found = FindHanded(number);
    switch (found->state) {
    case CallState::Running: return Outcome::Running;
    case CallState::Done: result = found->result; return Outcome::Ran;
    default: found->state = CallState::Abandoned; return Outcome::NeverBegun;
    }
}

// Once a call has waited in vain for a frame that is still there, the frame's thread is away from its messages (in a
// long report, say, or a wait): calls handed over in the pause that follows wait for nothing, and are not run there,
// rather than waiting in turn. The frame's thread ends the pause early once it comes to its messages again, with the
// QUERY_FRAMECALL posted to it at the start of the pause.
constexpr DWORD awayPause = 2000;
std::atomic<DWORD> awaySince = 0; // the tick count when the pause began; 0 outside a pause

bool FrameAway()
{
    const DWORD since = awaySince.load();
    return since != 0 && GetTickCount() - since < awayPause && !SystemMenuWalk::OnFrame();
}

void AnswerForAMoment()
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
    AnswerSentMessages();
}

} // namespace

std::optional<LRESULT> HandToFrameThread(HWND frame, std::function<LRESULT()> call, DWORD limit, DWORD walkLimit)
{
    if (GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId())
        return call();
    if (FrameAway())
        return std::nullopt;
    std::optional<ThreadLockReleased> letOthersIn;
    if (Mor$THREADLOCKED())
        letOthersIn.emplace();
    const LPARAM number = EnterHanded(std::move(call));
    const Finally leave{[number] { LeaveHanded(number); }};
    const DWORD start = GetTickCount();
    const DWORD inAll = std::max(limit, walkLimit);
    bool walking = false;
    for (DWORD spent = 0; spent < inAll; spent = GetTickCount() - start) {
        walking = false;
        DWORD_PTR ignored = 0;
        // Fails when the frame's thread does not answer in time, or the frame is gone.
        if (SendMessageTimeoutA(frame, QUERY_FRAMECALL, 0, number, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                std::min(limit, inAll - spent), &ignored)
                ? !StillWaiting(number)
                : !SystemMenuWalk::OnFrame() || !IsWindow(frame))
            break;
        // The frame's thread is inside the system's walk of a menu, answering there, where it runs no call, or for
        // now not at all: it is busy nowhere else, and comes to the call once the walk is over.
        walking = true;
        AnswerForAMoment();
    }
    // The frame's thread may have begun it just in time, and send to this one before it is done.
    LRESULT result = 0;
    Outcome outcome = Outcome::Running;
    while ((outcome = OutcomeOf(number, result)) == Outcome::Running)
        AnswerForAMoment();
    if (outcome == Outcome::NeverBegun) {
        if (walking && walkLimit > limit) {
            WslDebug$Diagnostic("Error: the frame's thread stayed in the system's walk of a menu for %lu ms\r\n",
                                walkLimit);
        } else if (!walking && IsWindow(frame)) {
            const DWORD now = GetTickCount();
            awaySince = now != 0 ? now : 1;
            PostMessageA(frame, QUERY_FRAMECALL, 0, 0);
        }
        return std::nullopt;
    }
    return result;
}

void RunFrameCall(LPARAM number)
{
    if (SystemMenuWalk::Active())
        return;
    awaySince = 0;
    HandedCall* handed = nullptr;
    {
        const std::scoped_lock held{handedLock};
        const auto found = FindHanded(number);
        if (found == handedCalls.end() || found->state != CallState::Waiting)
            return;
        found->state = CallState::Running;
        handed = &*found;
    }
    // Also when the call is left by unwinding: its thread waits for the outcome. The entry stays in the list, where
    // nobody else takes it out, while it runs.
    LRESULT result = 0;
    const Finally finished{[number, &result] {
        const std::scoped_lock held{handedLock};
        const auto found = FindHanded(number);
        if (found->state == CallState::Abandoned) {
            handedCalls.erase(found);
        } else {
            found->result = result;
            found->state = CallState::Done;
        }
    }};
    result = handed->call();
}
