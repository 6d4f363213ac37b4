// Which window a built-in works on, and how a built-in reaches another thread's window.
#include "window/builtins/targets.h"
#include "window/builtins/handed_accesses.h"

#include "window/attachments/frame_screen.h"
#include "window/screens/window_module.h"
#include "window/support/window_objects.h"

#include <morvane/event_builtins.h>
#include <morvane/window_utilities.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

QueryWindowFound FindQueryWindow(Prefer prefer)
{
    // The thread's current window, which only it closes, is compared with the frame by address alone.
    if (screen* current = ThreadActiveWindow(); current && current != application.frame)
        return {.own = current};
    // The frame is read under the window list, where it is not freed: its close lets `application.frame` go before the
    // object goes, and the free forgets the object under the same lock. Between two holds of the list it is named by
    // its handles only, and found again by them.
    HWND frameHandle = nullptr, client = nullptr, newest = nullptr;
    {
        const std::scoped_lock held{WindowListMutex()};
        FrameScreen* frame = application.frame;
        if (!frame || !frame->state)
            return {};
        frameHandle = frame->hwnd;
        if (prefer == Prefer::MdiChild && frame->ChildCount() > 0) {
            client = frame->clientHwnd;
            newest = frame->NewestChildHwnd();
        }
    }
    // The active child is asked for outside the list, since the frame's thread answers it, and by the client's handle,
    // which a client gone since answers with none; the MDI window opened last stands for it while the client names none
    // yet, as the frame's own answer has it. So for the caller's own frame too: its client's procedure may run the
    // program's code (PROP:ClientWNDProc), which may close that frame.
    HWND child = nullptr;
    if (client) {
        child = reinterpret_cast<HWND>(SendAnsweringSentMessages(client, WM_MDIGETACTIVE));
        if (!child)
            child = newest;
    }
    const std::scoped_lock held{WindowListMutex()};
    FrameScreen* frame = application.frame;
    if (!frame || frame->hwnd != frameHandle)
        return {};
    screen* window = child ? OwnClassObject(child) : nullptr;
    if (!window || !window->IsMDIChild())
        window = frame;
    // A window closed, or open on no thread, is no one's to work on, the caller's no more than another's.
    if (!window->state)
        return {};
    if (window->state->IsCallingThread())
        return {.own = window};
    return {.otherThreads = window->hwnd};
}

namespace {

// Whether the handle leads to the window's object: a screen's window, or a report's hidden window.
bool LeadsToWindow(HWND handle, const reportscreen* window)
{
    return handle && (window->IsScreen() ? OwnClassObject(handle) == window : ReportOfWindow(handle) == window);
}

// Under the window list, or for the calling thread's own window.
NamedWindowFound NamedWindowAsItStands(reportscreen* window)
{
    const WindowCondition status = WindowStatus(window);
    if (status != WindowCondition::Open)
        return {.status = status, .window = window};
    if (!IsOtherThreadsWindow(window))
        return {.status = status, .window = window, .own = window};
    const HWND handle = window->hwnd;
    return {.status = status, .window = window, .otherThreads = LeadsToWindow(handle, window) ? handle : nullptr};
}

// Compares the window's state with the caller's own only: another thread's state may be freed as its thread ends.
bool IsCallersOwnWindow(const reportscreen* window)
{
    const WindowState* own = WindowStateOf();
    return own && !IsBadReadPtr(window, sizeof *window) && window->state == own;
}

} // namespace

NamedWindowFound FindNamedWindow(reportscreen* window)
{
    if (window && IsCallersOwnWindow(window))
        return NamedWindowAsItStands(window);
    if (!window) {
        // Without SETTARGET the target is the thread's current window, which only this thread closes.
        const WindowState* state = WindowStateOf();
        if (state && !state->target.load(std::memory_order_relaxed) && state->current)
            return NamedWindowAsItStands(state->current);
    }
    const std::scoped_lock held{WindowListMutex()};
    return NamedWindowAsItStands(window ? window : Wsl$GetTargetWindow());
}

using namespace handed_accesses;

namespace {

// A built-in handed to the thread of the window that it works on.
class HandedBuiltIn final : public WindowAccess {
public:
    HandedBuiltIn(TargetUse use, int control, std::function<void(reportscreen*, int)> builtIn, bool handedBack = false)
        : use{use}, control{control}, builtIn{std::move(builtIn)}, handedBack{handedBack}
    {
    }

    void RunOn(reportscreen* window) override { builtIn(window, control); }

    std::unique_ptr<WindowAccess> Copy() const override
    {
        return use == TargetUse::Change ? std::make_unique<HandedBuiltIn>(*this) : nullptr;
    }

