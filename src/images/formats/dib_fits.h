// Whether a packed device-independent bitmap embedded in a metafile record fits the bytes it is given.
#pragma once

#include "foundation/support/byte_reader.h"

// `info` holds the header and colour table, `bits` the pixels; `entrySize` is that of one colour table entry for
// RGB colours (palette indices take 2 bytes). `lines` limits the rows that must be present, when positive.
bool DibFits(Bytes info, std::size_t bitsSize, bool paletteIndices, std::int64_t lines = 0);

// The same when the header, table and pixels follow each other in one block.
bool PackedDibFits(Bytes packed, bool paletteIndices, std::int64_t lines = 0);
