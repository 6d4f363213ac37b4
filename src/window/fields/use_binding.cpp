#include <morvane/use_binding.h>

#include "core/stack/stack_text.h"

#include <morvane/any.h>
#include <morvane/strings.h>
#include <morvane/value_stack.h>

namespace {

// Texts that differ only in trailing blanks compare equal, yet a CSTRING can tell them apart.
bool Differ(const Ufo& held, const Ufo& offered)
{
    if (!IsStringType(held.Type()) || !IsStringType(offered.Type()))
        return held.Distincts(offered) != 0;
    held.Push();
    const unsigned heldLength = Mor$StackLen2();
    offered.Push();
    const bool lengthsDiffer = Mor$StackLen2() != heldLength;
    return Mor$StackCompare() != 0 || lengthsDiffer;
}

} // namespace

UseBinding::UseBinding(UfoPtr value) : value_(std::move(value)) {}

Ufo* UseBinding::Value()
{
    return value_.get();
}

bool UseBinding::IsChanged() const
{
    return changed_;
}

void UseBinding::ClearChanged()
{
    changed_ = false;
}

QueueUseBinding* UseBinding::AsQueue()
{
    return nullptr;
}

void UseBinding::Push()
{
    if (const Ufo* value = Value())
        value->Push();
    else
        Mor$PushNull();
}

double UseBinding::Real()
{
    const Ufo* value = Value();
    return value ? value->Real() : 0;
}

long UseBinding::Long()
{
    const Ufo* value = Value();
    return value ? value->Long() : 0;
}

bool UseBinding::IsNull()
{
    const Ufo* value = Value();
    return !value || value->Null();
}

UfoPtr UseBinding::Clone(UfoCloneMode cloneMode)
{
    const Ufo* value = Value();
    return UfoPtr{value ? value->Clone(cloneMode) : nullptr};
}

void UseBinding::Assign(const Ufo* newValue)
{
    if (Ufo* value = Value(); value && newValue && Differ(*value, *newValue)) {
        changed_ = true;
        value->Assign(*newValue);
    }
}

void UseBinding::AssignFromStack()
{
    Assign(UfoPtr{Mor$Stack2Ufo()}.get());
}

void UseBinding::AssignString(std::string_view text)
{
    PushText(text);
    AssignFromStack();
}

void UseBinding::SetReal(double number)
{
    if (Ufo* value = Value(); value && value->Real() != number) {
        changed_ = true;
        value->Assign(number);
    }
}

void UseBinding::SetLong(long number)
{
    if (Ufo* value = Value(); value && value->Long() != number) {
        changed_ = true;
        value->Assign(number);
    }
}

void UseBinding::SetBool(bool on)
{
    if (on) {
        SetLong(1);
    } else if (!IsNull()) {
        // A text such as "Y" reads as the number 0, but it is set all the same.
        changed_ = true;
        Value()->Clear(0);
    }
}

void UseBinding::Toggle()
{
    Ufo* value = Value();
    if (!value)
        return;
    changed_ = true;
    if (value->Null())
        value->Assign(1);
    else
        value->Clear(0);
}
