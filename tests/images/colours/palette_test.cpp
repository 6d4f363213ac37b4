/*
 * Checks how a window palette collects colours and averages them down to a limit, and how a 24-bit
 * bitmap is turned into an indexed one. Create is expected to give no palette here, so the other
 * palette tests construct theirs directly, add colours during or after Rebuild, and read the
 * entries back from the Windows palette. The bitmap test draws the converted file and compares the
 * picture.
 */
#include "support/canvas.h"
#include "support/pictures/picture_files.h"

#include <morvane/palette.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using Colours = std::vector<COLORREF>;
// Added colours start at this index; the entries before it are not the tests' own.
constexpr int defaultEntries = 20;
constexpr int headerSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

// PALETTEENTRY and COLORREF both hold red, green and blue in that byte order, so entries whose
// flags are 0 compare equal to RGB values. Windows returns how many entries it copied, and the
// vector is cut to that.
Colours AddedEntries(const WindowPalette& palette)
{
    Colours colours(256);
    colours.resize(
        GetPaletteEntries(palette.Handle(), defaultEntries, 256, reinterpret_cast<PALETTEENTRY*>(colours.data())));
    return colours;
}

Colours Reduced(const Colours& colours, int limit)
{
    WindowPalette palette{limit, 236};
    palette.Rebuild([&] {
        for (const COLORREF colour : colours)
            palette.AddColour(colour);
    });
    return AddedEntries(palette);
}

TEST(Palette, NoneExistsOnATrueColourDisplay)
{
    EXPECT_EQ(WindowPalette::Create(100), nullptr);
}

TEST(Palette, KeepsColoursThatFitOnceEach)
{
    Colours colours;
    // All three channels repeat after 100 steps, so the 300 colours are 100 different ones, three
    // times each.
    for (int i = 0; i < 300; ++i)
        colours.push_back(RGB(i % 100 * 2, 255 - i % 100, i % 10 * 20));
    const Colours entries = Reduced(colours, 236);
    EXPECT_EQ(entries.size(), 100u);
    EXPECT_EQ(std::set(entries.begin(), entries.end()), std::set(colours.begin(), colours.end()));
}

TEST(Palette, AveragesGreysAndColoursApart)
{
    const Colours colours{0x101010, 0x303030, RGB(200, 0, 0), RGB(210, 0, 0), RGB(0, 0, 100), RGB(2, 0, 120)};
    // The limit counts colours only; the greys get one entry besides. The four colours average to
    // red (200 + 210 + 0 + 2) / 4 = 103 and blue (100 + 120) / 4 = 55.
    EXPECT_EQ(Reduced(colours, 1), (Colours{RGB(103, 0, 55), 0x202020}));
    // Three entries suffice for the two reds and the two blues to be averaged separately.
    EXPECT_EQ(Reduced(colours, 3), (Colours{0x202020, RGB(1, 0, 110), RGB(205, 0, 0)}));
}

TEST(Palette, AppendsUpToItsLimitUnlessFrozen)
{
    WindowPalette palette{2, 236};
    palette.Rebuild([] {});
    palette.AddColour(1);
    // A system colour takes up no entry, which is why 3 still fits below the limit of 2.
    palette.AddColour(SystemColour(COLOR_WINDOW));
    palette.SetLimit(WindowPalette::Freeze);
    palette.AddColour(2);
    palette.AddColours(nullptr, 0);
    // While frozen the palette ignores new colours and asks for no realising, although colour 1
    // came in before.
    EXPECT_FALSE(palette.NeedsRealise());

    palette.SetLimit(2);
    palette.AddColour(3);
    palette.AddColour(4);
    EXPECT_EQ(AddedEntries(palette), (Colours{1, 3}));
    // A limit above the 236 given to the constructor is brought down to it.
    palette.SetLimit(1000);
    EXPECT_EQ(palette.Limit(), 236);
    EXPECT_TRUE(palette.NeedsRealise());
}

// The pixels start at the header size given, which for a picture that carries a colour table lies after it: the new
// table takes the old one's place, where readers look.
TEST(Palette, AnIndexedBitmapShowsFewColoursExactly)
{
    for (const auto& [letters, count] : {std::pair{"RRR/RRR", 1u}, {"KW/WK", 2u}, {"RGBYK/WKYBG", 6u}}) {
        for (const std::uint32_t entries : {0u, 1u, 16u}) {
            SCOPED_TRACE(std::string(letters) + ", " + std::to_string(entries) + " entries");
            const Sketch sketch{letters};
            const std::string source = WithBlueTable(BmpFile(sketch, 24), entries);
            const DWORD pixelsAt = reinterpret_cast<const BITMAPFILEHEADER*>(source.data())->bfOffBits;
            // Makes sure the source really has its pixels after the table: with 16 entries they
            // start at 54 + 64 = 118.
            ASSERT_EQ(pixelsAt, headerSize + entries * sizeof(RGBQUAD));
            const OwnedGlobal block{Palette_ToIndexedDib(reinterpret_cast<const BYTE*>(source.data()), pixelsAt)};
            const LockedGlobal file{block.get()};
            const auto& fileHeader = *reinterpret_cast<const BITMAPFILEHEADER*>(file.data());
            const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + sizeof(BITMAPFILEHEADER));
            EXPECT_EQ(info->bmiHeader.biBitCount, 8);
            // The table always has room for 256 entries, so the number of colours in use is told
            // by biClrImportant.
            EXPECT_EQ(info->bmiHeader.biClrImportant, count);
            EXPECT_EQ(fileHeader.bfOffBits, headerSize + 256 * sizeof(RGBQUAD));

            const Canvas canvas{sketch.width, sketch.height};
            SetDIBitsToDevice(canvas.dc(), 0, 0, sketch.width, sketch.height, 0, 0, 0, sketch.height,
                              file.data() + fileHeader.bfOffBits, info, DIB_RGB_COLORS);
            EXPECT_EQ(canvas.Letters(), letters);
        }
    }
}

} // namespace
