#include "picture_tools.h"

#include "support/held_handles.h"
#include "support/import_diversion.h"

#include <bit>
#include <limits>
#include <random>

namespace {

using held_handles::Counted;
using held_handles::Freed;

void CountHandles()
{
    const HMODULE library = GetModuleHandleA("MorRUN.dll");
    const std::pair<const char*, void*> gdi[] = {
        {"SetMetaFileBitsEx", reinterpret_cast<void*>(Counted<&SetMetaFileBitsEx>::Make)},
        {"SetEnhMetaFileBits", reinterpret_cast<void*>(Counted<&SetEnhMetaFileBits>::Make)},
        {"CopyMetaFileA", reinterpret_cast<void*>(Counted<&CopyMetaFileA>::Make)},
        {"CopyEnhMetaFileA", reinterpret_cast<void*>(Counted<&CopyEnhMetaFileA>::Make)},
        {"CreatePalette", reinterpret_cast<void*>(Counted<&CreatePalette>::Make)},
        {"CreateCompatibleDC", reinterpret_cast<void*>(Counted<&CreateCompatibleDC>::Make)},
        {"CreateCompatibleBitmap", reinterpret_cast<void*>(Counted<&CreateCompatibleBitmap>::Make)},
        {"DeleteMetaFile", reinterpret_cast<void*>(Freed<&DeleteMetaFile>::Call)},
        {"DeleteEnhMetaFile", reinterpret_cast<void*>(Freed<&DeleteEnhMetaFile>::Call)},
        {"DeleteObject", reinterpret_cast<void*>(Freed<&DeleteObject>::Call)},
        {"DeleteDC", reinterpret_cast<void*>(Freed<&DeleteDC>::Call)},
    };
    for (const auto& [name, replacement] : gdi)
        ASSERT_TRUE(DivertImport(library, "gdi32.dll", name, replacement)) << name;
}

struct Report final : ImageHost {
    Traits ImageTraits() override { return {.isReport = true}; }
    SIZE ImageResolution() override { return {300, 600}; }
};

// Drawn on the screen, as a mask, and on a report's page, which is itself a metafile played when it is shown.
void UseInEveryWay(const std::string& file, const Canvas& canvas)
{
    if (const ImagePtr picture = Load(file)) {
        DrawImage(picture.get(), canvas.dc(), &canvas.area, ImageEffect::Plain, ImageLayout::Stretched);
        DrawImage(picture.get(), canvas.dc(), &canvas.area, ImageEffect::Plain, ImageLayout::Tiled);
        if (const HBITMAP mask = picture->createmask(canvas.dc()))
            Freed<&DeleteObject>::Call(mask);
    }
    Report report;
    if (const ImagePtr picture = Load(file, 0, &report)) {
        const HDC page = CreateMetaFileA(nullptr);
        DrawImage(picture.get(), page, &canvas.area, ImageEffect::Plain, ImageLayout::Stretched);
        const Owned<HMETAFILE> recorded{CloseMetaFile(page)};
        PlayMetaFile(canvas.dc(), recorded.get());
    }
}

void Damage(const std::string& file, std::size_t mutations)
{
    const Canvas canvas{4, 4};
    for (std::size_t size = 0; size < file.size(); ++size)
        UseInEveryWay(file.substr(0, size), canvas);

    std::minstd_rand random{static_cast<unsigned>(file.size())};
    for (std::size_t round = 0; round < mutations; ++round) {
        std::string changed = file;
        for (int count = 1 + random() % 3; count > 0; --count)
            changed[random() % file.size()] = "\x00\x01\x02\x08\x7F\x80\xFF"[random() % 7];
        UseInEveryWay(changed, canvas);
    }
}

} // namespace

