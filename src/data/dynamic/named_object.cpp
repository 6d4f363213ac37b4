// The NAME and LABEL that fields, keys and BLOBs/MEMOs share, and the rules for labels.
#include "data/dynamic/attributes.h"

#include <algorithm>
#include <string>

namespace {

std::string UpperCased(std::string_view text)
{
    std::string upper{text};
    if (!upper.empty())
        CharUpperBuffA(upper.data(), upper.size());
    return upper;
}

bool IsValidLabel(std::string_view label)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (isDigit(label.front()) || !std::all_of(label.begin(), label.end() - 1, IsLabelCharacter))
        return false;
    const char last = label.back();
    if (!IsLabelCharacter(last) && last != '#' && last != '$')
        return false;
    return !drv_IsReservedWord(std::string{label}.c_str());
}

} // namespace

DFNamedObject::DFNamedObject(DfLabelTable& labels, DFErrType category, unsigned position, DynStr& prefix)
    : DFObject{category, position}, labels_{labels}, prefix_{prefix}
{
    AddProperty(DfProperty::Name, new TextAttribute{"NAME", &name_});
    auto* label = new TextAttribute{"LABEL", nullptr, TextAttribute::Form::UpperCase};
    label->check = [this, label] { return CheckLabel(label->Value()); };
    AddProperty(DfProperty::Label, label);
}

DFNamedObject::~DFNamedObject() = default;

bool DFNamedObject::CheckLabel(const DynStr& value)
{
    if (value.empty())
        return name_.empty() ? (label_.kill(), true) : DeriveLabel();
    auto& attribute = AttributeOf<TextAttribute>(OwnProperty(DfProperty::Label));
    if (!IsValidLabel(value.view()))
        return attribute.Fail(LabelReason::Invalid);
    // A label that already carries the prefix, as it does from the last population on, gets it only once.
    std::string label{value.view()};
    if (!prefix_.empty()) {
        CharUpperBuffA(prefix_, prefix_.length());
        const std::string start = std::string{prefix_.view()} + ":";
        if (!UpperCased(label).starts_with(start))
            label = start + label;
    }
    if (labels_.contains(UpperCased(label)))
        return attribute.Fail(LabelReason::Duplicate);
    Adopt(label);
    return true;
}

bool DFNamedObject::DeriveLabel()
{
    std::string label{name_.view()};
    while (!label.empty() && !IsLabelCharacter(label.back()))
        label.pop_back();
    std::ranges::replace_if(
        label, [](char c) { return !IsLabelCharacter(c); }, '_');
    if (drv_IsReservedWord(label.c_str()))
        label += '_';
    while (labels_.contains(UpperCased(label)))
        label += '_';
    Adopt(label);
    return true;
}

void DFNamedObject::Adopt(const std::string& label)
{
    labels_.insert(UpperCased(label));
    AttributeOf<TextAttribute>(OwnProperty(DfProperty::Label)).AssignExactly(label);
    label_.kill();
    label_.cat(label);
}

void DFNamedObject::SetNames(const char* label, const char* name)
{
    Touch();
    if (label && *label) {
        std::string given{label};
        if (drv_IsReservedWord(label))
            given += '_';
        Store(DfProperty::Label, given.c_str());
    }
    if (name && *name)
        Store(DfProperty::Name, name);
}

void DFNamedObject::Store(int property, const char* value)
{
    OwnProperty(property)->Store(value);
}

void DFNamedObject::Store(int property, unsigned value)
{
    DynStr text;
    text.cat(value);
    Store(property, text);
}
