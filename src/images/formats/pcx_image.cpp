/*
 * Decodes run-length-encoded PCX pictures into DIBs. decode takes the picture's size from the
 * header and picks one of three converters by the number of planes and the bits per pixel. Each
 * converter creates the holder's DIB, sets its colours where it has a table, and then lets
 * ConvertRows pull unpacked lines from a PcxRleReader and turn them into rows pixel by pixel. The
 * DIB must exist before ConvertRows runs, which writes straight into its rows.
 */
#include "images/formats/dib_image.h"
#include "images/formats/formats.h"

#include <algorithm>

namespace {

struct PcxHeader {
    std::uint8_t maker, version, encoding, bitsPerPixel;
    std::uint16_t xMin, yMin, xMax, yMax;
    std::uint16_t xResolution, yResolution;
    std::uint8_t colours[16 * 3];
    std::uint8_t reserved, planes;
    std::uint16_t bytesPerLine, paletteInformation;
    std::uint8_t filler[58];

    // Each plane's line takes an even number of bytes: a bytesPerLine of 33 gives 34, and 34 stays
    // 34.
    std::size_t PlaneSize() const { return bytesPerLine + bytesPerLine % 2; }
};
// The header is read as raw bytes, so the struct must match the file's layout with no padding.
static_assert(sizeof(PcxHeader) == 128 && offsetof(PcxHeader, planes) == 65);

constexpr std::uint8_t runLengthEncoding = 1;
constexpr std::uint8_t runMark = 0xC0;
constexpr std::uint16_t hasTrailingTable = 1;
constexpr std::uint8_t trailingTableMark = 0x0C;
constexpr std::size_t trailingColours = 256;

// Runs may continue from one line into the next.
class PcxRleReader {
public:
    explicit PcxRleReader(Bytes body) : body{body} {}

    // Fills the whole line or answers false when the data runs out. A run longer than the line
    // leaves its rest in runLength: with 10 bytes wanted and a run of 12, the next call starts
    // with the 2 left over.
    bool ReadLine(std::span<std::uint8_t> line)
    {
        while (!line.empty()) {
            // A marked byte may hold a count of zero. Nothing is then written, and the loop reads
            // the next run.
            if (runLength == 0 && !ReadRun())
                return false;
            const std::size_t count = std::min(runLength, line.size());
            std::fill_n(line.begin(), count, runValue);
            line = line.subspan(count);
            runLength -= count;
        }
        return true;
    }

private:
    bool ReadRun()
    {
        // With both top bits set, the low six bits are a count and the value follows: 0xC5 0x07
        // gives five 7s. A byte below 0xC0 stands for itself once.
        runValue = body.Read<std::uint8_t>();
        runLength = 1;
        if ((runValue & runMark) == runMark) {
            runLength = runValue & ~runMark;
            runValue = body.Read<std::uint8_t>();
        }
        return !body.Failed();
    }

    ByteReader body;
    std::size_t runLength = 0;
    std::uint8_t runValue = 0;
};

class PcxImage : public BitmapImage {
public:
    explicit PcxImage(std::uint16_t flags) : BitmapImage{flags} { setext(".pcx"); }

    static image* LoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                 graphictarget*)
    {
        const std::optional header = ReadAt<PcxHeader>(BytesAt(data, size), 0);
        // The size test must come first, because header is empty when the data is too short for
        // one. Data that ends with the header has no pixels and is refused too.
        if (size <= sizeof(PcxHeader) || (header->version != 2 && header->version != 5))
            return nullptr;
        return LoadAs<PcxImage>(window, BytesAt(data, size), flags);
    }

    bool decode(Bytes bytes, bool forReport) override;

private:
    bool ConvertSixteenColours(const PcxHeader& header, Bytes body);
    bool ConvertIndexed(const PcxHeader& header, Bytes body);
    bool ConvertTrueColour(const PcxHeader& header, Bytes body);

