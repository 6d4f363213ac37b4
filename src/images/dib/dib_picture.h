// A checked description of a DIB whose pixels lie elsewhere: in a BMP file or in a DibHolder.
#pragma once

#include "foundation/support/byte_reader.h"
#include "foundation/support/owned.h"

#include <windows.h>

#include <optional>
#include <span>

struct DibHolder;

// The size of a complete colour table; 0 above 8 bits.
constexpr unsigned FullColourCount(unsigned bitCount)
{
    return bitCount >= 1 && bitCount <= 8 ? 1u << bitCount : 0;
}

// The bytes of uncompressed pixels; nothing for a size that is not positive or that no memory could hold.
std::optional<std::size_t> DibPixelBytes(int width, int height, unsigned bitCount);

// The header of an uncompressed bottom-up DIB with a complete colour table.
BITMAPINFOHEADER DibHeader(int width, int height, unsigned bitCount);

class DibPicture {
public:
    explicit DibPicture(const DibHolder& dib);

    // A picture that has no pixels yet, with a black colour table.
    explicit DibPicture(const BITMAPINFOHEADER& header) : info{header, {}} {}

    // Nothing unless the header makes sense and the colour table and the pixels lie inside the file.
    static std::optional<DibPicture> FromBmpFile(Bytes file);

    int Width() const { return info.header.biWidth; }
    int Height() const { return std::abs(info.header.biHeight); }
    bool IsTopDown() const { return info.header.biHeight < 0; }
    unsigned BitCount() const { return info.header.biBitCount; }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
    std::span<RGBQUAD> Colours();

    // The colours that matter to a palette.
    std::span<RGBQUAD> ImportantColours();

    bool StretchTo(HDC dc, const RECT& box, DWORD operation) const;

    // A moveable block in the form of CF_DIB; null without memory.
    OwnedGlobal ToPackedDib() const;

    // A moveable block with a BMP file of this header and colour table, whose pixels are zeros; null without memory.
    OwnedGlobal NewBmpFile() const;

    // Where the pixels begin in a file made by NewBmpFile.
    std::size_t PixelOffset() const { return sizeof(BITMAPFILEHEADER) + InfoSize(); }

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD table[3 + 256]; // with BI_BITFIELDS, three masks come before the colours
    } info{};
    Bytes pixels;

private:
    unsigned MaskCount() const { return info.header.biCompression == BI_BITFIELDS ? 3 : 0; }
    unsigned ColourCount() const;
    std::size_t InfoSize() const;
    static std::optional<DibPicture> FromInfoHeader(ByteReader& file);
    static std::optional<DibPicture> FromCoreHeader(ByteReader& file);
    bool ReadTable(ByteReader& file, std::size_t headerSize);
    bool FindPixels(ByteReader& file, std::size_t offset);
};
