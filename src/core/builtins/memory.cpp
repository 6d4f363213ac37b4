#include <morvane/memory.h>

#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

#include <morvane/any.h>

#include <cstdarg>
#include <cstdlib>

#include <zlib.h>

namespace {

constexpr std::size_t longestGroupReference = 99;
constexpr std::size_t longestBlobReference = 19;
constexpr std::size_t longestPathPart = 255;

// Pops numbers that are parted by colons.
template <std::size_t count>
std::array<long, count> PopNumbers(std::size_t longestText)
{
    const std::string text = PopText().substr(0, longestText);
    std::array<long, count> numbers{};
    std::size_t start = 0;
    for (long& number : numbers) {
        number = ReadLong(std::string_view{text}.substr(start));
        if ((start = text.find(':', start)) == text.npos)
            break;
        ++start;
    }
    return numbers;
}

void* NewFilled(unsigned size, char filler)
{
    void* block = std::malloc(size);
    return block ? std::memset(block, filler, size) : nullptr;
}

void CopyPart(char* out, std::string_view part)
{
    if (out)
        out[part.copy(out, longestPathPart)] = '\0';
}

} // namespace

void Mor$String2Ref(void** address, unsigned* size, const void** descriptor)
{
    const auto [first, second, third] = PopNumbers<3>(longestGroupReference);
    *address = reinterpret_cast<void*>(first);
    *size = second;
    *descriptor = reinterpret_cast<const void*>(third);
}

void Mor$String2BlobRef(void** reference, std::uint16_t* number)
{
    const auto [first, second] = PopNumbers<2>(longestBlobReference);
    *reference = reinterpret_cast<void*>(first);
    *number = second;
}

void* Mor$NewMemT(unsigned size, const void* descriptor)
{
    void* block = Mor$NewMemZ(size);
    if (block)
        Mor$CLEAR(block, descriptor, 0);
    return block;
}

void* Mor$NewMemB(unsigned size)
{
    return NewFilled(size, ' ');
}

void* Mor$NewMemZ(unsigned size)
{
    return NewFilled(size, 0);
}

void Mor$DISPOSEref(ProgramDestructor destructor, void* block)
{
    if (block && destructor)
        destructor(block);
    std::free(block);
}

void Mor$DISPOSEvref(unsigned slot, void* object)
{
    if (object)
        Mor$DISPOSEref((*static_cast<ProgramDestructor**>(object))[slot], object);
}

// zlib inverts at both ends.
std::uint32_t Mor$crc32(const void* bytes, unsigned length, std::uint32_t crc)
{
    return length == 0 ? crc : ~crc32(~crc, static_cast<const Bytef*>(bytes), length);
}

int Mor$Omitted(int n, int count, ...)
{
    if (n < 1 || n > count)
        return 1;
    std::va_list flags;
    va_start(flags, count);
    std::uint8_t flag = 0;
    while (n-- > 0)
        flag = va_arg(flags, int);
    va_end(flags);
    return flag;
}

int Mor$fnsplit(const char* path, char* drive, char* directory, char* name, char* extension)
{
    const std::string_view text = path;
    std::size_t driveEnd = 0, directoryEnd = 0, dot = 0;
    int found = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char character = text[at];
        const bool endsDrive = character == ':' && at == 1;
        if (character == '.') {
            dot = at;
            found |= PathPart::Extension;
        } else if (character == '\\' || character == '/' || endsDrive) {
            found =
                (found & ~(PathPart::Extension | PathPart::Name)) | (endsDrive ? PathPart::Drive : PathPart::Directory);
            directoryEnd = at + 1;
            driveEnd = endsDrive ? directoryEnd : driveEnd;
        } else if (character != ':') {
            found |= PathPart::Name | (character == '*' || character == '?' ? PathPart::Wildcards : 0);
        }
    }
    if (!(found & PathPart::Extension))
        dot = text.size();
    CopyPart(drive, text.substr(0, driveEnd));
    CopyPart(directory, text.substr(driveEnd, directoryEnd - driveEnd));
    CopyPart(name, text.substr(directoryEnd, dot - directoryEnd));
    CopyPart(extension, text.substr(dot));
    return found;
}

void Mor$POKE(void* address, const void* variable, unsigned size)
{
    std::memmove(address, variable, size);
}

void Mor$PEEK(const void* address, void* variable, unsigned size)
{
    std::memmove(variable, address, size);
}