TEST(DamagedMetafiles, LoadAndDrawWithoutLeaksOrFaults)
{
    CountHandles();
    const Sketch red{4, 4, std::string(16, 'R')};
    const std::string wmf = WmfFile(red), emf = EmfFile(red);
    Damage(wmf, 1500);
    Damage(emf, 1500);
    Damage(WmfFile("RG/B."), 500);
    Damage(EmfFile("RG/B."), 500);
    EXPECT_EQ(held_handles::Count(), 0u);
}

namespace {

std::string Words(std::initializer_list<std::uint32_t> values, std::size_t width)
{
    std::string bytes;
    for (const std::uint32_t value : values)
        bytes.append(reinterpret_cast<const char*>(&value), width);
    return bytes;
}

std::string WmfRecord(std::uint16_t function, std::initializer_list<std::uint32_t> parameters)
{
    return Words({static_cast<std::uint32_t>(3 + parameters.size())}, 4) + Words({function}, 2) + Words(parameters, 2);
}

const std::string redBrush = WmfRecord(0x02FC, {0, 0x00FF, 0, 0});
const std::string selected = WmfRecord(0x012D, {0});
const std::string painted = WmfRecord(0x061D, {0x0021, 0x00F0, 4, 4, 0, 0});
const std::string ended = WmfRecord(0x0000, {});

// A 4 x 4 placeable metafile at 96 units per inch; `extraWords` is added to the size its header gives.
std::string Wmf(const std::string& records, std::uint16_t objects = 1, int extraWords = 0)
{
    const std::uint32_t words = 9 + records.size() / 2 + extraWords;
    return Words({0x9AC6CDD7}, 4) + Words({0, 0, 0, 4, 4, 96}, 2) + Words({0}, 4) + Words({0}, 2) +
           Words({1, 9, 0x300}, 2) + Words({words}, 4) + Words({objects}, 2) + Words({9}, 4) + Words({0}, 2) + records;
}

std::string EmfRecord(std::uint32_t type, std::initializer_list<std::uint32_t> fields)
{
    return Words({type, static_cast<std::uint32_t>(8 + 4 * fields.size())}, 4) + Words(fields, 4);
}

constexpr std::uint32_t one = 0x3F800000; // 1.0 as a float

// A blit with the brush; the source bitmap, when there is one, is not inside the record.
std::string EmfBlit(std::uint32_t bitmapAt, std::uint32_t bitmapSize = 0)
{
    return EmfRecord(
        76, {0, 0, 3, 3, 0, 0, 4, 4, 0x00F00021, 0, 0, one, 0, 0, one, 0, 0, 0, 0, bitmapAt, bitmapSize, bitmapAt, 0});
}

// A DIB of one red pixel stretched over the picture. Its header and pixels follow the record's 80 bytes of fields; the
// record gives them a place only when `infoSize` is not 0.
std::string EmfStretchedDib(std::uint32_t infoSize)
{
    const std::uint32_t infoAt = infoSize ? 80 : 0, bitsAt = infoSize ? 120 : 0, bitsSize = infoSize ? 4 : 0;
    return EmfRecord(81, {0,          0, 3, 3,  0, 0, 0,          0, 1, 1, infoAt, infoSize, bitsAt, bitsSize,  0,
                          0x00CC0020, 4, 4, 40, 1, 1, 0x00180001, 0, 4, 0, 0,      0,        0,      0x00FF0000});
}

const std::string emfBrush = EmfRecord(39, {1, 0, 0x00FF, 0});
const std::string emfEnd = EmfRecord(14, {0, 16, 20});

// A 4 x 4 enhanced metafile with room for one object besides itself.
std::string Emf(const std::string& records)
{
    const std::uint32_t size = 108 + records.size();
    return EmfRecord(1, {0, 0, 3, 3,   0,   0,  99, 99, 0x464D4520, 0x10000, size,  4,    2,
                         0, 0, 0, 100, 100, 25, 25, 0,  0,          0,       25000, 25000}) +
           records;
}

bool HoldsMetafile(const std::string& file)
{
    const ImagePtr picture = Load(file);
    ImageHandle handle{};
    return picture && picture->gethandle(&handle);
}

} // namespace

