// Variants as texts and BSTRs.
#include "core/variants/variant_support.h"
#include "foundation/sync/locked.h"

#include <morvane/bstring.h>

#include <charconv>
#include <string>
#include <unordered_map>

namespace {

constexpr char InterfaceMark = '`';

// The interfaces that have been turned into texts. Only these may be named by a text, which could come from anywhere.
// No reference is held, as that would keep the objects alive. An object counts as gone when the library has released
// it for the last time, or when its memory no longer begins with its table of methods.
class KnownInterfaces {
public:
    void Add(IUnknown* object)
    {
        const Locked locked{section};
        if (const void* const methods = MethodsOf(object))
            methodTables[object] = methods;
    }

    void Remove(IUnknown* object)
    {
        const Locked locked{section};
        methodTables.erase(object);
    }

    bool IsAlive(IUnknown* object)
    {
        const Locked locked{section};
        const auto known = methodTables.find(object);
        return known != methodTables.end() && known->second == MethodsOf(object);
    }

private:
    // Null when the memory cannot be read.
    static const void* MethodsOf(IUnknown* object)
    {
        const void* methods = nullptr;
        return ReadProcessMemory(GetCurrentProcess(), object, &methods, sizeof methods, nullptr) ? methods : nullptr;
    }

    CriticalSection section;
    std::unordered_map<IUnknown*, const void*> methodTables;
};

KnownInterfaces knownInterfaces;

std::string InterfaceText(IUnknown* object)
{
    return object ? InterfaceMark + std::to_string(reinterpret_cast<std::uintptr_t>(object)) : "";
}

IUnknown* InterfaceNamedBy(std::string_view text)
{
    if (!text.starts_with(InterfaceMark))
        return nullptr;
    std::uintptr_t address = 0;
    const bool isNumber = std::from_chars(text.begin() + 1, text.end(), address).ptr == text.end();
    auto* const object = reinterpret_cast<IUnknown*>(address);
    return isNumber && IsKnownInterface(object) ? object : nullptr;
}

} // namespace

bool IsKnownInterface(IUnknown* object)
{
    return knownInterfaces.IsAlive(object);
}

void ForgetInterface(IUnknown* object)
{
    knownInterfaces.Remove(object);
}

MOR_API void VariantToText(HeapText* result, VARIANT* variant, int onCopy)
{
    // The text stands for the reference that the variant holds, so the variant is not cleared.
    if (HoldsInterface(*variant)) {
        knownInterfaces.Add(variant->punkVal);
        const std::string text = InterfaceText(variant->punkVal);
        return Mor$loadstr(result, text.data(), text.size());
    }

    BStringToAnsi(result, VariantTakeBString(variant, true), false);
    if (!onCopy)
        Mor$ClearVariant(variant);
}

MOR_API void VariantFromText(VARIANT* variant, HeapText* text, int keepSource)
{
    VariantMakeEmpty(variant);
    if (IUnknown* const object = InterfaceNamedBy({text->text, text->text ? text->length : 0})) {
        variant->vt = VT_UNKNOWN;
        variant->punkVal = object;
    } else {
        variant->vt = VT_BSTR;
        variant->bstrVal = AnsiToBString(text, true);
    }
    if (!keepSource)
        Mor$freestr(text);
}

MOR_API unsigned VariantTextLength(const VARIANT* variant)
{
    if (variant->vt == VT_BSTR)
        return BStringAnsiLength(variant->bstrVal);
    if (HoldsInterface(*variant))
        return InterfaceText(variant->punkVal).size();
    ScopedVariant string;
    return string.Convert(*variant, VT_BSTR) ? BStringAnsiLength(string.value.bstrVal) : 0;
}

MOR_API BSTR VariantTakeBString(VARIANT* variant, int onCopy)
{
    ScopedVariant string;
    if (variant->vt == VT_BSTR && !onCopy)
        string.value = std::exchange(*variant, {});
    else
        string.Convert(*variant, VT_BSTR);
    if (!onCopy && variant->vt != VT_EMPTY)
        Mor$ClearVariant(variant);
    return string.value.vt == VT_BSTR ? std::exchange(string.value, {}).bstrVal : nullptr;
}

MOR_API void VariantSetBString(VARIANT* variant, BSTR string, int copy)
{
    ScopedVariant replacement;
    replacement.value.vt = VT_BSTR;
    replacement.value.bstrVal = copy ? BStringCopy(string) : string;
    replacement.MoveTo(*variant);
}
