#include "core/any/serialised.h"

#include "core/stack/stack_text.h"

#include <morvane/bstring.h>
#include <morvane/variant.h>

#include <cstdlib>
#include <cstring>

std::string GetBytes(vmem& stream, unsigned count)
{
    std::string bytes(count, '\0');
    stream.get_chars(bytes.data(), count);
    return bytes;
}

void PutBlock(vmem& stream, std::string_view bytes)
{
    stream.put_unsigned(bytes.size());
    if (!bytes.empty())
        stream.put_chars(bytes.data(), bytes.size());
}

std::string GetBlock(vmem& stream)
{
    return GetBytes(stream, stream.get_unsigned());
}

void PutClippedText(vmem& stream, const Ufo& value, unsigned declaredSize)
{
    stream.put_char(value.Type());
    stream.put_unsigned(declaredSize);
    value.Push();
    PutBlock(stream, PopClipped());
}

std::string_view BStringBytes(BSTR text)
{
    return {reinterpret_cast<const char*>(text), BStringByteLength(text)};
}

BSTR GetBString(vmem& stream)
{
    const std::string bytes = GetBlock(stream);
    const unsigned characters = bytes.size() / sizeof(OLECHAR);
    const BSTR text = BStringAlloc(characters);
    if (text)
        std::memcpy(text, bytes.data(), characters * sizeof(OLECHAR));
    return text;
}

std::string VariantImage(const VARIANT& variant)
{
    unsigned length = 0;
    const std::unique_ptr<void, decltype(&std::free)> image{VariantToImage(&variant, &length), std::free};
    return image ? std::string{static_cast<const char*>(image.get()), length} : std::string{};
}

void GetVariant(vmem& stream, VARIANT& variant)
{
    const std::string image = GetBlock(stream);
    if (!image.empty())
        VariantFromImage(&variant, image.data());
}
