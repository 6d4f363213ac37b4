#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_calls_shared.h"

#include "foundation/threads/ranked_lock.h"
#include "foundation/sync/pumping_wait.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

using namespace frame_calls;

namespace {

// The changes that this thread holds (NoteChangeHeld), outermost first, which the calls that carry them are marked
// with, and the windows whose menus they are using. Plain data: the compiler's emulated thread_local objects are not
// destroyed soundly on threads that the C run-time did not start, which most of the library's are. Changes nested
// deeper than `room` are counted but carried by no call, and may be using any window's menu.
struct ChangesHeld {
    static constexpr int room = 16;

    const void* changes[room];
    HWND windows[room];
    int depth;
    // The messages put off until the outermost change ends (PutOffUntilChangesEnd), each once, in the order in which
    // they came. Made with the first and freed as the outermost change ends, which it does also when it is unwound, so
    // that nothing of it outlives the change, however many windows the thread has.
    std::vector<PutOffMessage>* putOff;
};
thread_local ChangesHeld changesHeld{};
// The changes that the frame's thread's waits wait for (FrameWaitForChange), innermost last; only that thread uses it.
std::vector<const void*> changeWaits;

} // namespace

namespace frame_calls {

std::vector<const void*> CarriedChanges()
{
    const int carried = std::min(changesHeld.depth, ChangesHeld::room);
    return std::vector<const void*>(changesHeld.changes, changesHeld.changes + carried);
}

bool ChangeAwaited(const HandedCall& handed)
{
    return std::ranges::any_of(
        handed.changes, [](const void* change) { return std::ranges::find(changeWaits, change) != changeWaits.end(); });
}

void CheckNoCallPastTheChange([[maybe_unused]] bool carriesChanges, [[maybe_unused]] bool answeringExempts,
                              [[maybe_unused]] const char* broken)
{
#ifdef MORVANE_CHECKED
    if (changesHeld.depth > 0 && !carriesChanges && !(answeringExempts && AnswersAnotherThread()))
        StopForBrokenThreadRule(broken);
#endif
}

} // namespace frame_calls

void NoteChangeHeld(const void* change, bool held, HWND window)
{
    if (!held) {
        changesHeld.depth = std::max(changesHeld.depth - 1, 0);
        // Posted, not run: the change's holder goes on from here, with whatever the change belongs to still in use.
        if (changesHeld.depth == 0 && changesHeld.putOff) {
            const std::unique_ptr<std::vector<PutOffMessage>> putOff{std::exchange(changesHeld.putOff, nullptr)};
            for (const PutOffMessage& due : *putOff)
                PostMessageA(due.window, due.message, due.wParam, 0);
        }
        return;
    }
    if (changesHeld.depth < ChangesHeld::room) {
        changesHeld.changes[changesHeld.depth] = change;
        changesHeld.windows[changesHeld.depth] = window;
    }
    ++changesHeld.depth;
}

bool HoldsChanges()
{
    return changesHeld.depth > 0;
}

bool ChangeUsesMenuOf(HWND window)
{
    if (changesHeld.depth > ChangesHeld::room)
        return true;
    const std::span windows{changesHeld.windows, static_cast<std::size_t>(changesHeld.depth)};
    return window && std::ranges::find(windows, window) != windows.end();
}

bool ClosingWaitsForChanges(HWND window)
{
    return ChangeUsesMenuOf(window) || (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
}

bool PutOffUntilChangesEnd(HWND window, UINT message)
{
    if (changesHeld.depth == 0)
        return false;
    if (!changesHeld.putOff)
        changesHeld.putOff = new std::vector<PutOffMessage>;
    const PutOffMessage putOff{window, message};
    // Kept, never posted now: a loop that takes posted messages inside the change, a modal one that the program's code
    // runs in one of its waits, would take it and put it off again, over and over.
    if (std::ranges::find(*changesHeld.putOff, putOff) == changesHeld.putOff->end())
        changesHeld.putOff->push_back(putOff);
    return true;
}

FrameWaitForChange::FrameWaitForChange(HWND frame, const void* change)
    : onFrame_{frame && GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId()}
{
    if (!onFrame_)
        return;
    changeWaits.push_back(change);
    // The call that carries the change may have been put off before: its caller hands it again now.
    PutOffEnded();
}

FrameWaitForChange::~FrameWaitForChange()
{
    if (onFrame_)
        changeWaits.pop_back();
}
