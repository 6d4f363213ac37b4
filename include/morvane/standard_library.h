// The little of a C library that compiled code needs. Each routine is also exported under its usual name with a
// leading underscore (_malloc, _free, _atexit, _errno, _rand ...), as is RTLExit (_exit).
#pragma once

#include <morvane/api.h>
#include <morvane/modules.h>

#include <cstddef>

// The run-time's heap, from which come the texts that it hands over to be freed by the caller. It is the heap of
// std::malloc, which all copies of the library share.
MOR_API void* StdMalloc(std::size_t size);
MOR_API void* StdCalloc(std::size_t count, std::size_t size);
MOR_API void* StdRealloc(void* block, std::size_t size);
MOR_API void StdFree(void* block);

// Registers a procedure to run at close-down, newest first. Answers non-zero when 33 are registered already.
MOR_API int StdAtExit(Procedure procedure);

// The calling thread's errno.
MOR_API int* StdErrno();

// The process-wide random generator, which gives 15 bits at a time and starts from seed 1.
MOR_API int StdRand();
MOR_API void StdSrand(unsigned seed);
// Seeds the generator from the clock.
MOR_API void _randomize();
