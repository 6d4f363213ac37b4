// The keys of a dynamic file, their components, and the KEY blocks that population builds from them.
#include "data/dynamic/attributes.h"

#include <morvane/errors.h>

#include <cstdlib>
#include <cstring>

DFComponent::DFComponent(DFFields& fields, unsigned position)
    : DFObject{DFErrType::Component, position}, fields_{fields}
{
    AddProperty(DfProperty::Ascending,
                new FlagAttribute{"ASCENDING", &ascending_, 0, FlagAttribute::Effect::CopyValue});
    auto* field = new NumberAttribute{"FIELD", nullptr, kDfMaxRecord};
    field->check = [this, field] { return !field->isSet || CheckField(field->Value()); };
    AddProperty(DfProperty::Field, field);
    fields_.Link();
}

DFComponent::~DFComponent()
{
    fields_.Release();
}

bool DFComponent::CheckField(unsigned value)
{
    DfAttribute& field = *OwnProperty(DfProperty::Field);
    if (value == 0 || value > fields_.Count())
        return field.Fail(ComponentReason::NoSuchField);
    if (fields_.Field(value - 1)->Dimension() > 1)
        return field.Fail(ComponentReason::Dimensioned);
    field_ = value;
    return true;
}

void DFComponent::Refer(unsigned field)
{
    AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Field)).Assign(field);
    field_ = field;
}

unsigned DFComponent::DeclaredField() const
{
    const auto& field = AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Field));
    return field.isSet ? field.Value() : 0;
}

void DFComponent::FollowKey()
{
    MoveTo(Position() - ComponentNumber(1, 0));
}

void DFComponent::Set(unsigned field, char ascending)
{
    Touch();
    AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Field)).Assign(field);
    OwnProperty(DfProperty::Ascending)->Store(ascending ? "1" : "0");
}

DFComponents::DFComponents(DFFields& fields, unsigned keyPosition)
    : DFObjects{kDfMostElements}, fields_{fields}, keyPosition_{keyPosition}
{
}

DFObject* DFComponents::NewElement(unsigned position)
{
    return new DFComponent{fields_, ComponentNumber(keyPosition_, position)};
}

void DFComponents::FollowKey()
{
    --keyPosition_;
    for (unsigned i = 0; i < Count(); ++i)
        Component(i)->FollowKey();
}

DFKey::DFKey(DfLabelTable& labels, unsigned position, DynStr& prefix, Mor_FCBBLK* file, DFFields& fields)
    : DFNamedObject{labels, DFErrType::Key, position, prefix}, components_{new DFComponents{fields, position}},
      componentRemover_{new RemoverAttribute{*components_}},
      unknownComponent_{new ErrorCodeAttribute{DfAnswer::OutOfRange}}, count_{new ReadOnlyAttribute{"FIELDS"}}
{
    keyBlock_.backReference = this;
    keyBlock_.file = file;
    auto* type = new ChoiceAttribute{"TYPE", {"KEY", "INDEX"}, "KEY"};
    type->check = [this] { return CheckType(); };
    AddProperty(DfProperty::Type, type);
    AddProperty(DfProperty::Dup, new FlagAttribute{"DUP", &options_, DriverKeyFlag::Dup});
    AddProperty(DfProperty::Opt, new FlagAttribute{"OPT", &options_, DriverKeyFlag::Opt});
    AddProperty(DfProperty::NoCase, new FlagAttribute{"NOCASE", &options_, DriverKeyFlag::NoCase});
    AddProperty(DfProperty::Primary,
                new FlagAttribute{"PRIMARY", &options_, DriverKeyFlag::Primary,
                                  FlagAttribute::Effect::AddBitUnlessExcluded, DriverKeyFlag::Dup});
}

DFKey::~DFKey()
{
    count_->Release();
    unknownComponent_->Release();
    componentRemover_->Release();
    components_->Release();
}

bool DFKey::CheckType()
{
    auto& type = AttributeOf<TextAttribute>(OwnProperty(DfProperty::Type));
    if (!type.isSet || lstrcmpiA(type.Value(), "KEY") == 0) {
        if (componentCount_ == 0)
            return type.Fail(KeyReason::NoComponents);
        isKey_ = 1;
    } else {
        isKey_ = 0;
        options_ |= DriverKeyFlag::Dup;
    }
    return true;
}

