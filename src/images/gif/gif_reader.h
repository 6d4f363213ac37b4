// Parses a GIF file into the items that an animation steps through.
#pragma once

#include "foundation/support/byte_reader.h"
#include "images/dib/dib_holder.h"

#include <optional>
#include <variant>
#include <vector>

// How a frame is shown. It comes from the last graphic control extension before the frame.
struct GifControl {
    enum Disposal : std::uint8_t { Unspecified, Keep, RestoreBackground, RestorePrevious };

    std::uint16_t delay = 0; // hundredths of a second
    bool transparent = false;
    std::uint8_t transparentIndex = 0;
    Disposal disposal = Unspecified;
};

struct GifFrame : GifControl {
    DibHolder dib; // 8 bits, of the size of the whole picture
};

// Asks for the frames to be played again.
struct GifLoopItem {
    std::optional<std::uint16_t> count; // 0 is for ever
};

using GifItem = std::variant<GifFrame, GifLoopItem>;

struct GifFile {
    int width = 0;
    int height = 0;
    Bytes globalColours; // red-green-blue triples, inside the parsed bytes
    bool hasLocalTables = false;
    unsigned frameCount = 0;
    std::vector<GifItem> items;
};

// Nothing for a damaged file or one without frames. Lack of memory also sets ERRORCODE 8.
std::optional<GifFile> ReadGif(Bytes bytes);