TEST(DamagedMetafiles, RecordsThatDoNotFitLeaveAnEmptyPicture)
{
    const std::string triangle = WmfRecord(0x0324, {3, 0, 0, 4, 0, 4, 4});
    const std::string cutTriangle = WmfRecord(0x0324, {3, 0, 0, 4, 0, 4});
    const struct {
        std::string file;
        bool kept;
    } cases[] = {
        {Wmf(redBrush + selected + painted + ended), true},
        {Wmf(redBrush + selected + triangle + ended), true},
        {Wmf(redBrush + WmfRecord(0x012D, {1}) + painted + ended), false},
        {Wmf(redBrush + selected + painted + redBrush + ended), false},
        {Wmf(redBrush + selected + Words({0}, 4) + painted.substr(4) + ended), false},
        {Wmf(redBrush + selected + painted + ended, 1, 1), false},
        {Wmf(redBrush + selected + painted), false},
        {Wmf(redBrush + selected + cutTriangle + ended), false},
        {Wmf(redBrush + selected + WmfRecord(0x0521, {9, 0x6261, 0, 0}) + ended), false},
        {Wmf(redBrush + selected + WmfRecord(0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 4, 4, 0, 0, 40, 0, 1, 0}) + ended),
         false},
        {Emf(emfBrush + EmfRecord(37, {1}) + EmfBlit(0) + emfEnd), true},
        {Emf(emfBrush + EmfRecord(37, {0x80000000}) + EmfBlit(0) + emfEnd), true},
        {Emf(emfBrush + EmfRecord(37, {2}) + EmfBlit(0) + emfEnd), true},
        {Emf(emfBrush + EmfRecord(37, {0xFFFF}) + EmfBlit(0) + emfEnd), false},
        {Emf(emfBrush + EmfRecord(40, {0x80000000}) + EmfBlit(0) + emfEnd), false},
        {Emf(emfBrush + EmfRecord(37, {1}) + EmfBlit(0)), false},
        {Emf(EmfStretchedDib(40) + emfEnd), true},
    };
    for (const auto& [file, kept] : cases)
        EXPECT_EQ(HoldsMetafile(file), kept) << ::testing::PrintToString(file);
    EXPECT_EQ(Drawn(Load(cases[0].file)), "RRRR/RRRR/RRRR/RRRR");
    EXPECT_EQ(Drawn(Load(cases[4].file)), "..../..../..../....");
    EXPECT_EQ(Drawn(Load(Emf(EmfStretchedDib(40) + emfEnd))), "RRRR/RRRR/RRRR/RRRR");
}

