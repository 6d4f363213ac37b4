/*
 * Checks that pictures of each sampled format come out with the expected pixels, and how names are
 * resolved to files, built-in pictures and icons. The builders produce file bytes from letter
 * sketches, which are loaded from memory or through a temporary file, drawn, and read back as
 * letters. For OS/2 bitmaps the system's own drawing serves as a second reference. The tests that
 * go through a file share the process's current directory, which LoadThroughFile changes.
 */
#include "picture_tools.h"

#include <morvane/resources.h>

#include <fstream>
#include <random>

namespace {

// The name matters only for the pass through a file and in failure messages; the pass from memory
// sees the bytes alone.
struct Sample {
    const char* name;
    std::string file;
    const char* pixels;
};

std::vector<Sample> Samples()
{
    const char* opaque = "RGB/YKW";
    const char* holed = "R.B/YK.";
    // A one-bit file can hold just two colours, hence its own sketch. The inset GIF's frame covers
    // columns 1 and 2 of the last row, and the seven pixels outside it are expected in yellow. The
    // name page.tmp does not tell that its content is a metafile.
    return {
        {"one.bmp", BmpFile("KWW/WKK", 1), "KWW/WKK"},
        {"four.bmp", BmpFile(opaque, 4), opaque},
        {"eight.BMP", BmpFile(opaque, 8), opaque},
        {"masks.bmp", BmpFile(opaque, 16), opaque},
        {"top-down.bmp", BmpFile(opaque, 24, true), opaque},
        {"deep.bmp", BmpFile(opaque, 32), opaque},
        {"four.pcx", PcxFile(opaque, 4, 1), opaque},
        {"eight.pcx", PcxFile(opaque, 8, 1), opaque},
        {"planes.pcx", PcxFile(opaque, 8, 3), opaque},
        {"holed.gif", GifFile(3, 2, {{holed}}), holed},
        {"inset.gif", GifFile(3, 3, {{.pixels = "RG", .left = 1, .top = 2}}), "YYY/YYY/YRG"},
        {"interlaced.gif", GifFile(1, 6, {{.pixels = "R/G/B/Y/K/W", .interlaced = true}}), "R/G/B/Y/K/W"},
        {"alpha.png", PngFile(holed, false), holed},
        {"palette.png", PngFile(holed, true), holed},
        {"clear.png", PngFile("../..", false), "../.."},
        {"dot.jpeg", JpegFile("R"), "R"},
        {"holed.wmf", WmfFile(holed), holed},
        {"page.tmp", WmfFile(opaque), opaque},
    };
}

ImagePtr LoadNamed(const char* name, std::uint16_t flags = 0)
{
    return ImagePtr{graphicfilterlist::Create().loadimage(nullptr, FileModule, name, flags, nullptr)};
}

// The file is gone by the time the picture is returned, so whatever the caller draws has to work
// without it.
ImagePtr LoadThroughFile(const char* name, const std::string& bytes, std::uint16_t flags = 0)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // The directory is not restored: later relative names resolve in the temporary folder, and the
    // test that writes resized.ico again relies on it.
    SetCurrentDirectoryA(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load reads it.
    std::ofstream{name, std::ios::binary} << bytes;
    const ImagePtr picture = LoadNamed(name, flags);
    DeleteFileA(name);
    return picture;
}

} // namespace

TEST(Formats, EachPaintsItsPixelsFromMemoryAndFromAFile)
{
    for (const Sample& sample : Samples()) {
        EXPECT_EQ(Drawn(Load(sample.file)), sample.pixels) << sample.name;
        EXPECT_EQ(Drawn(LoadThroughFile(sample.name, sample.file, ImageFlag::DropSource)), sample.pixels)
            << sample.name;
    }
}

TEST(Formats, AnEnhancedMetafileScalesToItsBox)
{
    // The first 100 letters fill the upper five rows with red, the other 100 the lower five with
    // blue.
    const ImagePtr picture = Load(EmfFile(Sketch{20, 10, std::string(100, 'R') + std::string(100, 'B')}));
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(20, 10));
    const Canvas canvas{60, 60};
    DrawImage(picture.get(), canvas.dc(), &canvas.area, ImageEffect::Plain, ImageLayout::Stretched);
    // Ten rows stretched to 60 take six pixels each, so the colours meet at y = 30; both samples
    // lie 20 pixels away from that edge.
    EXPECT_EQ(canvas.At(30, 10), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(30, 50), RGB(0, 0, 255));
}

