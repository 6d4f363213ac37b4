/*
 * Packing scans for runs of one byte, gathers what lies between them into literals, and gives up
 * as soon as the output would reach the limit. Unpacking reads the items back in order until the
 * input is used up. The writer's length codes and ReadLength must agree on every form, since
 * stored records are read back through them.
 */
#include "core/queue/record_packing.h"

#include "foundation/support/byte_reader.h"

#include <algorithm>

// Each item is a length code, followed by that many literal bytes or by one byte to repeat.
namespace {

constexpr std::uint8_t literalBit = 0x80;
constexpr std::uint8_t longFormBit = 0x40;
constexpr std::uint8_t lengthBits = 0x3F;
// Two-byte codes put at most 0x1F in the length bits, so 0x30 and 0x3F are free to announce a
// longer length.
constexpr std::uint8_t fourBytesFollow = 0x30;
constexpr std::uint8_t twoBytesFollow = 0x3F;
constexpr unsigned longestTwoByteCode = 0x1FFF;
// A run costs two bytes or more, and a literal resumed after it costs another code. Three equal
// bytes in the middle therefore save nothing, but at the end "abccc" takes five bytes instead of
// six.
constexpr unsigned shortestRun = 4;
constexpr unsigned shortestFinalRun = 3;

class PackedWriter {
public:
    PackedWriter(char* destination, unsigned limit) : destination{destination}, limit{limit} {}

    bool Literal(std::string_view bytes)
    {
        return bytes.empty() || (Code(literalBit, bytes.size()) && Put(bytes.data(), bytes.size()));
    }
    bool Run(char byte, unsigned length) { return Code(0, length) && Put(&byte, 1); }
    unsigned Length() const { return used; }

private:
    bool Put(const void* bytes, unsigned count)
    {
        // Refusing equality too keeps the used length below the limit, so the subtraction cannot
        // wrap.
        if (count >= limit - used)
            return false;
        std::memcpy(destination + used, bytes, count);
        used += count;
        return true;
    }

    bool PutByte(std::uint8_t byte) { return Put(&byte, 1); }

    bool Code(std::uint8_t kind, std::uint32_t length)
    {
        if (length <= lengthBits)
            return PutByte(kind | length);
        // A literal of 300 bytes, 0x12C, gets the code 0xC1 0x2C; a run of that length gets 0x41
        // 0x2C.
        if (length <= longestTwoByteCode)
            return PutByte(kind | longFormBit | length >> 8) && PutByte(length);
        if (length <= UINT16_MAX)
            return PutByte(kind | longFormBit | twoBytesFollow) && Put(&length, 2);
        return PutByte(kind | longFormBit | fourBytesFollow) && Put(&length, 4);
    }

    char* destination;
    unsigned limit;
    unsigned used = 0;
};

unsigned ReadLength(std::uint8_t code, ByteReader& input)
{
    const unsigned bits = code & lengthBits;
    if (!(code & longFormBit))
        return bits;
    if (bits < fourBytesFollow)
        return bits << 8 | input.Read<std::uint8_t>();
    return bits == fourBytesFollow ? input.Read<std::uint32_t>() : input.Read<std::uint16_t>();
}

} // namespace

unsigned QueueRecordPack(unsigned length, const char* source, char* destination, unsigned limit)
{
    PackedWriter output{destination, limit};
    const char* const end = source + length;
    // Start of the bytes not yet written; runs too short to pay stay in this stretch.
    const char* literal = source;
    for (const char* run = source; run != end;) {
        const char* const after = std::find_if(run + 1, end, [byte = *run](char next) { return next != byte; });
        const unsigned count = after - run;
        if (count >= (after == end ? shortestFinalRun : shortestRun)) {
            if (!output.Literal({literal, run}) || !output.Run(*run, count))
                return 0;
            literal = after;
        }
        run = after;
    }
    // An empty source also gives 0, just as a full destination does.
    return output.Literal({literal, end}) ? output.Length() : 0;
}

unsigned QueueRecordUnpack(unsigned packedLength, const char* source, char* destination, unsigned capacity)
{
    ByteReader input{BytesAt(source, packedLength)};
    unsigned written = 0;
    while (input.Remaining() > 0) {
        const auto code = input.Read<std::uint8_t>();
        const unsigned length = ReadLength(code, input);
        // A length code is always followed by the bytes it counts, or by the byte of its run.
        if (input.Remaining() == 0)
            return 0;
        const Bytes bytes = input.Take(code & literalBit ? length : 1);
        // Written never exceeds the capacity, so the difference cannot wrap. On failure the
        // destination may already hold the items before this one.
        if (input.Failed() || length > capacity - written)
            return 0;
        if (code & literalBit)
            std::memcpy(destination + written, bytes.data(), length);
        else
            std::memset(destination + written, bytes[0], length);
        written += length;
    }
    return written;
}