namespace {

// A geometric pen of width 1. Writers give a pen that needs no bitmap the places of an empty one at the record's end.
std::string EmfExtendedPen(std::uint32_t slot, std::uint32_t brushStyle, std::uint32_t bitmapAt = 56)
{
    return EmfRecord(95, {slot, bitmapAt, 0, bitmapAt, 0, PS_GEOMETRIC | PS_SOLID, 1, brushStyle, 0x0000FF, 0, 0, 0});
}

const std::string redPen = EmfRecord(38, {1, PS_SOLID, 1, 0, 0x0000FF});
// A line across the second row.
const std::string line = EmfRecord(87, {0, 1, 3, 1, 2, 0x00010000, 0x00010004});

// A DIB of one pixel, of 8 bits, stretched over the picture. Its header says it has every one of the 256 colours, and
// the record holds `entries` of them.
std::string EmfEightBitDib(std::uint32_t entries)
{
    const std::uint32_t infoSize = 40 + 4 * entries;
    std::string record =
        EmfRecord(81, {0, 0, 3,  3, 0, 0,          0, 0, 1, 1, 80, infoSize, 80 + infoSize, 4, 0, 0x00CC0020,
                       4, 4, 40, 1, 1, 0x00080001, 0, 4, 0, 0, 0,  0});
    for (std::uint32_t entry = 0; entry < entries; ++entry)
        record += Words({0x0000FF00}, 4);
    record += Words({0}, 4);
    const std::uint32_t size = record.size();
    std::memcpy(record.data() + 4, &size, sizeof size);
    return record;
}

// A blit with the brush over the left half.
const std::string leftHalf =
    EmfRecord(76, {0, 0, 1, 3, 0, 0, 2, 4, 0x00F00021, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0});

std::string PlayedByTheSystem(const std::string& file)
{
    const Canvas canvas{4, 4};
    const Owned<HENHMETAFILE> metafile{SetEnhMetaFileBits(file.size(), reinterpret_cast<const BYTE*>(file.data()))};
    if (metafile)
        PlayEnhMetaFile(canvas.dc(), metafile.get(), &canvas.area);
    return canvas.Letters();
}

ENHMETAHEADER HeaderOf(const ImagePtr& picture)
{
    ImageHandle handle{};
    ENHMETAHEADER header{};
    if (picture && picture->gethandle(&handle))
        GetEnhMetaFileHeader(static_cast<HENHMETAFILE>(handle.handle), sizeof header, &header);
    return header;
}

} // namespace

// A record that the system's player would read past is left out, and the rest of the picture plays: the metafile is
// the one without it.
TEST(DamagedMetafiles, EnhancedRecordsThatThePlayerWouldReadPastAreLeftOut)
{
    const struct {
        const char* what;
        std::string record;
    } cases[] = {
        {"a blit whose bitmap lies outside", EmfBlit(0x80000000, 40)},
        {"a polygon short of its points", EmfRecord(86, {0, 0, 3, 3, 3, 0, 0})},
        {"a text whose characters lie outside",
         EmfRecord(84, {0, 0, 3, 3, 1, one, one, 0, 0, 50, 76, 0, 0, 0, 4, 4, 80, 0x61})},
        {"an arc cut short of its box", EmfRecord(45, {0, 0, 3, 3})},
        // These records always carry a bitmap; without a place for one the player reads it from the record itself.
        {"a stretched DIB without its bitmap", EmfStretchedDib(0)},
        {"a DIB set without its bitmap", EmfRecord(80, {0, 0, 3, 3, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1})},
        {"a monochrome brush without its bitmap", EmfRecord(93, {1, 0, 0, 0, 0, 0})},
        {"a pattern brush without its bitmap", EmfRecord(94, {1, 0, 0, 0, 0, 0})},
        {"a pen of a DIB pattern without its bitmap", EmfExtendedPen(1, BS_DIBPATTERNPT)},
        {"a pen of a DIB pattern whose bitmap lies outside", EmfExtendedPen(1, BS_DIBPATTERN, 0x1000)},
        {"a DIB whose colour table is short", EmfEightBitDib(2)},
    };
    const std::string rest = emfBrush + EmfRecord(37, {1}) + EmfBlit(0);
    const std::string without = Emf(rest + emfEnd);
    for (const auto& [what, record] : cases) {
        const ImagePtr picture = Load(Emf(record + rest + emfEnd));
        EXPECT_EQ(Drawn(picture), "RRRR/RRRR/RRRR/RRRR") << what;
        const ENHMETAHEADER header = HeaderOf(picture);
        EXPECT_EQ(header.nBytes, without.size()) << what;
        EXPECT_EQ(header.nRecords, 5u) << what;
    }

    // The palette that EMR_EOF cannot hold is left out of it.
    const ImagePtr picture = Load(Emf(rest + EmfRecord(14, {1, 20, 20})));
    EXPECT_EQ(Drawn(picture), "RRRR/RRRR/RRRR/RRRR");
    EXPECT_EQ(HeaderOf(picture).nPalEntries, 0u);
    EXPECT_EQ(HeaderOf(picture).nRecords, 5u);
}

