#include <morvane/type_codes.h>

MOR_API unsigned Mor$TypeSize(unsigned type)
{
    using namespace TypeCode;
    switch (type) {
    case Byte: return 1;
    case Short:
    case Ushort: return 2;
    case Date:
    case Time:
    case Long:
    case Ulong:
    case Sreal:
    case Bfloat4:
    case Any:
    case TempUfo:
    case BString:
    case AString:
    case StringHandle:
    case Handle: return 4;
    case WideReference: return 6;
    case Real:
    case Bfloat8: return 8;
    case Variant: return 16;
    default: return IsReferenceType(type) ? 4 : 0;
    }
}
