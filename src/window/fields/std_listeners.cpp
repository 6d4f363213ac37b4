#include "window/fields/std_listeners.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/attachments/frame_screen.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/diagnostics.h>
#include <morvane/window_utilities.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The notifying thread holds the list while it dims fields, which sends to their threads and may move the focus, and
// so run the program's code. A thread that it sends to may itself be waiting for the list, to add or drop a field of
// its own, so a waiter waits through the one wait: it answers what is sent to it meanwhile, and lets the program's
// thread lock go, which the holder may need first. The holder takes the list again as often as it needs: the code that
// dimming runs may make fields too.
class ListenerLock {
public:
    void lock()
    {
        const DWORD self = GetCurrentThreadId();
        if (owner_.load() != self && !TakeFree(self))
            WaitForTurn(self);
        ++depth_;
    }

    void unlock()
    {
        if (--depth_ > 0)
            return;
        // A waiter counts itself before it tries the list, and this looks for waiters after letting go, so either the
        // waiter finds the list free or it is woken.
        owner_.store(0);
        if (waiting_.load() > 0)
            SetEvent(freed_.get());
    }

private:
    bool TakeFree(DWORD self)
    {
        DWORD none = 0;
        return owner_.compare_exchange_strong(none, self);
    }

    // The holder lets go only when it is done, so no time ends the wait: past the bound against a hang it is reported
    // once and goes on.
    void WaitForTurn(DWORD self)
    {
        ++waiting_;
        const Finally counted{[this] { --waiting_; }};
        const DWORD start = GetTickCount();
        bool reported = false;
        // The program's thread lock is let go for the whole wait, and taken back once the turn is this thread's.
        ThreadLockLetGo letOthersIn;
        const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false, .threadLockLetGo = &letOthersIn};
        while (!TakeFree(self)) {
            if (WaitAnsweringSentMessages(freed_.get(), options) == WaitEnd::LimitReached &&
                !std::exchange(reported, true))
                WslDebug$Diagnostic("Error: the standard actions' listeners have been held by another thread for %lu "
                                    "ms; this one waits on\r\n",
                                    GetTickCount() - start);
        }
    }

    std::atomic<DWORD> owner_ = 0;
    int depth_ = 0; // changed only by the owner
    std::atomic<int> waiting_ = 0;
    const Owned<HANDLE> freed_{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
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
