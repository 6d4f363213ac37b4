/*
 * Sorts image names into compiled ids, which are short binary records, texts with an icon or shell
 * image prefix, and plain names. The functions test for a compiled id first, because its bytes may
 * include NUL and cannot be treated as text.
 */
#include "images/image/image_name.h"

#include "foundation/support/byte_reader.h"

#include <morvane/collation.h>

namespace {

constexpr std::size_t longestFormatExtension = 5;

const char* After(const char* name, std::string_view prefix)
{
    return CollatedComparePrefixNoCase(name, prefix.data(), prefix.size()) == 0 ? name + prefix.size() : nullptr;
}

std::string_view FileExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == name.npos)
        return {};
    std::string_view extension = name.substr(dot, longestFormatExtension);
    // Four characters plus the dot are taken, so a shorter extension can bring along the character
    // after it: "a.bmp[2]" yields ".bmp[" and then ".bmp", while "a.jpeg" keeps all five.
    if (extension.size() == longestFormatExtension && (extension.ends_with('[') || extension.ends_with(' ')))
        extension.remove_suffix(1);
    return extension;
}

} // namespace

std::optional<EncodedImageName> ReadCompiledImageId(const char* name)
{
    // The cast keeps a byte of 0x80 or more from passing as a negative number.
    if (name[0] != EncodedImageName::Mark || static_cast<std::uint8_t>(name[1]) > EncodedImageName::LargeShellImage)
        return std::nullopt;
    ByteReader reader{BytesAt(name + 1, EncodedImageName::size - 1)};
    // Braces guarantee evaluation from left to right, so the kind is read before the identifier.
    return EncodedImageName{reader.Read<EncodedImageName::Kind>(), reader.Read<std::uint16_t>()};
}

std::string_view WholeImageName(const char* name)
{
    return ReadCompiledImageId(name) ? std::string_view{name, EncodedImageName::size} : name;
}

const char* AfterIconPrefix(const char* name)
{
    return After(name, "!ICON:");
}

const char* AfterShellImagePrefix(const char* name)
{
    return After(name, "!IMAGE:");
}

std::string_view ImageFormatExtension(const char* name)
{
    // Relies on the order of the kinds: those up to Library are icons, later ones the shell's
    // images.
    if (const std::optional compiled = ReadCompiledImageId(name))
        return compiled->kind <= EncodedImageName::Library ? ".ICO" : ".I$$";
    if (AfterIconPrefix(name))
        return ".ICO";
    return AfterShellImagePrefix(name) ? ".I$$" : FileExtension(name);
}

bool NamesNoImage(const char* name)
{
    if (const std::optional compiled = ReadCompiledImageId(name))
        return compiled->kind <= EncodedImageName::Library && compiled->identifier == 0;
    const char* icon = AfterIconPrefix(name);
    return icon && CollatedCompareNoCase(icon, "NONE") == 0;
}
