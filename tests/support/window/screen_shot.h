// What a part of the screen shows, read back as pixels, and saved as a bitmap to look at by eye.
#pragma once

#include "support/canvas.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The pixels of a part of the screen, top row first.
struct Shot {
    RECT area{};
    std::vector<COLORREF> pixels;

    int Width() const { return area.right - area.left; }
    int Height() const { return area.bottom - area.top; }
    COLORREF At(int x, int y) const { return pixels[y * Width() + x]; }

    int Count(COLORREF colour, const RECT& part) const
    {
        int found = 0;
        for (int y = std::max<int>(part.top, 0); y < std::min<int>(part.bottom, Height()); ++y)
            for (int x = std::max<int>(part.left, 0); x < std::min<int>(part.right, Width()); ++x)
                found += At(x, y) == colour;
        return found;
    }
};

// As the screen shows it once what the program's threads have drawn is on it.
inline Shot Capture(const RECT& area)
{
    ShowDrawingOnTheScreen();
    Shot shot{area,
              std::vector<COLORREF>(static_cast<std::size_t>((area.right - area.left) * (area.bottom - area.top)))};
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.Width();
    info.bmiHeader.biHeight = -shot.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.Width(), shot.Height(), screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const auto* quads = static_cast<const RGBQUAD*>(bits);
    for (std::size_t n = 0; n < shot.pixels.size(); ++n)
        shot.pixels[n] = RGB(quads[n].rgbRed, quads[n].rgbGreen, quads[n].rgbBlue);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// Writes the shot as a bitmap, the name with ".bmp", into the folder that the environment variable names; nothing
// when the variable is not set or the file cannot be made.
inline void Save(const Shot& shot, const char* folderVariable, const std::string& name)
{
    const char* folder = std::getenv(folderVariable);
    if (!folder)
        return;
    std::FILE* file = std::fopen((std::string(folder) + "/" + name + ".bmp").c_str(), "wb");
    if (!file)
        return;
    const int rowBytes = (shot.Width() * 3 + 3) & ~3;
    BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(54 + rowBytes * shot.Height()), 0, 0, 54};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = shot.Width();
    info.biHeight = shot.Height();
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::fwrite(&header, sizeof header, 1, file);
    std::fwrite(&info, sizeof info, 1, file);
    std::vector<unsigned char> row(rowBytes);
    for (int y = shot.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < shot.Width(); ++x) {
            const COLORREF pixel = shot.At(x, y);
            row[x * 3] = GetBValue(pixel);
            row[x * 3 + 1] = GetGValue(pixel);
            row[x * 3 + 2] = GetRValue(pixel);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}
