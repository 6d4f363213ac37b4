/*
 * Turns a picture by quarter turns into a new BMP file in a global block. TurnDib refuses 4 bits,
 * expands RLE8 into a temporary holder and passes plain pixels to TurnPlainDib, which places them
 * one by one in a zeroed file from NewBmpFile. The result is bottom-up whatever the source was.
 */
#include "images/dib/turning.h"

#include "foundation/support/scopes.h"
#include "images/dib/dib_holder.h"

#include <algorithm>

namespace {

// The order gives the RLE8 values 0, 1 and 2 that follow a zero count; a greater value is the
// length of a literal run.
enum RunEscape { EndOfRow, EndOfBitmap, Delta };

// Pixels that the codes skip keep colour 0.
bool ExpandRle8(const DibPicture& picture, DibHolder& plain)
{
    if (!DIB_Create8(&plain, picture.Width(), picture.Height()))
        return false;
    const std::size_t width = picture.Width(), height = picture.Height();
    std::size_t x = 0, y = 0;
    const auto put = [&](std::uint8_t value) {
        // Drops what runs past the right edge. The row needs no test, since y changes only at the
        // end of a round and the loop then checks it.
        if (x < width)
            plain.bits[y * DibStride(width, 8) + x++] = value;
    };

    ByteReader codes{picture.pixels};
    while (y < height && !codes.Failed()) {
        const auto count = codes.Read<std::uint8_t>();
        const auto value = codes.Read<std::uint8_t>();
        if (count > 0) {
            for (int repeat = 0; repeat < count; ++repeat)
                put(value);
        } else if (value == EndOfRow) {
            x = 0;
            ++y;
        } else if (value == EndOfBitmap) {
            break;
        } else if (value == Delta) {
            x += codes.Read<std::uint8_t>();
            y += codes.Read<std::uint8_t>();
        } else {
            std::ranges::for_each(codes.Take(value), put);
            // Literal runs are padded to an even length: after 3 bytes, 1 is skipped.
            codes.Skip(value % 2);
        }
    }
    return !codes.Failed();
}

// Where a pixel goes; rows count from the bottom.
POINT TurnedPlace(int x, int y, int width, int height, Turn turn)
{
    // In a picture 4 wide and 2 high, Quarter sends the bottom-left pixel 0,0 to 0,3, the top-left
    // of the result, so the turn is clockwise.
    switch (turn) {
    case Turn::None: return {x, y};
    case Turn::Quarter: return {y, width - 1 - x};
    case Turn::Half: return {width - 1 - x, height - 1 - y};
    default: return {height - 1 - y, x};
    }
}

// The target row starts as zeros.
void CopyPixel(const std::uint8_t* fromRow, int from, std::uint8_t* toRow, int to, unsigned bitCount)
{
    // The size is 0 for one bit, the only depth below 8 that TurnDib lets through. There the
    // leftmost pixel is the highest bit: pixel 10 is 0x20 of byte 1.
    const unsigned size = bitCount / 8;
    if (size > 0)
        std::memcpy(toRow + to * size, fromRow + from * size, size);
    else if (fromRow[from / 8] & (0x80 >> from % 8))
        toRow[to / 8] |= 0x80 >> to % 8;
}

OwnedGlobal TurnPlainDib(const DibPicture& picture, Turn turn)
{
    const int width = picture.Width(), height = picture.Height();
    DibPicture turned = picture;
    BITMAPINFOHEADER& header = turned.info.header;
    const bool sideways = turn == Turn::Quarter || turn == Turn::ThreeQuarters;
    header.biWidth = sideways ? height : width;
    header.biHeight = sideways ? width : height;
    header.biSizeImage = 0;

    OwnedGlobal file = turned.NewBmpFile();
    const LockedGlobal locked{file.get()};
    if (!locked)
        return {};
    const std::size_t fromStride = DibStride(width, picture.BitCount());
    const std::size_t toStride = DibStride(turned.Width(), picture.BitCount());
    std::uint8_t* const pixels = locked.data() + turned.PixelOffset();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = &picture.pixels[(picture.IsTopDown() ? height - 1 - y : y) * fromStride];
        for (int x = 0; x < width; ++x) {
            const POINT to = TurnedPlace(x, y, width, height, turn);
            CopyPixel(row, x, pixels + to.y * toStride, to.x, picture.BitCount());
        }
    }
    return file;
}

} // namespace

OwnedGlobal TurnDib(const DibPicture& picture, Turn turn)
{
    if (picture.BitCount() == 4)
        return {};
    if (picture.info.header.biCompression != BI_RLE8)
        return TurnPlainDib(picture, turn);

    DibHolder plain;
    if (!ExpandRle8(picture, plain))
        return {};
    DibPicture expanded = picture;
    expanded.info.header.biCompression = BI_RGB;
    // This only points into plain, which must live until TurnPlainDib is done. The compressed
    // biSizeImage still in the header does not matter, as TurnPlainDib zeroes it in its copy.
    expanded.pixels = DibPicture{plain}.pixels;
    return TurnPlainDib(expanded, turn);
}
