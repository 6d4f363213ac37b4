// A surface in memory to draw on and read pixels from.
#pragma once

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include <cstdint>
#include <string>

class Canvas {
public:
    static constexpr COLORREF untouched = RGB(1, 2, 3);

    Canvas(int width, int height, COLORREF background = untouched);

    HDC dc() const { return context.get(); }
    COLORREF At(int x, int y) const;

    // The pixels as rows of letters parted by '/': R, G and B for the primaries, Y for yellow, K for black,
    // W for white, '.' for untouched and '?' for any other colour.
    std::string Letters() const;

    const RECT area;

private:
    void* pixels = nullptr;
    Owned<HBITMAP> bitmap;
    Owned<HDC> context{CreateCompatibleDC(nullptr)};
    Selected selected;
};

// The colour of one of those letters.
COLORREF ColourOfLetter(char letter);

// Brings to the screen what the program's threads have drawn. Wine keeps the drawing of a top-level window in memory
// and shows it when a thread of the program next waits for messages, or peeks at them long after its last wait; a
// thread that reads the screen right after drawing, without waiting, reads what was there before. Call it before
// reading pixels from the screen.
void ShowDrawingOnTheScreen();