// A tRNS chunk fills the alpha bytes, but only a PNG with an alpha channel is drawn blended.
TEST(Formats, APngWithoutAnAlphaChannelIsOpaqueWhateverItsTransparencyChunk)
{
    // If the chunk were applied, RG/BY keyed on G would show a hole in place of the G; the full
    // sketch is expected instead. The RGBA case is the contrast, with a real hole and isopaque
    // giving 0.
    const struct {
        const char* what;
        std::string file;
        const char* pixels;
        int opaque;
    } cases[] = {
        {"grey", KeyedPngFile("KW/WK", 0, 'W'), "KW/WK", 1},
        {"RGB", KeyedPngFile("RG/BY", 2, 'G'), "RG/BY", 1},
        {"palette", KeyedPngFile("RG/BY", 3, 'G'), "RG/BY", 1},
        {"RGBA", PngFile("R./BY", false), "R./BY", 0},
    };
    for (const auto& [what, file, pixels, opaque] : cases) {
        const ImagePtr picture = Load(file);
        if (!picture) {
            ADD_FAILURE() << what << ": not loaded";
            continue;
        }
        EXPECT_EQ(picture->isopaque(), opaque) << what;
        EXPECT_EQ(Drawn(picture), pixels) << what;
    }
}

namespace {

// What the system itself draws of a BMP file, given its header and pixels as they stand.
std::string DrawnBySystem(const std::string& file, int width, int height)
{
    // The info header starts right after the file header. A 12-byte core header can pass through
    // the same pointer, because GDI tells the kinds apart by the size in the first field.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + sizeof(BITMAPFILEHEADER));
    const auto* fileHeader = reinterpret_cast<const BITMAPFILEHEADER*>(file.data());
    const Canvas canvas{width, height};
    const int lines = StretchDIBits(canvas.dc(), 0, 0, width, height, 0, 0, width, height,
                                    file.data() + fileHeader->bfOffBits, info, DIB_RGB_COLORS, SRCCOPY);
    // StretchDIBits returns the number of lines it copied, so a refusal or a partial copy becomes
    // a word that cannot match a sketch.
    return lines == height ? canvas.Letters() : "refused";
}

} // namespace

TEST(Formats, AnOs2BitmapShowsWhatTheSystemShows)
{
    // The width of 3 makes rows need padding to four bytes: at 24 bits, 9 bytes of pixels take 12.
    const Sketch colours{3, 6, "RGBYKWKWYBGRRRRGGG"};
    const Sketch blackAndWhite{3, 8, "KWWWKKKWKWKWWWWKKKKWKWKW"};
    for (const int headerSize : {12, 64}) {
        for (const int bitCount : {1, 4, 8, 24}) {
            const Sketch& sketch = bitCount == 1 ? blackAndWhite : colours;
            const std::string file = Os2BmpFile(sketch, bitCount, headerSize);
            const std::string shown = Drawn(Load(file));
            // Passing the drawn text through a Sketch removes the slashes between rows, which
            // sketch.letters does not have.
            EXPECT_EQ(Sketch{shown.c_str()}.letters, sketch.letters) << headerSize << " bytes, " << bitCount << " bits";
            EXPECT_EQ(Sketch{shown.c_str()}.letters, Sketch{DrawnBySystem(file, 3, sketch.height).c_str()}.letters)
                << headerSize << " bytes, " << bitCount << " bits";
        }
    }
    const std::string core = Os2BmpFile(colours, 8, 12);
    // The table starts at 26 and the pixels at 26 + 768 = 794. The cuts leave 791 bytes, without
    // the last colour; 794, without any pixels; and all but the final byte.
    const std::size_t table = 14 + 12, pixels = table + 3 * 256;
    for (const std::size_t size : {table + 3 * 255, pixels, core.size() - 1})
        EXPECT_FALSE(Load(core.substr(0, size))) << size;
    std::string shortHeader = Os2BmpFile(colours, 24, 64);
    // Offset 14 is the low byte of the info header's size, so the header now claims 16 bytes where
    // 64 were written.
    shortHeader[14] = 16;
    EXPECT_FALSE(Load(shortHeader));
}

TEST(Formats, AJpegKeepsItsRowsInOrder)
{
    // JPEG works in blocks of 8 x 8, so the change of colour after eight rows falls on a block
    // border.
    const std::string pixels = Drawn(Load(JpegFile(Sketch{1, 16, std::string(8, 'W') + std::string(8, 'B')})));
    EXPECT_EQ(pixels, "W/W/W/W/W/W/W/W/B/B/B/B/B/B/B/B");
}

