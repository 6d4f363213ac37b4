// BFLOAT and PSTRING fields.
#include <morvane/storage.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int RealFractionBits = 52;
constexpr int RealSignBit = 63;
constexpr uint64_t RealExponentMask = 0x7FF;
constexpr uint64_t RealFractionMask = (uint64_t{1} << RealFractionBits) - 1;

// A BFLOAT8 is, from the top, an exponent byte, a sign bit and 55 fraction bits. A BFLOAT4 is its upper half.
constexpr int BFloatSignBit = 55;
constexpr int BFloatExponentShift = 56;
constexpr int ExtraFractionBits = BFloatSignBit - RealFractionBits;
// The exponent of 1.0 is stored as 1023 in a double and as 129 in a BFLOAT.
constexpr int BiasDifference = 1023 - 129;
constexpr int BFloat4Shift = 32;

// In both formats, a value whose top two bytes are clear counts as zero.
bool CountsAsZero(uint64_t bits)
{
    return bits >> 48 == 0;
}

uint64_t ToBFloat(double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    const int exponent = static_cast<int>(bits >> RealFractionBits & RealExponentMask) - BiasDifference;
    if (exponent < 0)
        return 0;
    // An exponent above 255 is held at 255, since its upper bits would be shifted out. -1.5
    // becomes 0x81C0000000000000: exponent 129, the sign bit and the highest fraction bit.
    return static_cast<uint64_t>(std::min(exponent, UINT8_MAX)) << BFloatExponentShift |
           bits >> RealSignBit << BFloatSignBit | (bits & RealFractionMask) << ExtraFractionBits;
}

double FromBFloat(uint64_t bits)
{
    if (CountsAsZero(bits))
        return 0;
    const uint64_t exponent = (bits >> BFloatExponentShift) + BiasDifference;
    // The shift up by 63 keeps the sign alone, as the exponent bits above it drop out. The lowest
    // three fraction bits have no place in a double and are lost.
    return std::bit_cast<double>(bits >> BFloatSignBit << RealSignBit | exponent << RealFractionBits |
                                 (bits >> ExtraFractionBits & RealFractionMask));
}

} // namespace

MOR_API void Mor$bstorefloat(void* field, double value)
{
    const auto realBits = std::bit_cast<uint64_t>(value);
    // Bits that are kept unchanged here read back as 0 in Mor$bloadfloat.
    const uint64_t bits = CountsAsZero(realBits) ? realBits : ToBFloat(value);
    // Copying bytes lets the field lie at any address, aligned or not.
    std::memcpy(field, &bits, sizeof bits);
}

MOR_API void Mor$bstorefloat4(void* field, double value)
{
    // The lower fraction bits are cut off, not rounded.
    const auto bits = static_cast<uint32_t>(ToBFloat(value) >> BFloat4Shift);
    std::memcpy(field, &bits, sizeof bits);
}

MOR_API double Mor$bloadfloat(const void* field)
{
    uint64_t bits;
    std::memcpy(&bits, field, sizeof bits);
    return FromBFloat(bits);
}

MOR_API double Mor$bloadfloat4(const void* field)
{
    uint32_t bits;
    std::memcpy(&bits, field, sizeof bits);
    return FromBFloat(uint64_t{bits} << BFloat4Shift);
}

MOR_API void Mor$storepstr(char* field, unsigned size, const char* source, int length)
{
    if (size == 0)
        return;
    // One byte of the field holds the length, and that byte cannot count beyond 255.
    const int capacity = std::min<unsigned>(size - 1, UINT8_MAX);
    int stored = 0;
    if (source) {
        stored = std::clamp(length, 0, capacity);
        // The source may overlap the field, which is also why the length byte is written only
        // after the text.
        std::memmove(field + 1, source, stored);
    } else if (length != 0) {
        // Without a source, the length only selects a filler for the whole field: zero bytes if
        // negative, 0xFF bytes if positive. Length 0 stores an empty text.
        stored = capacity;
        std::memset(field + 1, length < 0 ? 0 : UINT8_MAX, stored);
    }
    field[0] = static_cast<char>(stored);
}
