// Makes small picture files of each format. A picture is written in the letters of Canvas, '.' being transparent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

struct Sketch {
    Sketch(const char* letters);
    Sketch(int width, int height, std::string letters) : width{width}, height{height}, letters{std::move(letters)} {}

    char At(int x, int y) const { return letters[y * width + x]; }

    int width = 0;
    int height = 0;
    std::string letters;
};

struct GifFrameSketch {
    Sketch pixels;
    int left = 0;
    int top = 0;
    int delay = 0;
    int disposal = 0;
    bool localColours = false;
    bool interlaced = false;
};

// With 1 bit, black and white only. With 16 bits the masks are 5-6-5.
std::string BmpFile(const Sketch& sketch, int bitCount, bool topDown = false);
// The same BMP with a colour table of blue entries after its header, which a picture of 24 bits needs not and may
// carry.
std::string WithBlueTable(std::string bmp, std::uint32_t entries);
// A BMP with the 12-byte header of OS/2 1.x (and 3-byte colours), or the 64-byte one of OS/2 2.x.
std::string Os2BmpFile(const Sketch& sketch, int bitCount, int headerSize);
std::string RunLengthBmpFile(int width, int height, const std::string& codes);
std::string PcxFile(const Sketch& sketch, int bitCount, int planes);
std::string GifFile(int width, int height, const std::vector<GifFrameSketch>& frames, std::optional<int> loops = {});

// With a palette, transparency is a tRNS chunk.
std::string PngFile(const Sketch& sketch, bool withPalette);
// An 8-bit PNG of colour type 0 (grey: black and white only), 2 (RGB) or 3 (palette) whose tRNS chunk makes the
// colour of the letter `key` transparent.
std::string KeyedPngFile(const Sketch& sketch, int colourType, char key);
std::string JpegFile(const Sketch& sketch);

// The sketch is at most 16 pixels each way, and is placed in the corner of an icon of that size.
std::string IconFile(const Sketch& sketch);
// The same picture as a cursor whose hot spot is at (x, y).
std::string CursorFile(const Sketch& sketch, int x, int y);
// The hot spot of a loaded cursor; none when the handle is no cursor.
std::optional<std::pair<DWORD, DWORD>> HotSpotOf(HCURSOR cursor);
// Where the hot spot (x, y) of a CursorFile lies once loaded: the system stretches a cursor from a file to its
// standard size, and the hot spot with it.
std::pair<DWORD, DWORD> LoadedHotSpot(int x, int y);

// One rectangle for each pixel.
std::string WmfFile(const Sketch& sketch);
std::string EmfFile(const Sketch& sketch);

// A picture file in the current folder, deleted when this goes.
class PictureFile {
public:
    PictureFile(std::string name, const std::string& bytes);
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile();

    const std::string& name() const { return name_; }

private:
    std::string name_;
};
