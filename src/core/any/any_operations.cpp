// The built-ins that assign, clear, read and compare Ufos.
#include <morvane/any.h>

#include "core/any/value_rules.h"
#include "core/any_views/record_members.h"

#include <morvane/class_desc.h>
#include <morvane/strings.h>
#include <morvane/ufo_values.h>
#include <morvane/value_stack.h>

#include <utility>

namespace {

Ufo& ValueOfSlot(Ufo*& slot)
{
    if (!slot)
        slot = new ValueUfo;
    return *slot;
}

void AssignPart(Ufo& destination, unsigned destinationField, const Ufo& source, unsigned sourceField)
{
    const UfoPtr destinationPart{destinationField ? destination.Designate(destinationField) : nullptr};
    const UfoPtr sourcePart{sourceField ? source.Designate(sourceField) : nullptr};
    Ufo* to = destinationField ? destinationPart.get() : &destination;
    const Ufo* from = sourceField ? sourcePart.get() : &source;
    if (to && from)
        to->Assign(*from);
}

// Both layouts of a map are a run of numbers of one width: the layout, the count of pairs, and the pairs.
template <typename Number>
void AssignMappedParts(Ufo& destination, const Ufo& source, const char* map)
{
    const auto next = [&map] { return LoadField<Number>(map += sizeof(Number)); };
    for (unsigned pairs = next(); pairs > 0; --pairs) {
        const unsigned destinationField = next();
        AssignPart(destination, destinationField, source, next());
    }
}

} // namespace

MOR_API void Mor$AssignUfo(Ufo* destination, const Ufo* source)
{
    if (source)
        destination->Assign(*source);
    else
        AssignText(*destination, {});
}

MOR_API void Mor$AssignLong2Ufo(Ufo* destination, long value)
{
    destination->Assign(value);
}

MOR_API void Mor$Stack2UfoC(Ufo* destination)
{
    destination->Pop();
}

MOR_API void Mor$AssignRefUfo(Ufo** slot, const Ufo* source)
{
    Mor$AssignUfo(&ValueOfSlot(*slot), source);
}

MOR_API void Mor$AssignLong2RefUfo(Ufo** slot, long value)
{
    ValueOfSlot(*slot).Assign(value);
}

MOR_API void Mor$AssignReal2RefUfo(Ufo** slot, double value)
{
    ValueOfSlot(*slot).Assign(value);
}

MOR_API void Mor$RefAssignAny(Ufo** slot, Ufo* source)
{
    if (source != *slot)
        UfoPtr{std::exchange(*slot, source && source->Address() ? source->Clone(CloneView) : source)}.reset();
}

MOR_API void Mor$DeepAssign(Ufo* destination, const Ufo* source, const void* map)
{
    const auto* bytes = static_cast<const char*>(map);
    if (*bytes == 0)
        AssignMappedParts<uint8_t>(*destination, *source, bytes);
    else
        AssignMappedParts<uint32_t>(*destination, *source, bytes);
}

// Programs clear the same records over and over, so this takes the shared layout where a GroupUfo decodes its own.
MOR_API void Mor$CLEAR(void* record, const void* descriptor, char mode)
{
    if (const ClassDesc* layout = ClassDescTable::Get(descriptor))
        ClearRecord(*layout, static_cast<char*>(record), mode);
}

MOR_API void Mor$ClearUfo(Ufo* value, char mode)
{
    if (value)
        value->Clear(mode);
}

MOR_API void Mor$ClearType(void* address, unsigned type, char mode)
{
    const UfoPtr view{Mor$Mem2Ufo(address, type, 0, 0, false)};
    Mor$ClearUfo(view.get(), mode);
}

MOR_API void Mor$BindG(Ufo* group)
{
    group->Bind();
}

MOR_API void Mor$PushUfo(const Ufo* value)
{
    if (value)
        value->Push();
    else
        Mor$PushNull();
}

MOR_API long Mor$Ufo2Long(const Ufo* value)
{
    return value ? value->Long() : 0;
}

MOR_API double Mor$Ufo2Real(const Ufo* value)
{
    return value ? value->Real() : 0;
}

MOR_API unsigned Mor$SizeUfo(const Ufo* value)
{
    return value ? value->Size() : 0;
}

MOR_API char* Mor$AddressUfo(const Ufo* value)
{
    return value ? value->Address() : nullptr;
}

MOR_API int Mor$IsUfoString(const Ufo* value)
{
    return value && IsStringType(value->Type());
}

MOR_API int Mor$UfoCompareN(const Ufo* value)
{
    return value && !value->Null();
}

MOR_API int Mor$Ufodistinct(const Ufo* left, const Ufo* right)
{
    return left && right ? left->Distincts(*right) : Mor$UfoCompareN(left) - Mor$UfoCompareN(right);
}

MOR_API int Mor$Ufodistincti(const Ufo* left, const Ufo* right)
{
    const auto isText = [](const Ufo* value) { return value && value->ComparisonType() == TypeCode::String; };
    if (!isText(left) || !isText(right))
        return Mor$Ufodistinct(left, right);
    left->Push();
    right->Push();
    return StackCompareNoCase();
}

MOR_API int Mor$UfoRealDiff(const Ufo* left, double right)
{
    return left ? left->Distincts(right) : ThreeWay(0.0, right);
}
