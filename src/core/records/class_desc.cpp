// Decodes type descriptors.
#include <morvane/class_desc.h>

#include "core/records/descriptor_format.h"
#include "foundation/support/byte_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>
#include <cstdlib>

namespace {

// A record with nothing optional is just its type and flags bytes; Build divides by this to bound
// the number of records a descriptor can hold.
constexpr unsigned kShortestRecord = 2;

// The low five bits of the first byte start the magnitude, and each further byte shifts it up by
// eight. The bytes 0x21 0x2C give 1, then 1 << 8 | 0x2C = 300; 0xA1 0x2C gives -300, the mask on
// the count keeping the sign bit out of it.
int ReadCompact(ByteReader& reader)
{
    const auto first = reader.Read<uint8_t>();
    int magnitude = first & ((1 << Compact::kFirstByteBits) - 1);
    for (unsigned further = first >> Compact::kFirstByteBits & Compact::kMaxFurtherBytes; further > 0; --further)
        magnitude = magnitude << 8 | reader.Read<uint8_t>();
    return first & Compact::kNegative ? -magnitude : magnitude;
}

const char* ReadText(ByteReader& reader, bool present)
{
    if (!present)
        return "";
    // Taken before the read: a text that fills all the remaining bytes has no terminating zero in
    // the descriptor, and its bare pointer would lead a C string reader past the end. The result
    // points at the bytes read, not at a copy, so they must outlive the element.
    const size_t remaining = reader.Remaining();
    const std::string_view text = reader.Text();
    return text.size() < remaining ? text.data() : "";
}

// Fills in all but the offset and the level, and answers the element's displacement.
int ReadRecord(ByteReader& reader, field_descriptor& element)
{
    element.type = reader.Read<uint8_t>();
    const auto flags = reader.Read<uint8_t>();
    if (element.type == TypeCode::Reference) {
        element.size = reader.Read<uint8_t>();
    } else if (HasDeclaredPlaces(element.type)) {
        element.size = reader.Read<uint8_t>();
        element.places = reader.Read<uint8_t>();
    } else if (HasDeclaredLength(element.type)) {
        element.size = ReadCompact(reader);
        element.picture = ReadText(reader, flags & HasPicture);
    } else if (element.type == TypeCode::Group) {
        element.size = reader.Read<uint32_t>();
        element.descendants = reader.Read<uint32_t>();
        // For a GROUP, places carries the body length, which DecodeMembers uses to find where the
        // group's members end.
        element.places = reader.Read<uint32_t>();
    } else {
        element.size = Mor$TypeSize(element.type);
    }

    element.label = ReadText(reader, flags & HasLabel);
    element.externalName = ReadText(reader, flags & HasExternalName);
    const int displacement = flags & HasDisplacement ? ReadCompact(reader) : 0;
    if (flags & HasDimensions) {
        // The count is capped because the element's array holds no more than kMaxDimensions
        // numbers.
        element.dimensionCount = std::min<unsigned>(reader.Read<uint8_t>(), kMaxDimensions);
        for (unsigned& count : std::span{element.dimensions, element.dimensionCount})
            count = ReadCompact(reader);
    }
    return displacement;
}

// A nested group as a structure of its own: its members under a header without names, place or dimensions. A heap
// block, or null when there is no memory for it.
uint8_t* StandAloneDescriptor(const field_descriptor& group, Bytes members)
{
    // The flags stay 0, so ReadRecord looks for nothing optional after the header. The body length
    // counts the header too: 20 bytes of members give 34.
    const GroupHeader header{
        .size = group.size, .descendants = group.descendants, .bodyLength = sizeof(GroupHeader) + members.size()};
    auto* const descriptor = static_cast<uint8_t*>(std::malloc(header.bodyLength));
    if (descriptor) {
        std::memcpy(descriptor, &header, sizeof header);
        std::ranges::copy(members, descriptor + sizeof header);
    }
    return descriptor;
}

// The elements of a descriptor in order, the structure first, each nested GROUP followed by its own.
class Decoder {
public:
    explicit Decoder(ByteReader& reader) : reader_(reader) {}