// Pens that need no bitmap draw with the places of an empty one, as the system's own player draws them. A pen that
// needs the bitmap it lacks, and a DIB with a short colour table, are left out; what the system makes of them has no
// bearing, since its player would read past them: the picture is the system's picture of the rest.
TEST(DamagedMetafiles, PensAndBlitsDrawAsTheSystemDrawsThem)
{
    const struct {
        const char* what;
        std::string file;
        std::string reference;
        const char* drawn;
    } cases[] = {
        {"a solid extended pen", Emf(EmfExtendedPen(1, BS_SOLID) + EmfRecord(37, {1}) + line + emfEnd), "",
         "..../RRRR/..../...."},
        {"a hatched extended pen", Emf(EmfExtendedPen(1, BS_HATCHED) + EmfRecord(37, {1}) + line + emfEnd), "", ""},
        {"a hollow extended pen", Emf(EmfExtendedPen(1, BS_HOLLOW) + EmfRecord(37, {1}) + line + emfEnd), "",
         "..../..../..../...."},
        {"a pattern pen without its bitmap",
         Emf(redPen + EmfRecord(37, {1}) + EmfExtendedPen(2, BS_DIBPATTERNPT) + EmfRecord(37, {2}) + line + emfEnd),
         Emf(redPen + EmfRecord(37, {1}) + EmfRecord(37, {2}) + line + emfEnd), "..../RRRR/..../...."},
        {"a DIB whose colour table is short",
         Emf(EmfEightBitDib(2) + emfBrush + EmfRecord(37, {1}) + leftHalf + emfEnd),
         Emf(emfBrush + EmfRecord(37, {1}) + leftHalf + emfEnd), "RR../RR../RR../RR.."},
    };
    for (const auto& [what, file, reference, drawn] : cases) {
        const std::string mine = Drawn(Load(file));
        EXPECT_EQ(mine, PlayedByTheSystem(reference.empty() ? file : reference)) << what;
        if (*drawn) {
            EXPECT_EQ(mine, drawn) << what;
        }
    }
    EXPECT_EQ(Drawn(Load(Emf(EmfEightBitDib(256) + emfEnd))), "GGGG/GGGG/GGGG/GGGG");
}

namespace {

std::string Altered(std::string file, std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields)
{
    for (const auto& [offset, value] : fields)
        std::memcpy(file.data() + offset, &value, sizeof value);
    return file;
}

} // namespace

// The system's player reads as far as the header's byte count, past EMR_EOF, keeps as many handles as the header
// says, and takes a blit for one with a bitmap whenever the bitmap has a place; where the header and the records
// differ, the picture is its records up to EMR_EOF.
TEST(DamagedMetafiles, AHeaderIsMadeToMatchItsRecords)
{
    const std::string picture = Emf(emfBrush + EmfRecord(37, {1}) + EmfBlit(0) + emfEnd);
    const std::uint32_t size = picture.size();
    const std::string white = EmfRecord(37, {0x80000000}) + EmfBlit(0);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"described in the records", Altered(picture, {{60, 4}, {64, 108}})},
        {"described past the end", Altered(picture, {{60, 4}, {64, size}})},
        {"pixel format past the end", Altered(picture, {{88, 40}, {92, size - 20}})},
        {"counted without EMR_EOF", Altered(picture, {{48, size - 20}})},
        {"counted past the file", Altered(picture, {{48, size + 20}})},
        {"too few handles", Altered(picture, {{56, 1}})},
        {"records after EMR_EOF", Altered(picture + white, {{48, size + static_cast<std::uint32_t>(white.size())}})},
        {"a palette that EMR_EOF lacks", Altered(picture, {{68, 2}})},
        {"a blit with only the place of a bitmap", Emf(emfBrush + EmfRecord(37, {1}) + EmfBlit(size - 20) + emfEnd)},
    };
    for (const auto& [what, file] : cases) {
        const ImagePtr loaded = Load(file);
        ImageHandle handle{};
        if (!loaded || !loaded->gethandle(&handle)) {
            ADD_FAILURE() << what << ": no metafile";
            continue;
        }
        EXPECT_EQ(Drawn(loaded), "RRRR/RRRR/RRRR/RRRR") << what;

        const auto metafile = static_cast<HENHMETAFILE>(handle.handle);
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(metafile, sizeof header, &header);
        EXPECT_EQ(header.nBytes, size) << what;
        EXPECT_EQ(GetEnhMetaFileBits(metafile, 0, nullptr), size) << what;
        EXPECT_GE(header.nHandles, 2) << what;
        EXPECT_LE(header.offDescription + 2 * header.nDescription, size) << what;
        EXPECT_LE(header.offPixelFormat + header.cbPixelFormat, size) << what;
        EXPECT_EQ(header.nPalEntries, 0) << what;
    }
}

