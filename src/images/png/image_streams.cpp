/*
 * Gives a decoder bounds-checked reads from the caller's block and a buffer that grows under its
 * writes. Both streams share the position, the size and the numbered messages of the base class.
 * Input keeps its position within its size; output enlarges its block first and moves afterwards.
 */
#include "images/png/image_streams.h"

#include <algorithm>
#include <string>

namespace {

constexpr int noMemoryCode = 8;
constexpr int outsideDataCode = 25;
constexpr std::uint64_t growthStep = 4096;

// Code 8 with "Insufficient memory" gives "ERROR(8): Insufficient memory"; null or empty text
// leaves "ERROR(8)".
std::string Numbered(const char* kind, int code, const char* text)
{
    const std::string head = kind + std::to_string(code) + ")";
    return text && *text ? head + ": " + text : head;
}

} // namespace

void ImageStream::Error(int code, const char* text)
{
    if (logger)
        logger->Error(KindName(), Numbered("ERROR(", code, text).c_str());
}

void ImageStream::Warning(int code, const char* text)
{
    if (logger)
        logger->Warning(KindName(), Numbered("WARNING(", code, text).c_str());
}

void ImageStream::Message(const char* text)
{
    if (logger)
        logger->Message(KindName(), text);
}

std::uint32_t ImageStream::Target(Origin origin, int offset) const
{
    // The sum is unsigned: offset -4 from position 10 gives 6, but from position 2 it wraps to
    // 4294967294, which an input of 100 bytes refuses.
    return (origin == Origin::Start ? 0 : origin == Origin::Position ? position : size) + offset;
}

ImageInputStream::ImageInputStream(const void* bytes, std::uint32_t length, ImageLogger* logger)
    : ImageStream{logger}, data{static_cast<const std::uint8_t*>(bytes)}
{
    if (data)
        size = length;
    else if (logger)
        logger->Error("INPUT", "Empty stream");
}

void ImageInputStream::Seek(Origin origin, int offset)
{
    const std::uint32_t target = Target(origin, offset);
    // An open-ended input has no known end to seek to.
    if (origin == Origin::End ? offset == 0 && size != openEnded : target <= size)
        position = target;
    else
        Error(outsideDataCode, nullptr);
}

bool ImageInputStream::Skip(std::uint32_t count)
{
    // Compared by subtraction, which cannot wrap because position never exceeds size; position +
    // count could.
    if (count > size - position) {
        Error(outsideDataCode, nullptr);
        return false;
    }
    position += count;
    return true;
}

const std::uint8_t* ImageInputStream::Read(std::uint32_t count)
{
    return Skip(count) ? data + position - count : nullptr;
}

bool ImageOutputStream::Grow(std::uint64_t needed)
{
    // Rounds up to whole steps: 5000 becomes 8192, and 4096 stays. The 64-bit sum keeps a need
    // near 4 GB from wrapping to a small one.
    const std::uint64_t rounded = (needed + growthStep - 1) / growthStep * growthStep;
    if (rounded <= capacity)
        return true;
    void* grown = rounded <= INT_MAX ? std::realloc(data.get(), rounded) : nullptr;
    if (!grown) {
        Error(noMemoryCode, "Insufficient memory");
        return false;
    }
    // realloc has already dealt with the old block, so it is let go without being freed. On
    // failure `data` still owns it.
    data.release();
    data.reset(static_cast<std::uint8_t*>(grown));
    capacity = rounded;
    return true;
}

bool ImageOutputStream::MoveTo(std::uint64_t target)
{
    if (!Grow(target))
        return false;
    position = target;
    size = std::max(size, position);
    return true;
}

void ImageOutputStream::Seek(Origin origin, int offset)
{
    MoveTo(Target(origin, offset));
}

void ImageOutputStream::Write(const void* bytes, int count)
{
    // MoveTo may move the block and has advanced the position, so the address is taken afterwards
    // and counted back.
    if (bytes && count > 0 && MoveTo(std::uint64_t{position} + count))
        std::memcpy(&data[position - count], bytes, count);
}

HeapBytes ImageOutputStream::Detach(std::uint32_t* length)
{
    if (length)
        *length = size;
    size = position = capacity = 0;
    return std::move(data);
}
