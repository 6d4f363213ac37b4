/*
 * Walks a Windows metafile record by record and refuses the whole of it at the first record that
 * does not fit. WmfRecordsFit checks the header and then puts each record through three tests: its
 * least length from fixedSizes, the counts and bitmaps inside it through ContentsFit, and its use
 * of object slots through ObjectTable. The length test comes first, so the later ones can rely on
 * the fixed parameters being there. Sizes are mostly counted in 16-bit words, as in the records
 * themselves.
 */
#include "images/formats/dib_fits.h"
#include "images/formats/metafile_records.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t recordHeaderWords = 3; // the size in words and the function
constexpr WORD headerWords = sizeof(METAHEADER) / 2;
constexpr WORD endOfFile = 0x0000;
constexpr std::size_t bitmap16Words = 7;
constexpr std::size_t patternBrushReservedWords = 9;

// The parameter words that the player reads from a record whatever its contents.
struct FixedSize {
    WORD function;
    std::size_t words;
};

// A function that is not listed has no least length here and goes straight on to the other tests.
// Where a record has several forms, the entry covers the shortest.
constexpr FixedSize fixedSizes[] = {
    {META_SETBKCOLOR, 2},
    {META_SETBKMODE, 1},
    {META_SETMAPMODE, 1},
    {META_SETROP2, 1},
    {META_SETRELABS, 1},
    {META_SETPOLYFILLMODE, 1},
    {META_SETSTRETCHBLTMODE, 1},
    {META_SETTEXTCHAREXTRA, 1},
    {META_SETTEXTCOLOR, 2},
    {META_SETTEXTJUSTIFICATION, 2},
    {META_SETWINDOWORG, 2},
    {META_SETWINDOWEXT, 2},
    {META_SETVIEWPORTORG, 2},
    {META_SETVIEWPORTEXT, 2},
    {META_OFFSETWINDOWORG, 2},
    {META_SCALEWINDOWEXT, 4},
    {META_OFFSETVIEWPORTORG, 2},
    {META_SCALEVIEWPORTEXT, 4},
    {META_LINETO, 2},
    {META_MOVETO, 2},
    {META_EXCLUDECLIPRECT, 4},
    {META_INTERSECTCLIPRECT, 4},
    {META_ARC, 8},
    {META_ELLIPSE, 4},
    {META_FLOODFILL, 4},
    {META_PIE, 8},
    {META_RECTANGLE, 4},
    {META_ROUNDRECT, 6},
    {META_PATBLT, 6},
    {META_SETPIXEL, 4},
    {META_OFFSETCLIPRGN, 2},
    {META_TEXTOUT, 1},
    {META_BITBLT, 9},
    {META_STRETCHBLT, 11},
    {META_POLYGON, 1},
    {META_POLYLINE, 1},
    {META_ESCAPE, 2},
    {META_RESTOREDC, 1},
    {META_FILLREGION, 2},
    {META_FRAMEREGION, 4},
    {META_INVERTREGION, 1},
    {META_PAINTREGION, 1},
    {META_SELECTCLIPREGION, 1},
    {META_SELECTOBJECT, 1},
    {META_SETTEXTALIGN, 1},
    {META_CHORD, 8},
    {META_SETMAPPERFLAGS, 2},
    {META_EXTTEXTOUT, 4},
    {META_SETDIBTODEV, 9},
    {META_SELECTPALETTE, 1},
    {META_ANIMATEPALETTE, 2},
    {META_SETPALENTRIES, 2},
    {META_POLYPOLYGON, 1},
    {META_RESIZEPALETTE, 1},
    {META_DIBBITBLT, 9},
    {META_DIBSTRETCHBLT, 11},
    {META_DIBCREATEPATTERNBRUSH, 2},
    {META_STRETCHDIB, 11},
    {META_EXTFLOODFILL, 5},
    {META_DELETEOBJECT, 1},
    {META_CREATEPALETTE, 2},
    {META_CREATEPATTERNBRUSH, bitmap16Words + patternBrushReservedWords},
    {META_CREATEPENINDIRECT, 5},
    {META_CREATEFONTINDIRECT, 9},
    {META_CREATEBRUSHINDIRECT, 4},
    {META_CREATEREGION, 11},
};