// The system's blits compute in 32 bits with places of up to 27 bits and a sign; beyond them its player divides by
// zero (an extent of INT_MIN) or corrupts its heap (a source height of INT_MAX).
TEST(DamagedMetafiles, BlitsBeyondTheSystemsCoordinatesLeaveAnEmptyPicture)
{
    constexpr std::uint32_t blitAt = 108 + 24 + 12, farthest = (1 << 27) - 1;
    const std::string blitted = Emf(emfBrush + EmfRecord(37, {1}) + EmfBlit(0) + emfEnd);
    const auto stretched = [](std::uint32_t sourceHeight) {
        return Emf(emfBrush + EmfRecord(37, {1}) +
                   EmfRecord(77, {0, 0,   3, 3, 0, 0, 4, 4, 0x00F00021, 0, 0, one,         0,
                                  0, one, 0, 0, 0, 0, 0, 0, 0,          0, 4, sourceHeight}) +
                   emfEnd);
    };
    const struct {
        const char* what;
        std::string file;
        bool kept;
    } cases[] = {
        {"a blit", blitted, true},
        {"the farthest places", Altered(blitted, {{blitAt + 24, farthest}, {blitAt + 28, -farthest}}), true},
        {"the largest extents", Altered(blitted, {{blitAt + 32, farthest}, {blitAt + 36, -farthest}}), true},
        {"a place too far", Altered(blitted, {{blitAt + 24, 1u << 27}}), false},
        {"a width of INT_MIN", Altered(blitted, {{blitAt + 32, 0x80000000}}), false},
        {"a height of INT_MIN", Altered(blitted, {{blitAt + 36, 0x80000000}}), false},
        {"a source place too far", Altered(blitted, {{blitAt + 48, -(1u << 27)}}), false},
        {"a stretched blit", stretched(4), true},
        {"a source height of INT_MAX", stretched(INT_MAX), false},
    };
    for (const auto& [what, file, kept] : cases)
        EXPECT_EQ(HoldsMetafile(file), kept) << what;
    EXPECT_EQ(Drawn(Load(cases[0].file)), "RRRR/RRRR/RRRR/RRRR");
    EXPECT_EQ(Drawn(Load(cases[7].file)), "RRRR/RRRR/RRRR/RRRR");
}

