/*
 * Turns codes of growing width, packed across sub-blocks, into pixels. Fill requests one string at
 * a time, which is written backwards into `stack`, and hands it out over as many calls as needed,
 * so a string may start in one row and finish in the next. The string table likewise lasts between
 * calls, until a clear code resets it.
 */
#include "images/gif/lzw_decoder.h"

#include <algorithm>

GifLzwDecoder::GifLzwDecoder(ByteReader& file, unsigned minimumCodeSize)
    : file{file}, minimumCodeSize{minimumCodeSize}, clearCode{1u << minimumCodeSize}, endCode{clearCode + 1}
{
    Reset();
}

void GifLzwDecoder::Reset()
{
    codeSize = minimumCodeSize + 1;
    nextFree = endCode + 1;
    fresh = true;
}

bool GifLzwDecoder::NextBlock()
{
    if (!ended)
        block = file.Take(file.Read<std::uint8_t>());
    failed = block.empty();
    return !failed;
}

inline unsigned GifLzwDecoder::NextCode()
{
    while (bitCount < codeSize) {
        if (block.empty() && !NextBlock())
            return endCode;
        bits |= block.front() << bitCount;
        block = block.subspan(1);
        bitCount += 8;
    }
    // The low bits come first: at a width of 3 the byte 0x8C gives code 4, then code 1, and two
    // bits remain for the next call.
    const unsigned code = bits & ((1u << codeSize) - 1);
    bits >>= codeSize;
    bitCount -= codeSize;
    return code;
}

// Every prefix is lower than its code, so a string is never longer than the table.
inline void GifLzwDecoder::PushString(unsigned code)
{
    const unsigned incoming = code > nextFree ? 0 : code;
    std::uint8_t* out = stack.data() + top;
    // A code may name the very string that is being defined now. That is the previous string
    // followed by its own first byte, so "ab" becomes "aba".
    if (code >= nextFree) {
        *--out = firstByte;
        code = previousCode;
    }
    for (const unsigned firstString = clearCode; code >= firstString; code = prefix[code])
        *--out = suffix[code];
    *--out = firstByte = code;
    top = out - stack.data();

    if (nextFree < tableSize) {
        prefix[nextFree] = previousCode;
        suffix[nextFree] = firstByte;
        // With a minimum size of 2, entries start at 6 and the width at 3; once entry 7 is stored,
        // codes take 4 bits.
        if (++nextFree == 1u << codeSize && codeSize < longestCode)
            ++codeSize;
    }
    previousCode = incoming;
}

inline void GifLzwDecoder::PushNextString()
{
    unsigned code = NextCode();
    if (code == clearCode)
        Reset();
    while (fresh && code >= clearCode && code != endCode)
        code = NextCode();

    if (code == endCode) {
        // Running out of data arrives here too, as NextCode then returns the end code. One zero is
        // pushed because Fill expects at least one pixel on the stack.
        ended = true;
        stack[--top] = 0;
    } else if (std::exchange(fresh, false)) {
        previousCode = code;
        stack[--top] = firstByte = code;
    } else {
        PushString(code);
    }
}

bool GifLzwDecoder::Fill(std::span<std::uint8_t> pixels)
{
    for (auto out = pixels.begin(); out != pixels.end() && !failed;) {
        if (top == tableSize)
            PushNextString();
        unsigned next = top;
        do
            *out++ = stack[next++];
        while (next < tableSize && out != pixels.end());
        top = next;
    }
    return !failed;
}
