#include "window/screens/window_module.h"

#include "foundation/process/library_init.h"
#include "foundation/sync/waitable_object.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"

#include <morvane/accept.h>
#include <morvane/diagnostics.h>

#include <utility>

namespace {

constexpr int kPriority = 120;

std::atomic<std::uint32_t> internalFlags = 0;

// Neither is destroyed before the process ends: windows that close later still take the lock, and find it without
// a handle. The mutex object serves only to keep and close the handle; its own waits are not used.
MutexObject stdActionLock;
// Written only under the lock, and atomic so that ReplaceActionTarget can look at it without the lock.
std::atomic<HWND> actionTarget = nullptr;
constexpr const char* actionTargetName = "the standard-action target";
// How many times this thread holds the target's lock.
thread_local int actionTargetDepth = 0;

void WindowModuleStart()
{
    stdActionLock = MutexObject{Owned<HANDLE>{CreateMutexA(nullptr, FALSE, nullptr)}};
    keyboardLayout = GetKeyboardLayout(0);
}

void WindowModuleEnd()
{
    StdActionLockClose();
}

const LibraryInit init{{.priority = kPriority, .processInit = WindowModuleStart, .processTerm = WindowModuleEnd}};

bool Peek(MSG& found, HWND window, UINT id, UINT options)
{
    if (!window || !PeekMessageA(&found, window, id, id, options))
        return false;
    // WM_QUIT passes every filter.
    if (found.message != id && options == PM_REMOVE)
        PostQuitMessage(static_cast<int>(found.wParam));
    return found.message == id;
}

} // namespace

HANDLE StdActionLockHandle()
{
    return stdActionLock.Handle();
}

void StdActionLockClose()
{
    if (stdActionLock.Handle())
        stdActionLock.Close();
}

// The holder lets go only when it is done, so no time ends the wait: past the bound against a hang it is reported once
// and goes on. Only a holder that another thread has suspended keeps it that long. A wait that cannot be made is made
// again once other threads have had the processor: the target is never taken to be held without the mutex. Taken again
// by the thread that holds it, it is held once more without a wait, which a lock held over plain data may not make.
void HeldActionTarget::Lock::lock()
{
    if (actionTargetDepth > 0) {
        ++actionTargetDepth;
        taken = true;
        return;
    }
    NoteLockTaking(&stdActionLock, LockRank::PlainData, actionTargetName);
    const DWORD start = GetTickCount();
    bool reported = false;
    const WaitOptions options{.limit = otherThreadHangBound, .waitingFor = actionTargetName, .reportLimit = false};
    FailedWaitFallback fallback{actionTargetName};
    for (;;) {
        // None after the module's end: the target is then taken with no lock, as only one thread runs.
        const HANDLE mutex = stdActionLock.Handle();
        if (!mutex)
            return;
        const WaitEnd end = WaitAnsweringSentMessages(mutex, options);
        if (end == WaitEnd::LimitReached) {
            if (!std::exchange(reported, true))
                WslDebug$Diagnostic("Error: the standard-action target has been held by another thread for %lu ms; "
                                    "this one waits on\r\n",
                                    GetTickCount() - start);
            continue;
        }
        if (!fallback.YieldedAfter(end))
            break;
    }
    NoteLockTaken(&stdActionLock, LockRank::PlainData, actionTargetName);
    ++actionTargetDepth;
    taken = true;
}

void HeldActionTarget::Lock::unlock()
{
    if (!std::exchange(taken, false) || --actionTargetDepth > 0)
        return;
    NoteLockReleased(&stdActionLock);
    stdActionLock.Release();
}

HWND HeldActionTarget::get() const
{
    return actionTarget;
}

void HeldActionTarget::set(HWND window)
{
    actionTarget = window;
}

void HeldActionTarget::Replace(HWND window, HWND replacement)
{
    if (window && actionTarget == window)
        actionTarget = replacement;
}

void ReplaceActionTarget(HWND window, HWND replacement)
{
    if (window && actionTarget == window)
        HeldActionTarget{}.Replace(window, replacement);
}

void CloseActiveDrop()
{
    if (const HWND dropped = activeDrop)
        SendAnsweringSentMessages(dropped, CB_SHOWDROPDOWN, FALSE);
}

bool MessageWaits(HWND window, UINT id)
{
    MSG found;
    return Peek(found, window, id, PM_NOREMOVE);
}

bool TakeMessage(MSG& taken, HWND window, UINT id)
{
    return Peek(taken, window, id, PM_REMOVE);
}

const std::string& ApplicationName()
{
    static const std::string name = [] {
        char path[MAX_PATH + 1]{};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string file{path};
        file.erase(0, file.find_last_of("\\/:") + 1);
        return file.substr(0, file.rfind('.'));
    }();
    return name;
}

std::uint32_t InternalFlags()
{
    return internalFlags;
}

std::uint32_t Wsl$SetInternalFlags(std::uint32_t flags)
{
    return internalFlags.exchange(flags);
}