    bool IsRead() const override { return use != TargetUse::Change; }
    bool ChangesWindow() const override { return use == TargetUse::Change; }
    bool HandedBackToItsThread() const override { return handedBack; }

private:
    TargetUse use;
    int control;
    std::function<void(reportscreen*, int)> builtIn;
    bool handedBack;
};

// What a built-in is to work on, found under the window list: the caller's own window, or another thread's open screen
// by its handle, or neither; and whether the window is open on no thread.
struct TargetFound {
    reportscreen* own = nullptr;
    HWND otherThreads = nullptr;
    int control = 0;
    bool onNoThread = false;
};

// Under the window list. A window of no thread, which is not open or is letting its thread go as it closes, is no one's
// to work on as a target, and nor is another thread's screen without a handle that leads to it, which is opening or
// closing.
TargetFound FoundUnderTheList(reportscreen* window, int control)
{
    if (!window->state)
        return {.onNoThread = true};
    if (window->state->IsCallingThread())
        return {.own = window, .control = control};
    const HWND handle = window->hwnd;
    return {.otherThreads = LeadsToWindow(handle, window) ? handle : nullptr, .control = control};
}

// In a block of its own, with what it captured: the window's thread reads nothing of the caller's stack.
void HandBuiltIn(HWND window, TargetUse use, int control, std::function<void(reportscreen*, int)> builtIn)
{
    RunOnWindowsThread(window, std::make_shared<HandedBuiltIn>(use, control, std::move(builtIn)));
}

void WithTarget(TargetUse use, bool frameWhenNone, TargetOnNoThread onNoThread,
                std::function<void(reportscreen*, int)> builtIn)
{
    const WindowState* state = WindowStateOf();
    TargetFound found;
    bool noWindow = true;
    if (state && !state->target.load(std::memory_order_relaxed)) {
        // Without SETTARGET the target is the thread's current window, which only this thread closes; another thread
        // only ever clears the target.
        found.own = state->current;
        noWindow = !found.own;
    } else if (state) {
        const std::scoped_lock held{WindowListMutex()};
        if (reportscreen* window = TargetWindowOfThread()) {
            const int control = state->targetControl.load(std::memory_order_relaxed);
            found = FoundUnderTheList(window, control);
            // Held over the statement, as for a window given to it (see WithWindowOrTarget).
            if (found.onNoThread && onNoThread == TargetOnNoThread::Prepared)
                return builtIn(window, control);
            noWindow = false;
        }
    }
    if (noWindow && frameWhenNone) {
        // The frame is its own thread's, as any window is.
        const std::scoped_lock held{WindowListMutex()};
        if (FrameScreen* frame = application.frame)
            found = FoundUnderTheList(frame, 0);
    }
    if (found.own)
        builtIn(found.own, found.control);
    else if (found.otherThreads)
        HandBuiltIn(found.otherThreads, use, found.control, std::move(builtIn));
}

} // namespace

void HandToWindowsThread(HWND window, TargetUse use, std::function<void(reportscreen*, int)> builtIn)
{
    HandBuiltIn(window, use, 0, std::move(builtIn));
}

void PostToWindowsThread(HWND window, std::function<void(reportscreen*, int)> builtIn)
{
    PostChange(window, std::make_unique<HandedBuiltIn>(TargetUse::Change, 0, std::move(builtIn)));
}

void HandBackToWindowsThread(HWND window, std::function<void(reportscreen*, int)> builtIn)
{
    // The window's thread may be running it as this thread is killed in its wait (a lender killed in the copy that it
    // handed back), and goes on with what the block holds.
    RunOnWindowsThread(window, std::make_shared<HandedBuiltIn>(TargetUse::AwaitedChange, 0, std::move(builtIn), true));
}

void WithTargetWindow(TargetUse use, bool frameWhenNone, std::function<void(reportscreen*, int)> builtIn)
{
    WithTarget(use, frameWhenNone, TargetOnNoThread::LeftAlone, std::move(builtIn));
}

void WithWindowOrTarget(reportscreen* window, TargetUse use, std::function<void(reportscreen*, int)> builtIn,
                        TargetOnNoThread onNoThread)
{
    if (!window)
        return WithTarget(use, true, onNoThread, std::move(builtIn));
    TargetFound found;
    {
        // An open gives the window its thread's state under the list: held over the statement, the window stays open
        // on no thread until it is done, and no thread's open reads or walks what it changes meanwhile.
        const std::scoped_lock held{WindowListMutex()};
        found = FoundUnderTheList(window, 0);
        if (found.onNoThread)
            return builtIn(window, 0);
    }
    if (found.own)
        builtIn(found.own, 0);
    else if (found.otherThreads)
        HandBuiltIn(found.otherThreads, use, 0, std::move(builtIn));
}

HWND TargetWindowHandle()
{
    const screen* current = ThreadActiveWindow();
    return current && !current->IsToolbox() ? current->hwnd : systemSettings.frameWindow;
}

screen* AsScreen(reportscreen* window)
{
    return window && window->IsScreen() ? static_cast<screen*>(window) : nullptr;
}