    // Calls convert(line, row, x) for each pixel, from the top row down.
    bool ConvertRows(const PcxHeader& header, Bytes body, auto convert)
    {
        // A plane's line must have room for the whole width, or convert would read beyond it: 34
        // bytes serve 34 pixels of 8 bits or 68 of 4. decode lets only these two depths through,
        // so the divisor is never zero.
        if (header.PlaneSize() * 8 / header.bitsPerPixel < static_cast<std::size_t>(width))
            return false;
        PcxRleReader reader{body};
        // One line holds all the planes of a row, one after the other.
        std::vector<std::uint8_t> line(header.PlaneSize() * header.planes);
        for (int y = 0; y < height; ++y) {
            if (!reader.ReadLine(line))
                return false;
            std::uint8_t* row = DIB_RowPointer(&holder, y);
            for (int x = 0; x < width; ++x)
                convert(line.data(), row, x);
        }
        return true;
    }
};

bool PcxImage::decode(Bytes bytes, bool)
{
    ByteReader file{bytes};
    const auto header = file.Read<PcxHeader>();
    if (header.encoding != runLengthEncoding)
        return false;
    // Both corners belong to the picture, hence the 1: xMin 0 and xMax 639 make 640 pixels.
    width = header.xMax - header.xMin + 1;
    height = header.yMax - header.yMin + 1;

    if (header.planes == 1 && header.bitsPerPixel == 4)
        return ConvertSixteenColours(header, file.Rest());
    if (header.bitsPerPixel != 8)
        return false;
    if (header.planes == 1)
        return ConvertIndexed(header, file.Rest());
    return (header.planes == 3 || header.planes == 4) && ConvertTrueColour(header, file.Rest());
}

bool PcxImage::ConvertSixteenColours(const PcxHeader& header, Bytes body)
{
    if (!DIB_Create8(&holder, width, height))
        return false;
    DIB_SetColourTable(&holder, header.colours, std::size(header.colours) / 3);
    return ConvertRows(header, body, [](const std::uint8_t* line, std::uint8_t* row, int x) {
        // Two pixels share a byte, the left one in the high half: 0x3A gives 3 at an even x and 10
        // at the next.
        row[x] = x % 2 == 0 ? line[x / 2] >> 4 : line[x / 2] & 0x0F;
    });
}

bool PcxImage::ConvertIndexed(const PcxHeader& header, Bytes body)
{
    Bytes table;
    if (header.paletteInformation == hasTrailingTable) {
        // The table stands at the very end of the data: one mark byte and 256 colours of 3 bytes,
        // 769 in all.
        constexpr std::size_t trailerSize = 1 + 3 * trailingColours;
        if (body.size() < trailerSize || body.last(trailerSize).front() != trailingTableMark)
            return false;
        table = body.last(trailerSize - 1);
        // Cut off, so that the run-length reader cannot take the table for pixels.
        body = body.first(body.size() - trailerSize);
    }
    if (!DIB_Create8(&holder, width, height))
        return false;
    // Empty only when the header announces no table; one that is announced but not found has
    // already failed above.
    if (table.empty())
        DIB_MakeGreyPalette(&holder);
    else
        DIB_SetColourTable(&holder, table.data(), trailingColours);
    return ConvertRows(header, body, [](const std::uint8_t* line, std::uint8_t* row, int x) { row[x] = line[x]; });
}

bool PcxImage::ConvertTrueColour(const PcxHeader& header, Bytes body)
{
    return DIB_Create(&holder, width, height, 32) &&
           ConvertRows(header, body, [&](const std::uint8_t* line, std::uint8_t* row, int x) {
               // Planes come as red, green, blue, while RGBQUAD begins with blue. A fourth plane
               // goes to the reserved byte, which is 0 when there are three. With a PlaneSize of
               // 34, the green of x 5 is byte 39 of the line.
               const auto plane = [&](int index) -> BYTE {
                   return index < header.planes ? line[index * header.PlaneSize() + x] : 0;
               };
               reinterpret_cast<RGBQUAD*>(row)[x] = {plane(2), plane(1), plane(0), plane(3)};
           });
}

} // namespace

void PcxRegister(graphicfilterlist& list)
{
    list.addfilter(".PCX", LoadByNameKeepingSource<PcxImage::LoadFromMemory>, PcxImage::LoadFromMemory);
}
