// The base of declaration objects and of their collections, with the value-stack interface to properties.
#include "data/dynamic/attributes.h"

#include <morvane/errors.h>

#include <cstdlib>

namespace {

int PopPropertyNumber()
{
    DynStr text;
    text.PopString();
    return std::atoi(text);
}

} // namespace

DFObject::DFObject(DFErrType category, unsigned position)
    : properties_{new DfPropertySet{category, position}}, position_{position}
{
}

DFObject::~DFObject()
{
    delete properties_;
}

int DFObject::IndexOfRequest(const char*) const
{
    return 0;
}

DfAttribute* DFObject::FindAttribute(int property, int)
{
    DfAttribute* attribute = properties_->Find(property);
    return attribute ? attribute : properties_->Default();
}

void DFObject::Renumber()
{
    MoveTo(position_ - 1);
}

void DFObject::MoveTo(unsigned position)
{
    position_ = position;
    properties_->Renumber(position);
}

bool DFObject::CheckProperties()
{
    Mor$clearerror();
    return properties_->CheckAll();
}

void DFObject::AddProperty(int number, DfAttribute* attribute)
{
    properties_->Add(number, attribute);
}

DfAttribute* DFObject::OwnProperty(int number) const
{
    return properties_->Find(number);
}

DfAttribute* DFObject::DefaultProperty() const
{
    return properties_->Default();
}

int DFObject::GetProperty(char* request)
{
    const int property = PopPropertyNumber();
    Touch();
    DfAttribute* attribute = FindAttribute(property, IndexOfRequest(request));
    DynStr value;
    const int answer = attribute->isSet ? attribute->Get(value) : DfAnswer::Unsupported;
    value.PushString();
    return answer;
}

int DFObject::SetProperty(char* request)
{
    DynStr value;
    value.PopString();
    const int property = PopPropertyNumber();
    Touch();
    DfAttribute* attribute = FindAttribute(property, IndexOfRequest(request));
    const int answer = attribute->Set(value);
    if (answer == DfAnswer::Done)
        attribute->isSet = true;
    return answer;
}

int DFObject::DoProperty(char* request)
{
    const int property = PopPropertyNumber();
    Touch();
    DfAttribute* attribute = FindAttribute(property, IndexOfRequest(request));
    return attribute->isSet ? attribute->Do() : DfAnswer::Unsupported;
}

DFObjects::DFObjects(unsigned bound) : bound_{bound} {}

DFObjects::~DFObjects()
{
    Empty();
}

DFObject* DFObjects::Query(unsigned index)
{
    if (index >= bound_)
        return nullptr;
    while (elements_.size() <= index)
        elements_.push_back(NewElement(elements_.size() + 1));
    elements_[index]->Touch();
    return elements_[index];
}

DFObject* DFObjects::At(unsigned index) const
{
    return index < elements_.size() ? elements_[index] : nullptr;
}

bool DFObjects::Remove(unsigned index)
{
    if (index >= elements_.size())
        return false;
    DFObject* const removed = elements_[index];
    const unsigned removedPosition = removed->Position();
    elements_.erase(elements_.begin() + index);
    removed->Release();
    if (index == elements_.size()) {
        // Elements that were only made on the way to a later one go with it.
        while (!elements_.empty() && !elements_.back()->IsTouched()) {
            elements_.back()->Release();
            elements_.pop_back();
        }
        return true;
    }
    for (unsigned i = index; i < elements_.size(); ++i) {
        if (elements_[i]->IsTouched())
            Shift(*elements_[i], removedPosition);
    }
    return true;
}

void DFObjects::Shift(DFObject& element, unsigned)
{
    element.Renumber();
}

void DFObjects::Empty()
{
    while (!elements_.empty()) {
        elements_.back()->Release();
        elements_.pop_back();
    }
}
