/*
 * Builds picture files of several formats as byte strings from sketches, in which a letter stands
 * for the colour of one pixel. The bitmap, PCX, GIF, icon and cursor files are put together byte
 * by byte from shared helpers for numbers, colour tables and padded rows; libpng, libjpeg and
 * GDI's metafile functions write the others. Indexed formats number their colours by a letter's
 * place in one palette, so tables and pixels must both be made from it. PictureFile puts such
 * bytes on disk for as long as it lives.
 */
#include "support/pictures/picture_files.h"

#include "support/canvas.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <utility>

#include <jpeglib.h>
#include <png.h>

namespace {

// A letter's place is its colour index: K is 0, W is 1, '.' is 6. The second K fills the table up
// to eight entries, a power of two as GIF needs, and no pixel uses it, since the search finds the
// first.
constexpr std::string_view palette = "KWRGBY.K";

int IndexOf(char letter)
{
    return palette.find(letter);
}

// Little-endian numbers of the given size.
std::string Numbers(int size, std::initializer_list<std::int64_t> values)
{
    // Copies the low bytes of each value as they lie in memory, which relies on a little-endian
    // machine. Higher bytes are dropped: size 2 turns 0x12345 into 45 23.
    std::string bytes;
    for (const std::int64_t value : values)
        bytes.append(reinterpret_cast<const char*>(&value), size);
    return bytes;
}

std::string Rgb(char letter)
{
    // A COLORREF keeps red in its lowest byte, so its three low bytes come out as red, green,
    // blue.
    return Numbers(3, {ColourOfLetter(letter)});
}

std::string Bgr(char letter)
{
    const std::string rgb = Rgb(letter);
    return {rgb.rbegin(), rgb.rend()};
}

std::string RgbTable(std::size_t count)
{
    std::string table;
    for (std::size_t index = 0; index < count; ++index)
        table += Rgb(palette[index % palette.size()]);
    return table;
}

std::string DibTable(int count)
{
    // Four bytes an entry, blue first and a zero last, as RGBQUAD has them. Past eight entries the
    // palette repeats.
    std::string table;
    for (int index = 0; index < count; ++index)
        table += Bgr(palette[index % palette.size()]) + '\0';
    return table;
}

std::string DibRow(const Sketch& sketch, int y, int bitCount)
{
    // Rows are padded with zeros to a multiple of four bytes: three pixels of 24 bits take 72
    // bits, so (72 + 31) / 32 * 4 = 12 bytes.
    std::string row((sketch.width * bitCount + 31) / 32 * 4, '\0');
    for (int x = 0; x < sketch.width; ++x) {
        const char letter = sketch.At(x, y);
        const COLORREF colour = ColourOfLetter(letter);
        // The leftmost pixel takes the highest bits: with 4 bits, x = 0 is shifted by 4 and x = 1
        // by 0. An index must fit its bits, or it spills into the pixel before it; a row of one
        // bit can therefore show K and W alone.
        if (bitCount <= 8)
            row[x * bitCount / 8] |= IndexOf(letter) << (8 - bitCount - x * bitCount % 8);
        else if (bitCount == 16)
            row.replace(
                x * 2, 2,
                Numbers(2, {GetRValue(colour) >> 3 << 11 | GetGValue(colour) >> 2 << 5 | GetBValue(colour) >> 3}));
        else
            row.replace(x * bitCount / 8, 3, Bgr(letter));
    }
    return row;
}

std::string InfoHeader(int width, int height, int bitCount, int compression)
{
    // Comes to 40 bytes. The zeros leave the image size and the count of colours used at their
    // defaults, so a reader takes a full table for the bit count.
    return Numbers(4, {40, width, height}) + Numbers(2, {1, bitCount}) + Numbers(4, {compression, 0, 0, 0, 0, 0});
}

std::string WithFileHeader(const std::string& info, const std::string& pixels)
{
    // The file header is 14 bytes long. Since `info` includes any colour table or masks, the
    // pixels start at 14 + info.size().
    return "BM" + Numbers(4, {14 + info.size() + pixels.size(), 0, 14 + info.size()}) + info + pixels;
}

// Greedy LZW over the eight colours of the palette.
std::string CompressGif(const std::string& letters)
{
    constexpr int rootBits = 3, clear = 1 << rootBits, lastCode = 4095;
    // Indexed by a code and the colour that follows it; holds the code of the longer string. Zero
    // can mean "none yet" because codes 0 to 7 are the single colours and new strings start at 10.
    std::vector<std::uint16_t> child((lastCode + 1) * clear);
    std::string bytes;
    int next = clear + 2, size = rootBits + 1, used = 0;
    std::uint32_t pending = 0;
    // Codes are packed from the lowest bit up, and full bytes leave at once, so fewer than eight
    // bits stay pending between calls.
    const auto emit = [&](int code) {
        pending |= code << used;
        for (used += size; used >= 8; used -= 8, pending >>= 8)
            bytes += static_cast<char>(pending);
    };

    // A reader starts with an empty table at the clear code. For KKKK the codes are then 0, 10, 0
    // and the end code 9: 10 is the KK entered after the first 0. There must be at least one
    // letter.
    emit(clear);
    int code = IndexOf(letters[0]);
    for (const char letter : std::string_view{letters}.substr(1)) {
        std::uint16_t& longer = child[code * clear + IndexOf(letter)];
        if (longer) {
            code = longer;
            continue;
        }
        emit(code);
        // The code size grows just before the first code that needs it is entered: at 16 it goes
        // from 4 bits to 5. Once 4095 is taken the table stays as it is, so codes never pass 12
        // bits.
        if (next <= lastCode) {
            size += next == 1 << size;
            longer = next++;
        }
        code = IndexOf(letter);
    }
    emit(code);
    emit(clear + 1);
    bytes += static_cast<char>(pending);

    // The data begins with the root size and is cut into blocks of at most 255 bytes, each after
    // its length; a block of length zero ends it.
    std::string blocks(1, rootBits);
    for (std::size_t start = 0; start < bytes.size(); start += 255)
        blocks += static_cast<char>(std::min<std::size_t>(255, bytes.size() - start)) + bytes.substr(start, 255);
    return blocks + '\0';
}

std::string Interlace(const Sketch& sketch)
{
    std::string letters;
    // The four passes of a GIF, as first row and step: five rows are stored in the order 0, 4, 2,
    // 1, 3.
    for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = first; y < sketch.height; y += step)
            letters += sketch.letters.substr(y * sketch.width, sketch.width);
    }
    return letters;
}

