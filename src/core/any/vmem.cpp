/*
 * Moves numbers and zero-terminated texts through get_char and put_char one byte at a time.
 * Numbers travel as their memory image with no type mark, so they must be read back in the order
 * and with the types used for writing.
 */
#include <morvane/vmem.h>

#include <morvane/dynstr.h>

#include <cstring>
#include <span>

namespace {

template <typename Number>
Number GetNumber(vmem& stream)
{
    Number number{};
    stream.get_chars(&number, sizeof number);
    return number;
}

} // namespace

long vmem::get_long()
{
    return GetNumber<long>(*this);
}

unsigned vmem::get_unsigned()
{
    return GetNumber<unsigned>(*this);
}

// The caller owns the new buffer, which came from ::operator new and has room for the terminator.
unsigned vmem::get_string(char*& text)
{
    DynStr read;
    const unsigned length = get_string(read);
    text = std::strcpy(static_cast<char*>(::operator new(length + 1)), read.c_str());
    return length;
}

unsigned vmem::get_string(DynStr& text)
{
    while (const char character = get_char())
        text.cat(character);
    return text.length();
}

double vmem::get_real()
{
    return GetNumber<double>(*this);
}

void vmem::put_long(long value)
{
    put_chars(&value, sizeof value);
}

void vmem::put_unsigned(unsigned value)
{
    put_chars(&value, sizeof value);
}

unsigned vmem::put_string(const char* text)
{
    // The terminator is written and counted: "abc" returns 4 here, while get_string answers 3.
    const unsigned count = std::strlen(text) + 1;
    put_chars(text, count);
    return count;
}

void vmem::put_real(double value)
{
    put_chars(&value, sizeof value);
}

void vmem::get_chars(void* bytes, unsigned count)
{
    for (char& byte : std::span{static_cast<char*>(bytes), count})
        byte = get_char();
}

void vmem::put_chars(const void* bytes, unsigned count)
{
    for (const char byte : std::span{static_cast<const char*>(bytes), count})
        put_char(byte);
}
