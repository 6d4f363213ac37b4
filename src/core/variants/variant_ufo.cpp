// Variants made from the language's other values.
#include "core/variants/variant_support.h"

#include <morvane/ufo.h>
#include <morvane/value_stack.h>

#include <cstdlib>

namespace {

// The variant type whose data is laid out like a variable of the type; EMPTY when there is none.
VARTYPE VariantTypeFor(int typeCode)
{
    switch (typeCode) {
    case TypeCode::Byte: return VT_UI1;
    case TypeCode::Short:
    case TypeCode::Ushort: return VT_I2;
    case TypeCode::Date:
    case TypeCode::Time:
    case TypeCode::Long:
    case TypeCode::Ulong: return VT_I4;
    case TypeCode::Sreal: return VT_R4;
    case TypeCode::Real: return VT_R8;
    case TypeCode::BString: return VT_BSTR;
    default: return VT_EMPTY;
    }
}

} // namespace

MOR_API void Ufo2Variant(VARIANT* variant, const Ufo* value)
{
    ScopedVariant result;
    const VARTYPE type = value ? VariantTypeFor(value->Type()) : VARTYPE{VT_EMPTY};
    switch (type) {
    case VT_UI1: result.value.bVal = value->Long(); break;
    case VT_I2: result.value.iVal = value->Long(); break;
    case VT_I4: result.value.lVal = value->Long(); break;
    case VT_R4: result.value.fltVal = value->Real(); break;
    case VT_R8: result.value.dblVal = value->Real(); break;
    default:
        if (value) {
            value->Push();
            return Mor$Stack2Variant(variant);
        }
    }
    result.value.vt = type;
    result.MoveTo(*variant);
}

MOR_API VARIANT* Mor$Ufo2VariantTmp(Ufo* value)
{
    auto* const variant = static_cast<VARIANT*>(std::calloc(1, sizeof(VARIANT)));
    if (variant)
        Ufo2Variant(variant, value);
    return variant;
}

MOR_API void Mor$RefAssignVariant(VARIANT* variant, Ufo* value)
{
    Mor$ClearVariant(variant);
    VariantMakeEmpty(variant);
    if (!value || !value->Address())
        return;
    if (const VARTYPE type = VariantTypeFor(value->Type()); type != VT_EMPTY) {
        variant->vt = VT_BYREF | type;
        variant->byref = value->Address();
    }
}

MOR_API void Mor$MakeRefVariant(Ufo* value)
{
    VARIANT reference{};
    Mor$RefAssignVariant(&reference, value);
    Mor$PushVariant(&reference);
    Mor$StackHeap();
}
