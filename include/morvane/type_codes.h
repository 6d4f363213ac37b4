// The numbering of storage types that descriptors, ANY values and file drivers share.
#pragma once

#include <morvane/api.h>

#include <cstdint>

namespace TypeCode {
enum : uint8_t {
    End = 0,
    Byte = 1,
    Short = 2,
    Ushort = 3,
    Date = 4,
    Time = 5,
    Long = 6,
    Ulong = 7,
    Sreal = 8,
    Real = 9,
    Decimal = 10,
    Pdecimal = 11,
    Dum1 = 12,
    Bfloat4 = 13,
    Bfloat8 = 14,
    Any = 15,
    TempUfo = 16,
    String = 18,
    Cstring = 19,
    Pstring = 20,
    Memo = 21,
    Group = 22,
    Class = 23,
    Array = 24,
    Field = 25,
    Queue = 26,
    Blob = 27,
    StackStr = 28,
    Picture = 29,
    StdNum = 30,
    Reference = 31,     // The first of the reference kinds, and the code under which descriptors store them all.
    WideReference = 38, // The one reference kind of six bytes.
    LastReference = 40,
    BString = 42,
    AString = 43,
    StringHandle = 44, // Reserved for a further kind of text held by handle.
    Variant = 45,
    Handle = 46,         // Reserved.
    ExtraReference = 47, // A reference kind outside the run of the others.
};
} // namespace TypeCode

constexpr bool IsReferenceType(int type)
{
    return (type >= TypeCode::Reference && type <= TypeCode::LastReference) || type == TypeCode::ExtraReference;
}

// The string class: the types whose values are texts.
constexpr bool IsStringType(int type)
{
    return (type >= TypeCode::String && type <= TypeCode::Pstring) ||
           (type >= TypeCode::Blob && type <= TypeCode::Picture) ||
           (type >= TypeCode::BString && type <= TypeCode::StringHandle);
}

// The storage size of a type; 0 when each declaration gives its own, and for an unknown code.
MOR_API unsigned Mor$TypeSize(unsigned type);
