#include "records.h"

#include "values.h"

#include <morvane/any.h>
#include <morvane/strings.h>
#include <morvane/type_descriptor.h>

#include <mutex>
#include <set>
#include <stdexcept>

namespace {

void Emit(TypeDescWriter& writer, const FieldDeclaration& field)
{
    if (!field.overlaid.empty())
        writer.OverField(writer.field_number(field.overlaid.c_str(), true));
    for (const unsigned count : field.dimensions)
        writer.AddArray(count);
    if (field.type != TypeCode::Group) {
        return writer.AddField(field.type, field.size ? field.size : Mor$TypeSize(field.type), field.label.c_str(),
                               field.places, field.picture.c_str(), field.externalName.c_str());
    }
    writer.StartGroup(field.label.c_str(), field.externalName.c_str());
    for (const FieldDeclaration& member : field.members)
        Emit(writer, member);
    writer.EndGroup();
}

} // namespace

FieldDeclaration FieldDeclaration::Dim(unsigned count) const
{
    FieldDeclaration field = *this;
    field.dimensions.push_back(count);
    return field;
}

FieldDeclaration FieldDeclaration::Over(std::string otherLabel) const
{
    FieldDeclaration field = *this;
    field.overlaid = otherLabel;
    return field;
}

FieldDeclaration FieldDeclaration::Name(std::string name) const
{
    FieldDeclaration field = *this;
    field.externalName = name;
    return field;
}

FieldDeclaration Declare::Byte(std::string label)
{
    return {TypeCode::Byte, label};
}

FieldDeclaration Declare::Short(std::string label)
{
    return {TypeCode::Short, label};
}

FieldDeclaration Declare::Long(std::string label)
{
    return {TypeCode::Long, label};
}

FieldDeclaration Declare::Real(std::string label)
{
    return {TypeCode::Real, label};
}

FieldDeclaration Declare::Decimal(std::string label, unsigned size, unsigned places)
{
    return {TypeCode::Decimal, label, size, places};
}

FieldDeclaration Declare::String(std::string label, unsigned size)
{
    return {TypeCode::String, label, size};
}

FieldDeclaration Declare::Cstring(std::string label, unsigned size)
{
    return {TypeCode::Cstring, label, size};
}

FieldDeclaration Declare::Pstring(std::string label, unsigned size)
{
    return {TypeCode::Pstring, label, size};
}

FieldDeclaration Declare::Pictured(std::string label, std::string picture)
{
    return {.type = TypeCode::String, .label = label, .picture = picture};
}

FieldDeclaration Declare::Group(std::string label, std::vector<FieldDeclaration> members)
{
    return {.type = TypeCode::Group, .label = label, .members = std::move(members)};
}

namespace {

// Where a compiler would have written the descriptor among the program's data, once.
const uint8_t* StaticDescriptor(std::vector<uint8_t> bytes)
{
    static std::mutex lock;
    static std::set<std::vector<uint8_t>> written;
    const std::scoped_lock held{lock};
    return written.insert(std::move(bytes)).first->data();
}

} // namespace

std::vector<uint8_t> DescriptorOf(const FieldDeclaration& structure)
{
    TypeDescBuilder builder{true, true};
    Emit(builder, structure);
    builder.EndDeclaration();
    return builder.Bytes();
}

DeclaredRecord::DeclaredRecord(std::initializer_list<FieldDeclaration> fields)
    : DeclaredRecord(Declare::Group("", fields))
{
}

DeclaredRecord::DeclaredRecord(const FieldDeclaration& structure)
    : descriptor_{StaticDescriptor(DescriptorOf(structure))}, layout_{descriptor_},
      buffer_(layout_.Field(0)->TotalSize())
{
    View()->Clear(0);
}

unsigned DeclaredRecord::Number(std::string_view label) const
{
    for (unsigned n = 1; n <= layout_.NFields(); ++n) {
        if (layout_.FieldLabel(n) == label)
            return n;
    }
    throw std::out_of_range{"no field " + std::string{label}};
}

char* DeclaredRecord::AddressOf(std::string_view label)
{
    return data() + layout_.Field(Number(label))->offset;
}

VarUfoPtr DeclaredRecord::View(std::string_view label, unsigned element)
{
    return VarUfoPtr{layout_.Field2Ufo(Number(label), data(), element)};
}

VarUfoPtr DeclaredRecord::View()
{
    return VarUfoPtr{Mor$Group2Ufo(data(), descriptor())};
}

void DeclaredRecord::Set(std::string_view label, std::string_view text, unsigned element)
{
    Push(text);
    View(label, element)->Pop();
}

void DeclaredRecord::Set(std::string_view label, long number, unsigned element)
{
    View(label, element)->Assign(number);
}

std::string DeclaredRecord::Get(std::string_view label, unsigned element)
{
    View(label, element)->Push();
    Mor$StackCLIP();
    return Pop();
}
