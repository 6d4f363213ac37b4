// The hash by which the chained tables file a text, which programs see, and a fingerprint of the same bytes that
// tells apart most of the texts whose hashes are equal.
#pragma once

#include <bit>
#include <cstdint>

namespace text_hash {

constexpr std::uint32_t kSeed = 0x7B7B7B7B;

// Adds to the low byte alone, with no carry into the rest.
inline std::uint32_t AddToLowByte(std::uint32_t hash, unsigned addend)
{
    constexpr std::uint32_t kLowByte = 0xFF;
    return (hash & ~kLowByte) | ((hash + addend) & kLowByte);
}

} // namespace text_hash

struct TextHashes {
    std::uint32_t hash;
    std::uint32_t fingerprint;
};

// Both come from one pass; the fingerprint costs little beside the hash, whose steps depend on each other.
[[gnu::always_inline]] inline TextHashes HashText(const char* text)
{
    constexpr std::uint32_t kFingerprintSeed = 2166136261U; // FNV-1a
    constexpr std::uint32_t kFingerprintPrime = 16777619U;
    TextHashes hashes{text_hash::kSeed, kFingerprintSeed};
    for (unsigned index = 0; text; ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        hashes.hash = std::rotl(text_hash::AddToLowByte(~hashes.hash, byte), 3);
        hashes.hash = std::rotr(hashes.hash + index + (hashes.hash & 1), 1);
        hashes.fingerprint = (hashes.fingerprint ^ byte) * kFingerprintPrime;
        if (byte == 0)
            break;
    }
    return hashes;
}
