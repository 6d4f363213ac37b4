#pragma once

#include "foundation/support/byte_reader.h"
#include "images/dib/dib_holder.h"

bool PngProbe(Bytes bytes);

// Decodes into a 32-bit DIB. With `headerOnly` the DIB is of the form BI_PNG and holds a copy of the bytes instead.
bool PngDecode(Bytes bytes, DibHolder* target, bool headerOnly);
