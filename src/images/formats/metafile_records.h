// Checks made on a metafile's records before the system's player is trusted with them.
#pragma once

#include "foundation/support/byte_reader.h"

// Whether a Windows metafile (from its own header on) holds records that all fit the data and each other:
// sizes, counts of points, text, palette entries and bitmap bits, and indices into its table of objects.
bool WmfRecordsFit(Bytes metafile);

// The same for an enhanced metafile, from its header record on.
bool EmfRecordsFit(Bytes metafile);
