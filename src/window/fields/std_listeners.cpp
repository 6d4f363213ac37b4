#include "window/fields/std_listeners.h"

#include "foundation/errors/unwinding.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

namespace {

// A listener is dimmed or enabled only by its own thread, the one that added it, which alone destroys it. The thread
// that decides a state leaves it in the listener's entry and wakes that thread to apply it.
struct Entry {
    StdActionListener* listener;
    DWORD thread;
    int action;
    std::uint64_t decidedAt = 0; // the look at the target that the state comes from; an older one changes nothing
    bool dimmed = false;
    bool pending = false; // decided and not yet applied
};

// A thread that has states to apply or a decision to make, and the window that its wake was posted to, if any.
struct Wake {
    DWORD thread;
    HWND postedTo = nullptr;
    bool decide = false; // the focused control is this thread's: it alone can say what that control can do
};

// Held over the lists alone: it takes no other lock, sends nothing and waits for no one (docs/threads.md, "Locks
// and their ranks").
std::mutex listenerLock;
std::vector<Entry> entries;
std::vector<Wake> wakes;
// The size of the list, which can be read without the lock. The standard-action target sits behind a mutex of the
// system's, and with no listener there is no need to read it.
std::atomic<std::size_t> listenerCount = 0;
// Counts the looks at the target, taken under the target's lock, so that of two decisions the later look wins.
std::atomic<std::uint64_t> targetLooks = 0;
// A listener's dimming runs the program's code, and may move the focus itself: dimming the focused control hands the
// focus on. Such a move takes the target at once, and what it asks for is decided once that dimming is over.
thread_local bool notifying = false;
thread_local bool toldMeanwhile = false;

constexpr std::array editActions{StdAction::Cut, StdAction::Copy, StdAction::Paste, StdAction::Clear, StdAction::Undo};

// What the focused control and the frame allow, found before the lists are taken: asking a control runs its code.
struct Possible {
    bool editKnown = true; // false when the focused control is another thread's
    bool arrange = false;
    std::array<bool, editActions.size()> edit{};

