#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_calls_shared.h"

#include "foundation/errors/unwinding.h"
#include "window/menus/menu_handle.h"

#include <morvane/events.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace frame_calls {

std::deque<PutOffWork> putOff;

HANDLE TurnHolderCallRefused()
{
    static const HANDLE refused = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return refused;
}

} // namespace frame_calls

using namespace frame_calls;

namespace {

// Whether this thread holds the turn to destroy windows, and which thread does. The turn's own record of its holder
// is set first and cleared last, so this copy trails it: see NoteDestroyTurnHeld.
thread_local bool destroyTurnHeld = false;
std::atomic<DWORD> turnHolder = 0;
// How many waits for the turn to destroy windows the frame's thread is in; only that thread uses it.
int turnWaits = 0;
bool runningPutOff = false;

// Whether the frame's thread, inside a running call, may run the piece: the call may be waiting for its sender, or
// the frame's thread for the turn to destroy windows, which the sender holds until its window's work has run.
bool RunsInsideACall(const PutOffWork& piece)
{
    return piece.awaited || TurnAwaited(piece.sender);
}

} // namespace

namespace frame_calls {

bool HoldsDestroyTurn()
{
    return destroyTurnHeld;
}

bool TurnAwaited(DWORD thread)
{
    return turnWaits > 0 && thread != 0 && thread == turnHolder.load();
}

void RunPutOff()
{
    if (runningPutOff)
        return;
    runningPutOff = true;
    const Finally over{[] { runningPutOff = false; }};
    for (auto next = putOff.begin(); next != putOff.end();) {
        if (FrameCallDepth() > 0 && !RunsInsideACall(*next)) {
            ++next;
            continue;
        }
        const std::function<void()> work = std::move(next->work);
        putOff.erase(next);
        {
            const Unwound<SystemMenuWalk> walk;
            work();
        }
        next = putOff.begin();
    }
}

void RunPutOffOnceNoCallRuns()
{
    if (FrameCallDepth() == 0 && !SystemMenuWalk::Active())
        RunPutOff();
}

void RemindOfPutOff()
{
    if (!putOff.empty())
        PostMessageA(putOff.front().frame, QUERY_MDIDEFAULT, 0, 0);
}

bool RunEarlierWorkOf(DWORD caller)
{
    bool held = false;
    for (PutOffWork& earlier : putOff) {
        if (earlier.sender == caller) {
            earlier.awaited = true;
            held = true;
        }
    }
    if (!held)
        return true;
    RunPutOff();
    return std::ranges::none_of(putOff, [caller](const PutOffWork& earlier) { return earlier.sender == caller; });
}

void PutOff(std::function<void()> work, bool awaited, DWORD sender, HWND frame)
{
    if (awaited) {
        for (PutOffWork& earlier : putOff)
            earlier.awaited = earlier.awaited || earlier.sender == sender;
    }
    putOff.push_back({std::move(work), awaited, sender, frame});
}

} // namespace frame_calls

namespace {

// On the frame's thread, as a wait for the turn to destroy windows begins: a holder whose call was put off before
// hands it again now, and it runs; its work held back before runs here.
void LookForTurnHolder()
{
    PutOffEnded();
    if (!SystemMenuWalk::Active())
        RunPutOff();
}

} // namespace

bool BeginFrameTurnWait(HWND frame)
{
    if (!frame || GetWindowThreadProcessId(frame, nullptr) != GetCurrentThreadId())
        return false;
    ++turnWaits;
    LookForTurnHolder();
    return true;
}

void EndFrameTurnWait()
{
    --turnWaits;
}

HANDLE FrameTurnWaitWake()
{
    return TurnHolderCallRefused();
}

void RunRefusedCallsOfTurnHolder()
{
    if (turnWaits == 0)
        return;
    std::vector<LPARAM> refused;
    {
        const std::scoped_lock held{handedLock};
        for (const HandedCall& handed : handedCalls) {
            if (handed.refused && handed.state == CallState::Waiting && handed.holdsTurn && TurnAwaited(handed.caller))
                refused.push_back(handed.number);
        }
    }
    // Each as if the system had delivered it now; RunFrameCall decides on it afresh, and its caller may have stopped
    // waiting for it meanwhile.
    for (const LPARAM number : refused)
        RunFrameCall(number);
    // And the work held back, with the posted pieces, as a reminder of it would: the holder's refused reminder wakes
    // the wait too.
    TakeInPosted(0);
    if (!SystemMenuWalk::Active())
        RunPutOff();
}

void NoteDestroyTurnHeld(bool held)
{
    destroyTurnHeld = held;
    turnHolder = held ? GetCurrentThreadId() : 0;
}
