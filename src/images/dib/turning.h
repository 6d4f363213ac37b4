// Quarter and half turns of a DIB.
#pragma once

#include "images/dib/dib_picture.h"

// Clockwise, in tenths of a degree.
enum class Turn { None = 0, Quarter = 900, Half = 1800, ThreeQuarters = 2700 };

// A bottom-up, uncompressed BMP file of the turned picture.
// Null for a 4-bit picture, for broken run-length data and without memory.
OwnedGlobal TurnDib(const DibPicture& picture, Turn turn);