void PaintSketch(HDC dc, const Sketch& sketch)
{
    for (int y = 0; y < sketch.height; ++y) {
        for (int x = 0; x < sketch.width; ++x) {
            // Declared before the selection, so that it is destroyed after it: GDI does not delete
            // a brush that is still selected.
            const Owned<HBRUSH> brush{CreateSolidBrush(ColourOfLetter(sketch.At(x, y)))};
            const Selected selected{dc, brush.get()};
            // A '.' is not painted at all, which leaves it transparent in a metafile.
            if (sketch.At(x, y) != '.')
                PatBlt(dc, x, y, 1, 1, PATCOPY);
        }
    }
}

} // namespace

Sketch::Sketch(const char* text) : letters{text}
{
    // Slashes part the rows, which must be equally long: "KW/RG" loses one slash, so it has 2 rows
    // and 4 / 2 = 2 columns.
    height = 1 + std::erase(letters, '/');
    width = letters.size() / height;
}

std::string BmpFile(const Sketch& sketch, int bitCount, bool topDown)
{
    // Rows are stored from the bottom up unless the height in the header is negative.
    std::string pixels;
    for (int row = 0; row < sketch.height; ++row)
        pixels += DibRow(sketch, topDown ? row : sketch.height - 1 - row, bitCount);
    const std::string header = InfoHeader(sketch.width, topDown ? -sketch.height : sketch.height, bitCount,
                                          bitCount == 16 ? BI_BITFIELDS : BI_RGB);
    // Pixels of 16 bits need the three masks of the 5-6-5 layout that DibRow writes, in the place
    // where indexed pictures have their table; 24 bits need neither.
    return WithFileHeader(
        header + (bitCount == 16 ? Numbers(4, {0xF800, 0x07E0, 0x001F}) : DibTable(bitCount <= 8 ? 1 << bitCount : 0)),
        pixels);
}

std::string WithBlueTable(std::string bmp, std::uint32_t entries)
{
    // Expects a 40-byte info header. The entries go right behind it, ahead of any table already
    // there; two entries move the pixels of a 24-bit file from 54 to 62.
    constexpr std::size_t tableAt = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    auto& header = *reinterpret_cast<BITMAPFILEHEADER*>(bmp.data());
    auto& info = *reinterpret_cast<BITMAPINFOHEADER*>(bmp.data() + sizeof(BITMAPFILEHEADER));
    // Both headers are changed before the insertion, which may move the string's buffer and leave
    // these references dangling.
    info.biClrUsed = entries;
    header.bfOffBits += entries * sizeof(RGBQUAD);
    header.bfSize += entries * sizeof(RGBQUAD);
    std::string table;
    // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
    for (std::uint32_t entry = 0; entry < entries; ++entry)
        table += std::string{"\xFF\0\0\0", 4};
    return bmp.insert(tableAt, table);
}

