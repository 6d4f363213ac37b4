#include "window/builtins/targets.h"

#include "foundation/threads/cross_thread_wait.h"
#include "window/attachments/frame_screen.h"
#include "window/screens/window_module.h"

#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/field_creator.h>
#include <morvane/window_utilities.h>

#include <mutex>

screen* QueryWindow(Prefer prefer)
{
    FrameScreen* frame = application.frame;
    screen* current = ThreadActiveWindow();
    if (current && current != frame)
        return current;
    screen* child = frame && prefer == Prefer::MdiChild ? frame->ActiveChild() : nullptr;
    return child && child->IsMDIChild() ? child : frame;
}

QueryWindowFound FindQueryWindow(Prefer prefer)
{
    FrameScreen* frame = application.frame;
    if (screen* current = ThreadActiveWindow(); current && current != frame)
        return {.own = current};
    if (!frame)
        return {};
    // Asked outside the window list, since the frame's thread answers it.
    const HWND child = prefer == Prefer::MdiChild ? frame->ActiveChildHwnd() : nullptr;
    const std::scoped_lock held{WindowListMutex()};
    screen* window = child ? OwnClassObject(child) : nullptr;
    if (!window || !window->IsMDIChild())
        window = frame;
    if (!window->state || window->state->IsCallingThread())
        return {.own = window};
    return {.otherThreads = window->hwnd};
}

void RunOnWindowsThread(screen* window, WindowAccess& access)
{
    HWND handle = nullptr;
    {
        // Under the window list the window is not freed, and it is the one that its handle leads to while it is open.
        const std::scoped_lock held{WindowListMutex()};
        if (window->hwnd && OwnClassObject(window->hwnd) == window)
            handle = window->hwnd;
    }
    if (handle)
        SendAnsweringSentMessages(handle, QUERY_PROPERTY, 0, reinterpret_cast<LPARAM>(&access));
}

screen* OtherThreadsWindowOfControl(HWND control)
{
    const DWORD threadId = GetWindowThreadProcessId(control, nullptr);
    if (!threadId || threadId == GetCurrentThreadId())
        return nullptr;
    // The thread's chain of windows is walked only under the window list, and none of them is freed meanwhile.
    const std::scoped_lock held{WindowListMutex()};
    const WindowState* state = WindowContextOfThread(threadId);
    if (!state)
        return nullptr;
    for (HWND above = control; above; above = GetAncestor(above, GA_PARENT))
        for (screen* window = state->current; window; window = window->below)
            if (window->hwnd == above)
                return window;
    return nullptr;
}

void RunHandedAccess(screen* window, WindowAccess& access)
{
    if (WindowStatus(window) == WindowCondition::Open)
        access.RunOn(window);
}

int SelectIncomplete(screen* window)
{
    const int equate = window->FindIncomplete();
    if (equate != 0)
        window->SelectField(equate, 0, 0, true);
    return equate;
}

int ChoiceOfField(const screen* window, int equate)
{
    const field* subject = window->GetFieldData(equate);
    return subject ? subject->choice() : 0;
}

HWND TargetWindowHandle()
{
    const screen* current = ThreadActiveWindow();
    return current && !current->IsToolbox() ? current->hwnd : systemSettings.frameWindow;
}

reportscreen* WindowOrTarget(reportscreen* window)
{
    return window ? window : Wsl$GetTargetWindow();
}

screen* AsScreen(reportscreen* window)
{
    return window && window->IsScreen() ? static_cast<screen*>(window) : nullptr;
}

bool IsMergedFrameItem(reportscreen* window, property* object)
{
    const screen* holder = AsScreen(window);
    if (!holder || !object->IsField())
        return false;
    if (object->type == ObjectType::Menu || object->type == ObjectType::Item)
        return holder->menuBar && holder->menuBar == menuFactory->FrameBar();
    return static_cast<field*>(object)->HasMode(Mode::InToolBar) && holder->toolbar &&
           holder->toolbar == toolbarFactory->FrameBar();
}

bool NormaliseRange(int& first, int& last)
{
    if (first == 0 || last == 0)
        last = first;
    else if (first > last)
        std::swap(first, last);
    return first != INT32_MAX;
}

std::optional<EquateRange> FieldsNamed(const reportscreen* window, int first, int last)
{
    if (!window || !NormaliseRange(first, last))
        return std::nullopt;
    return first == 0 ? window->equates : EquateRange{first, last};
}

std::optional<int> NextEquate(const reportscreen* window, int equate)
{
    const std::optional own = window->fieldTable.After(equate), linked = window->linkedTable.After(equate);
    return own && linked ? std::min(own, linked) : own ? own : linked;
}

void SendRequest(reportscreen* window, const EquateRange& fields, WindowRequest&& request)
{
    if (window->IsFrame())
        MergeIntoAllThreads(request);
    else
        window->RefreshBarFields(fields.low, fields.high);
    request.Apply(window);
}