// Records of the oldest metafiles that the system's headers do not name; they make objects too.
constexpr WORD createBitmapIndirect = 0x02FD, createBitmap = 0x06FE, createBrush = 0x00F8;

// ObjectTable gives each of these a slot. Leaving one out would shift the slots of the objects
// made after it and so misjudge later records.
constexpr WORD creatingFunctions[] = {
    META_CREATEPALETTE,
    META_CREATEBRUSHINDIRECT,
    META_CREATEFONTINDIRECT,
    META_CREATEPENINDIRECT,
    META_CREATEPATTERNBRUSH,
    META_DIBCREATEPATTERNBRUSH,
    META_CREATEREGION,
    createBitmapIndirect,
    createBitmap,
    createBrush,
};

// The parameters that name a slot of the object table.
struct ObjectIndices {
    WORD function;
    std::size_t count;
};

// The indices are the first parameter words, so a count is enough: META_FILLREGION names slots in
// words 0 and 1, META_SELECTOBJECT only in word 0.
constexpr ObjectIndices objectIndices[] = {
    {META_SELECTOBJECT, 1}, {META_DELETEOBJECT, 1}, {META_SELECTPALETTE, 1}, {META_SELECTCLIPREGION, 1},
    {META_FILLREGION, 2},   {META_FRAMEREGION, 2},  {META_INVERTREGION, 1},  {META_PAINTREGION, 1},
};

// A record's parameters, seen as words numbered from 0 just after the size and function.
class Record {
public:
    Record(WORD function, Bytes parameters) : function{function}, parameters{parameters} {}

    WORD function;

    // A word beyond the end reads as 0, so a check may fetch a count before it has compared any
    // sizes.
    WORD At(std::size_t index) const { return ReadAt<WORD>(parameters, 2 * index).value_or(0); }
    std::size_t Size() const { return parameters.size() / 2; }
    Bytes BytesFrom(std::size_t index) const { return index < Size() ? parameters.subspan(2 * index) : Bytes{}; }

private:
    Bytes parameters;
};

// A count, then two words for each point: 10 points need 21 words.
bool PointsFit(const Record& record)
{
    return 1 + 2 * std::size_t{record.At(0)} <= record.Size();
}

// The number of polygons, a point count for each, then all the points. Polygons of 3 and 4 points
// need 1 + 2 + 14 = 17 words.
bool PolygonsFit(const Record& record)
{
    const std::size_t polygons = record.At(0);
    // The table of counts must fit before it is summed, or missing counts would pass as 0.
    if (1 + polygons > record.Size())
        return false;
    std::size_t points = 0;
    for (std::size_t polygon = 0; polygon < polygons; ++polygon)
        points += record.At(1 + polygon);
    return 1 + polygons + 2 * points <= record.Size();
}

// A length, the text padded to whole words, and two coordinates: 5 characters need 1 + 3 + 2 = 6
// words.
bool TextFits(const Record& record)
{
    return 1 + (std::size_t{record.At(0)} + 1) / 2 + 2 <= record.Size();
}

// Four fixed words, a rectangle if the options ask for one, the padded text, then perhaps a
// spacing for each character. Five characters with a rectangle use 4 + 4 + 3 = 11 words; a record
// of 11 or of at least 16 passes, one of 13 does not.
bool ExtendedTextFits(const Record& record)
{
    const std::size_t characters = record.At(2);
    const std::size_t box = record.At(3) & (ETO_OPAQUE | ETO_CLIPPED) ? 4 : 0;
    const std::size_t used = 4 + box + (characters + 1) / 2;
    if (used > record.Size())
        return false;
    // The character spacings are optional, but all of them or none.
    const std::size_t spacings = record.Size() - used;
    return spacings == 0 || spacings >= characters;
}