std::string Os2BmpFile(const Sketch& sketch, int bitCount, int headerSize)
{
    std::string pixels;
    for (int row = sketch.height - 1; row >= 0; --row)
        pixels += DibRow(sketch, row, bitCount);
    const int colours = bitCount <= 8 ? 1 << bitCount : 0;
    // The short header has 16-bit sizes and is followed by colours of three bytes, without the
    // fourth that DibTable adds.
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        std::string table;
        for (int index = 0; index < colours; ++index)
            table += Bgr(palette[index % palette.size()]);
        return WithFileHeader(Numbers(4, {headerSize}) + Numbers(2, {sketch.width, sketch.height, 1, bitCount}) + table,
                              pixels);
    }
    // A longer header starts with the same fields as the 40-byte one; its own size replaces the
    // first four bytes and zeros fill the rest, 24 of them for a size of 64. The size must be at
    // least 40.
    const std::string header = InfoHeader(sketch.width, sketch.height, bitCount, BI_RGB);
    return WithFileHeader(Numbers(4, {headerSize}) + header.substr(4) + std::string(headerSize - header.size(), '\0') +
                              DibTable(colours),
                          pixels);
}

std::string RunLengthBmpFile(int width, int height, const std::string& codes)
{
    // The codes go in unchecked, so a caller can give runs that do not match the width and height.
    return WithFileHeader(InfoHeader(width, height, 8, BI_RLE8) + DibTable(256), codes);
}

std::string PcxFile(const Sketch& sketch, int bitCount, int planes)
{
    const std::size_t lineSize = DibRow(sketch, 0, bitCount).size();
    // The header fills 128 bytes. The picture's left edge is at 10 and both edges count, so three
    // columns run from 10 to 12.
    std::string file = Numbers(1, {10, 5, 1, bitCount}) +
                       Numbers(2, {10, 0, 9 + sketch.width, sketch.height - 1, 0, 0}) + RgbTable(16) +
                       Numbers(1, {0, planes}) + Numbers(2, {lineSize, 1}) + std::string(58, '\0');
    for (int y = 0; y < sketch.height; ++y) {
        for (int plane = 0; plane < planes; ++plane) {
            std::string line = DibRow(sketch, y, bitCount);
            // With several planes, each line holds one colour part of every pixel: red, then
            // green, then blue. This needs 8 bits a plane, one byte for each x.
            for (int x = 0; planes > 1 && x < sketch.width; ++x)
                line[x] = Rgb(sketch.At(x, y))[plane];
            // Every byte is written as a run of one. Without the count before it, a byte of 0xC0
            // or more would itself be read as a count.
            for (const char byte : line)
                file += {'\xC1', byte};
        }
    }
    // A single 8-bit plane has its 256 colours at the very end, after a marker byte, because the
    // header has room for just 16.
    return bitCount == 8 && planes == 1 ? file + '\x0C' + RgbTable(256) : file;
}

std::string GifFile(int width, int height, const std::vector<GifFrameSketch>& frames, std::optional<int> loops)
{
    // The low three bits hold 2, which stands for a table of 2^(2 + 1) = 8 colours; the top bit
    // says that the table is there.
    constexpr int eightColours = 0x82, interlaced = 0x40;
    std::string file =
        "GIF89a" + Numbers(2, {width, height}) + Numbers(1, {eightColours, IndexOf('Y'), 0}) + RgbTable(8);
    // A count of 0 is written too; without a value the file has no loop block at all.
    if (loops)
        file += "\x21\xFF\x0BNETSCAPE2.0\x03\x01" + Numbers(2, {*loops}) + '\0';
    for (const GifFrameSketch& frame : frames) {
        // The low bit of the flags makes '.' transparent, and the disposal sits above it: 2 gives
        // 2 << 2 | 1 = 9. The delay has one byte here, its high byte being zero, so it must stay
        // below 256.
        file += Numbers(1, {0x21, 0xF9, 4, frame.disposal << 2 | 1, frame.delay, 0, IndexOf('.'), 0, 0x2C});
        file += Numbers(2, {frame.left, frame.top, frame.pixels.width, frame.pixels.height});
        file += Numbers(1, {(frame.localColours ? eightColours : 0) | (frame.interlaced ? interlaced : 0)});
        file += RgbTable(frame.localColours ? 8 : 0) +
                CompressGif(frame.interlaced ? Interlace(frame.pixels) : frame.pixels.letters);
    }
    return file + ';';
}

