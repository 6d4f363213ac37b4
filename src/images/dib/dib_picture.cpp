/*
 * Parses BMP files into a fixed-size header and colour table with a view of the pixels, and turns
 * that description into screen output, a packed DIB or a new BMP file. FromBmpFile reads the file
 * header, lets one of two readers fill info, and only then finds the pixels, because their size
 * follows from the header. Parsing clamps the colour counts, and later methods size their copies
 * by them without checking again. The pixels are not copied, so the memory behind them has to
 * outlive the picture.
 */
#include "images/dib/dib_picture.h"

#include "foundation/support/scopes.h"
#include "images/dib/dib_holder.h"

#include <algorithm>
#include <climits>

namespace {

constexpr WORD bmpSignature = 0x4D42; // "BM"
constexpr unsigned mostColours = 256;
constexpr std::uint64_t mostPixelBytes = 0x7FFF0000;

bool IsKnownForm(const BITMAPINFOHEADER& header)
{
    const unsigned depth = header.biBitCount;
    switch (header.biCompression) {
    case BI_RGB: return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    // Run-length data must have a positive height; ExpandRle8 fills rows from the bottom and does
    // not look at IsTopDown.
    case BI_RLE4: return depth == 4 && header.biHeight > 0;
    case BI_RLE8: return depth == 8 && header.biHeight > 0;
    case BI_BITFIELDS: return depth == 16 || depth == 32;
    default: return false;
    }
}

} // namespace

std::optional<std::size_t> DibPixelBytes(int width, int height, unsigned bitCount)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // DibStride works in 64 bits, so a huge width cannot wrap before the limit is applied. Ten
    // pixels of 24 bits make 240 bits, rounded up to 32 bytes; three such rows take 96.
    const std::uint64_t size = DibStride(width, bitCount) * height;
    return size <= mostPixelBytes ? std::optional<std::size_t>{size} : std::nullopt;
}

BITMAPINFOHEADER DibHeader(int width, int height, unsigned bitCount)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biClrUsed = FullColourCount(bitCount);
    return header;
}

DibPicture::DibPicture(const DibHolder& dib) : DibPicture{*dib.Header()}
{
    std::copy_n(dib.Colours(), FullColourCount(BitCount()), info.table);
    // The length is taken from biSizeImage, so the holder's header must have it filled in.
    pixels = {dib.bits.get(), info.header.biSizeImage};
}

std::optional<DibPicture> DibPicture::FromBmpFile(Bytes bytes)
{
    ByteReader file{bytes};
    const auto fileHeader = file.Read<BITMAPFILEHEADER>();
    const std::optional headerSize = ReadAt<DWORD>(bytes, sizeof fileHeader);
    if (file.Failed() || fileHeader.bfType != bmpSignature || !headerSize)
        return std::nullopt;
    std::optional picture = *headerSize == sizeof(BITMAPCOREHEADER) ? FromCoreHeader(file) : FromInfoHeader(file);
    if (!picture || !picture->FindPixels(file, fileHeader.bfOffBits))
        return std::nullopt;
    return picture;
}

std::optional<DibPicture> DibPicture::FromInfoHeader(ByteReader& file)
{
    const auto header = file.Read<BITMAPINFOHEADER>();
    // INT_MIN is refused because Height could not negate it.
    if (file.Failed() || header.biSize < sizeof header || header.biSize > file.Remaining() + sizeof header ||
        header.biHeight == INT_MIN || !IsKnownForm(header))
        return std::nullopt;
    DibPicture picture{header};
    // Only the first 40 bytes of a longer header are kept, so the stored size shrinks to match;
    // ReadTable still gets the original size to find the table.
    picture.info.header.biSize = sizeof header;
    if (!picture.ReadTable(file, header.biSize))
        return std::nullopt;
    return picture;
}

// The header of OS/2 1.x: 16-bit sizes, no compression, always bottom-up, and a full table of 3-byte colours.
std::optional<DibPicture> DibPicture::FromCoreHeader(ByteReader& file)
{
    const auto core = file.Read<BITMAPCOREHEADER>();
    const unsigned depth = core.bcBitCount;
    if (file.Failed() || !(depth == 1 || depth == 4 || depth == 8 || depth == 24))
        return std::nullopt;
    DibPicture picture{DibHeader(core.bcWidth, core.bcHeight, depth)};
    for (RGBQUAD& colour : picture.Colours()) {
        const auto triple = file.Read<RGBTRIPLE>();
        colour = {triple.rgbtBlue, triple.rgbtGreen, triple.rgbtRed, 0};
    }
    if (file.Failed())
        return std::nullopt;
    return picture;
}

