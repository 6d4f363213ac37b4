#include "window/system/property_designator.h"

#include <morvane/properties.h>

namespace {

constexpr int lastAlertElement = 255;
constexpr int hooksInFirstRun = 16;

int ArrayElement(int prop, int index)
{
    if (prop == Prop::Alrt)
        return index >= 1 && index <= lastAlertElement ? index - 1 : lastAlertElement;
    return index == INT32_MIN || (index == 0 && prop != ListProp::ColumnExists) ? index : index - 1;
}

bool TakesVersionItem(int prop)
{
    return prop == Prop::ExeVersion || prop == Prop::LibVersion || prop == Prop::WindowsVersion;
}

int FoldIndex(int prop, int index)
{
    if (prop < Prop::FirstNumbered || index < 1 || index > UINT16_MAX)
        return prop;
    if (prop == Prop::Font && index == 5)
        return Prop::FontCharSet;
    if (prop == Prop::Value && index == 3)
        return Prop::State3Value;
    if (prop == Prop::LibHook && index > hooksInFirstRun)
        return Prop::ThreadLockedHook + index - hooksInFirstRun - 1;
    return prop + index - 1;
}

} // namespace

DynStr PopPropertyText()
{
    DynStr text;
    text.PopString();
    text.clip();
    return text;
}

PropertyDesignator PropertyDesignatorParse(int index)
{
    PropertyDesignator designator{PopPropertyText()};
    const int number = PropertyNumber(designator.name.c_str());
    designator.byName = number == 0 && !designator.name.view().starts_with('0');
    const int prop = designator.byName ? IProp::Lookup(designator.name.c_str()) : number;

    designator.indexed =
        prop >= Prop::FirstIndexed ? !(prop == Prop::NextField && index == 0) : TakesVersionItem(prop) && index >= 1;
    designator.prop = designator.indexed ? prop : FoldIndex(prop, index);
    designator.index = designator.indexed                       ? ArrayElement(prop, index)
                       : prop == PropertyDesignator::notBuiltIn ? index
                                                                : 0;
    return designator;
}

PropertyDesignator PropertyDesignator::For(const property& object) const
{
    return byName && object.type == ObjectType::Ole ? PropertyDesignator{name, notBuiltIn, index, true, false} : *this;
}

bool PropertyDesignator::Read(const oldproperty& object)
{
    if (indexed)
        return object.GetIndexProperty(prop, index);
    return prop >= Prop::FirstNumbered ? object.GetProperty(prop) : object.GetNamedProperty(name, index);
}

void PropertyDesignator::Write(oldproperty& object, DynStr& value)
{
    if (indexed)
        object.SetIndexProperty(prop, index, value.c_str());
    else if (prop >= Prop::FirstNumbered)
        object.SetProperty(prop, value.c_str());
    else
        object.SetNamedProperty(name, value, index);
}
