/*
 * Small pictures are built as file bytes from letters, one for a pixel and a slash between rows,
 * then loaded, drawn on a canvas and read back as letters. A dot is a pixel left uncovered, a
 * question mark a colour without a letter. The clipboard and the pushed source are read after the
 * picture that supplied them is gone.
 */
#include "picture_tools.h"

#include "support/values.h"

#include <morvane/palette.h>

namespace {

struct Report final : ImageHost {
    Traits ImageTraits() override { return {.isReport = true}; }
    SIZE ImageResolution() override { return {300, 600}; }
};

// Angles are tenths of a degree, clockwise. The caller gives its picture up and gets back the
// turned one, or the same one when rotate returns null or the picture itself.
ImagePtr Turned(ImagePtr picture, int angle)
{
    if (image* turned = picture->rotate(angle); turned && turned != picture.get()) {
        picture.release();
        picture.reset(turned);
    }
    return picture;
}

} // namespace

TEST(Layouts, StretchCentreAndTileWithTransparency)
{
    for (const std::string& file : {GifFile(2, 1, {{"R."}}), PngFile("R.", false), WmfFile("R.")}) {
        const ImagePtr picture = Load(file);
        EXPECT_EQ(Drawn(picture, 4, 2), "RR../RR..");
        // The picture is 2 by 1, so it starts at (4 - 2) / 2 = 1 across and (3 - 1) / 2 = 1 down.
        EXPECT_EQ(Drawn(picture, 4, 3, ImageLayout::Centred), "..../.R../....");
        EXPECT_EQ(Drawn(picture, 5, 2, ImageLayout::Tiled), "R.R.R/R.R.R");
        // Plain tiling cuts the third copy at the edge; with the grey effect that copy is left
        // out, so five pixels hold two whole copies and an empty rest.
        EXPECT_EQ(Drawn(picture, 5, 1, ImageLayout::Tiled, ImageEffect::Grey), "?.?..");
        EXPECT_EQ(Drawn(picture, 2, 3, ImageLayout::Stretched, ImageEffect::Grey), "?./?./?.");
    }
}

TEST(Effects, ChangeEachColour)
{
    const ImagePtr red = Load(BmpFile("RR", 24));
    for (const auto& [effect, expected] : {std::pair{ImageEffect::Grey, RGB(76, 76, 76)},
                                           {ImageEffect::LightGrey, RGB(112, 112, 112)},
                                           {ImageEffect::ColourShift, RGB(234, 0, 0)}}) {
        const Canvas canvas{2, 1};
        DrawImage(red.get(), canvas.dc(), &canvas.area, effect, ImageLayout::Stretched);
        EXPECT_EQ(canvas.At(0, 0), expected);
    }
}

// On a palette display a picture of 24 bits is reduced to 256 colours of its own, whether or not it carries a table.
TEST(Palettes, ATrueColourPictureIsReducedToItsOwnColoursWithOrWithoutATable)
{
    for (const char* letters : {"RG", "RGB/YKW"}) {
        for (const std::uint32_t entries : {0u, 1u, 16u}) {
            const ImagePtr picture = Load(WithBlueTable(BmpFile(letters, 24), entries));
            ASSERT_TRUE(picture) << entries;
            WindowPalette palette{236, 236};
            picture->usepalette(&palette);
            EXPECT_EQ(Drawn(picture), letters) << entries << " entries";
        }
    }
}

