#pragma once

// Composes a message in storage that the caller owns. Nothing allocates, so failure reports can use it; whatever
// does not fit is cut. The operations answer their buffer, so that calls chain.

struct TextBuf {
    unsigned length;
    unsigned capacity; // with the room for the terminator
    char* text;
};

struct TextSpan {
    const char* text;
    unsigned length;
};

// As the count of TextBufPad: as many as fit.
inline constexpr int kPadToCapacity = -1;

// Without storage or capacity the buffer accepts nothing.
TextBuf& TextBufInit(TextBuf& buffer, unsigned capacity, char* storage);
// Terminates the text.
const char* TextBufText(TextBuf& buffer);
TextBuf& TextBufAppendChar(TextBuf& buffer, char character);
TextBuf& TextBufAppend(TextBuf& buffer, const char* text);
// Leaves in the span the length that was appended.
TextBuf& TextBufAppendSpan(TextBuf& buffer, TextSpan& span);
TextBuf& TextBufPad(TextBuf& buffer, char character, int count);
// Removes trailing blanks.
TextBuf& TextBufClip(TextBuf& buffer);
TextBuf& TextBufAppendInt(TextBuf& buffer, int value);
TextBuf& TextBufAppendLong(TextBuf& buffer, long value);
TextBuf& TextBufAppendUnsigned(TextBuf& buffer, unsigned long value);
