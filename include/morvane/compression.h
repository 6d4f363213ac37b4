// Compressing memory buffers into zlib streams (RFC 1950). Failures show only in the result, as zlib's negative codes.
// The DLL also exports zlib's own functions, each under its name with the prefix ZLIB_.
#pragma once

#include <morvane/api.h>
#include <morvane/heap_text.h>

// Leaves the stream in a heap block that the caller frees, and 0 or the failure in `code`, which may be null. The
// level is 0 to 9, or -1 for the default. An empty source gives an empty result.
MOR_API void Mor$zlibCompress(HeapText* result, unsigned length, const void* source, int level, int* code);

// Leaves the number of bytes written, or the failure, in `result`, which may be null.
MOR_API void Mor$zlibDecompress(unsigned capacity, void* destination, const void* source, unsigned length, int* result);
