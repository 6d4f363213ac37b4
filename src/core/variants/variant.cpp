// Variants: their types and numbers, assigning, copying and clearing them.
#include "core/numbers/number_text.h"
#include "core/variants/variant_support.h"
#include "foundation/threads/thread_local.h"

#include <morvane/type_codes.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct TypeFacts {
    VARTYPE type;
    std::uint8_t size;
    std::uint8_t typeCode;
};

constexpr TypeFacts KnownTypes[] = {
    {VT_I4, 4, TypeCode::Long},       {VT_BSTR, 4, TypeCode::String},  {VT_R8, 8, TypeCode::Real},
    {VT_UI1, 1, TypeCode::Byte},      {VT_I1, 1, TypeCode::Byte},      {VT_I2, 2, TypeCode::Short},
    {VT_BOOL, 2, TypeCode::Short},    {VT_UI2, 2, TypeCode::Ushort},   {VT_UI4, 4, TypeCode::Long},
    {VT_INT, 4, TypeCode::Long},      {VT_UINT, 4, TypeCode::Long},    {VT_ERROR, 4, TypeCode::Long},
    {VT_DISPATCH, 4, TypeCode::Long}, {VT_UNKNOWN, 4, TypeCode::Long}, {VT_R4, 4, TypeCode::Sreal},
    {VT_CY, 8, TypeCode::String},     {VT_DATE, 8, TypeCode::String},  {VT_VARIANT, 4, TypeCode::String},
};

TypeFacts FactsOf(VARTYPE type)
{
    const auto* const found = std::ranges::find(KnownTypes, type, &TypeFacts::type);
    return found == std::end(KnownTypes) ? TypeFacts{type, 0, TypeCode::String} : *found;
}

ThreadLocal<SafeVariantClear> safeClear;

SafeVariantClear ThreadSafeClear()
{
    const SafeVariantClear* const procedure = safeClear.Find();
    return procedure ? *procedure : nullptr;
}

void Retype(VARIANT& variant, VARTYPE type)
{
    if (variant.vt != type)
        Mor$ClearVariant(&variant);
    variant.vt = type;
}

} // namespace

std::span<const std::uint8_t> ValueBytes(const VARIANT& variant)
{
    const auto* const bytes = IsByRef(variant) ? variant.pbVal : &variant.bVal;
    return {bytes, bytes ? FactsOf(PlainType(variant)).size : 0u};
}

MOR_API unsigned Mor$VariantType(const VARIANT* variant)
{
    return variant->vt;
}

MOR_API int VariantTypeCode(const VARIANT* variant)
{
    return FactsOf(variant->vt & ~VT_BYREF).typeCode;
}

MOR_API void* Mor$VariantRef(VARIANT* variant)
{
    return IsByRef(*variant) ? variant->byref : &variant->bVal;
}

MOR_API int Mor$VariantLongVal(const VARIANT* variant)
{
    switch (variant->vt) {
    case VT_UI1:
    case VT_BOOL: return variant->bVal;
    case VT_I2: return variant->iVal;
    case VT_R4: return TruncateToLong(variant->fltVal);
    case VT_R8: return TruncateToLong(variant->dblVal);
    default: return variant->lVal;
    }
}

MOR_API int VariantToLong(const VARIANT* variant)
{
    switch (variant->vt) {
    case VT_UI1: return variant->bVal;
    case VT_UI2: return variant->uiVal;
    case VT_I1: return static_cast<signed char>(variant->cVal);
    case VT_I2:
    case VT_BOOL: return variant->iVal;
    }
    if (FactsOf(variant->vt).typeCode == TypeCode::Long)
        return variant->lVal;
    ScopedVariant number;
    return number.Convert(*variant, VT_I4) ? number.value.lVal : 0;
}

MOR_API double VariantToReal(const VARIANT* variant)
{
    if (variant->vt == VT_R4)
        return variant->fltVal;
    if (variant->vt == VT_R8)
        return variant->dblVal;
    ScopedVariant number;
    return number.Convert(*variant, VT_R8) ? number.value.dblVal : 0;
}

MOR_API int Mor$VariantChangeType(VARIANT* variant, VARTYPE type)
{
    ScopedVariant converted;
    if (variant->vt == type || !converted.Convert(*variant, type))
        return 0;
    converted.MoveTo(*variant);
    return 1;
}

MOR_API void Mor$AssignLong2Variant(VARIANT* variant, int value)
{
    Retype(*variant, VT_I4);
    variant->lVal = value;
}

MOR_API void Mor$AssignReal2Variant(VARIANT* variant, double value)
{
    Retype(*variant, VT_R8);
    variant->dblVal = value;
}

MOR_API void Mor$SetSafeVariantClear(SafeVariantClear procedure)
{
    *safeClear = procedure;
}

MOR_API void Mor$ClearVariant(VARIANT* variant)
{
    // An extra reference shows whether this was the last one, after which the object's text must not name it.
    IUnknown* const watched =
        HoldsInterface(*variant) && IsKnownInterface(variant->punkVal) ? variant->punkVal : nullptr;
    if (watched)
        watched->AddRef();

    if (const SafeVariantClear procedure = ThreadSafeClear())
        procedure(variant);
    else
        VariantClear(variant);

    if (watched && watched->Release() == 0)
        ForgetInterface(watched);
}

MOR_API VARIANT* Mor$CloneVariantTmp(const VARIANT* variant)
{
    auto* const clone = static_cast<VARIANT*>(std::malloc(sizeof(VARIANT)));
    if (clone)
        VariantCopyFresh(clone, variant);
    return clone;
}

MOR_API void Mor$FreeVariantTmp(VARIANT* variant)
{
    std::free(variant);
}

MOR_API void VariantMakeEmpty(VARIANT* variant)
{
    *variant = {};
}

MOR_API void VariantCopyFresh(VARIANT* destination, const VARIANT* source)
{
    VariantMakeEmpty(destination);
    if (source)
        VariantCopy(destination, const_cast<VARIANT*>(source));
}

MOR_API void VariantAssign(VARIANT* destination, const VARIANT* source)
{
    if (destination == source)
        return;
    ScopedVariant copy;
    VariantCopyFresh(&copy.value, source);
    copy.MoveTo(*destination);
}

MOR_API void VariantDerefCopy(VARIANT* destination, const VARIANT* source)
{
    if (!IsByRef(*source))
        return VariantAssign(destination, source);

    ScopedVariant copy;
    if (source->byref && source->vt == (VT_BYREF | VT_VARIANT))
        VariantDerefCopy(&copy.value, source->pvarVal);
    else if (source->byref)
        VariantCopyInd(&copy.value, const_cast<VARIANT*>(source));
    copy.MoveTo(*destination);
}
