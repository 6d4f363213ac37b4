/*
 * Feeds cut and altered picture files to the loader and puts whatever still loads through the
 * picture operations. Damage makes the variants and UseInEveryWay exercises them; neither checks a
 * result, so a crash or a hang is what gives a fault away. A separate test names sizes that must
 * be refused outright.
 */
#include "picture_tools.h"

#include "support/values.h"

#include <random>

namespace {

constexpr int mutationsPerFile = 150;

// A changed size field can ask for a picture that is valid but takes long to work on.
constexpr std::int64_t mostPixels = 1 << 16;

void UseInEveryWay(ImagePtr picture, const Canvas& canvas)
{
    // Widening the width first keeps the product from overflowing 32 bits, and abs covers a
    // negative one.
    if (!picture || std::abs(std::int64_t{picture->width} * picture->height) > mostPixels)
        return;
    if (picture->pushdata())
        Pop();
    picture->setmonocolours(canvas.dc());
    DrawImage(picture.get(), canvas.dc(), &canvas.area, ImageEffect::Plain, ImageLayout::Tiled);
    DrawImage(picture.get(), canvas.dc(), &canvas.area, ImageEffect::Grey, ImageLayout::Stretched);
    if (ImageHandle handle{}; picture->gethandle(&handle) && handle.kind == ImageHandle::Bitmap)
        DeleteObject(handle.handle);
    // Null or the same object leaves ImagePtr in charge; for another object the pointer is let go
    // and the result released by hand.
    if (image* turned = picture->rotate(900); turned && turned != picture.get()) {
        picture.release();
        RefRelease(turned);
    }
}

// Only the first `changeable` bytes are changed.
void Damage(const std::string& file, std::size_t changeable)
{
    const Canvas canvas{4, 4};
    // Tries each proper prefix, from the empty file to one byte short.
    for (std::size_t size = 0; size < file.size(); ++size)
        UseInEveryWay(Load(file.substr(0, size)), canvas);

    // Seeding with the file's size repeats the same damage on every run, so a failure can be
    // reproduced.
    std::minstd_rand random{static_cast<unsigned>(file.size())};
    for (int round = 0; round < mutationsPerFile; ++round) {
        std::string changed = file;
        for (int count = 1 + random() % 3; count > 0; --count)
            changed[random() % std::min(changeable, file.size())] = "\x00\x01\x02\x08\x7F\x80\xFF"[random() % 7];
        UseInEveryWay(Load(changed), canvas);
    }
}

} // namespace

TEST(DamagedFiles, GiveAPictureOrNothing)
{
    const char* pixels = "RG.B/Y.KW/RRRR";
    const std::vector<GifFrameSketch> frames{{.pixels = pixels, .disposal = 1},
                                             {.pixels = "R.", .top = 1, .localColours = true}};
    for (const std::string& file :
         {BmpFile("KW/WK", 1), BmpFile(pixels, 4), BmpFile(pixels, 16), BmpFile(pixels, 24), Os2BmpFile(pixels, 8, 12),
          Os2BmpFile(pixels, 24, 12), RunLengthBmpFile(3, 2, {"\2\0\1\1\0\0\0\3\1\2\3\0\0\1", 14}),
          PcxFile(pixels, 4, 1), PcxFile(pixels, 8, 1), PcxFile(pixels, 8, 3), GifFile(4, 3, frames, 0),
          PngFile(pixels, true)})
        Damage(file, 200);
    Damage(JpegFile(pixels), 400);

    // The records of a metafile are the system's to check.
    Damage(WmfFile("R."), 32);
    Damage(EmfFile("RG"), 52);
}

TEST(DamagedFiles, SizesThatOverflowAreRefused)
{
    std::string pcx = PcxFile("RG", 8, 3);
    // Sets the window's corners to 0, 0 and 32767, 32767: 32768 x 32768 pixels in three planes
    // need 3,221,225,472 bytes, more than a signed 32-bit size holds.
    pcx.replace(4, 8, "\0\0\0\0\xFF\x7F\xFF\x7F", 8);
    EXPECT_FALSE(Load(pcx));
    EXPECT_FALSE(Load(GifFile(0xFFFF, 0xFFFF, {{"R"}})));
    // Two pixels starting at column 2 end at column 4, outside a screen 3 wide.
    EXPECT_FALSE(Load(GifFile(3, 1, {{.pixels = "RG", .left = 2}})));
}
