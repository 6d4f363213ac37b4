// The record of a dynamic file: its length and its type descriptor, computed from the fields.
#include "data/dynamic/attributes.h"

#include <morvane/any.h>
#include <morvane/class_desc.h>
#include <morvane/errors.h>
#include <morvane/type_codes.h>
#include <morvane/type_descriptor.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

class RecordLayout {
public:
    explicit RecordLayout(DFFields& fields) : fields_{fields} {}

    // Adds the length of fields [start, start + count) to `length`.
    bool Measure(unsigned start, unsigned count, std::uint64_t& length);
    // Writes fields [start, start + count) and closes the group they are in.
    bool Emit(TypeDescWriter& writer, unsigned start, unsigned count);

private:
    bool FitsOver(DFField& field, unsigned start, std::uint64_t size);
    static bool Fail(DFErrType category, unsigned message, const char* attribute, unsigned field)
    {
        DFSeterror(category, message, attribute, field);
        return false;
    }

    DFFields& fields_;
};

std::uint64_t Times(const DFField& field)
{
    return std::max(field.Dimension(), 1U);
}

bool RecordLayout::FitsOver(DFField& field, unsigned start, std::uint64_t size)
{
    const unsigned over = field.Over() - 1;
    const unsigned number = field.Position();
    if (over < start)
        return Fail(DFErrType::Field, FieldReason::OverOtherGroup, "OVER", number);
    // A plain field counts once: its dimension is 0.
    const DFField& overlaid = *fields_.Field(over);
    if (size * Times(field) > std::uint64_t{overlaid.Size()} * Times(overlaid))
        return Fail(DFErrType::Field, FieldReason::LargerThanOverlaid, "OVER", number);
    return true;
}

bool RecordLayout::Measure(unsigned start, unsigned count, std::uint64_t& length)
{
    const unsigned end = start + count;
    for (unsigned i = start; i < end;) {
        DFField& field = *fields_.Field(i);
        std::uint64_t size = field.Size();
        unsigned next = i + 1;
        if (field.TypeCode() == TypeCode::Group) {
            // The members of a nested GROUP lie inside its own group, or they would be laid out twice.
            if (next + field.MemberCount() > end)
                return Fail(DFErrType::Field, FieldReason::TooManyMembers, "FIELDS", field.Position());
            size = 0;
            if (!Measure(i + 1, field.MemberCount(), size))
                return false;
            if (size > kDfMaxRecord)
                return Fail(DFErrType::Field, FieldReason::GroupTooLarge, "SIZE", field.Position());
            if (size > kDfMaxRecord / Times(field))
                return Fail(DFErrType::Field, FieldReason::GroupTooLarge, "DIM", field.Position());
            field.SetGroupSize(static_cast<unsigned>(size));
            next += field.MemberCount();
        }
        // A GROUP over a smaller field overruns the record as a field would.
        if (field.Over() != 0) {
            if (!FitsOver(field, start, size))
                return false;
        } else {
            length += size * Times(field);
        }
        i = next;
    }
    return true;
}

bool RecordLayout::Emit(TypeDescWriter& writer, unsigned start, unsigned count)
{
    const unsigned end = start + count;
    for (unsigned i = start; i < end;) {
        DFField& field = *fields_.Field(i);
        const char* label = field.Label();
        const char* name = field.Name();
        if (field.Over() != 0) {
            writer.OverField(field.Over());
            if (Mor$ERRORCODE() != 0)
                return Fail(DFErrType::Field, FieldReason::OverOtherGroup, "OVER", field.Position());
        }
        if (field.Dimension() != 0)
            writer.AddArray(field.Dimension());
        switch (const std::uint8_t type = field.TypeCode()) {
        case TypeCode::Group:
            writer.StartGroup(label, name);
            if (!Emit(writer, i + 1, field.MemberCount()))
                return false;
            i += field.MemberCount();
            break;
        case TypeCode::Decimal:
        case TypeCode::Pdecimal:
        case TypeCode::String:
        case TypeCode::Cstring:
        case TypeCode::Pstring:
            writer.AddField(type, field.Size(), label, field.Places(), field.Picture(), name);
            break;
        default: writer.AddSimple(type, label, name);
        }
        ++i;
    }
    writer.EndGroup();
    return true;
}

} // namespace

bool DfBuildRecord(DFFields& fields, Mor_FCBBLK& block)
{
    const unsigned count = fields.Count();
    for (unsigned i = 0; i < count; ++i) {
        if (!fields.Field(i)->CheckField(count))
            return false;
    }
    RecordLayout layout{fields};
    std::uint64_t length = 0;
    if (!layout.Measure(0, count, length))
        return false;
    if (length > kDfMaxRecord) {
        DFSeterror(DFErrType::File, FileReason::RecordTooLarge, "SIZE", 0);
        return false;
    }

    Mor$clearerror();
    TypeDescBuilder builder{1, 1};
    builder.StartGroup(nullptr, nullptr);
    if (!layout.Emit(builder, 0, count))
        return false;
    builder.EndDeclaration();

    const std::vector<std::uint8_t>& bytes = builder.Bytes();
    void* descriptor = std::malloc(bytes.size());
    std::memcpy(descriptor, bytes.data(), bytes.size());
    // What the library decoded of the old descriptor is kept by its address, which would otherwise stay taken.
    ClassDescTable::Drop(block.descriptor);
    std::free(const_cast<void*>(block.descriptor));
    block.descriptor = descriptor;
    block.recordLength = static_cast<std::uint32_t>(length);
    std::free(block.record);
    block.record = static_cast<char*>(std::calloc(std::max<std::uint64_t>(length, 1), 1));
    Mor$CLEAR(block.record, block.descriptor, 0);
    return true;
}
