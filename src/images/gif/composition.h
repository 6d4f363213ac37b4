// Transparent GIF frames: laying them over what was shown before, and their masks.
#pragma once

#include "images/gif/gif_reader.h"

// Draws the frame over the old picture, or over the canvas itself when there is none, into the canvas. An 8-bit canvas
// marks transparent pixels with the frame's transparent index, a 32-bit one in their fourth byte.
// Answers whether any pixel is left transparent.
bool Compose(DibHolder& canvas, const GifFrame& frame, const GifFrame& previous, const DibHolder* oldPicture);

// A new mask of the given size for a frame or a canvas.
HBITMAP BuildMask(HDC dc, DibHolder& picture, std::uint8_t transparentIndex, SIZE size);