// Two leading words, the second being the count, then two words for each entry: 16 entries need
// 34.
bool EntriesFit(const Record& record)
{
    return 2 + 2 * std::size_t{record.At(1)} <= record.Size();
}

// Two leading words, the second being a count of bytes, then the data padded to whole words: 5
// bytes need 2 + 3 = 5 words.
bool EscapeFits(const Record& record)
{
    return 2 + (std::size_t{record.At(1)} + 1) / 2 <= record.Size();
}

bool FontFits(const Record& record)
{
    // The face name ends at its NUL or at its full length.
    const Bytes face = record.BytesFrom(9);
    // A record that ends with the nine fixed words has no face name at all and is refused.
    return face.size() >= LF_FACESIZE || std::ranges::find(face, 0) != face.end();
}

// Word 5 gives the number of scans, which start at word 11. Each has a count, two further words,
// that many coordinates and the count again. A count of 2 puts the repeat at word 16 and the next
// scan at word 17.
bool RegionFits(const Record& record)
{
    std::size_t word = 11;
    for (std::size_t scan = 0; scan < record.At(5); ++scan) {
        const std::size_t count = record.At(word);
        // Coordinates come in pairs, so the count is even. The size test precedes the reading of
        // the repeated count, which would otherwise be 0 beyond the end and could match a count of
        // 0.
        if (count % 2 != 0 || word + count + 4 > record.Size() || record.At(word + count + 3) != count)
            return false;
        word += count + 4;
    }
    return true;
}

bool Bitmap16Fits(const Record& record, std::size_t at, std::size_t bitsAt)
{
    const std::int64_t width = static_cast<std::int16_t>(record.At(at + 1));
    const std::int64_t height = static_cast<std::int16_t>(record.At(at + 2));
    const std::int64_t widthBytes = static_cast<std::int16_t>(record.At(at + 3));
    const unsigned planes = record.At(at + 4) & 0xFF, bitsPixel = record.At(at + 4) >> 8;
    // bitsAt must not lie beyond the record, since the subtraction below is unsigned and would
    // wrap.
    if (width <= 0 || height <= 0 || widthBytes < 0 || planes == 0 || bitsPixel == 0 || bitsAt > record.Size())
        return false;
    // The player may go by the stated row length or by the width, so the larger counts. Rows are
    // whole words: 17 pixels of 1 bit take 4 bytes, even if the bitmap states 2.
    const std::int64_t rowBytes = std::max<std::int64_t>(widthBytes, (width * bitsPixel + 15) / 16 * 2);
    // Worked out in 64 bits, where the product of these 16-bit and 8-bit fields cannot overflow.
    return rowBytes * height * planes <= static_cast<std::int64_t>(2 * (record.Size() - bitsAt));
}

bool DibAtFits(const Record& record, std::size_t at, bool paletteIndices, std::int64_t lines = 0)
{
    return at <= record.Size() && PackedDibFits(record.BytesFrom(at), paletteIndices, lines);
}

// The forms of the blits that carry a picture are longer than those that use the DC's.
bool BlitFits(const Record& record, std::size_t shortForm, std::size_t pictureAt, bool device)
{
    // META_BITBLT with 9 words has no picture; with 10 or more, its picture is checked from word
    // 8.
    if (record.Size() <= shortForm)
        return true;
    return device ? DibAtFits(record, pictureAt, false) : Bitmap16Fits(record, pictureAt, pictureAt + bitmap16Words);
}

