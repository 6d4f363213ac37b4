#pragma once

#include "foundation/support/byte_reader.h"

#include <array>

// Expands the pixels of one GIF frame from the sub-blocks at the reader's position.
class GifLzwDecoder {
public:
    static constexpr unsigned longestCode = 12;

    static bool IsValidCodeSize(unsigned size) { return size >= 2 && size < longestCode; }

    GifLzwDecoder(ByteReader& file, unsigned minimumCodeSize);

    // False when the data runs out first.
    bool Fill(std::span<std::uint8_t> pixels);

private:
    static constexpr unsigned tableSize = 1 << longestCode;

    void Reset();
    bool NextBlock();
    unsigned NextCode();
    void PushNextString();
    void PushString(unsigned code);

    ByteReader& file;
    Bytes block;
    std::uint32_t bits = 0;
    unsigned bitCount = 0;
    bool ended = false; // no further sub-block may be read
    bool failed = false;

    const unsigned minimumCodeSize;
    const unsigned clearCode;
    const unsigned endCode;
    unsigned codeSize = 0;
    unsigned nextFree = 0;
    bool fresh = true; // the next code starts a new string
    unsigned previousCode = 0;
    std::uint8_t firstByte = 0;

    std::array<std::uint16_t, tableSize> prefix{};
    std::array<std::uint8_t, tableSize> suffix{};
    std::array<std::uint8_t, tableSize> stack{}; // the string being delivered, from `top` to the end
    unsigned top = tableSize;
};
