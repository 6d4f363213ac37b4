// The off-screen bitmap through which a window with PROP:Buffer paints.
#pragma once

#include "foundation/support/owned.h"

class PaintBuffer {
public:
    enum Mode : int { Off, Keep, FreeAfterPaint };

    explicit PaintBuffer(int mode) : mode{mode} {}

    // The DC to draw `area` into: one of the given size that is set up like `target`, or `target` itself on failure.
    HDC Begin(HDC target, const RECT& area, SIZE size);
    // Copies the area to `target`. False when nothing was buffered.
    bool End(HDC target, const RECT& area, bool keep);

    int mode;

private:
    void Free();

    Owned<HBITMAP> bitmap; // outlives the DC into which it is selected
    Owned<HDC> dc;
    SIZE bitmapSize{};
};
