// Fixed-length fields: storing texts into them, blanking, clipping and repeating them.
#include <morvane/strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr char HighestByte = '\xFF';

} // namespace

MOR_API void Mor$storestr(char* field, unsigned size, const char* source, int length)
{
    if (!size)
        return;
    if (!source) {
        // Without a source the length chooses the filler: blanks for 0, zero bytes for a negative
        // length, the highest byte for a positive one.
        std::memset(field, length == 0 ? ' ' : length < 0 ? '\0' : HighestByte, size);
        return;
    }
    // A negative length copies nothing and leaves the field blank. With size 5, a length of 3
    // copies three bytes and adds two blanks, and a length of 9 is cut to 5.
    const unsigned copied = std::min<unsigned>(size, std::max(length, 0));
    // The source may overlap the field, which memcpy would not allow.
    std::memmove(field, source, copied);
    if (copied < size)
        std::memset(field + copied, ' ', size - copied);
}

MOR_API void Mor$storecstr(char* field, unsigned size, const char* source, int length)
{
    if (!size)
        return;
    unsigned stored = 0;
    if (length > 0 && source) {
        // One byte stays reserved for the terminator, so a field of 5 takes at most 4 characters.
        stored = std::min<unsigned>(size - 1, length);
        std::memmove(field, source, stored);
    } else if (length > 0) {
        stored = size - 1;
        std::memset(field, HighestByte, stored);
    }
    field[stored] = '\0';
}

MOR_API void Mor$clearstr(char* field, unsigned length)
{
    std::fill_n(field, length, ' ');
}

MOR_API unsigned Mor$FastClip(unsigned length, const char* text)
{
    // Most of a STRING is usually padding, so it is skipped a word at a time.
    constexpr std::uint32_t FourBlanks = 0x20202020;
    for (std::uint32_t word; length >= sizeof word; length -= sizeof word) {
        // The copy avoids an unaligned read. For "ABC" and seven blanks, one word goes, the next
        // holds "C   " and ends the loop at 6, and the loop below clips down to 3.
        std::memcpy(&word, text + length - sizeof word, sizeof word);
        if (word != FourBlanks)
            break;
    }
    while (length && text[length - 1] == ' ')
        --length;
    return length;
}

MOR_API unsigned Mor$clipstr(char* text)
{
    if (!text)
        return 0;
    const unsigned length = Mor$FastClip(std::strlen(text), text);
    // A text with nothing to clip is not written to, so it may be in read-only memory.
    if (text[length])
        text[length] = '\0';
    return length;
}

MOR_API void Mor$duplicate(void* array, unsigned elementSize, int count)
{
    if (count <= 1)
        return;
    char* const bytes = static_cast<char*>(array);
    const unsigned total = elementSize * count;
    // The first element must already be filled. The filled part doubles with each copy and never
    // overlaps its target: three-byte elements taken five times copy 3, 6 and then the remaining 3
    // bytes.
    for (unsigned filled = elementSize; filled < total; filled *= 2)
        std::memcpy(bytes + filled, bytes, std::min(filled, total - filled));
}

MOR_API void Mor$StashBP(void** frame)
{
    // This function's own frame begins with the frame pointer of its caller.
    *frame = *static_cast<void**>(__builtin_frame_address(0));
}
