// The run-length coding in which a QUEUE keeps long records.
#pragma once

#include <cstdint>

// Answers the packed length, or 0 when that would reach the limit, for which the destination must have room.
unsigned QueueRecordPack(unsigned length, const char* source, char* destination, unsigned limit);

// Answers the number of bytes written; 0 for malformed input and for output beyond the capacity.
unsigned QueueRecordUnpack(unsigned packedLength, const char* source, char* destination, unsigned capacity);
