// The compression built-ins.
#include <morvane/compression.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace {

int Compress(HeapText& result, const void* source, unsigned length, int level)
{
    if (level != Z_DEFAULT_COMPRESSION)
        level = std::clamp(level, Z_NO_COMPRESSION, Z_BEST_COMPRESSION);

    uLongf size = compressBound(length);
    void* const block = std::malloc(size);
    if (!block)
        return Z_MEM_ERROR;
    const int code = compress2(static_cast<Bytef*>(block), &size, static_cast<const Bytef*>(source), length, level);
    if (code != Z_OK) {
        std::free(block);
        return code;
    }
    void* const shrunk = std::realloc(block, size);
    result = {static_cast<char*>(shrunk ? shrunk : block), size};
    return Z_OK;
}

int Decompress(void* destination, uLongf size, const void* source, unsigned length)
{
    // Given no room at all, zlib would report a stream of one byte as empty and any longer one as damaged.
    Bytef probe;
    const bool noRoom = size == 0;
    if (noRoom) {
        destination = &probe;
        size = sizeof probe;
    }
    const int code = uncompress(static_cast<Bytef*>(destination), &size, static_cast<const Bytef*>(source), length);
    if (code != Z_OK)
        return code;
    return noRoom && size ? Z_BUF_ERROR : static_cast<int>(size);
}

} // namespace

MOR_API void Mor$zlibCompress(HeapText* result, unsigned length, const void* source, int level, int* code)
{
    *result = {};
    const int outcome = source && length ? Compress(*result, source, length, level) : Z_OK;
    if (code)
        *code = outcome;
}

MOR_API void Mor$zlibDecompress(unsigned capacity, void* destination, const void* source, unsigned length, int* result)
{
    const int outcome = source && length ? Decompress(destination, capacity, source, length) : 0;
    if (result)
        *result = outcome;
}
