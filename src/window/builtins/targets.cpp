#include "window/builtins/targets.h"

#include "window/attachments/frame_screen.h"
#include "window/screens/window_module.h"

#include <morvane/event_builtins.h>
#include <morvane/field.h>
#include <morvane/field_creator.h>

screen* QueryWindow(Prefer prefer)
{
    FrameScreen* frame = application.frame;
    screen* current = ThreadActiveWindow();
    if (current && current != frame)
        return current;
    screen* child = frame && prefer == Prefer::MdiChild ? frame->ActiveChild() : nullptr;
    return child && child->IsMDIChild() ? child : frame;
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
