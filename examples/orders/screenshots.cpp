// A screenshot is copied from the screen, not painted again, so it shows the window exactly as the user sees it,
// with whatever lies on top of it.
#include "screenshots.h"

#include <png.h>

#include <vector>

// Sizes are set only together with the pixels, so every failure returns the same empty Pixels.
Pixels Capture(HWND window)
{
    Pixels shot;
    RECT area;
    if (!GetWindowRect(window, &area))
        return shot;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return shot;

    BITMAPINFO format{};
    // A negative height stores the top row first, and 32 bits a pixel leave no padding between
    // rows. In a window 100 wide, the pixel at x 5, y 2 therefore has index 205 and starts at byte
    // 820.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(memory, old);
    }

    if (copied) {
        // GDI may batch its drawing; the flush completes the copy before the bits are read
        // directly.
        GdiFlush();
        const auto* pixels = static_cast<const unsigned char*>(bits);
        shot.rgb.reserve(std::size_t(width) * height * 3);
        for (int index = 0; index < width * height; ++index) {
            const unsigned char* pixel = pixels + 4 * index; // blue, green, red, unused
            shot.rgb.insert(shot.rgb.end(), {pixel[2], pixel[1], pixel[0]});
        }
        shot.width = width;
        shot.height = height;
    }
    // The bits belong to the bitmap and go with it, so this must follow the loop above.
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

bool SaveScreenshot(HWND window, const std::string& fileName)
{
    const Pixels shot = Capture(window);
    if (shot.rgb.empty())
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = shot.width;
    image.height = shot.height;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without gaps, as Capture lays them
    // out.
    return png_image_write_to_file(&image, fileName.c_str(), 0, shot.rgb.data(), 0, nullptr) != 0;
}
