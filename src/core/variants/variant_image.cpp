// The byte image in which a variant is stored.
#include "core/variants/variant_support.h"

#include <morvane/bstring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct [[gnu::packed]] ImageHeader {
    std::uint8_t type;
    std::uint32_t size;
};

static_assert(sizeof(ImageHeader) == VariantImageHeaderSize);

// The bytes that go into the image as they are; none for a value that is stored as its BSTR.
std::span<const std::uint8_t> OwnBytes(const VARIANT& variant)
{
    const VARTYPE type = PlainType(variant);
    return type == VT_BSTR || type == VT_VARIANT ? std::span<const std::uint8_t>{} : ValueBytes(variant);
}

} // namespace

MOR_API void* VariantToImage(const VARIANT* variant, unsigned* length)
{
    std::span<const std::uint8_t> data = OwnBytes(*variant);
    ScopedVariant plain;
    ScopedVariant string;
    if (data.empty()) {
        VariantDerefCopy(&plain.value, variant);
        if (string.Convert(plain.value, VT_BSTR))
            data = {reinterpret_cast<std::uint8_t*>(string.value.bstrVal), BStringByteLength(string.value.bstrVal)};
    }

    const ImageHeader header{static_cast<std::uint8_t>(PlainType(*variant)), data.size()};
    auto* const image = static_cast<std::uint8_t*>(std::malloc(sizeof header + data.size()));
    *length = image ? sizeof header + data.size() : 0;
    if (image) {
        std::memcpy(image, &header, sizeof header);
        std::ranges::copy(data, image + sizeof header);
    }
    return image;
}

MOR_API void VariantFromImage(VARIANT* variant, const void* image)
{
    const auto* const header = static_cast<const ImageHeader*>(image);
    const void* const data = header + 1;

    Mor$ClearVariant(variant);
    VariantMakeEmpty(variant);
    variant->vt = header->type;
    if (const size_t size = OwnBytes(*variant).size()) {
        std::memcpy(&variant->llVal, data, std::min<size_t>(size, header->size));
        return;
    }

    const unsigned units = header->size / sizeof(wchar_t);
    variant->vt = VT_BSTR;
    variant->bstrVal = units ? SysAllocStringLen(static_cast<const wchar_t*>(data), units) : nullptr;
    Mor$VariantChangeType(variant, header->type);
}
