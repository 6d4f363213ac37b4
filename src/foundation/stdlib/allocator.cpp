/*
 * Passes each request unchanged to the C runtime's heap, so blocks made here go back through
 * StdFree or StdRealloc.
 */
#include <morvane/standard_library.h>

#include <cstdlib>

void* StdMalloc(std::size_t size)
{
    return std::malloc(size);
}

void* StdCalloc(std::size_t count, std::size_t size)
{
    return std::calloc(count, size);
}

void* StdRealloc(void* block, std::size_t size)
{
    return std::realloc(block, size);
}

void StdFree(void* block)
{
    std::free(block);
}