    // Nothing for an action that is always possible, or one that this thread cannot decide.
    std::optional<bool> For(int action) const
    {
        switch (action) {
        case StdAction::TileWindow:
        case StdAction::TileHorizontal:
        case StdAction::TileVertical:
        case StdAction::CascadeWindow:
        case StdAction::ArrangeIcons: return arrange;
        default: break;
        }
        const auto found = std::ranges::find(editActions, action);
        if (found == editActions.end() || !editKnown)
            return std::nullopt;
        return edit[found - editActions.begin()];
    }
};

Possible Find(HWND focused, DWORD focusThread)
{
    Possible possible;
    const FrameScreen* frame = application.frame;
    possible.arrange = frame && frame->ChildCount() != 0;
    possible.editKnown = !focused || focusThread == 0 || focusThread == GetCurrentThreadId();
    if (control* object = focused && possible.editKnown ? WslObjectFromHwnd(focused) : nullptr) {
        for (std::size_t each = 0; each < editActions.size(); ++each)
            possible.edit[each] = object->enableSTD(editActions[each]);
    }
    return possible;
}

Wake& WakeFor(DWORD thread)
{
    const auto found = std::ranges::find(wakes, thread, &Wake::thread);
    return found != wakes.end() ? *found : wakes.emplace_back(Wake{.thread = thread});
}

// Under the lock: the threads whose wake is not on its way to a window that still takes it.
std::vector<DWORD> ThreadsToWake()
{
    std::vector<DWORD> due;
    for (Wake& wake : wakes) {
        if (wake.postedTo && IsWindow(wake.postedTo))
            continue;
        wake.postedTo = nullptr;
        due.push_back(wake.thread);
    }
    return due;
}

// A window of each thread is posted QUERY_STDSTATES, which the thread takes in its loop, in the system's modal loops
// and in its dialogs. A thread with no window to take it applies what is left for it as it next tells the listeners;
// an ending thread takes its listeners out of the list as it destroys them.
void PostWakes(const std::vector<DWORD>& threads)
{
    for (const DWORD thread : threads) {
        const HWND window = PostableWindowOfThread(thread);
        const bool posted = window && PostMessageA(window, QUERY_STDSTATES, 0, 0);
        const std::scoped_lock held{listenerLock};
        const auto found = std::ranges::find(wakes, thread, &Wake::thread);
        if (found == wakes.end())
            continue;
        if (!posted)
            wakes.erase(found);
        else if (!found->postedTo)
            found->postedTo = window;
    }
}

// Dims or enables this thread's listeners whose state is left for it, one at a time, each looked up again under the
// lock: the program's code that a dimming runs may destroy other fields, or make some.
void ApplyOwnStates()
{
    const DWORD self = GetCurrentThreadId();
    for (;;) {
        StdActionListener* listener = nullptr;
        bool dimmed = false;
        {
            const std::scoped_lock held{listenerLock};
            const auto found = std::find_if(entries.rbegin(), entries.rend(),
                                            [self](const Entry& each) { return each.pending && each.thread == self; });
            if (found == entries.rend())
                return;
            found->pending = false;
            listener = found->listener;
            dimmed = found->dimmed;
        }
        listener->Dim(dimmed);
    }
}

// Leaves a state for every listener that the decision covers, in the list's order from the end, and asks the thread
// of a focused control of another thread to decide what this one cannot. Answers the threads to wake.
std::vector<DWORD> Decide(const Possible& possible, std::uint64_t look, DWORD focusThread)
{
    const DWORD self = GetCurrentThreadId();
    const std::scoped_lock held{listenerLock};
    if (!possible.editKnown)
        WakeFor(focusThread).decide = true;
    for (Entry& entry : entries | std::views::reverse) {
        const std::optional<bool> allowed = possible.For(entry.action);
        if (!allowed || entry.decidedAt > look)
            continue;
        entry.decidedAt = look;
        entry.dimmed = !*allowed;
        entry.pending = true;
        if (entry.thread != self)
            WakeFor(entry.thread);
    }
    return ThreadsToWake();
}

// Whether another thread has asked this one to decide, since its focused control is this thread's; the ask is taken.
bool AskedToDecide()
{
    const std::scoped_lock held{listenerLock};
    const auto found = std::ranges::find(wakes, GetCurrentThreadId(), &Wake::thread);
    return found != wakes.end() && std::exchange(found->decide, false);
}

void Notify(HWND focused)
{
    std::uint64_t look = 0;
    {
        HeldActionTarget target;
        if (focused)
            target.set(focused);
        else
            focused = target.get();
        look = ++targetLooks;
    }
    // A window of another program, or one that has gone, is no control of the library's: one that can do nothing.
    DWORD process = 0;
    DWORD focusThread = focused ? GetWindowThreadProcessId(focused, &process) : 0;
    if (process != GetCurrentProcessId())
        focusThread = 0;
    PostWakes(Decide(Find(focused, focusThread), look, focusThread));
    ApplyOwnStates();
}

// Decides again for as long as something was told or asked while this thread's listeners ran the program's code:
// the focus moved, or the focused control changed, or another thread asked.
void DecideWhatCameMeanwhile()
{
    while (std::exchange(toldMeanwhile, false) || AskedToDecide())
        Notify(nullptr);
}

} // namespace

void AddListener(StdActionListener* listener)
{
    if (!listener || listener->STDID() == 0)
        return;
    const std::scoped_lock held{listenerLock};
    entries.push_back({.listener = listener, .thread = GetCurrentThreadId(), .action = listener->STDID()});
    listenerCount = entries.size();
}

void DropListenersOf(StdActionListener* listener)
{
    if (!listener || listener->STDID() == 0)
        return;
    const std::scoped_lock held{listenerLock};
    std::erase_if(entries, [listener](const Entry& each) { return each.listener == listener; });
    listenerCount = entries.size();
}

void NotifyListeners(HWND focused)
{
    if (!focused && listenerCount == 0)
        return;
    if (notifying) {
        if (focused)
            HeldActionTarget{}.set(focused);
        toldMeanwhile = true;
        return;
    }
    notifying = true;
    const Finally over{[] { notifying = false; }};
    Notify(focused);
    DecideWhatCameMeanwhile();
}

void ApplyListenerStates()
{
    bool decide = false;
    {
        // The wake has arrived: a later decision wakes the thread again.
        const std::scoped_lock held{listenerLock};
        if (const auto found = std::ranges::find(wakes, GetCurrentThreadId(), &Wake::thread); found != wakes.end()) {
            // Inside a dimming of this thread's, the ask stays for the notifying below to take as it ends.
            decide = found->decide && !notifying;
            if (!found->decide || decide)
                wakes.erase(found);
            else
                found->postedTo = nullptr;
        }
    }
    if (decide) {
        notifying = true;
        const Finally over{[] { notifying = false; }};
        Notify(nullptr);
        DecideWhatCameMeanwhile();
    }
    ApplyOwnStates();
}
