// Reading memory that may not be there, as the code that describes a fault must.
#pragma once

#include <cstddef>

// Copies byte by byte until a fault stops the copy, and answers how many bytes were copied.
std::size_t ProtectedRead(const void* address, void* buffer, std::size_t count);

// Whether a read of the whole object succeeds.
template <typename T>
bool ProtectedReadValue(const void* address, T& value)
{
    return ProtectedRead(address, &value, sizeof value) == sizeof value;
}

// Whether the memory is committed with an access that allows it, without touching it.
bool IsReadableMemory(const void* address, std::size_t count);
bool IsWritableMemory(const void* address, std::size_t count);
