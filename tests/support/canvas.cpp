#include "support/canvas.h"

#include <algorithm>
#include <string_view>

namespace {

HBITMAP NewSurface(int width, int height, void** pixels)
{
    const BITMAPINFO shape{{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
    return CreateDIBSection(nullptr, &shape, DIB_RGB_COLORS, pixels, nullptr, 0);
}

char LetterOfColour(COLORREF colour)
{
    constexpr std::string_view letters = "RGBYKW.";
    const auto found = std::ranges::find(letters, colour, ColourOfLetter);
    return found == letters.end() ? '?' : *found;
}

} // namespace

COLORREF ColourOfLetter(char letter)
{
    switch (letter) {
    case 'R': return RGB(255, 0, 0);
    case 'G': return RGB(0, 255, 0);
    case 'B': return RGB(0, 0, 255);
    case 'Y': return RGB(255, 255, 0);
    case 'K': return RGB(0, 0, 0);
    case 'W': return RGB(255, 255, 255);
    default: return Canvas::untouched;
    }
}

Canvas::Canvas(int width, int height, COLORREF background)
    : area{0, 0, width, height}, bitmap{NewSurface(width, height, &pixels)}, selected{dc(), bitmap.get()}
{
    FillRect(dc(), &area, Owned<HBRUSH>{CreateSolidBrush(background)}.get());
}

COLORREF Canvas::At(int x, int y) const
{
    GdiFlush();
    const RGBQUAD pixel = static_cast<const RGBQUAD*>(pixels)[y * area.right + x];
    return RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue);
}

std::string Canvas::Letters() const
{
    std::string letters;
    for (int y = 0; y < area.bottom; ++y) {
        letters += y > 0 ? "/" : "";
        for (int x = 0; x < area.right; ++x)
            letters += LetterOfColour(At(x, y));
    }
    return letters;
}

void ShowDrawingOnTheScreen()
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}