TEST(Turning, WorksOnTheDecodedPictureOfEveryDepth)
{
    const char* pixels = "KWW/KKW";
    const std::string runs{"\2\0\1\1\0\0"
                           "\0\2\1\0\2\1\0\1",
                           14};
    for (const std::string& file :
         {BmpFile(pixels, 1), BmpFile(pixels, 8), BmpFile(pixels, 16), BmpFile(pixels, 24, true),
          RunLengthBmpFile(3, 2, runs), PcxFile(pixels, 8, 3), GifFile(3, 2, {{pixels}})}) {
        EXPECT_EQ(Drawn(Turned(Load(file), 900)), "KK/KW/WW");
        EXPECT_EQ(Drawn(Turned(Load(file), 2700)), "WW/WK/KK");
        // The angle counts from the picture as loaded: 900 and then 1800 ends at 1800, not at
        // 2700, and asking for 1800 once more gives null.
        const ImagePtr twice = Turned(Turned(Load(file), 900), 1800);
        EXPECT_EQ(Drawn(twice), "WKK/WWK");
        EXPECT_EQ(twice->rotation(), 1800);
        EXPECT_EQ(twice->rotate(1800), nullptr);
    }
    EXPECT_EQ(Drawn(Turned(Load(BmpFile("RG", 16)), 1800)), "GR");
    // A quarter turn would draw R/G, so a 4-bit picture is expected back unturned.
    EXPECT_EQ(Drawn(Turned(Load(BmpFile("RG", 4)), 900)), "RG");
    EXPECT_EQ(Turned(Load(RunLengthBmpFile(3, 2, runs.substr(0, 5))), 900)->rotation(), 0);
}

TEST(Reports, TakeAPixelAsASeventyFifthOfAnInchAndPrintAGifUnstepped)
{
    Report report;
    const ImagePtr picture = Load(GifFile(2, 1, {{"RG"}, {"BB"}}), 0, &report);
    // 2 * 300 / 75 = 8 across and 1 * 600 / 75 = 8 down, each axis with its own resolution.
    EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(8, 8));
    const Canvas canvas{2, 1};
    EXPECT_TRUE(picture->drawlayout(canvas.dc(), &canvas.area, ImageLayout::Stretched, canvas.dc()));
    EXPECT_EQ(canvas.Letters(), "RG");
}

TEST(Sources, ArePushedUnlessDropped)
{
    const std::string png = PngFile("RG", false);
    ASSERT_TRUE(Load(png)->pushdata());
    EXPECT_EQ(Pop(), png);
    EXPECT_FALSE(Load(png, ImageFlag::DropSource)->pushdata());
}

TEST(Monochrome, TakesTheColoursOfTheDC)
{
    const Sketch stripes{2, 7, "KWKWKWKWKWKWKW"};
    for (const std::string& file : {BmpFile("KW", 1), Os2BmpFile(stripes, 1, 12), Os2BmpFile(stripes, 1, 64)}) {
        const ImagePtr picture = Load(file);
        ASSERT_TRUE(picture) << file.size();
        const Canvas canvas{1, 1};
        SetTextColor(canvas.dc(), RGB(255, 0, 0));
        SetBkColor(canvas.dc(), RGB(0, 0, 255));
        picture->setmonocolours(canvas.dc());
        // Black pixels take the DC's text colour and white ones its background colour. The 1 by 1
        // canvas only supplies those colours.
        EXPECT_EQ(Drawn(picture, 2, 1), "RB") << file.size();
    }
}

TEST(Clipboard, GetsTheDecodedPicture)
{
    for (const std::string& file :
         {BmpFile("RG/BW", 24), GifFile(2, 2, {{"RG/BW"}}), PcxFile("RG/BW", 8, 1), PngFile("RG/BW", false)}) {
        Load(file)->copytoclipboard(nullptr);
        ASSERT_TRUE(OpenClipboard(nullptr));
        {
            const LockedGlobal dib{GetClipboardData(CF_DIB)};
            ASSERT_TRUE(dib);
            const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
            const Canvas canvas{2, 2};
            // The pixels follow the colour table, so their start depends on biClrUsed: 0 at 24
            // bits puts them right after the header, while a picture with a palette must give its
            // count there.
            SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 0, 2, info->bmiColors + info->bmiHeader.biClrUsed, info,
                              DIB_RGB_COLORS);
            EXPECT_EQ(canvas.Letters(), "RG/BW");
        }
        // This frees the clipboard's memory, so the block above ends the lock on it first.
        EmptyClipboard();
        CloseClipboard();
    }
}
