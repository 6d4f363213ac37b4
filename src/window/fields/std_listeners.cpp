#include "window/fields/std_listeners.h"

#include "foundation/errors/unwinding.h"
#include "window/attachments/frame_screen.h"
#include "window/events/event_posting.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/window_utilities.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Dimming a field sends messages to its thread, so a thread that waits for the list must go on answering them. The
// lock is recursive because dimming may move the focus and so run the program's code.
class ListenerLock {
public:
    void lock()
    {
        while (!mutex_.try_lock())
            YieldToOtherThreads();
    }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

ListenerLock listenerLock;
std::vector<StdActionListener*> listeners;
std::atomic<bool> notifying = false;
// The size of the list, which can be read without the lock. The standard-action target sits behind a mutex of the
// system's, and with no listener there is no need to read it.
std::atomic<std::size_t> listenerCount = 0;

// Nothing for an action that is always possible.
std::optional<bool> IsPossible(int action, control* focused)
{
    switch (action) {
    case StdAction::TileWindow:
    case StdAction::TileHorizontal:
    case StdAction::TileVertical:
    case StdAction::CascadeWindow:
    case StdAction::ArrangeIcons: {
        const FrameScreen* frame = application.frame;
        return frame && frame->ChildCount() != 0;
    }
    case StdAction::Cut:
    case StdAction::Copy:
    case StdAction::Paste:
    case StdAction::Clear:
    case StdAction::Undo: return focused && focused->enableSTD(action);
    default: return std::nullopt;
    }
}

} // namespace

void AddListener(StdActionListener* listener)
{
    if (!listener || listener->STDID() == 0)
        return;
    const std::lock_guard lock{listenerLock};
    listeners.push_back(listener);
    listenerCount = listeners.size();
}

void DropListenersOf(StdActionListener* listener)
{
    if (!listener || listener->STDID() == 0)
        return;
    const std::lock_guard lock{listenerLock};
    std::erase(listeners, listener);
    listenerCount = listeners.size();
}

void NotifyListeners(HWND focused)
{
    if (!focused && listenerCount == 0)
        return;
    {
        HeldActionTarget target;
        if (focused)
            target.set(focused);
        else
            focused = target.get();
    }
    if (notifying.exchange(true))
        return;
    listenerLock.lock();
    const Finally release{[] {
        listenerLock.unlock();
        notifying = false;
    }};

    for (std::size_t index = listeners.size(); index-- > 0;) {
        if (index >= listeners.size())
            continue;
        StdActionListener* listener = listeners[index];
        if (const auto possible = IsPossible(listener->STDID(), WslObjectFromHwnd(focused)))
            listener->Dim(!*possible);
    }
}