TEST(Formats, AGifOutgrowsItsCodeTable)
{
    // GIF codes have at most 12 bits, which limits the table to 4096 entries. Noise of six colours
    // carries about 2.58 bits a pixel, so 30,000 pixels need some 6,460 codes, enough to fill the
    // table. The fixed seed keeps the noise the same in every run.
    std::minstd_rand random{7};
    Sketch noise{200, 150, {}};
    while (std::ssize(noise.letters) < noise.width * noise.height)
        noise.letters += "RGBYKW"[random() % 6];
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings of 30,000 letters.
    EXPECT_TRUE(Sketch{Drawn(Load(GifFile(200, 150, {{noise}}))).c_str()}.letters == noise.letters);
}

TEST(Names, TheDiskComesFirstUnlessTheNameHasATilde)
{
    // Without a file written first, the name gives RG/BW; a YY/YY file of that name then replaces
    // it. The third load does have a file called ~logo.bmp on the disk, and RG/BW shows that it
    // was passed over.
    EXPECT_EQ(Drawn(LoadNamed("logo.bmp")), "RG/BW");
    EXPECT_EQ(Drawn(LoadThroughFile("logo.bmp", BmpFile("YY/YY", 8))), "YY/YY");
    EXPECT_EQ(Drawn(LoadThroughFile("~logo.bmp", BmpFile("YY/YY", 8))), "RG/BW");
    for (const char* unknown : {"", "logo", "missing.bmp", "c:\\dir.old\\logo", "!IMAGE:0", "missing.ico"})
        EXPECT_FALSE(LoadNamed(unknown)) << unknown;
}

// A size that the icon's file could not give a moment ago is read again when it is asked again.
TEST(Names, AnIconIsReadAgainForASizeItsFileCouldNotGive)
{
    const std::string file = IconFile("RG/BY");
    const ImagePtr icon = LoadThroughFile("resized.ico", file);
    ASSERT_TRUE(icon);
    const std::pair loaded{icon->width, icon->height};
    // LoadThroughFile has already deleted the file, so the request fails and the icon must keep
    // the size it had.
    icon->setsize(24, 24);
    EXPECT_EQ(std::pair(icon->width, icon->height), loaded) << "the file is gone";
    std::ofstream{"resized.ico", std::ios::binary} << file;
    // A second icon, loaded while the file exists, finds out what size a request for 24 really
    // yields; the first icon is then held to that.
    const ImagePtr fresh = LoadNamed("resized.ico");
    ASSERT_TRUE(fresh);
    fresh->setsize(24, 24);
    const std::pair wanted{fresh->width, fresh->height};
    ASSERT_NE(wanted, loaded) << "the file must give another size at 24 for the test to tell";
    // Repeats the very request that failed before, so a remembered failure, or a shortcut for an
    // unchanged request, would show here.
    icon->setsize(24, 24);
    EXPECT_EQ(std::pair(icon->width, icon->height), wanted) << "the file is back";
    DeleteFileA("resized.ico");
}

TEST(Names, IconsHaveTheirOwnSize)
{
    const ImagePtr icon = LoadThroughFile("holed.ico", IconFile("R./.B"), ImageFlag::SmallIcon);
    ASSERT_TRUE(icon);
    // The 2 x 2 icon leaves the third column of the canvas untouched. It stays so when stretched
    // and greyed, where the question marks stand at the two painted pixels.
    EXPECT_EQ(Drawn(icon, 3, 2), "R../.B.");
    EXPECT_EQ(Drawn(icon, 3, 2, ImageLayout::Stretched, ImageEffect::Grey), "?../.?.");

    const ImagePtr none = LoadNamed("!icon:none", ImageFlag::StandardIcon);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->width, GetSystemMetrics(SM_CXICON));
    // This icon loads as a picture of the standard size that paints nothing, unlike an unknown
    // name, which gives no picture.
    EXPECT_EQ(Drawn(none, 2, 1), "..");

    const ImagePtr shell = LoadNamed("!IMAGE:-3");
    ASSERT_TRUE(shell);
    // The minus sign is gone from the stored name, and the width is that of a small icon although
    // no flag asked for it.
    EXPECT_EQ(std::pair(shell->name, shell->width), std::pair(std::string{"!IMAGE:3"}, GetSystemMetrics(SM_CXSMICON)));
    EXPECT_TRUE(LoadNamed("\xFF\x01\x01\x7F"));
}
