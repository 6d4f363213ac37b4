#include "window/services/dialogs/dialog_support.h"

#include "core/stack/stack_text.h"

#include <morvane/value_stack.h>

std::string VariableText(const Ufo* variable)
{
    if (!variable)
        return {};
    variable->Push();
    return PopClipped();
}

long VariableNumber(const Ufo* variable, long missing)
{
    return variable ? variable->Long() : missing;
}

void AssignText(Ufo* variable, const char* text)
{
    if (!variable)
        return;
    Mor$PushCString(text);
    variable->Pop();
}

void AssignNumber(Ufo* variable, long value)
{
    if (variable)
        variable->Assign(value);
}