std::string PngFile(const Sketch& sketch, bool withPalette)
{
    const auto rgba = [](char letter) { return Rgb(letter) + (letter == '.' ? '\0' : '\xFF'); };
    std::string colours, pixels;
    for (const char letter : palette)
        colours += rgba(letter);
    // With a palette, a pixel is one index byte; otherwise it is the four bytes of its colour,
    // copied from the same table, so both kinds show the same picture.
    for (const char letter : sketch.letters)
        withPalette ? pixels.append(1, IndexOf(letter)) : pixels.append(colours, 4 * IndexOf(letter), 4);

    png_image shape{};
    shape.version = PNG_IMAGE_VERSION;
    shape.width = sketch.width;
    shape.height = sketch.height;
    shape.format = withPalette ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGBA;
    shape.colormap_entries = palette.size();
    // The spare 1000 bytes leave room for headers and palette, which outweigh the pixels of a
    // small sketch. `size` goes in as the room and comes back as the length written.
    std::string file(pixels.size() + 1000, '\0');
    png_alloc_size_t size = file.size();
    png_image_write_to_memory(&shape, file.data(), &size, 0, pixels.data(), 0, colours.data());
    return file.substr(0, size);
}

namespace {

void AppendToFile(png_structp png, png_bytep bytes, std::size_t size)
{
    // libpng hands back the string that KeyedPngFile registered with png_set_write_fn.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), size);
}

// libpng takes the grey level of a grey image and the three colours of an RGB one.
png_color_16 KeyColour(char key)
{
    const COLORREF colour = ColourOfLetter(key);
    return {static_cast<png_byte>(IndexOf(key)), GetRValue(colour), GetGValue(colour), GetBValue(colour),
            GetRValue(colour)};
}

std::string PngRow(const Sketch& sketch, int y, int colourType)
{
    std::string row;
    for (int x = 0; x < sketch.width; ++x) {
        const char letter = sketch.At(x, y);
        // Grey is the red part, as in KeyColour, so that the key matches its pixels. Letters of
        // equal red become the same grey, and a key for one makes the others transparent as well.
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            row += static_cast<char>(IndexOf(letter));
        else if (colourType == PNG_COLOR_TYPE_GRAY)
            row += static_cast<char>(GetRValue(ColourOfLetter(letter)));
        else
            row += Rgb(letter);
    }
    return row;
}

} // namespace

std::string KeyedPngFile(const Sketch& sketch, int colourType, char key)
{
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, AppendToFile, nullptr);
    png_set_IHDR(png, info, sketch.width, sketch.height, 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    std::string opacities;
    // A paletted file has an opacity for each entry instead of one key colour; with the key K both
    // its entries become transparent.
    for (const char letter : palette) {
        const COLORREF colour = ColourOfLetter(letter);
        colours.push_back({GetRValue(colour), GetGValue(colour), GetBValue(colour)});
        opacities += letter == key ? '\0' : '\xFF';
    }
    const png_color_16 keyColour = KeyColour(key);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, colours.data(), colours.size());
        png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(opacities.data()), opacities.size(), nullptr);
    } else {
        png_set_tRNS(png, info, nullptr, 0, &keyColour);
    }
    // Writes the header, palette and transparency, which must therefore be set by now.
    png_write_info(png, info);
    for (int y = 0; y < sketch.height; ++y) {
        std::string row = PngRow(sketch, y, colourType);
        png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::string JpegFile(const Sketch& sketch)
{
    jpeg_compress_struct state{};
    jpeg_error_mgr errors{};
    // The standard handler ends the program on an error, so no call below answers a failure.
    state.err = jpeg_std_error(&errors);
    jpeg_create_compress(&state);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself, and the caller must free it.
    jpeg_mem_dest(&state, &bytes, &size);
    state.image_width = sketch.width;
    state.image_height = sketch.height;
    state.input_components = 3;
    // DibRow gives its 24-bit pixels blue first.
    state.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&state);
    // Must follow the defaults, which would choose YCbCr. Stored as RGB, the colours are neither
    // converted nor sampled more coarsely, which with quality 100 keeps them close to the sketch.
    jpeg_set_colorspace(&state, JCS_RGB);
    jpeg_set_quality(&state, 100, TRUE);
    jpeg_start_compress(&state, TRUE);
    for (int y = 0; y < sketch.height; ++y) {
        std::string row = DibRow(sketch, y, 24);
        auto* samples = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&state, &samples, 1);
    }
    jpeg_finish_compress(&state);
    jpeg_destroy_compress(&state);
    // The buffer may be replaced as it grows; `bytes` and `size` are final once the compression is
    // finished.
    const std::string file{bytes, bytes + size};
    std::free(bytes);
    return file;
}

