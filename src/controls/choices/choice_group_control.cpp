#include "controls/choices/choice_group_control.h"

#include <morvane/dynstr.h>
#include <morvane/type_codes.h>
#include <morvane/use_binding.h>

#include <ranges>

namespace {

bool IsNumeric(const UseDesc& use)
{
    return use.Value() && use.Value()->Type() < TypeCode::String;
}

control* LastChild(const ChildList& list, auto matches)
{
    for (field* child : std::views::reverse(list.children())) {
        if (matches(*AsControl(child)))
            return AsControl(child);
    }
    return nullptr;
}

DynStr ValueOf(const control& child)
{
    DynStr value;
    child.getvalue(value);
    return value;
}

} // namespace

bool ChoiceGroupControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    if (prop == Prop::ChoiceFEQ)
        SetChoice(LastChild(children, [&](const control& child) { return child.feq == number; }), false);
    else if (prop == Prop::Selected)
        SetChoice(ChildAt(number), false);
    else
        return GroupControl::SetProperty(prop, value);
    return true;
}

bool ChoiceGroupControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::ChoiceFEQ: return AnswerLong(chosen ? chosen->feq : 0);
    case Prop::Selected: return AnswerLong(choice());
    default: return GroupControl::GetProperty(prop);
    }
}

int ChoiceGroupControl::choice() const
{
    return children.IndexOf(chosen) + 1;
}

control* ChoiceGroupControl::ChildAt(int position) const
{
    const bool exists = position >= 1 && static_cast<std::size_t>(position) <= children.count();
    return exists ? AsControl(children.children()[position - 1]) : nullptr;
}

void ChoiceGroupControl::SetChoice(control* child, bool quiet)
{
    if (child && !ischoice(child))
        return;
    chosen = child;
    if (use) {
        DynStr value;
        if ((child && choicevalue(child, value)) || !IsNumeric(*use))
            use->binding().AssignString(value.view());
        else
            use->binding().SetLong(choice());
        use->UpdateCopy();
    }
    if (!quiet)
        showchoice();
}

control* ChoiceGroupControl::ChildForUse() const
{
    if (control* equal =
            LastChild(children, [&](const control& child) { return use->CompareText(ValueOf(child)) == 0; }))
        return equal;
    if (IsNumeric(*use))
        return ChildAt(use->binding().Long());

    // The variable may be too short to hold the whole of a child's value.
    DynStr start;
    UseDesc::GetFormatted(use->Value(), start, nullptr);
    if (start.empty())
        return nullptr;
    return LastChild(children, [&](const control& child) { return ValueOf(child).view().starts_with(start.view()); });
}

void ChoiceGroupControl::usechanged()
{
    chosen = use ? ChildForUse() : nullptr;
    showchoice();
}
