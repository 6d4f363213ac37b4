// Comparing variants.
#include "core/variants/variant_support.h"

#include <morvane/bstring.h>

#include <algorithm>
#include <optional>

namespace {

bool IsReal(const VARIANT& variant)
{
    return variant.vt == VT_R4 || variant.vt == VT_R8;
}

bool IsInteger(const VARIANT& variant)
{
    return variant.vt == VT_UI1 || variant.vt == VT_I2 || variant.vt == VT_I4;
}

bool AreIdentical(const VARIANT& left, const VARIANT& right)
{
    if (left.vt != right.vt)
        return false;
    const auto bytes = ValueBytes(left);
    return bytes.empty() ? left.vt == VT_EMPTY || left.vt == VT_NULL : std::ranges::equal(bytes, ValueBytes(right));
}

// Compares in the number's type, or as REALs when the other value does not fit that. Nothing when it is no number.
std::optional<int> CompareWithNumber(const VARIANT& number, const VARIANT& other)
{
    ScopedVariant converted;
    if (!converted.Convert(other, number.vt) && !converted.Convert(other, VT_R8))
        return {};
    const double left = VariantToReal(&number);
    const double right = VariantToReal(&converted.value);
    return (left > right) - (left < right);
}

std::optional<int> CompareAsNumbers(const VARIANT& left, const VARIANT& right)
{
    if (IsReal(left) || (IsInteger(left) && !IsReal(right)))
        return CompareWithNumber(left, right);
    if (!IsReal(right) && !IsInteger(right))
        return {};
    const std::optional<int> order = CompareWithNumber(right, left);
    return order ? -*order : order;
}

int CompareAsStrings(const VARIANT& left, const VARIANT& right)
{
    if (left.vt == VT_BSTR && right.vt == VT_BSTR)
        return BStringCompare(left.bstrVal, right.bstrVal);
    ScopedVariant leftString;
    ScopedVariant rightString;
    if (!leftString.Convert(left, VT_BSTR))
        return -1;
    if (!rightString.Convert(right, VT_BSTR))
        return 1;
    return BStringCompare(leftString.value.bstrVal, rightString.value.bstrVal);
}

} // namespace

MOR_API int Mor$VariantCompareN(const VARIANT* variant)
{
    return std::ranges::any_of(ValueBytes(*variant), std::identity{});
}

MOR_API int VariantCompare(const VARIANT* left, const VARIANT* right)
{
    if (IsByRef(*left)) {
        ScopedVariant plain;
        VariantDerefCopy(&plain.value, left);
        return VariantCompare(&plain.value, right);
    }
    if (IsByRef(*right))
        return -VariantCompare(right, left);
    if (AreIdentical(*left, *right))
        return 0;
    const std::optional<int> order = CompareAsNumbers(*left, *right);
    return order ? *order : CompareAsStrings(*left, *right);
}

MOR_API int CompareVariantBString(const VARIANT* variant, BSTR string)
{
    VARIANT wrapped{};
    wrapped.vt = VT_BSTR;
    wrapped.bstrVal = string;
    return VariantCompare(variant, &wrapped);
}

MOR_API int VariantCompareText(const VARIANT* variant, const HeapText* text)
{
    if (!text->text || !text->length)
        return Mor$VariantCompareN(variant);
    HeapText borrowed = *text;
    const BSTR string = AnsiToBString(&borrowed, true);
    const int order = CompareVariantBString(variant, string);
    SysFreeString(string);
    return order;
}