std::string IconFile(const Sketch& sketch)
{
    constexpr int size = 16;
    // A W in the mask is a 1 bit, which keeps the screen, and the black colour there adds nothing
    // to it. Pixels outside the sketch stay so; the sketch may be at most 16 by 16.
    Sketch colours{size, size, std::string(size * size, 'K')}, mask{size, size, std::string(size * size, 'W')};
    for (int y = 0; y < sketch.height; ++y) {
        for (int x = 0; x < sketch.width; ++x) {
            if (sketch.At(x, y) != '.') {
                colours.letters[y * size + x] = sketch.At(x, y);
                mask.letters[y * size + x] = 'K';
            }
        }
    }
    // The height counts both layers, the colours and the mask below them.
    std::string picture = InfoHeader(size, 2 * size, 24, BI_RGB);
    for (const auto& [layer, bitCount] : {std::pair{colours, 24}, {mask, 1}}) {
        for (int y = size - 1; y >= 0; --y)
            picture += DibRow(layer, y, bitCount);
    }
    // The header of 6 bytes and one entry of 16 put the picture at 22.
    return Numbers(2, {0, 1, 1}) + Numbers(1, {size, size, 0, 0}) + Numbers(2, {1, 24}) +
           Numbers(4, {picture.size(), 22}) + picture;
}

std::string CursorFile(const Sketch& sketch, int x, int y)
{
    // A cursor file's header has type 2, and its entry holds the hot spot where an icon's has planes and bits.
    std::string file = IconFile(sketch);
    // The type is at byte 2. The hot spot is at 10, after the 6-byte header and the entry's four
    // bytes for width, height, colours and a reserved one.
    const std::string type = Numbers(2, {2}), hotSpot = Numbers(2, {x, y});
    file.replace(2, type.size(), type);
    file.replace(10, hotSpot.size(), hotSpot);
    return file;
}

std::optional<std::pair<DWORD, DWORD>> HotSpotOf(HCURSOR cursor)
{
    ICONINFO info{};
    if (!cursor || !GetIconInfo(cursor, &info))
        return std::nullopt;
    // GetIconInfo makes new bitmaps that the caller must delete; the colour one is null for a
    // monochrome cursor.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return std::pair{info.xHotspot, info.yHotspot};
}

std::pair<DWORD, DWORD> LoadedHotSpot(int x, int y)
{
    // CursorFile's picture is 16 pixels wide, and a cursor loaded at the system's size has its hot
    // spot stretched along: at 32 pixels, (3, 5) becomes (6, 10).
    const DWORD scale = GetSystemMetrics(SM_CXCURSOR) / 16;
    return {x * scale, y * scale};
}

std::string WmfFile(const Sketch& sketch)
{
    const HDC dc = CreateMetaFileA(nullptr);
    PaintSketch(dc, sketch);
    const Owned<HMETAFILE> metafile{CloseMetaFile(dc)};
    // The first call, without a buffer, answers the size that the second one fills.
    std::string records(GetMetaFileBitsEx(metafile.get(), 0, nullptr), '\0');
    GetMetaFileBitsEx(metafile.get(), records.size(), records.data());
    // With the screen's own resolution as units per inch, one unit is one pixel: at 96, a width of
    // 3 means 3/96 inch. The header put in front is needed because the records alone do not tell
    // the picture's size.
    const int unitsPerInch = GetDeviceCaps(WindowDC{}.get(), LOGPIXELSX);
    return Numbers(4, {0x9AC6CDD7}) + Numbers(2, {0, 0, 0, sketch.width, sketch.height, unitsPerInch, 0, 0, 0}) +
           records;
}

std::string EmfFile(const Sketch& sketch)
{
    // Without a rectangle, GDI takes the frame from what is drawn, so unpainted '.' cells at the
    // edges do not count towards the size.
    const HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    PaintSketch(dc, sketch);
    const Owned<HENHMETAFILE> metafile{CloseEnhMetaFile(dc)};
    std::string file(GetEnhMetaFileBits(metafile.get(), 0, nullptr), '\0');
    GetEnhMetaFileBits(metafile.get(), file.size(), reinterpret_cast<BYTE*>(file.data()));
    return file;
}

PictureFile::PictureFile(std::string name, const std::string& bytes) : name_{std::move(name)}
{
    // The temporary stream closes the file at the end of this statement, so it can be loaded once
    // the object exists. Binary mode keeps bytes of value 10 from gaining a carriage return.
    std::ofstream{name_, std::ios::binary} << bytes;
}

PictureFile::~PictureFile()
{
    DeleteFileA(name_.c_str());
}
