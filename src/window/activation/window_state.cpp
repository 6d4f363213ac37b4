#include "window/activation/window_state.h"

#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"
#include "window/activation/activation_sync.h"
#include "window/attachments/window_services.h"
#include "window/events/event_posting.h"
#include "window/screens/window_module.h"

#include <morvane/keyboard.h>
#include <morvane/screen.h>

namespace {

std::vector<WindowState*> allStates; // under WindowListMutex

bool IsRunning(const THREAD* thread)
{
    return thread && thread->state != ThreadState::Ending && thread->state != ThreadState::Suspended;
}

bool MergesFrameBars(const screen* window)
{
    return window->IsMDIChild() && window->hwnd && !window->closing && !window->IsToolbox();
}

ThreadWindows* MakeWindowState(THREAD& record)
{
    return new (std::nothrow) WindowState(record);
}

const LibraryInit init{
    {.priority = InitPriority::System, .processInit = [] { SetThreadWindowsMaker(MakeWindowState); }}};

} // namespace

RankedLock& WindowListMutex()
{
    static RankedLock lock{LockRank::WindowList, "the window list"};
    return lock;
}

WindowState::WindowState(THREAD& record) : thread{&record}
{
    const std::scoped_lock held{WindowListMutex()};
    allStates.push_back(this);
}

WindowState::~WindowState()
{
    WinActivationSync::Instance().ForgetThread(this);
    if (!thread->IsMain() || IsClosing())
        CloseWindows();
    toolTips.reset();

    const std::scoped_lock held{WindowListMutex()};
    for (screen* window = current; window; window = window->below) {
        WinActivationSync::Instance().WindowGone(window);
        window->state = nullptr;
    }
    WinActivationSync::Instance().Forget(this);
    std::erase(allStates, this);
}

void WindowState::CloseWindows()
{
    while (current)
        current->Close();
}

bool WindowState::CanSuspend()
{
    return WinActivationSync::Instance().CanSuspend(this);
}

void WindowState::Suspended()
{
    WinActivationSync::Instance().ThreadSuspended(this);
}

HWND WindowState::FirstWindowHandle()
{
    const std::scoped_lock held{WindowListMutex()};
    return current ? current->hwnd : nullptr;
}

void WindowState::RegisterWindow(screen* window)
{
    keys = &KeyState::Current();
    target = nullptr;
    targetControl = 0;

    const std::scoped_lock held{WindowListMutex()};
    window->below = std::exchange(current, window);
}

void WindowState::UnregisterWindow(screen* window)
{
    {
        const std::scoped_lock held{WindowListMutex()};
        screen** link = &current;
        while (*link && *link != window)
            link = &(*link)->below;
        if (!*link)
            return;
        *link = std::exchange(window->below, nullptr);
    }
    if (menuBar == window->menuBar) {
        menuBar = nullptr;
        for (const screen* other = current; other && !menuBar; other = other->below)
            menuBar = other->menuBar;
    }
    if (!current) {
        KeyInjector::Cancel();
        WinActivationSync::Instance().Forget(this);
        ReleasePaintBuffer();
    }
}

// A paint that is still under way keeps the buffer until the next time the thread is left without windows.
void WindowState::ReleasePaintBuffer()
{
    if (paintBufferInUse)
        return;
    paintDC.reset();
    paintBuffer.reset();
    paintBufferSize = {};
}

void WindowState::ForgetTarget(const reportscreen* window)
{
    if (target != window)
        return;
    target = nullptr;
    targetControl = 0;
}

bool WindowState::HasWindow(const screen* window) const
{
    const screen* candidate = current;
    while (candidate && candidate != window)
        candidate = candidate->below;
    return candidate != nullptr;
}

void WindowState::AddTip(control* tool)
{
    if (!toolTips && makeThreadToolTips)
        toolTips = makeThreadToolTips();
    if (toolTips)
        toolTips->AddTool(tool);
}

void WindowState::RemoveTip(control* tool)
{
    if (toolTips)
        toolTips->DelTool(tool);
}

WindowState* WindowStateOf(THREAD* thread)
{
    return FindService<WindowState>(thread ? thread : ThreadSlot::Get());
}

WindowState* WindowContextOfThread(DWORD threadId)
{
    return FindService<WindowState>(THREAD::Find(threadId));
}

bool IsLiveThreadWindow(HWND window)
{
    return IsRunning(THREAD::Find(GetWindowThreadProcessId(window, nullptr)));
}

screen* ThreadActiveWindow(THREAD* thread)
{
    const WindowState* state = WindowStateOf(thread);
    return state ? state->current : nullptr;
}

bool IsThreadActiveWindow(const screen* window)
{
    return window->state && window->state->current == window;
}

reportscreen* TargetWindowOfThread(THREAD* thread)
{
    const WindowState* state = WindowStateOf(thread);
    if (!state)
        return nullptr;
    return state->target ? state->target : state->current;
}

void ForEachRunningThread(const std::function<void(WindowState&)>& visit)
{
    const std::scoped_lock held{WindowListMutex()};
    for (WindowState* state : allStates) {
        if (IsRunning(state->thread))
            visit(*state);
    }
}

std::vector<HWND> MergeReceivers()
{
    std::vector<HWND> receivers;
    ForEachRunningThread([&](WindowState& state) {
        const screen* window = state.current;
        while (window && !MergesFrameBars(window))
            window = window->below;
        if (window)
            receivers.push_back(window->hwnd);
    });
    return receivers;
}

void SendRequestToThread(HWND receiver, const WindowRequest& request, RequestCounter* counter)
{
    std::unique_ptr<WindowRequest> copy = request.Clone();
    const auto wParam = reinterpret_cast<WPARAM>(counter);
    const auto lParam = reinterpret_cast<LPARAM>(copy.get());
    if (counter)
        ++*counter;
    if (counter ? SendNotifyMessageA(receiver, QUERY_MERGE, wParam, lParam)
                : PostMessageA(receiver, QUERY_MERGE, wParam, lParam))
        copy.release();
    else if (counter)
        --*counter;
}

void MergeIntoAllThreads(const WindowRequest& request, RequestCounter* counter)
{
    for (const HWND receiver : MergeReceivers())
        SendRequestToThread(receiver, request, counter);
}

void ApplyRequestToThread(WindowState* state, RequestCounter* counter, std::unique_ptr<WindowRequest> request)
{
    for (screen* window = state && IsRunning(state->thread) ? state->current : nullptr; window;
         window = window->below) {
        if (MergesFrameBars(window))
            request->Apply(window);
    }
    request.reset();
    if (counter)
        --*counter;
}

void DrainMergeRequests(screen* window)
{
    MSG message;
    while (TakeMessage(message, window->hwnd, QUERY_MERGE))
        delete reinterpret_cast<WindowRequest*>(message.lParam);
}
