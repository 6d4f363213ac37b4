// What the modules of the VARIANT support share.
#pragma once

#include "foundation/support/scopes.h"

#include <morvane/variant.h>

#include <oleauto.h>

// The type without BYREF or any other flag.
inline VARTYPE PlainType(const VARIANT& variant)
{
    return LOBYTE(variant.vt);
}

inline bool IsByRef(const VARIANT& variant)
{
    return variant.vt & VT_BYREF;
}

inline bool HoldsInterface(const VARIANT& variant)
{
    return variant.vt == VT_DISPATCH || variant.vt == VT_UNKNOWN;
}

// The bytes of the value, through the pointer of a BYREF variant. None for a type whose size the language does not
// know, and for a null pointer.
std::span<const std::uint8_t> ValueBytes(const VARIANT& variant);

// A variant that is cleared when it goes out of scope.
class ScopedVariant : Pinned {
public:
    ScopedVariant() = default;
    ~ScopedVariant()
    {
        if (value.vt != VT_EMPTY)
            Mor$ClearVariant(&value);
    }

    // Takes the source's value in the given type. False when OLE cannot convert it.
    bool Convert(const VARIANT& source, VARTYPE type)
    {
        return SUCCEEDED(VariantChangeType(&value, const_cast<VARIANT*>(&source), 0, type)) && value.vt == type;
    }

    // Clears the destination and hands the value over to it.
    void MoveTo(VARIANT& destination)
    {
        Mor$ClearVariant(&destination);
        destination = value;
        value.vt = VT_EMPTY;
    }

    VARIANT value{};
};

// Answers whether the interface has been turned into a text, so that its end must be reported.
bool IsKnownInterface(IUnknown* object);
void ForgetInterface(IUnknown* object);
