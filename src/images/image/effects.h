// Drawing pictures greyed or colour-shifted.
#pragma once

#include <morvane/image.h>

void DrawImageEffect(image* picture, HDC dc, const RECT* area, ImageEffect effect, ImageLayout layout);

// Draws a plain bitmap centred in the area. A null bitmap counts as drawn.
bool DrawBitmapEffect(HDC dc, const RECT* area, HBITMAP bitmap, ImageEffect effect);
