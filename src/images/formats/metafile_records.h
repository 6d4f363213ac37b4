// Checks made on a metafile's records before the system's player is trusted with them.
#pragma once

#include "foundation/support/byte_reader.h"

#include <vector>

// Whether a Windows metafile (from its own header on) holds records that all fit the data and each other:
// sizes, counts of points, text, palette entries and bitmap bits, and indices into its table of objects.
bool WmfRecordsFit(Bytes metafile);

// An enhanced metafile, from its header record to its EMR_EOF, for the system's player, which reads as far as the
// header's byte count says (past EMR_EOF too), keeps a handle table of the size the header gives, trusts the places
// of the description, pixel format and palette, and takes a blit for one with a source bitmap whenever the bitmap has
// a place: in the copy, the header says what the records show, a blit whose bitmap has a place but no size is a
// pattern blit, and a pen that draws with no bitmap pattern has no bitmap. A record that the player would read past
// (one shorter than its type, or whose counts, texts, regions or bitmaps do not fit it) is left out, and so is a
// palette that EMR_EOF cannot hold. Empty when the records do not divide the file up to EMR_EOF, or when one gives
// places beyond the system's coordinates or slots beyond any handle table; what follows EMR_EOF, and the header's
// own byte count, do not matter.
std::vector<std::uint8_t> PlayableEmf(Bytes file);