bool ContentsFit(const Record& record)
{
    // The numbers passed on are word positions within the parameters. For DIBs, the usage word
    // tells whether the colour table holds 16-bit palette indices instead of colours, which
    // changes where the bits begin.
    switch (record.function) {
    case META_POLYGON:
    case META_POLYLINE: return PointsFit(record);
    case META_POLYPOLYGON: return PolygonsFit(record);
    case META_TEXTOUT: return TextFits(record);
    case META_EXTTEXTOUT: return ExtendedTextFits(record);
    case META_CREATEPALETTE:
    case META_SETPALENTRIES:
    case META_ANIMATEPALETTE: return EntriesFit(record);
    case META_ESCAPE: return EscapeFits(record);
    case META_CREATEFONTINDIRECT: return FontFits(record);
    case META_CREATEREGION: return RegionFits(record);
    case META_BITBLT: return BlitFits(record, 9, 8, false);
    case META_STRETCHBLT: return BlitFits(record, 11, 10, false);
    case META_DIBBITBLT: return BlitFits(record, 9, 8, true);
    case META_DIBSTRETCHBLT: return BlitFits(record, 11, 10, true);
    case META_CREATEPATTERNBRUSH: return Bitmap16Fits(record, 0, bitmap16Words + patternBrushReservedWords);
    case META_DIBCREATEPATTERNBRUSH: return DibAtFits(record, 2, record.At(1) == DIB_PAL_COLORS);
    case META_STRETCHDIB: return DibAtFits(record, 11, record.At(2) == DIB_PAL_COLORS);
    // Word 1 is the number of scan lines the record carries, which may be fewer than the bitmap's
    // height.
    case META_SETDIBTODEV: return DibAtFits(record, 9, record.At(0) == DIB_PAL_COLORS, record.At(1));
    default: return true;
    }
}

// The player keeps the objects that records make in a table of the size the header gives, each in the first free
// slot, and other records name them by slot.
class ObjectTable {
public:
    explicit ObjectTable(std::size_t size) : used(size, false) {}

    bool Follow(const Record& record)
    {
        if (std::ranges::find(creatingFunctions, record.function) != std::end(creatingFunctions)) {
            // Slots must be handed out just as the player does it: with 0, 1 and 2 taken and 1
            // deleted, the next object goes into 1. A full table fails the metafile.
            const auto free = std::ranges::find(used, false);
            if (free == used.end())
                return false;
            *free = true;
        }
        const auto named = std::ranges::find(objectIndices, record.function, &ObjectIndices::function);
        if (named == std::end(objectIndices))
            return true;
        for (std::size_t index = 0; index < named->count; ++index) {
            // The index has to lie within the table, so a table of 4 allows 0 to 3. Whether the
            // slot is in use is not asked.
            if (record.At(index) >= used.size())
                return false;
        }
        if (record.function == META_DELETEOBJECT)
            used[record.At(0)] = false;
        return true;
    }

private:
    std::vector<bool> used;
};

} // namespace

bool WmfRecordsFit(Bytes metafile)
{
    ByteReader reader{metafile};
    const auto header = reader.Read<METAHEADER>();
    if (reader.Failed() || header.mtHeaderSize != headerWords || (header.mtType != 1 && header.mtType != 2) ||
        std::uint64_t{header.mtSize} * 2 != metafile.size())
        return false;
    ObjectTable objects{header.mtNoObjects};
    while (reader.Remaining() > 0) {
        const auto size = reader.Read<DWORD>();
        const auto function = reader.Read<WORD>();
        // The size includes the record's own three header words. Testing for less than 3 first
        // keeps the subtraction from wrapping; a size of 5 leaves 4 bytes of parameters.
        if (reader.Failed() || size < recordHeaderWords || size - recordHeaderWords > reader.Remaining() / 2)
            return false;
        const Bytes parameters = reader.Take(2 * (size - recordHeaderWords));
        // Only an end record makes the metafile acceptable; whatever follows it is not examined.
        if (function == endOfFile)
            return true;
        const Record record{function, parameters};
        const auto fixed = std::ranges::find(fixedSizes, function, &FixedSize::function);
        if ((fixed != std::end(fixedSizes) && record.Size() < fixed->words) || !ContentsFit(record) ||
            !objects.Follow(record))
            return false;
    }
    // The data ran out without an end record.
    return false;
}