void DFKey::Set(const char* label, const char* name, const KeyState& options)
{
    SetNames(label, name);
    const bool isIndex = options & (DriverKeyFlag::Index | DriverKeyFlag::Dynamic);
    Store(DfProperty::Type, isIndex ? "INDEX" : "KEY");
    const auto flag = [&](int property, unsigned bit) { Store(property, (options & bit) ? "1" : "0"); };
    flag(DfProperty::Dup, DriverKeyFlag::Dup);
    flag(DfProperty::Opt, DriverKeyFlag::Opt);
    flag(DfProperty::NoCase, DriverKeyFlag::NoCase);
    flag(DfProperty::Primary, DriverKeyFlag::Primary);
}

void DFKey::Renumber()
{
    DFObject::Renumber();
    components_->FollowKey();
}

int DFKey::IndexOfRequest(const char* request) const
{
    int index;
    std::memcpy(&index, request, sizeof index);
    return index;
}

DfAttribute* DFKey::FindAttribute(int property, int index)
{
    if (property == DfProperty::ComponentCount) {
        AttributeOf<ReadOnlyAttribute>(count_).Assign("FIELDS", components_->Count());
        return count_;
    }
    if (property == DfProperty::ComponentRemover) {
        AttributeOf<RemoverAttribute>(componentRemover_).Prime(index - 1);
        return componentRemover_;
    }
    if (index > 0) {
        DFObject* component = components_->Query(index - 1);
        return component ? component->FindAttribute(property, index) : unknownComponent_;
    }
    return DFObject::FindAttribute(property, index);
}

bool DFKey::Build(Mor_KEYDESC& descriptor)
{
    componentCount_ = components_->Count();
    if (!CheckProperties())
        return false;
    descriptor.components = static_cast<std::int32_t*>(std::calloc(componentCount_ + 1, sizeof(std::int32_t)));
    descriptor.componentCount = static_cast<std::uint8_t>(componentCount_);
    for (unsigned i = 0; i < componentCount_; ++i) {
        DFComponent& component = *components_->Component(i);
        if (!component.CheckProperties())
            return false;
        const auto field = static_cast<std::int32_t>(component.FieldNumber());
        descriptor.components[i] = component.IsAscending() ? field : -field;
    }
    descriptor.flags = options_;
    if (!isKey_) {
        descriptor.flags |= KeyFlag::Index;
        if (componentCount_ == 0)
            descriptor.flags |= KeyFlag::Dynamic;
    }
    descriptor.file = keyBlock_.file;
    descriptor.name = DfHeapCopy(Name(), descriptor.nameLength);
    descriptor.label = DfHeapCopy(Label(), descriptor.labelLength);
    return true;
}

DFKeys::DFKeys(DfLabelTable& labels, DynStr& prefix, Mor_FCBBLK* file, DFFields& fields)
    : DFObjects{kDfMostElements}, labels_{labels}, prefix_{prefix}, file_{file}, fields_{fields}
{
    fields_.Link();
}

DFObject* DFKeys::NewElement(unsigned position)
{
    return new DFKey{labels_, position, prefix_, file_, fields_};
}

bool DFKeys::BuildDescriptors()
{
    Mor$clearerror();
    for (Mor_KEYDESC* key : file_->Keys())
        deleteKey(key);
    std::free(file_->keys);
    // The list is complete and empty before any key is built, so that a failure leaves nothing undefined in it.
    const unsigned count = Count();
    file_->keys = static_cast<Mor_KEYDESC**>(std::calloc(count + 1, sizeof(Mor_KEYDESC*)));
    file_->keyCount = static_cast<std::uint8_t>(count);
    for (unsigned i = 0; i < count; ++i) {
        file_->keys[i] = static_cast<Mor_KEYDESC*>(std::calloc(1, sizeof(Mor_KEYDESC)));
        if (!Key(i)->Build(*file_->keys[i]))
            return false;
    }
    return true;
}

void DFKeys::FollowFieldRemoval(unsigned field)
{
    for (unsigned k = 0; k < Count(); ++k) {
        DFComponents& components = Key(k)->Components();
        for (unsigned c = components.Count(); c-- > 0;) {
            DFComponent& component = *components.Component(c);
            const unsigned declared = component.DeclaredField();
            if (declared == field)
                components.Remove(c);
            else if (declared > field)
                component.Refer(declared - 1);
        }
    }
}

void deleteKey(Mor_KEYDESC* key)
{
    if (!key)
        return;
    std::free(key->components);
    std::free(key->label);
    std::free(key->name);
    std::free(key);
}
