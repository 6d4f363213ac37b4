// The abstract byte stream through which values are written out and read back.
#pragma once

#include <morvane/api.h>

class DynStr;

// Fixes the encoding (little-endian numbers, texts ended by a 0 byte) and leaves the bytes' whereabouts to a derived
// class, which must supply get_char and put_char and should replace get_chars and put_chars for speed. Nothing is
// checked: the reader knows what was written. Classes outside the library derive from it, so the slot order is fixed.
class MOR_CLASS vmem {
public:
    virtual long MOR_CDECL get_long();
    virtual unsigned MOR_CDECL get_unsigned();
    // Stores a text allocated with operator new, which the caller owns, and answers its length.
    virtual unsigned MOR_CDECL get_string(char*& text);
    // Appends to the text and answers its whole length.
    virtual unsigned MOR_CDECL get_string(DynStr& text);
    virtual double MOR_CDECL get_real();
    virtual void MOR_CDECL put_long(long value);
    virtual void MOR_CDECL put_unsigned(unsigned value);
    // Answers the bytes written, the final 0 included.
    virtual unsigned MOR_CDECL put_string(const char* text);
    virtual void MOR_CDECL put_real(double value);
    virtual char MOR_CDECL get_char() = 0;
    virtual void MOR_CDECL get_chars(void* bytes, unsigned count);
    virtual void MOR_CDECL put_char(char byte) = 0;
    virtual void MOR_CDECL put_chars(const void* bytes, unsigned count);

protected:
    ~vmem() = default;
};
