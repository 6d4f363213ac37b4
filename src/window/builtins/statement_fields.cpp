// The fields that a statement names in a window, and how a request for them reaches the frame's MDI windows.
#include "window/builtins/targets.h"

#include <morvane/field.h>
#include <morvane/field_creator.h>
#include <morvane/screen.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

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

bool IsOwnField(const property& object)
{
    return object.IsField() && !static_cast<const field&>(object).HasMode(Mode::FromFrame);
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
