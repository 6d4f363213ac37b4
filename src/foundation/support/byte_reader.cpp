/*
 * Moves the reader's position, which never passes the end of the bytes, so Rest and Remaining stay
 * valid.
 */
#include "foundation/support/byte_reader.h"

#include <algorithm>

void ByteReader::Seek(std::size_t offset)
{
    if (failed || offset > bytes.size())
        Fail();
    else
        position = offset;
}

std::string_view ByteReader::Text()
{
    const Bytes rest = Rest();
    const std::size_t length = std::ranges::find(rest, 0) - rest.begin();
    // The bytes 'a', 'b', 0 advance it by 3; without the NUL, by 2.
    position += std::min(length + 1, rest.size());
    return {reinterpret_cast<const char*>(rest.data()), length};
}

Bytes ByteReader::Fail()
{
    failed = true;
    position = bytes.size();
    return {};
}