    // The group is passed as an index because push_back may move the elements. Members' offsets
    // count from the start of the structure, as the running end begins at the group's own offset.
    void DecodeMembers(size_t group)
    {
        unsigned runningEnd = fields[group].offset;
        // The difference counts the group itself and all descendants decoded so far, nested ones
        // included. With 3 descendants it passes at 1, 2 and 3 and stops at 4.
        while (fields.size() - group <= fields[group].descendants && reader_.Remaining() > 0) {
            const size_t recordStart = reader_.Position();
            field_descriptor member;
            // A displacement counts from the end of the previous member, and is negative when a
            // member lies over an earlier one.
            member.offset = runningEnd + ReadRecord(reader_, member);
            member.level = fields[group].level + 1;
            runningEnd = member.offset + member.TotalSize();
            fields.push_back(member);
            if (member.type != TypeCode::Group)
                continue;

            // The body length runs from the type byte, so the part of the record already read is
            // taken off: 34 with a 14-byte record leaves 20 bytes of members.
            const size_t bodyLeft = member.places - (reader_.Position() - recordStart);
            const auto members = reader_.Rest().first(std::min(bodyLeft, reader_.Remaining()));
            fields.back().groupDescriptor = StandAloneDescriptor(member, members);
            DecodeMembers(fields.size() - 1);
        }
        // A descriptor that promises more members than it has must not lead a walk past the last one.
        fields[group].descendants = fields.size() - group - 1;
    }

    std::vector<field_descriptor> fields;

private:
    ByteReader& reader_;
};

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Pins the layout of ClassDesc: reordering or adding members stops the build. The numbers hold
// only where pointers take 4 bytes.
struct ClassDescLayout {
    static_assert(offsetof(ClassDesc, bytes_) == 4 && offsetof(ClassDesc, fields_) == 8);
    static_assert(offsetof(ClassDesc, count_) == 12 && offsetof(ClassDesc, ownership_) == 16);
    static_assert(sizeof(ClassDesc) == 20);
};
#pragma GCC diagnostic pop

unsigned DescriptorLength(const void* descriptor)
{
    const auto* header = static_cast<const GroupHeader*>(descriptor);
    return header && header->type == TypeCode::Group ? header->bodyLength : 0;
}

ClassDesc::ClassDesc(const void* descriptor, int owned)
    : ClassDesc{descriptor, owned ? Ownership::Owned : Ownership::Borrowed}
{
}

ClassDesc::ClassDesc(const void* descriptor, Ownership ownership)
{
    Build(descriptor, ownership);
}

ClassDesc::~ClassDesc()
{
    // Each nested group has its own malloc block from StandAloneDescriptor.
    for (unsigned n = 0; n < count_; ++n)
        std::free(const_cast<uint8_t*>(fields_[n].groupDescriptor));
    delete[] fields_;
    // The table finds its entry by this address, so the entry goes before the memory is freed and
    // the address can be given to another descriptor. A Shared instance belongs to the table
    // itself and frees its bytes without calling Drop.
    if (ownership_ == Ownership::Owned)
        ClassDescTable::Drop(bytes_);
    if (ownership_ != Ownership::Borrowed)
        std::free(const_cast<uint8_t*>(bytes_));
}

void ClassDesc::Definition(void*& copy) const
{
    const unsigned length = DescriptorLength(Bytes());
    // The copy is the caller's to free; it is null when there is no descriptor or no memory.
    copy = length > 0 ? std::malloc(length) : nullptr;
    if (copy)
        std::memcpy(copy, bytes_, length);
}

void ClassDesc::Build(const void* descriptor, Ownership ownership)
{
    // Set before the length is checked, so that the destructor also releases owned bytes that
    // could not be decoded.
    bytes_ = static_cast<const uint8_t*>(descriptor);
    ownership_ = ownership;
    const unsigned length = DescriptorLength(descriptor);
    if (length < sizeof(GroupHeader))
        return;

    ByteReader reader{BytesAt(descriptor, length)};
    Decoder decoder{reader};
    field_descriptor structure;
    ReadRecord(reader, structure);
    // The descendant count comes from the descriptor, so the reservation is bounded by what its
    // length can hold: 20 bytes allow for at most 10 records.
    decoder.fields.reserve(1 + std::min(structure.descendants, length / kShortestRecord));
    decoder.fields.push_back(structure);
    decoder.DecodeMembers(0);
    fields_ = new field_descriptor[decoder.fields.size()];
    std::ranges::copy(decoder.fields, fields_);
    count_ = decoder.fields.size();
}
