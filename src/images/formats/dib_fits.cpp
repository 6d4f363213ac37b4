/*
 * Reads the header of a device-independent bitmap, works out how many bytes its header, masks and
 * colour table take and how many its pixels take, and compares both with the room given. ShapeOf
 * gathers the measures from either kind of header, and PixelBytes turns them into a pixel size.
 * The two entry points differ in where the room for the pixels comes from: a size of its own, or
 * what the block has left after the table.
 */
#include "images/formats/dib_fits.h"

#include "images/dib/dib_holder.h"

#include <windows.h>

namespace {

constexpr std::uint32_t coreHeaderSize = sizeof(BITMAPCOREHEADER);
constexpr std::uint32_t infoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr std::uint32_t largestHeaderSize = sizeof(BITMAPV5HEADER);
constexpr std::size_t bitfieldMasks = 3;

bool KnownBitCount(unsigned bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

struct DibShape {
    std::int64_t width = 0, height = 0;
    unsigned bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t imageSize = 0;
    std::size_t tableBytes = 0; // header included
};

// Gives nothing for a header size, bit depth or colour count that it does not accept. The table
// may still be larger than `info`, so the callers compare tableBytes before they go on.
std::optional<DibShape> ShapeOf(Bytes info, bool paletteIndices)
{
    const std::optional size = ReadAt<std::uint32_t>(info, 0);
    if (!size || *size > info.size())
        return std::nullopt;
    DibShape shape;
    std::size_t entries = 0, entrySize = paletteIndices ? sizeof(WORD) : sizeof(RGBQUAD);
    if (*size == coreHeaderSize) {
        const auto core = *ReadAt<BITMAPCOREHEADER>(info, 0);
        shape.width = core.bcWidth;
        shape.height = core.bcHeight;
        shape.bitCount = core.bcBitCount;
        // A 4-bit core bitmap has 16 entries of 3 bytes, which makes 12 + 48 = 60 bytes with the
        // header.
        entries = shape.bitCount <= 8 ? std::size_t{1} << shape.bitCount : 0;
        entrySize = paletteIndices ? sizeof(WORD) : sizeof(RGBTRIPLE);
    } else if (*size >= infoHeaderSize && *size <= largestHeaderSize) {
        const auto header = *ReadAt<BITMAPINFOHEADER>(info, 0);
        shape.width = header.biWidth;
        shape.height = header.biHeight;
        shape.bitCount = header.biBitCount;
        shape.compression = header.biCompression;
        shape.imageSize = header.biSizeImage;
        // A stated colour count wins over the one that follows from the depth. An 8-bit bitmap
        // that states 0 has 256 entries, so 40 + 1024 bytes.
        entries = header.biClrUsed ? header.biClrUsed : shape.bitCount <= 8 ? std::size_t{1} << shape.bitCount : 0;
        // The masks follow a plain info header as three DWORDs; longer headers have them inside
        // and already count them in their size.
        if (shape.compression == BI_BITFIELDS && *size == infoHeaderSize)
            shape.tableBytes += bitfieldMasks * sizeof(DWORD);
    } else {
        return std::nullopt;
    }
    // An entry takes at least two bytes, so more entries than bytes cannot fit; this also bounds
    // the product below.
    if (!KnownBitCount(shape.bitCount) || entries > info.size())
        return std::nullopt;
    shape.tableBytes += *size + entries * entrySize;
    return shape;
}

std::optional<std::uint64_t> PixelBytes(const DibShape& shape, std::int64_t lines)
{
    if (shape.width <= 0 || shape.height == 0)
        return std::nullopt;
    switch (shape.compression) {
    case BI_RGB:
    case BI_BITFIELDS: {
        // A negative height means rows stored from the top down, so its magnitude counts: height
        // -100 with 20 lines needs 20 rows.
        const std::uint64_t rows =
            lines > 0 ? std::min<std::int64_t>(lines, std::abs(shape.height)) : std::abs(shape.height);
        const std::uint64_t stride = DibStride(shape.width, shape.bitCount);
        // With both factors below 2^32 the product cannot overflow 64 bits.
        if (stride > UINT32_MAX || rows > UINT32_MAX)
            return std::nullopt;
        return stride * rows;
    }
    case BI_RLE8:
    case BI_RLE4:
        if ((shape.compression == BI_RLE8) != (shape.bitCount == 8) || shape.height < 0)
            return std::nullopt;
        // The length of run-length data does not follow from width and height, so the size that
        // the header states is used.
        return shape.imageSize;
    default: return std::nullopt;
    }
}

} // namespace

bool DibFits(Bytes info, std::size_t bitsSize, bool paletteIndices, std::int64_t lines)
{
    const std::optional shape = ShapeOf(info, paletteIndices);
    if (!shape || shape->tableBytes > info.size())
        return false;
    const std::optional pixels = PixelBytes(*shape, lines);
    return pixels && *pixels <= bitsSize;
}

bool PackedDibFits(Bytes packed, bool paletteIndices, std::int64_t lines)
{
    const std::optional shape = ShapeOf(packed, paletteIndices);
    // Has to come before the subtraction below, which is unsigned and would wrap round for a table
    // larger than the block.
    if (!shape || shape->tableBytes > packed.size())
        return false;
    const std::optional pixels = PixelBytes(*shape, lines);
    return pixels && *pixels <= packed.size() - shape->tableBytes;
}
