// What the writer and the reader of type descriptors agree on.
//
// A descriptor is a GROUP record for the structure followed by one record per element, in declaration order:
//     type, flags
//     a reference: size byte | a decimal: size byte, places byte | a text: compact size, [picture]
//         | a GROUP: 32-bit size, descendant count and body length
//     [label] [external name] [compact displacement] [dimension count byte, compact element counts]
#pragma once

#include <morvane/type_codes.h>

enum ElementFlag : uint8_t {
    HasExternalName = 0x01,
    HasLabel = 0x02,
    HasPicture = 0x04, // Only the text types carry the picture itself.
    HasDisplacement = 0x08,
    HasDimensions = 0x10,
};

// A compact number has its most significant byte first: the sign, the count of further bytes, and five bits of the
// magnitude.
namespace Compact {
constexpr uint8_t kNegative = 0x80;
constexpr unsigned kFirstByteBits = 5;
constexpr unsigned kMaxFurtherBytes = 3;
constexpr uint32_t kLimit = 1u << (kFirstByteBits + 8 * kMaxFurtherBytes);
} // namespace Compact

#pragma pack(push, 1)
struct GroupHeader {
    uint8_t type = TypeCode::Group;
    uint8_t flags = 0;
    uint32_t size = 0;
    uint32_t descendants = 0;
    uint32_t bodyLength = 0; // From the type byte to the end of the last record inside the group.
};
#pragma pack(pop)
static_assert(sizeof(GroupHeader) == 14);

constexpr bool HasDeclaredLength(uint8_t type)
{
    return type >= TypeCode::String && type <= TypeCode::Memo;
}

constexpr bool HasDeclaredPlaces(uint8_t type)
{
    return type == TypeCode::Decimal || type == TypeCode::Pdecimal;
}
