// Moving values onto the value stack and off it.
#include "core/stack/stack_text.h"

#include <morvane/bstring.h>
#include <morvane/storage.h>
#include <morvane/strings.h>
#include <morvane/variant.h>

#include <cstdlib>
#include <cstring>

namespace {

using Type = StrStackEntry::Type;
using Ownership = StrStackEntry::Ownership;

void PushValue(Type type, Ownership ownership, const void* value, unsigned length = 0)
{
    if (StrStackEntry* const entry = PushEntry())
        StrStack::Set(*entry, type, ownership, value, length);
}

template <auto store>
void PopIntoField(char* field, unsigned size)
{
    if (StrStackEntry* const entry = PopEntry()) {
        const std::string_view text = StrStack::ToText(*entry);
        store(field, size, text.data(), text.size());
        StrStack::ReleaseEntry(*entry);
    }
}

// These two take the value out of a popped entry, which must not be released afterwards.
BSTR ExtractBString(StrStackEntry& entry)
{
    StrStack::ToBString(entry);
    StrStack::OwnText(entry);
    return entry.bstring;
}

VARIANT ExtractVariant(StrStackEntry& entry)
{
    VARIANT result{};
    if (entry.type == Type::Variant) {
        StrStack::OwnText(entry);
        result = *entry.variant;
    } else if (entry.type == Type::BString) {
        result.vt = VT_BSTR;
        result.bstrVal = ExtractBString(entry);
    } else {
        StrStack::ToText(entry);
        HeapText text{entry.text, entry.length};
        VariantFromText(&result, &text, entry.ownership != Ownership::Owned);
    }
    return result;
}

} // namespace

PoppedValue::PoppedValue()
{
    const StrStackEntry* const top = PopEntry();
    popped = top != nullptr;
    if (top)
        StrStack::MoveEntry(value, *top);
    else
        StrStack::Empty(value);
}

void PushText(std::string_view text)
{
    if (StrStackEntry* const entry = PushEntry())
        StrStack::OwnText(StrStack::Set(*entry, Type::Text, Ownership::Borrowed, text.data(), text.size()));
}

std::string PopText()
{
    return std::string{PoppedValue{}.text()};
}

std::string PopClipped()
{
    return std::string{PoppedValue{}.clipped()};
}

bool StrStack::TakeVariant(VARIANT** result)
{
    const StrStackEntry* const top = TopEntry();
    if (!top || top->type != Type::Variant)
        return false;
    *result = Mor$Stack2VariantTmp();
    return true;
}

bool StrStack::TakeBString(BSTR* result)
{
    const StrStackEntry* const top = TopEntry();
    if (!top || top->type != Type::BString)
        return false;
    *result = ExtractBString(*PopEntry());
    return true;
}

MOR_API void Mor$PushString(const char* text, unsigned length)
{
    PushValue(Type::Text, Ownership::Borrowed, text, text ? length : 0);
}

MOR_API void Mor$PushCString(const char* text)
{
    PushText(text ? text : "");
}

MOR_API void Mor$PushTemp(char* text, unsigned length)
{
    if (StrStackEntry* const entry = PushEntry())
        StrStack::AdoptText(*entry, {text, length});
}

MOR_API void Mor$PushNull()
{
    PushEntry();
}

MOR_API void Mor$PushAString(AString string)
{
    PushValue(Type::AString, Ownership::Borrowed, string);
}

MOR_API void Mor$PushBString(BSTR string)
{
    PushValue(Type::BString, Ownership::Borrowed, string);
}

MOR_API void Mor$PushBStringTmp(BSTR string)
{
    if (StrStackEntry* const entry = PushEntry()) {
        BStringTmpRemove(string);
        StrStack::Set(*entry, Type::BString, Ownership::Owned, string);
    }
}

MOR_API void Mor$PushVariant(const VARIANT* variant)
{
    PushValue(Type::Variant, Ownership::Borrowed, variant);
}

MOR_API void Mor$PushVariantLong(int value)
{
    if (StrStackEntry* const entry = PushEntry())
        Mor$AssignLong2Variant(StrStack::HoldVariant(*entry), value);
}

MOR_API void Mor$PushVariantReal(double value)
{
    if (StrStackEntry* const entry = PushEntry())
        Mor$AssignReal2Variant(StrStack::HoldVariant(*entry), value);
}

MOR_API void Mor$STACKpop()
{
    if (StrStack* const stack = ThreadStringStack())
        stack->Drop();
}

MOR_API void Mor$PopTemp(HeapText* result)
{
    if (StrStackEntry* const entry = PopEntry())
        *result = StrStack::TakeText(*entry);
}

MOR_API void Mor$PopCString(char* field, unsigned size)
{
    PopIntoField<Mor$storecstr>(field, size);
}

MOR_API void Mor$PopString(char* field, unsigned size)
{
    PopIntoField<Mor$storestr>(field, size);
}

MOR_API void Mor$PopPString(char* field, unsigned size)
{
    PopIntoField<Mor$storepstr>(field, size);
}

MOR_API AString Mor$PopAString()
{
    PoppedValue value;
    if (value.entry().type == Type::AString)
        return value.entry().astring;
    const std::string_view text = value.text();
    return AStringIntern(text.data(), text.size(), true);
}

MOR_API BSTR Mor$PopBStringTmp()
{
    StrStackEntry* const entry = PopEntry();
    const BSTR string = entry ? ExtractBString(*entry) : nullptr;
    BStringTmpAdd(string);
    return string;
}

MOR_API void Mor$Stack2BStringTmp(BSTR* result)
{
    *result = Mor$PopBStringTmp();
}

// The top may borrow the very variable that it is popped into, so these two clear the variable last.
MOR_API void Mor$Stack2BString(BSTR* variable)
{
    if (StrStackEntry* const entry = PopEntry()) {
        const BSTR string = ExtractBString(*entry);
        Mor$ClearBString(variable, 0);
        *variable = string;
    }
}

MOR_API void Mor$Stack2Variant(VARIANT* variable)
{
    if (StrStackEntry* const entry = PopEntry()) {
        const VARIANT value = ExtractVariant(*entry);
        Mor$ClearVariant(variable);
        *variable = value;
    }
}

MOR_API VARIANT* Mor$Stack2VariantTmp()
{
    auto* const variant = static_cast<VARIANT*>(std::calloc(1, sizeof(VARIANT)));
    if (variant)
        Mor$Stack2Variant(variant);
    else
        Mor$STACKpop();
    return variant;
}

MOR_API StrStackEntry* Mor$StackHeap()
{
    StrStackEntry* const top = TopEntry();
    if (top)
        StrStack::OwnText(*top);
    return top;
}

MOR_API void Mor$StackRotate(unsigned char position)
{
    if (StrStack* const stack = ThreadStringStack())
        stack->Rotate(position);
}

MOR_API unsigned Mor$StackLen()
{
    return StrStack::Length(PoppedValue{}.entry());
}

MOR_API unsigned Mor$StackLen2()
{
    const StrStackEntry* const top = TopEntry();
    return top ? StrStack::Length(*top) : 0;
}
