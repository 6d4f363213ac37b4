/*
 * Converts a bitmap file image of 24 bits per pixel in memory to one of 8 bits with its own
 * palette. The distinct colours are gathered and cut into boxes, the palette is built from these,
 * and then each pixel is replaced by its palette index. PaletteBuild must run before WriteIndices,
 * because the lookup reads the indices it assigns. The caller owns the returned block, which is
 * null if allocation fails.
 */
#include <morvane/palette.h>

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "images/colours/box_queue.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr int paletteSize = 256;

constexpr std::size_t PaddedRow(std::size_t bytes)
{
    // Bitmap rows end on a multiple of four bytes: five pixels take 15 bytes padded to 16 at 24
    // bits, and 5 padded to 8 at 8 bits.
    return (bytes + 3) & ~std::size_t{3};
}

struct TrueColourPixels {
    COLORREF At(int x, int y) const
    {
        const BYTE* pixel = rows + y * PaddedRow(3 * width) + 3 * x;
        // The bytes are stored as blue, green, red.
        return RGB(pixel[2], pixel[1], pixel[0]);
    }

    const BYTE* rows;
    int width;
    int height;
};

std::vector<COLORREF> SortedColours(const TrueColourPixels& pixels)
{
    std::set<COLORREF> colours;
    // CLR_INVALID equals no pixel's colour, so the first pixel always counts as new. After that, a
    // run of equal pixels costs one insertion.
    COLORREF previous = CLR_INVALID;
    for (int y = 0; y < pixels.height; ++y) {
        // Collecting stops at the capacity. Colours met later still get an entry, since
        // PaletteLookup leads any colour to some leaf.
        for (int x = 0; x < pixels.width && colours.size() < ColourList::mostColours; ++x) {
            if (const COLORREF colour = pixels.At(x, y); colour != std::exchange(previous, colour))
                colours.insert(colour);
        }
    }
    return {colours.begin(), colours.end()};
}

void WriteIndices(const TrueColourPixels& pixels, const BoxQueue& boxes, BYTE* row)
{
    COLORREF previous = CLR_INVALID;
    int index = 0;
    for (int y = 0; y < pixels.height; ++y, row += PaddedRow(pixels.width)) {
        for (int x = 0; x < pixels.width; ++x) {
            if (const COLORREF colour = pixels.At(x, y); colour != std::exchange(previous, colour))
                index = boxes.PaletteLookup(colour);
            row[x] = index;
        }
    }
}

} // namespace

HGLOBAL Palette_ToIndexedDib(const BYTE* bitmapFile, std::size_t headerSize)
{
    const auto& source = *reinterpret_cast<const BITMAPINFOHEADER*>(bitmapFile + sizeof(BITMAPFILEHEADER));
    // Rows are read and written in stored order, and the copied header keeps the height's sign, so
    // the picture's orientation survives.
    const TrueColourPixels pixels{bitmapFile + headerSize, std::max<int>(source.biWidth, 0), std::abs(source.biHeight)};
    BoxQueue boxes;
    boxes.PaletteSplit(SortedColours(pixels), paletteSize);
    const std::vector<COLORREF> palette = boxes.PaletteBuild();

    // Readers find the colour table right after the information header. A colour table that a picture of 24 bits
    // may carry between that header and its pixels is left out, so that the new one takes its place.
    const std::size_t infoEnd = sizeof(BITMAPFILEHEADER) + std::max<std::size_t>(source.biSize, sizeof source);
    const std::size_t tableOffset = std::min(headerSize, infoEnd);
    // Room for all 256 entries is reserved however few are used. With 54 bytes of headers the
    // pixels start at 54 + 1024 = 1078.
    const std::size_t pixelOffset = tableOffset + paletteSize * sizeof(RGBQUAD);
    const std::size_t pixelBytes = PaddedRow(pixels.width) * pixels.height;
    // Zeroed memory leaves unused palette entries black and row padding zero.
    OwnedGlobal block{GlobalAlloc(GMEM_ZEROINIT, pixelOffset + pixelBytes)};
    const LockedGlobal file{block.get()};
    if (!file)
        return nullptr;

    std::memcpy(file.data(), bitmapFile, tableOffset);
    auto& fileHeader = *reinterpret_cast<BITMAPFILEHEADER*>(file.data());
    fileHeader.bfSize = pixelOffset + pixelBytes;
    fileHeader.bfOffBits = pixelOffset;
    auto& info = *reinterpret_cast<BITMAPINFOHEADER*>(&fileHeader + 1);
    info.biBitCount = 8;
    info.biSizeImage = pixelBytes;
    // At 8 bits per pixel, 0 stands for the full 256 entries, which matches the space reserved.
    info.biClrUsed = 0;
    info.biClrImportant = palette.size();

    std::ranges::transform(palette, reinterpret_cast<RGBQUAD*>(file.data() + tableOffset), [](COLORREF colour) {
        return RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
    });
    WriteIndices(pixels, boxes, file.data() + pixelOffset);
    return block.release();
}