// The masks follow the first 40 bytes of the header, whether or not a longer header includes them.
bool DibPicture::ReadTable(ByteReader& file, std::size_t headerSize)
{
    for (unsigned mask = 0; mask < MaskCount(); ++mask)
        info.table[mask] = file.Read<RGBQUAD>();
    // Moves past the rest of a longer header, but not back over masks just read. With a 40-byte
    // header and masks the reader stays at 14 + 40 + 12 = 66; with a 108-byte header it goes on to
    // 122.
    file.Seek(std::max(file.Position(), sizeof(BITMAPFILEHEADER) + headerSize));

    // Above 8 bits the table is only advice for palette devices, and may be cut short.
    const unsigned limit =
        BitCount() <= 8 ? FullColourCount(BitCount()) : std::min(mostColours, file.Remaining() / sizeof(RGBQUAD));
    // Keeps the colours within info.table: an 8-bit file that claims 300 gets 256. A count of 0
    // stays 0, which means a full table up to 8 bits and none above.
    info.header.biClrUsed = std::min<unsigned>(info.header.biClrUsed, limit);
    info.header.biClrImportant = std::min<unsigned>(info.header.biClrImportant, ColourCount());
    for (RGBQUAD& colour : Colours())
        colour = file.Read<RGBQUAD>();
    return !file.Failed();
}

bool DibPicture::FindPixels(ByteReader& file, std::size_t offset)
{
    const std::optional plainSize = DibPixelBytes(Width(), Height(), BitCount());
    if (!plainSize)
        return false;
    file.Seek(offset);
    DWORD& size = info.header.biSizeImage;
    // Uncompressed data has a size fixed by its dimensions, so the file's own biSizeImage is
    // overwritten. For run-length data the field is used or, when it is 0, the rest of the file is
    // taken.
    if (info.header.biCompression != BI_RLE4 && info.header.biCompression != BI_RLE8)
        size = *plainSize;
    else if (size == 0)
        size = file.Remaining();
    pixels = file.Take(size);
    return !pixels.empty();
}

unsigned DibPicture::ColourCount() const
{
    return info.header.biClrUsed ? info.header.biClrUsed : FullColourCount(BitCount());
}

std::size_t DibPicture::InfoSize() const
{
    // Counts only the part of info in use: 8 bits with a full table give 40 + 256 * 4 = 1064
    // bytes.
    return sizeof info.header + (MaskCount() + ColourCount()) * sizeof(RGBQUAD);
}

std::span<RGBQUAD> DibPicture::Colours()
{
    return {info.table + MaskCount(), ColourCount()};
}

std::span<RGBQUAD> DibPicture::ImportantColours()
{
    return info.header.biClrImportant ? Colours().first(info.header.biClrImportant) : Colours();
}

bool DibPicture::StretchTo(HDC dc, const RECT& box, DWORD operation) const
{
    SetStretchBltMode(dc, COLORONCOLOR);
    const DWORD lines = StretchDIBits(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0, Width(),
                                      Height(), pixels.data(), Info(), DIB_RGB_COLORS, operation);
    return lines != GDI_ERROR;
}

OwnedGlobal DibPicture::ToPackedDib() const
{
    OwnedGlobal block{GlobalAlloc(GMEM_MOVEABLE, InfoSize() + pixels.size())};
    if (const LockedGlobal locked{block.get()}) {
        std::memcpy(locked.data(), &info, InfoSize());
        std::ranges::copy(pixels, locked.data() + InfoSize());
    }
    return block;
}

OwnedGlobal DibPicture::NewBmpFile() const
{
    // The room is for uncompressed rows while biCompression is copied as it stands, so a
    // run-length picture has to be expanded first, as TurnDib does.
    const std::optional pixelBytes = DibPixelBytes(Width(), Height(), BitCount());
    if (!pixelBytes)
        return {};
    const BITMAPFILEHEADER fileHeader{bmpSignature, PixelOffset() + *pixelBytes, 0, 0, PixelOffset()};
    OwnedGlobal block{GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, fileHeader.bfSize)};
    if (const LockedGlobal locked{block.get()}) {
        std::memcpy(locked.data(), &fileHeader, sizeof fileHeader);
        std::memcpy(locked.data() + sizeof fileHeader, &info, InfoSize());
    }
    return block;
}
