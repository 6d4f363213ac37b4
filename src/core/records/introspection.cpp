#include <morvane/introspection.h>

#include "core/stack/stack_text.h"

#include <morvane/class_desc.h>
#include <morvane/value_stack.h>

#include <string>

namespace {

const field_descriptor* FindField(const void* descriptor, unsigned n)
{
    const ClassDesc* layout = ClassDescTable::Get(descriptor);
    return layout ? layout->Field(n) : nullptr;
}

void PushGroupReference(const void* address, unsigned size, const void* descriptor)
{
    PushText(std::to_string(reinterpret_cast<intptr_t>(address)) + ':' + std::to_string(size) + ':' +
             std::to_string(reinterpret_cast<intptr_t>(descriptor)));
}

} // namespace

MOR_API unsigned Mor$HOWMANY(void*, const void* descriptor, unsigned n)
{
    const field_descriptor* field = FindField(descriptor, n);
    return field ? field->ElementCount() : 0;
}

MOR_API unsigned Mor$ISGROUP(void*, const void* descriptor, unsigned n)
{
    const field_descriptor* field = FindField(descriptor, n);
    return field && field->type == TypeCode::Group;
}

MOR_API void Mor$WHO(void*, const void* descriptor, unsigned n)
{
    const ClassDesc* layout = ClassDescTable::Get(descriptor);
    PushText(layout ? layout->FieldName(n) : "");
}

MOR_API Ufo* Mor$WHAT(void* record, const void* descriptor, unsigned n, unsigned element)
{
    const field_descriptor* field = record ? FindField(descriptor, n) : nullptr;
    return field && element <= field->ElementCount() ? field->field2ufo(record, element) : nullptr;
}

MOR_API unsigned Mor$WHERE(void* record, const void* descriptor, const Ufo* value)
{
    const ClassDesc* layout = ClassDescTable::Get(descriptor);
    const auto* view = dynamic_cast<const VarUfo*>(value);
    if (!layout || !view || !view->Address())
        return 0;

    const unsigned offset = reinterpret_cast<uintptr_t>(view->Address()) - reinterpret_cast<uintptr_t>(record);
    const int type = view->Type();
    const unsigned size = view->Size();
    for (unsigned n = 1; n <= layout->NFields(); ++n) {
        const field_descriptor& field = *layout->Field(n);
        const int viewedAs = field.type == TypeCode::Group ? int{TypeCode::String} : field.type;
        if (field.offset == offset && viewedAs == type && field.TotalSize() == size && view->MatchesField(*layout, n))
            return n;
    }
    return 0;
}

MOR_API void Mor$GETGROUP(unsigned size, void* record, const void* descriptor, unsigned n, unsigned element)
{
    const field_descriptor* field = FindField(descriptor, n);
    if (!field || field->type != TypeCode::Group)
        return Mor$PushNull();
    if (n == 0)
        return element == 0 ? PushGroupReference(record, size, descriptor) : Mor$PushNull();

    if (element == 0 && field->ElementCount() == 1)
        element = 1;
    if (element == 0 || element > field->ElementCount())
        return Mor$PushNull();
    const char* address = static_cast<char*>(record) + field->offset + field->size * (element - 1);
    PushGroupReference(address, field->size, field->groupDescriptor);
}