// The system draws an arc, a chord or a pie from its box in 32 bits; a box beyond its coordinates makes the player
// read and write outside the memory it takes.
TEST(DamagedMetafiles, ArcsBeyondTheSystemsCoordinatesLeaveAnEmptyPicture)
{
    constexpr std::uint32_t farthest = (1 << 27) - 1;
    const auto arc = [](std::uint32_t type, std::uint32_t left, std::uint32_t right) {
        return Emf(EmfRecord(type, {left, 0, right, 3, 0, 0, 3, 3}) + emfEnd);
    };
    const struct {
        const char* what;
        std::string file;
        bool kept;
    } cases[] = {
        {"an arc", arc(45, 0, 3), true},
        {"an arc over the widest box", arc(45, -farthest, farthest), true},
        {"a pie over the widest box", arc(47, -farthest, farthest), true},
        {"an arc whose box starts at INT_MIN", arc(45, 0x80000000, 3), false},
        {"an arc whose box ends too far", arc(45, 0, 1u << 27), false},
        {"a chord whose box ends at INT_MAX", arc(46, 0, INT_MAX), false},
        {"a pie whose box ends far", arc(47, 0, 0x40000000), false},
        {"an arc to a point whose box ends far", arc(55, 0, 0x40000000), false},
        {"an angle arc", Emf(EmfRecord(41, {1, 1, 2, 0, one}) + emfEnd), true},
        {"an angle arc with a radius too long", Emf(EmfRecord(41, {1, 1, 1u << 27, 0, one}) + emfEnd), false},
    };
    for (const auto& [what, file, kept] : cases) {
        EXPECT_EQ(HoldsMetafile(file), kept) << what;
        if (kept) {
            EXPECT_NE(Drawn(Load(file)), "null") << what;
        }
    }
}

namespace {

// A blit of a one-pixel red bitmap that the record holds, through the given source transform.
std::string EmfBitmapBlit(float scale, float shift)
{
    const auto bits = [](float number) { return std::bit_cast<std::uint32_t>(number); };
    return EmfRecord(76, {0, 0,   3,  3,   0, 0,  1, 1, 0x00CC0020, 0, 0, bits(scale), 0, 0, one, bits(shift), 0, 0,
                          0, 100, 40, 140, 4, 40, 1, 1, 0x00180001, 0, 4, 0,           0, 0, 0,   0x00FF0000});
}

} // namespace

// A blit's source transform maps its source rectangle; mapped beyond the system's coordinates, the player divides by
// zero. A blit without a source bitmap has no use for its transform.
TEST(DamagedMetafiles, BlitSourcesMappedBeyondTheSystemsCoordinatesLeaveAnEmptyPicture)
{
    const float farAway = 1 << 27, nowhere = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::string records;
        bool kept;
    } cases[] = {
        {"a blit of a bitmap", EmfBitmapBlit(1, 0), true},
        {"a source scaled and moved", EmfBitmapBlit(1000, -1000), true},
        {"a source scaled too far", EmfBitmapBlit(farAway, 0), false},
        {"a source scaled by -1e34", EmfBitmapBlit(-1e34f, 0), false},
        {"a source moved too far", EmfBitmapBlit(1, farAway), false},
        {"a source moved by NaN", EmfBitmapBlit(1, nowhere), false},
        {"a source scaled by infinity", EmfBitmapBlit(std::numeric_limits<float>::infinity(), 0), false},
        {"a pattern blit with any transform",
         Altered(EmfBlit(0), {{52, std::bit_cast<std::uint32_t>(-1e34f)}, {68, std::bit_cast<std::uint32_t>(nowhere)}}),
         true},
    };
    for (const auto& [what, records, kept] : cases) {
        const std::string file = Emf(emfBrush + EmfRecord(37, {1}) + records + emfEnd);
        EXPECT_EQ(HoldsMetafile(file), kept) << what;
        if (kept) {
            EXPECT_NE(Drawn(Load(file)), "null") << what;
        }
    }
}

// The player leaves the DC with the layout that the records set.
TEST(DamagedMetafiles, DrawingLeavesTheLayoutOfTheDC)
{
    const ImagePtr picture =
        Load(Emf(EmfRecord(115, {LAYOUT_RTL}) + emfBrush + EmfRecord(37, {1}) + EmfBlit(0) + emfEnd));
    ASSERT_TRUE(picture);
    const Canvas canvas{4, 4};
    DrawImage(picture.get(), canvas.dc(), &canvas.area, ImageEffect::Plain, ImageLayout::Stretched);
    EXPECT_EQ(GetLayout(canvas.dc()), 0u);
}
