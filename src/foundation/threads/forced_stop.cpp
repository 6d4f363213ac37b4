// Making another thread abandon its body.
#include "foundation/os/text_layout_lock.h"
#include "foundation/sync/locked.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_table.h"

#include <morvane/close_down.h>
#include <morvane/exceptions.h>
#include <morvane/windows_version.h>

namespace {

constexpr DWORD retryDelay = 30;

bool IsInUserMode(const CONTEXT& context)
{
    constexpr DWORD userPrivilege = 3;
    return (context.SegCs & context.SegSs & userPrivilege) == userPrivilege;
}

// The thread goes on as if it had called RaiseAbort(mode) at the interrupted instruction, if it may be redirected
// where it stands (asked once its registers have been read, when it has surely stopped).
template <class MayRedirect>
bool RedirectToAbort(HANDLE thread, CloseDownMode mode, MayRedirect mayRedirect)
{
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread, &context) || !IsInUserMode(context) || !mayRedirect())
        return false;
    const DWORD call[] = {context.Eip, static_cast<DWORD>(mode)};
    context.Esp -= sizeof call;
    context.Eip = reinterpret_cast<DWORD>(&RaiseAbort);
    return WriteProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(context.Esp), call, sizeof call, nullptr) &&
           SetThreadContext(thread, &context);
}

// Holds the process heap, so that a thread is not stopped half-way through changing it.
struct ProcessHeapLock {
    void lock() { HeapLock(GetProcessHeap()); }
    void unlock() { HeapUnlock(GetProcessHeap()); }
};

enum class Attempt { Redirected, TryAgain, Impossible };

// The lock of the thread table keeps two stops apart, and the thread from being caught with that lock. A thread in
// the system's text layout is tried again later: stopped there, it would leave the layout lock held for ever.
Attempt TryToStop(THREAD& thread, CloseDownMode mode, Owned<HANDLE>& stopped, Owned<HANDLE>& ended)
{
    const auto lockedList = LockedThreadList();
    if (!thread.event)
        ThreadSetup(&thread); // a close-down has closed the event already
    stopped = DuplicateOf(thread.event);
    ended = DuplicateOf(thread.handle);

    ProcessHeapLock heap;
    const Locked lockedHeap{heap};
    if (!stopped || !ended || SuspendThread(ended.get()) == static_cast<DWORD>(-1))
        return Attempt::Impossible;
    const Finally resume{[&] { ResumeThread(ended.get()); }};
    if (!thread.currentReport)
        return Attempt::Impossible;
    if (!RedirectToAbort(ended.get(), mode, [&] { return !IsInLayout(thread); }))
        return Attempt::TryAgain;
    ResetEvent(stopped.get());
    return Attempt::Redirected;
}

} // namespace

int StopThreadSafely(THREAD* thread, CloseDownMode mode)
{
    if (!thread || !thread->currentReport)
        return 0;
    if (thread->id == GetCurrentThreadId())
        RaiseAbort(static_cast<int>(mode));
    if (Wsl$GetWindowsVersion() < WindowsVersion::WindowsNT4)
        return 0;

    const DWORD id = thread->id;
    Owned<HANDLE> stopped;
    Owned<HANDLE> ended;
    Attempt attempt;
    while ((attempt = TryToStop(*thread, mode, stopped, ended)) == Attempt::TryAgain)
        Sleep(retryDelay);
    if (attempt == Attempt::Impossible)
        return 0;

    PostThreadMessageA(id, WM_NULL, 0, 0); // a thread that waits for messages must come back to notice
    const HANDLE handles[] = {stopped.get(), ended.get()};
    WaitForMultipleObjects(std::size(handles), handles, FALSE, INFINITE);
    return 1;
}
