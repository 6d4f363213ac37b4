/*
 * Appends clamp to the room left and advance the length without terminating, so the characters
 * form a C string only once TextBufText has run; appending may go on afterwards and overwrites
 * that terminator.
 */
#include "foundation/text/text_buf.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// Shared by the buffers without storage: a capacity of 1 leaves no room, so only a terminator is
// ever written here.
constinit char noStorage[1] = {};

unsigned RoomLeft(const TextBuf& buffer)
{
    // Cannot wrap while length stays below capacity, which TextBufInit establishes and the appends
    // keep.
    return buffer.capacity - 1 - buffer.length;
}

template <class Number>
TextBuf& AppendDecimal(TextBuf& buffer, Number value)
{
    char digits[20] = {};
    // to_chars writes no terminator; the zeroed last byte, kept out of its range, supplies it.
    std::to_chars(digits, std::end(digits) - 1, value);
    return TextBufAppend(buffer, digits);
}

} // namespace

TextBuf& TextBufInit(TextBuf& buffer, unsigned capacity, char* storage)
{
    return buffer = storage && capacity != 0 ? TextBuf{0, capacity, storage} : TextBuf{0, sizeof noStorage, noStorage};
}

const char* TextBufText(TextBuf& buffer)
{
    buffer.text[buffer.length] = '\0';
    return buffer.text;
}

TextBuf& TextBufAppendChar(TextBuf& buffer, char character)
{
    return TextBufPad(buffer, character, 1);
}

TextBuf& TextBufAppend(TextBuf& buffer, const char* text)
{
    TextSpan span{text, text ? std::strlen(text) : 0};
    return TextBufAppendSpan(buffer, span);
}

TextBuf& TextBufAppendSpan(TextBuf& buffer, TextSpan& span)
{
    span.length = span.text ? std::min(span.length, RoomLeft(buffer)) : 0;
    std::copy_n(span.text, span.length, buffer.text + buffer.length);
    buffer.length += span.length;
    return buffer;
}

TextBuf& TextBufPad(TextBuf& buffer, char character, int count)
{
    // A count of -1 becomes the largest unsigned, so the room decides: capacity 8 and length 3
    // give 4.
    const unsigned fitting = std::min(static_cast<unsigned>(count), RoomLeft(buffer));
    std::memset(buffer.text + buffer.length, character, fitting);
    buffer.length += fitting;
    return buffer;
}

TextBuf& TextBufClip(TextBuf& buffer)
{
    // With nothing but blanks, or no text, the search gives npos, and adding 1 wraps to 0.
    buffer.length = std::string_view(buffer.text, buffer.length).find_last_not_of(' ') + 1;
    return buffer;
}

TextBuf& TextBufAppendInt(TextBuf& buffer, int value)
{
    return AppendDecimal(buffer, value);
}

TextBuf& TextBufAppendLong(TextBuf& buffer, long value)
{
    return AppendDecimal(buffer, value);
}

TextBuf& TextBufAppendUnsigned(TextBuf& buffer, unsigned long value)
{
    return AppendDecimal(buffer, value);
}
