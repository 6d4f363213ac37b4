/*
 * Walks the blocks of a GIF in file order and gathers frames and loop requests as items. A graphic
 * control extension only updates the pending `control`, which a later image block copies into its
 * frame, so the order of blocks decides how a frame is shown. Frames are decoded into 8-bit DIBs
 * of the full picture size. The position in `file` is shared with the LZW decoder, so a handler
 * that succeeds has to leave it at the start of the next block.
 */
#include "images/gif/gif_reader.h"

#include "images/gif/lzw_decoder.h"

#include <algorithm>
#include <memory>

namespace {

enum Block : std::uint8_t { Extension = 0x21, Image = 0x2C, Trailer = 0x3B };
enum Label : std::uint8_t { GraphicControl = 0xF9, Application = 0xFF };

constexpr std::uint8_t hasColourTable = 0x80;
constexpr std::uint8_t isInterlaced = 0x40;
constexpr std::uint8_t tableSizeBits = 0x07;
constexpr std::uint8_t loopCountBlock = 1;
constexpr std::string_view loopApplication = "NETSCAPE2.0";

struct [[gnu::packed]] ScreenDescriptor {
    char signature[6];
    std::uint16_t width, height;
    std::uint8_t packed, background, aspect;
};

struct [[gnu::packed]] ImageDescriptor {
    std::uint16_t left, top, width, height;
    std::uint8_t packed;
};

struct [[gnu::packed]] ControlExtension {
    std::uint8_t blockSize, packed;
    std::uint16_t delay;
    std::uint8_t transparentIndex;
};

struct RowPass {
    unsigned first, step;
};
constexpr RowPass plainPasses[] = {{0, 1}};
// Rows in the order in which an interlaced image stores them. For a height of 10 the passes give
// rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9, so each row is filled once.
constexpr RowPass interlacedPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

class GifReader {
public:
    explicit GifReader(Bytes bytes) : file{bytes} {}

    std::optional<GifFile> Read();

private:
    Bytes ReadColourTable(std::uint8_t packed);
    Bytes ReadSubBlock() { return file.Take(file.Read<std::uint8_t>()); }
    void SkipSubBlocks();
    void ReadExtension();
    void ReadControl();
    void ReadApplication();
    bool ReadFrame();
    bool DecodePixels(GifFrame& frame, const ImageDescriptor& place);

    ByteReader file;
    GifFile result;
    GifControl control;
    std::uint8_t background = 0;
};

std::optional<GifFile> GifReader::Read()
{
    const auto screen = file.Read<ScreenDescriptor>();
    result.width = screen.width;
    result.height = screen.height;
    result.globalColours = ReadColourTable(screen.packed);
    background = screen.background;

    for (auto block = file.Read<Block>(); block != Trailer; block = file.Read<Block>()) {
        if (block == Extension)
            ReadExtension();
        else if (block != Image || !ReadFrame())
            return std::nullopt;
    }
    return result.frameCount > 0 ? std::optional{std::move(result)} : std::nullopt;
}

Bytes GifReader::ReadColourTable(std::uint8_t packed)
{
    // The low three bits give the number of colours as a power of two: 0 means 2 colours in 6
    // bytes, 7 means 256 colours in 768 bytes. Without the flag no bytes are consumed.
    return packed & hasColourTable ? file.Take(3 * (2 << (packed & tableSizeBits))) : Bytes{};
}

void GifReader::SkipSubBlocks()
{
    while (!ReadSubBlock().empty())
        continue;
}

void GifReader::ReadExtension()
{
    switch (file.Read<Label>()) {
    case GraphicControl: return ReadControl();
    case Application: return ReadApplication();
    default: return SkipSubBlocks();
    }
}

void GifReader::ReadControl()
{
    const auto extension = file.Read<ControlExtension>();
    control.delay = extension.delay;
    // The mask keeps the value from 0 to 3, which are the four enumerators of Disposal.
    control.disposal = static_cast<GifControl::Disposal>((extension.packed >> 2) & 3);
    control.transparent = extension.packed & 1;
    if (control.transparent)
        control.transparentIndex = extension.transparentIndex;
    // The fixed part does not include the empty sub-block that closes the extension, so it is
    // consumed here.
    SkipSubBlocks();
}

void GifReader::ReadApplication()
{
    file.Skip(1);
    if (!std::ranges::equal(file.Take(loopApplication.size()), loopApplication))
        return SkipSubBlocks();
    GifLoopItem loop;
    for (Bytes data = ReadSubBlock(); !data.empty(); data = ReadSubBlock()) {
        // The count follows the leading 1 as two bytes. If no sub-block has this form, the loop
        // item is still added, with an empty count.
        if (data.size() == 3 && data[0] == loopCountBlock)
            loop.count = ReadAt<std::uint16_t>(data, 1);
    }
    result.items.emplace_back(loop);
}

bool GifReader::ReadFrame()
{
    const auto place = file.Read<ImageDescriptor>();
    const Bytes localColours = ReadColourTable(place.packed);
    const Bytes colours = localColours.empty() ? result.globalColours : localColours;
    // The sums are made as int, so two 16-bit values cannot wrap: 65535 + 65535 stays 131070 and
    // is refused. DecodePixels relies on this check, because it writes rows at these offsets
    // without a test of its own.
    if (file.Failed() || colours.empty() || place.left + place.width > result.width ||
        place.top + place.height > result.height)
        return false;

    GifFrame frame{control, {}};
    if (!DIB_Create8(&frame.dib, result.width, result.height))
        return false;
    DIB_SetColourTable(&frame.dib, colours.data(), colours.size() / 3);
    const bool padded = (place.width != result.width || place.height != result.height) && !result.globalColours.empty();
    // The image block covers only part of the picture, so the rest must hold a defined index
    // before the pixels are decoded over it.
    if (padded)
        std::fill_n(frame.dib.bits.get(), frame.dib.Header()->biSizeImage, background);
    if (!DecodePixels(frame, place))
        return false;
    if (padded && background == frame.transparentIndex)
        frame.transparent = true;

    result.hasLocalTables |= !localColours.empty();
    ++result.frameCount;
    result.items.emplace_back(std::move(frame));
    return true;
}

// A frame in which the transparent colour never occurs becomes opaque.
bool GifReader::DecodePixels(GifFrame& frame, const ImageDescriptor& place)
{
    const auto codeSize = file.Read<std::uint8_t>();
    if (!GifLzwDecoder::IsValidCodeSize(codeSize))
        return false;
    // The decoder holds about 16 KB of tables, which are kept off the stack this way.
    const auto decoder = std::make_unique<GifLzwDecoder>(file, codeSize);
    bool seen = false;
    for (const auto [first, step] :
         place.packed& isInterlaced ? std::span<const RowPass>{interlacedPasses} : plainPasses) {
        for (unsigned y = first; y < place.height; y += step) {
            const std::span row{DIB_RowPointer(&frame.dib, place.top + y) + place.left, place.width};
            if (!decoder->Fill(row))
                return false;
            seen = seen || (frame.transparent && std::ranges::find(row, frame.transparentIndex) != row.end());
        }
    }
    frame.transparent = seen;
    // The last pixel can be reached before the sub-blocks end. The rest, up to the empty one, must
    // go, or Read would take pixel data for a block type.
    SkipSubBlocks();
    return !file.Failed();
}

} // namespace

std::optional<GifFile> ReadGif(Bytes bytes)
{
    return GifReader{bytes}.Read();
}
