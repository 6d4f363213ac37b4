/*
 * Rebuilds an enhanced metafile so that the system's player finds what its records promise inside
 * them. PlayableEmf copies one record after another, clears the places of empty bitmaps in the
 * copy, and then checks it with the help of the tables below. A record whose contents do not fit
 * is left out, while a broken sequence of records, a place too far out or a handle out of range
 * rejects the whole metafile. What is counted on the way goes into Findings, and the header is
 * corrected from it when the end record is reached.
 */
#include "images/formats/dib_fits.h"
#include "images/formats/metafile_records.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// An object index with this bit set names a stock object of the system and not a slot of the
// handle table.
constexpr std::uint32_t stockObject = 0x80000000;
// The shortest header accepted ends before the pixel format fields, after 88 bytes.
constexpr std::uint32_t smallestHeader = offsetof(ENHMETAHEADER, cbPixelFormat);
// The header keeps the number of handles in a WORD.
constexpr std::uint32_t mostHandles = UINT16_MAX;

// A view of one record, which owns nothing. The bytes must outlive it, and changes made to them
// show through it.
class Record {
public:
    explicit Record(Bytes bytes) : bytes{bytes} {}

    std::uint32_t Type() const { return At(0); }
    // A field beyond the end reads as 0, so a check may read counts and offsets before it knows
    // that they are there.
    std::uint32_t At(std::size_t offset) const { return ReadAt<std::uint32_t>(bytes, offset).value_or(0); }
    std::size_t Size() const { return bytes.size(); }

    // Whether `count` items of `itemSize` bytes fit from `offset` on.
    bool Holds(std::uint64_t offset, std::uint64_t count, std::uint64_t itemSize) const
    {
        // The offset is compared before it is subtracted, so the difference cannot wrap, and a
        // count of at most 32 bits keeps the product small. In a record of 100 bytes, 9 items of 8
        // bytes fit from offset 28 on, as 72 are left; 10 do not.
        return count <= UINT32_MAX && offset <= Size() && count * itemSize <= Size() - offset;
    }

    // Has no check of its own; the range must be known to lie inside the record.
    Bytes Part(std::size_t offset, std::size_t size) const { return bytes.subspan(offset, size); }

private:
    Bytes bytes;
};

// The size below which a record of the type is not played. A type that is not in the table has no
// least size here beyond that of EMR.
struct LeastSize {
    std::uint32_t type;
    std::size_t size;
};

// Some entries stop where a trailing array begins, so that an empty array passes: a comment
// without data needs 12 bytes. Others take the whole structure, with the one element that it
// declares.
constexpr LeastSize leastSizes[] = {
    {EMR_POLYBEZIER, sizeof(EMRPOLYLINE)},
    {EMR_POLYGON, sizeof(EMRPOLYLINE)},
    {EMR_POLYLINE, sizeof(EMRPOLYLINE)},
    {EMR_POLYBEZIERTO, sizeof(EMRPOLYLINE)},
    {EMR_POLYLINETO, sizeof(EMRPOLYLINE)},
    {EMR_POLYPOLYLINE, sizeof(EMRPOLYPOLYLINE)},
    {EMR_POLYPOLYGON, sizeof(EMRPOLYPOLYLINE)},
    {EMR_POLYBEZIER16, sizeof(EMRPOLYLINE16)},
    {EMR_POLYGON16, sizeof(EMRPOLYLINE16)},
    {EMR_POLYLINE16, sizeof(EMRPOLYLINE16)},
    {EMR_POLYBEZIERTO16, sizeof(EMRPOLYLINE16)},
    {EMR_POLYLINETO16, sizeof(EMRPOLYLINE16)},
    {EMR_POLYPOLYLINE16, sizeof(EMRPOLYPOLYLINE16)},
    {EMR_POLYPOLYGON16, sizeof(EMRPOLYPOLYLINE16)},
    {EMR_POLYDRAW, sizeof(EMRPOLYDRAW)},
    {EMR_POLYDRAW16, sizeof(EMRPOLYDRAW16)},
    {EMR_EXTTEXTOUTA, sizeof(EMREXTTEXTOUTA)},
    {EMR_EXTTEXTOUTW, sizeof(EMREXTTEXTOUTW)},
    {EMR_POLYTEXTOUTA, offsetof(EMRPOLYTEXTOUTA, aemrtext)},
    {EMR_POLYTEXTOUTW, offsetof(EMRPOLYTEXTOUTW, aemrtext)},
    {EMR_BITBLT, sizeof(EMRBITBLT)},
    {EMR_STRETCHBLT, sizeof(EMRSTRETCHBLT)},
    {EMR_MASKBLT, sizeof(EMRMASKBLT)},
    {EMR_PLGBLT, sizeof(EMRPLGBLT)},
    {EMR_SETDIBITSTODEVICE, sizeof(EMRSETDIBITSTODEVICE)},
    {EMR_STRETCHDIBITS, sizeof(EMRSTRETCHDIBITS)},
    {EMR_ALPHABLEND, sizeof(EMRALPHABLEND)},
    {EMR_TRANSPARENTBLT, sizeof(EMRTRANSPARENTBLT)},
    {EMR_CREATEMONOBRUSH, sizeof(EMRCREATEMONOBRUSH)},
    {EMR_CREATEDIBPATTERNBRUSHPT, sizeof(EMRCREATEDIBPATTERNBRUSHPT)},
    {EMR_EXTCREATEPEN, offsetof(EMREXTCREATEPEN, elp.elpStyleEntry)},
    {EMR_CREATEPEN, sizeof(EMRCREATEPEN)},
    {EMR_CREATEBRUSHINDIRECT, sizeof(EMRCREATEBRUSHINDIRECT)},
    {EMR_EXTCREATEFONTINDIRECTW, offsetof(EMREXTCREATEFONTINDIRECTW, elfw) + sizeof(LOGFONTW)},
    {EMR_CREATEPALETTE, offsetof(EMRCREATEPALETTE, lgpl.palPalEntry)},
    {EMR_SETPALETTEENTRIES, offsetof(EMRSETPALETTEENTRIES, aPalEntries)},
    {EMR_GDICOMMENT, offsetof(EMRGDICOMMENT, Data)},
    {EMR_EXTSELECTCLIPRGN, offsetof(EMREXTSELECTCLIPRGN, RgnData)},
    {EMR_FILLRGN, offsetof(EMRFILLRGN, RgnData)},
    {EMR_FRAMERGN, offsetof(EMRFRAMERGN, RgnData)},
    {EMR_INVERTRGN, offsetof(EMRINVERTRGN, RgnData)},
    {EMR_PAINTRGN, offsetof(EMRINVERTRGN, RgnData)},
    {EMR_SELECTOBJECT, sizeof(EMRSELECTOBJECT)},
    {EMR_DELETEOBJECT, sizeof(EMRSELECTOBJECT)},
    {EMR_SELECTPALETTE, sizeof(EMRSELECTPALETTE)},
    {EMR_RESIZEPALETTE, sizeof(EMRRESIZEPALETTE)},
    {EMR_ARC, sizeof(EMRARC)},
    {EMR_ARCTO, sizeof(EMRARC)},
    {EMR_CHORD, sizeof(EMRARC)},
    {EMR_PIE, sizeof(EMRARC)},
    {EMR_ANGLEARC, sizeof(EMRANGLEARC)},
    {EMR_EOF, sizeof(EMREOF)},
};

// Records that name a slot of the handle table at offset 8; some also take a stock object there.
struct HandleUse {
    std::uint32_t type;
    bool stockAllowed;
};

// Selecting an object or setting a colour space may name a stock object; the records that create,
// delete or change an object need a slot of the table.
constexpr HandleUse handleUses[] = {
    {EMR_SELECTOBJECT, true},      {EMR_DELETEOBJECT, false},        {EMR_SELECTPALETTE, true},
    {EMR_CREATEPEN, false},        {EMR_CREATEBRUSHINDIRECT, false}, {EMR_EXTCREATEFONTINDIRECTW, false},
    {EMR_CREATEPALETTE, false},    {EMR_CREATEMONOBRUSH, false},     {EMR_CREATEDIBPATTERNBRUSHPT, false},
    {EMR_EXTCREATEPEN, false},     {EMR_SETPALETTEENTRIES, false},   {EMR_RESIZEPALETTE, false},
    {EMR_CREATECOLORSPACE, false}, {EMR_SETCOLORSPACE, true},        {EMR_DELETECOLORSPACE, false},
};

// The system's logical coordinates have 27 bits and a sign. Its blits and arcs work out wider places and extents in
// 32 bits: given one beyond that range, the player divides by zero or reads and writes outside the memory it takes.
constexpr std::int64_t farthestCoordinate = 1 << 27;

// The places and extents of such records, as offsets of their LONG fields; 0 ends a shorter list.
struct Places {
    std::uint32_t type;
    // Offset 0 holds the type of the record, so it cannot be the offset of a place and is free to
    // mark unused elements.
    std::array<std::size_t, 12> fields;
};

// The structures name these fields alike but may have them at different offsets, so the list is
// made for each type. The four elements left over are 0.
template <typename Blit>
constexpr std::array<std::size_t, 12> StretchedPlaces()
{
    return {offsetof(Blit, xDest), offsetof(Blit, yDest), offsetof(Blit, cxDest), offsetof(Blit, cyDest),
            offsetof(Blit, xSrc),  offsetof(Blit, ySrc),  offsetof(Blit, cxSrc),  offsetof(Blit, cySrc)};
}

// This record has no extent for its destination, so only that of the source is listed.
template <typename Blit>
constexpr std::array<std::size_t, 12> DibPlaces()
{
    return {offsetof(Blit, xDest), offsetof(Blit, yDest), offsetof(Blit, xSrc),
            offsetof(Blit, ySrc),  offsetof(Blit, cxSrc), offsetof(Blit, cySrc)};
}

constexpr std::size_t plgCorners = offsetof(EMRPLGBLT, aptlDest); // three points

// The arc, arc-to, chord and pie records share one layout and therefore this list.
constexpr std::array<std::size_t, 12> arcPlaces = {offsetof(EMRARC, rclBox.left),  offsetof(EMRARC, rclBox.top),
                                                   offsetof(EMRARC, rclBox.right), offsetof(EMRARC, rclBox.bottom),
                                                   offsetof(EMRARC, ptlStart.x),   offsetof(EMRARC, ptlStart.y),
                                                   offsetof(EMRARC, ptlEnd.x),     offsetof(EMRARC, ptlEnd.y)};

constexpr Places placedRecords[] = {
    {EMR_BITBLT,
     {offsetof(EMRBITBLT, xDest), offsetof(EMRBITBLT, yDest), offsetof(EMRBITBLT, cxDest), offsetof(EMRBITBLT, cyDest),
      offsetof(EMRBITBLT, xSrc), offsetof(EMRBITBLT, ySrc)}},
    {EMR_STRETCHBLT, StretchedPlaces<EMRSTRETCHBLT>()},
    {EMR_ALPHABLEND, StretchedPlaces<EMRALPHABLEND>()},
    {EMR_TRANSPARENTBLT, StretchedPlaces<EMRTRANSPARENTBLT>()},
    {EMR_MASKBLT,
     {offsetof(EMRMASKBLT, xDest), offsetof(EMRMASKBLT, yDest), offsetof(EMRMASKBLT, cxDest),
      offsetof(EMRMASKBLT, cyDest), offsetof(EMRMASKBLT, xSrc), offsetof(EMRMASKBLT, ySrc), offsetof(EMRMASKBLT, xMask),
      offsetof(EMRMASKBLT, yMask)}},
    {EMR_PLGBLT,
     {plgCorners, plgCorners + sizeof(LONG), plgCorners + 2 * sizeof(LONG), plgCorners + 3 * sizeof(LONG),
      plgCorners + 4 * sizeof(LONG), plgCorners + 5 * sizeof(LONG), offsetof(EMRPLGBLT, xSrc),
      offsetof(EMRPLGBLT, ySrc), offsetof(EMRPLGBLT, cxSrc), offsetof(EMRPLGBLT, cySrc), offsetof(EMRPLGBLT, xMask),
      offsetof(EMRPLGBLT, yMask)}},
    {EMR_STRETCHDIBITS,
     {offsetof(EMRSTRETCHDIBITS, xDest), offsetof(EMRSTRETCHDIBITS, yDest), offsetof(EMRSTRETCHDIBITS, xSrc),
      offsetof(EMRSTRETCHDIBITS, ySrc), offsetof(EMRSTRETCHDIBITS, cxSrc), offsetof(EMRSTRETCHDIBITS, cySrc),
      offsetof(EMRSTRETCHDIBITS, cxDest), offsetof(EMRSTRETCHDIBITS, cyDest)}},
    {EMR_SETDIBITSTODEVICE, DibPlaces<EMRSETDIBITSTODEVICE>()},
    {EMR_ARC, arcPlaces},
    {EMR_ARCTO, arcPlaces},
    {EMR_CHORD, arcPlaces},
    {EMR_PIE, arcPlaces},
    {EMR_ANGLEARC,
     {offsetof(EMRANGLEARC, ptlCenter.x), offsetof(EMRANGLEARC, ptlCenter.y), offsetof(EMRANGLEARC, nRadius)}},
};

// Called once the record is known to be as large as its type, which holds the fields.
bool PlacesFit(const Record& record)
{
    const auto placed = std::ranges::find(placedRecords, record.Type(), &Places::type);
    if (placed == std::end(placedRecords))
        return true;
    return std::ranges::all_of(placed->fields, [&record](std::size_t field) {
        // Read as signed, so 0xFFFFFFFF is -1 and passes. Both limits are excluded: 134217727 is
        // accepted and 134217728 is not.
        const std::int64_t place = static_cast<std::int32_t>(record.At(field));
        return field == 0 || (place > -farthestCoordinate && place < farthestCoordinate);
    });
}

// A blit's source bitmap, its transform, and the source rectangle that the transform maps.
struct SourceFields {
    // Offsets within the record, found by its type. The transform is the offset of a whole XFORM,
    // the others are those of single fields.
    std::uint32_t type;
    std::size_t bitmap, transform, x, y, width, height;
};

template <typename Blit>
constexpr SourceFields StretchedSource(std::uint32_t type)
{
    return {type,
            offsetof(Blit, offBmiSrc),
            offsetof(Blit, xformSrc),
            offsetof(Blit, xSrc),
            offsetof(Blit, ySrc),
            offsetof(Blit, cxSrc),
            offsetof(Blit, cySrc)};
}

// These blits do not stretch and have no source extent of their own, so the extent of the
// destination stands for both.
template <typename Blit>
constexpr SourceFields UnstretchedSource(std::uint32_t type)
{
    return {type,
            offsetof(Blit, offBmiSrc),
            offsetof(Blit, xformSrc),
            offsetof(Blit, xSrc),
            offsetof(Blit, ySrc),
            offsetof(Blit, cxDest),
            offsetof(Blit, cyDest)};
}

constexpr SourceFields sourceFields[] = {
    UnstretchedSource<EMRBITBLT>(EMR_BITBLT),       UnstretchedSource<EMRMASKBLT>(EMR_MASKBLT),
    StretchedSource<EMRSTRETCHBLT>(EMR_STRETCHBLT), StretchedSource<EMRPLGBLT>(EMR_PLGBLT),
    StretchedSource<EMRALPHABLEND>(EMR_ALPHABLEND), StretchedSource<EMRTRANSPARENTBLT>(EMR_TRANSPARENTBLT),
};

// The source rectangle, mapped by the source transform, must lie inside the system's coordinates too. A blit without
// a source bitmap has no use for its transform.
bool SourceFits(const Record& record)
{
    const auto blit = std::ranges::find(sourceFields, record.Type(), &SourceFields::type);
    if (blit == std::end(sourceFields) || record.At(blit->bitmap) == 0)
        return true;
    // The transform is known to lie inside the record, as the least sizes of these types cover the
    // whole structure.
    const XFORM form = ReadAt<XFORM>(record.Part(blit->transform, sizeof(XFORM)), 0).value_or(XFORM{});
    const auto place = [&record](std::size_t field) {
        return static_cast<double>(static_cast<std::int32_t>(record.At(field)));
    };
    // The factors are floating-point numbers from the file, so a corner may come out infinite or
    // as no number at all; neither counts as inside.
    const auto inside = [](double place) { return std::isfinite(place) && std::abs(place) < farthestCoordinate; };
    // An affine transform maps a rectangle into the area spanned by its mapped corners, so
    // checking the four of them is enough. With a factor of 2 and no shift, a right edge at
    // 100000000 maps to 200000000 and is refused.
    for (const double x : {place(blit->x), place(blit->x) + place(blit->width)}) {
        for (const double y : {place(blit->y), place(blit->y) + place(blit->height)}) {
            if (!inside(form.eM11 * x + form.eM21 * y + form.eDx) || !inside(form.eM12 * x + form.eM22 * y + form.eDy))
                return false;
        }
    }
    return true;
}

// The forms with 16-bit and 32-bit points have the count and the first point at the same offsets,
// so only the point size differs. Ten 16-bit points need 28 + 40 = 68 bytes.
bool PointsFit(const Record& record, std::size_t pointSize)
{
    return record.Holds(offsetof(EMRPOLYLINE, aptl), record.At(offsetof(EMRPOLYLINE, cptl)), pointSize);
}

// The record holds a count for each polygon and, right after these, the points of all of them. Two
// polygons of 3 and 4 points have their counts at 32 and 36 and their points from 40 on.
bool PolygonsFit(const Record& record, std::size_t pointSize)
{
    const std::uint64_t polygons = record.At(offsetof(EMRPOLYPOLYLINE, nPolys));
    const std::uint64_t points = record.At(offsetof(EMRPOLYPOLYLINE, cptl));
    const std::size_t counts = offsetof(EMRPOLYPOLYLINE, aPolyCounts);
    // Has to hold before the loop, which it limits to counts that are in the record.
    if (!record.Holds(counts, polygons, sizeof(DWORD)) || !record.Holds(counts + 4 * polygons, points, pointSize))
        return false;
    std::uint64_t counted = 0;
    // The sum has 64 bits, so large counts cannot wrap round to a small total.
    for (std::uint64_t polygon = 0; polygon < polygons; ++polygon)
        counted += record.At(counts + 4 * polygon);
    // The polygons together may not use more points than the record was found to hold; fewer are
    // accepted.
    return counted <= points;
}

bool DrawnPointsFit(const Record& record, std::size_t pointSize)
{
    const std::uint64_t points = record.At(offsetof(EMRPOLYDRAW, cptl));
    // After the points comes one type byte for each, hence the extra byte: 5 points of 8 bytes
    // need 45.
    return record.Holds(offsetof(EMRPOLYDRAW, aptl), points, pointSize + 1);
}

// `at` is where the EMRTEXT lies, but the offsets inside it count from the start of the record.
// The string and the distances between characters are checked apart, as each has its own offset.
bool TextFits(const Record& record, std::size_t at, std::size_t characterSize)
{
    const std::uint64_t characters = record.At(at + offsetof(EMRTEXT, nChars));
    const bool pairs = record.At(at + offsetof(EMRTEXT, fOptions)) & ETO_PDY;
    return record.Holds(at, 1, sizeof(EMRTEXT)) &&
           record.Holds(record.At(at + offsetof(EMRTEXT, offString)), characters, characterSize) &&
           record.Holds(record.At(at + offsetof(EMRTEXT, offDx)), characters, pairs ? 8 : 4);
}

// Serves both character sizes, as the two records have the same layout up to their texts.
bool TextsFit(const Record& record, std::size_t characterSize)
{
    const std::uint64_t texts = record.At(offsetof(EMRPOLYTEXTOUTA, cStrings));
    const std::size_t first = offsetof(EMRPOLYTEXTOUTA, aemrtext);
    // Bounds the loop below, since a count taken from the file could otherwise be far larger than
    // the record.
    if (!record.Holds(first, texts, sizeof(EMRTEXT)))
        return false;
    for (std::uint64_t text = 0; text < texts; ++text) {
        if (!TextFits(record, first + text * sizeof(EMRTEXT), characterSize))
            return false;
    }
    return true;
}

// A bitmap given by the offsets and sizes of its header and of its pixels. A blit or a pen without one has 0 for both
// the offset and the size of the header; the player takes any other offset for a bitmap.
bool BitmapFits(const Record& record, std::size_t fields, std::uint32_t usage, std::int64_t lines = 0)
{
    const std::uint32_t infoAt = record.At(fields), infoSize = record.At(fields + 4);
    const std::uint32_t bitsAt = record.At(fields + 8), bitsSize = record.At(fields + 12);
    if (infoAt == 0 && infoSize == 0)
        return true;
    // The order matters: Part may only be called once Holds has accepted the place of the header.
    return record.Holds(infoAt, infoSize, 1) && record.Holds(bitsAt, bitsSize, 1) &&
           DibFits(record.Part(infoAt, infoSize), bitsSize, usage == DIB_PAL_COLORS, lines);
}

// The records of device-independent bitmaps and brushes always carry one: the player reads it at the offsets given,
// at offset 0 from the record itself, and then pixels from beyond the record.
bool CarriedBitmapFits(const Record& record, std::size_t fields, std::uint32_t usage, std::int64_t lines = 0)
{
    // The size of the header is asked for first, because BitmapFits takes a header with offset 0
    // and size 0 for no bitmap and accepts it.
    return record.At(fields + sizeof(DWORD)) > 0 && BitmapFits(record, fields, usage, lines);
}

bool EntriesFit(const Record& record, std::size_t countAt, std::size_t entriesAt, bool halfWord)
{
    // In a LOGPALETTE the version and the count are WORDs that share one DWORD, with the count in
    // the upper half: 0x00100300 gives 16 entries, which take 64 bytes.
    const std::uint64_t entries = halfWord ? record.At(countAt) >> 16 : record.At(countAt);
    return record.Holds(entriesAt, entries, sizeof(PALETTEENTRY));
}

bool RegionFits(const Record& record, std::size_t sizeAt, std::size_t dataAt)
{
    const std::uint32_t size = record.At(sizeAt);
    // A record without region data is accepted.
    if (size == 0)
        return true;
    if (!record.Holds(dataAt, size, 1) || size < sizeof(RGNDATAHEADER))
        return false;
    // The region is read as a record of its own, so that offsets count from its start and its
    // rectangles cannot reach into what follows it. Three rectangles need 32 + 48 = 80 bytes.
    const Record region{record.Part(dataAt, size)};
    return region.At(offsetof(RGNDATAHEADER, dwSize)) == sizeof(RGNDATAHEADER) &&
           region.Holds(sizeof(RGNDATAHEADER), region.At(offsetof(RGNDATAHEADER, nCount)), sizeof(RECT));
}

// The bitmap may be absent, and a pen without style entries passes with a count of 0.
bool PenFits(const Record& record)
{
    return BitmapFits(record, offsetof(EMREXTCREATEPEN, offBmi), DIB_RGB_COLORS) &&
           record.Holds(offsetof(EMREXTCREATEPEN, elp.elpStyleEntry),
                        record.At(offsetof(EMREXTCREATEPEN, elp.elpNumEntries)), sizeof(DWORD));
}

// Picks the check for what follows the fixed fields of the record. A type that is not listed
// passes, so one with counts or offsets of its own needs a case here as well as a least size.
bool ContentsFit(const Record& record)
{
    switch (record.Type()) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO: return PointsFit(record, sizeof(POINTL));
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: return PointsFit(record, sizeof(POINTS));
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON: return PolygonsFit(record, sizeof(POINTL));
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: return PolygonsFit(record, sizeof(POINTS));
    case EMR_POLYDRAW: return DrawnPointsFit(record, sizeof(POINTL));
    case EMR_POLYDRAW16: return DrawnPointsFit(record, sizeof(POINTS));
    case EMR_EXTTEXTOUTA: return TextFits(record, offsetof(EMREXTTEXTOUTA, emrtext), sizeof(char));
    case EMR_EXTTEXTOUTW: return TextFits(record, offsetof(EMREXTTEXTOUTW, emrtext), sizeof(WCHAR));
    case EMR_POLYTEXTOUTA: return TextsFit(record, sizeof(char));
    case EMR_POLYTEXTOUTW: return TextsFit(record, sizeof(WCHAR));
    case EMR_BITBLT:
        return BitmapFits(record, offsetof(EMRBITBLT, offBmiSrc), record.At(offsetof(EMRBITBLT, iUsageSrc)));
    case EMR_STRETCHBLT:
        return BitmapFits(record, offsetof(EMRSTRETCHBLT, offBmiSrc), record.At(offsetof(EMRSTRETCHBLT, iUsageSrc)));
    case EMR_ALPHABLEND:
        return BitmapFits(record, offsetof(EMRALPHABLEND, offBmiSrc), record.At(offsetof(EMRALPHABLEND, iUsageSrc)));
    case EMR_TRANSPARENTBLT:
        return BitmapFits(record, offsetof(EMRTRANSPARENTBLT, offBmiSrc),
                          record.At(offsetof(EMRTRANSPARENTBLT, iUsageSrc)));
    // The source and the mask are separate bitmaps, each with its own colour usage, and either may
    // be absent.
    case EMR_MASKBLT:
        return BitmapFits(record, offsetof(EMRMASKBLT, offBmiSrc), record.At(offsetof(EMRMASKBLT, iUsageSrc))) &&
               BitmapFits(record, offsetof(EMRMASKBLT, offBmiMask), record.At(offsetof(EMRMASKBLT, iUsageMask)));
    case EMR_PLGBLT:
        return BitmapFits(record, offsetof(EMRPLGBLT, offBmiSrc), record.At(offsetof(EMRPLGBLT, iUsageSrc))) &&
               BitmapFits(record, offsetof(EMRPLGBLT, offBmiMask), record.At(offsetof(EMRPLGBLT, iUsageMask)));
    case EMR_SETDIBITSTODEVICE:
        // The record may carry only a band of a taller bitmap: with a height of 1000 and 50 scan
        // lines, 50 rows have to be there.
        return CarriedBitmapFits(record, offsetof(EMRSETDIBITSTODEVICE, offBmiSrc),
                                 record.At(offsetof(EMRSETDIBITSTODEVICE, iUsageSrc)),
                                 record.At(offsetof(EMRSETDIBITSTODEVICE, cScans)));
    case EMR_STRETCHDIBITS:
        return CarriedBitmapFits(record, offsetof(EMRSTRETCHDIBITS, offBmiSrc),
                                 record.At(offsetof(EMRSTRETCHDIBITS, iUsageSrc)));
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
        // Both kinds of brush record have the same layout, so the offsets of one serve for the
        // other.
        return CarriedBitmapFits(record, offsetof(EMRCREATEMONOBRUSH, offBmi),
                                 record.At(offsetof(EMRCREATEMONOBRUSH, iUsage)));
    case EMR_EXTCREATEPEN: return PenFits(record);
    case EMR_CREATEPALETTE:
        // Reads from the version on, because the count is the upper half of that DWORD.
        return EntriesFit(record, offsetof(EMRCREATEPALETTE, lgpl.palVersion),
                          offsetof(EMRCREATEPALETTE, lgpl.palPalEntry), true);
    case EMR_SETPALETTEENTRIES:
        return EntriesFit(record, offsetof(EMRSETPALETTEENTRIES, cEntries), offsetof(EMRSETPALETTEENTRIES, aPalEntries),
                          false);
    case EMR_EOF:
        // Without entries the offset is not looked at, so any value passes.
        return record.At(offsetof(EMREOF, nPalEntries)) == 0 ||
               EntriesFit(record, offsetof(EMREOF, nPalEntries), record.At(offsetof(EMREOF, offPalEntries)), false);
    case EMR_GDICOMMENT:
        return record.Holds(offsetof(EMRGDICOMMENT, Data), record.At(offsetof(EMRGDICOMMENT, cbData)), 1);
    case EMR_EXTSELECTCLIPRGN:
        return RegionFits(record, offsetof(EMREXTSELECTCLIPRGN, cbRgnData), offsetof(EMREXTSELECTCLIPRGN, RgnData));
    case EMR_FILLRGN: return RegionFits(record, offsetof(EMRFILLRGN, cbRgnData), offsetof(EMRFILLRGN, RgnData));
    case EMR_FRAMERGN: return RegionFits(record, offsetof(EMRFRAMERGN, cbRgnData), offsetof(EMRFRAMERGN, RgnData));
    case EMR_INVERTRGN:
    case EMR_PAINTRGN: return RegionFits(record, offsetof(EMRINVERTRGN, cbRgnData), offsetof(EMRINVERTRGN, RgnData));
    default: return true;
    }
}

// Raises `slots` to cover the slot of the handle table that the record names. The table may have no more slots than
// a header can give.
bool HandlesFit(const Record& record, std::uint32_t& slots)
{
    // The last index accepted is 65534, which makes 65535 slots, the most that the WORD in the
    // header can say.
    const auto cover = [&slots](std::uint32_t index) {
        if (index >= mostHandles)
            return false;
        slots = std::max(slots, index + 1);
        return true;
    };
    const auto use = std::ranges::find(handleUses, record.Type(), &HandleUse::type);
    if (use != std::end(handleUses)) {
        const std::uint32_t index = record.At(offsetof(EMRSELECTOBJECT, ihObject));
        // Where no stock object is allowed, an index with the stock bit goes to `cover` and fails
        // there, being far above the limit.
        if (!(use->stockAllowed && index & stockObject) && !cover(index))
            return false;
    }
    // These two also name a brush, which lies at the same offset in both and has to be in a slot.
    if (record.Type() == EMR_FILLRGN || record.Type() == EMR_FRAMERGN)
        return cover(record.At(offsetof(EMRFILLRGN, ihBrush)));
    return true;
}

// Whether an array of `count` items of `itemSize` bytes, at an offset from the start of the metafile, lies inside it.
bool Inside(Bytes metafile, std::uint32_t offset, std::uint32_t count, std::size_t itemSize)
{
    return Record{metafile}.Holds(offset, count, itemSize);
}

// Gives 0 for a field beyond the end, as Record::At does, so the functions below can look at a
// record before its size has been checked.
std::uint32_t FieldOf(std::span<const std::uint8_t> record, std::size_t offset)
{
    return ReadAt<std::uint32_t>(record, offset).value_or(0);
}

void ClearFields(std::span<std::uint8_t> record, std::size_t offset, std::size_t count)
{
    // Clears either all the fields or none. A record too short for them stays as it is and is left
    // to the later checks.
    if (offset + count * sizeof(DWORD) <= record.size())
        std::memset(record.data() + offset, 0, count * sizeof(DWORD));
}

// A blit without a source bitmap is a pattern blit, which the player tells by the bitmap's offset alone.
void MarkPatternBlit(std::span<std::uint8_t> record)
{
    const std::uint32_t type = FieldOf(record, offsetof(EMR, iType));
    const std::size_t fields = type == EMR_BITBLT       ? offsetof(EMRBITBLT, offBmiSrc)
                               : type == EMR_STRETCHBLT ? offsetof(EMRSTRETCHBLT, offBmiSrc)
                                                        : 0;
    // Both sizes have to be 0, that of the header and that of the pixels. A blit with offset 100
    // and no bytes then gets four zeros, which BitmapFits accepts as no bitmap; with the offset
    // kept, the record would be left out.
    if (fields > 0 && FieldOf(record, fields + sizeof(DWORD)) == 0 && FieldOf(record, fields + 3 * sizeof(DWORD)) == 0)
        ClearFields(record, fields, 4);
}

// Only a pen drawn with a pattern of a device-independent bitmap needs the bitmap that its record may give. Writers
// give other pens the places of an empty bitmap at the end of the record, which the player is then never shown.
void MarkPenWithoutPattern(std::span<std::uint8_t> record)
{
    if (FieldOf(record, offsetof(EMR, iType)) != EMR_EXTCREATEPEN)
        return;
    const std::uint32_t style = FieldOf(record, offsetof(EMREXTCREATEPEN, elp.elpBrushStyle));
    // Clears the offsets and sizes of header and pixels together, so that PenFits sees a pen
    // without a bitmap.
    if (style != BS_DIBPATTERN && style != BS_DIBPATTERNPT)
        ClearFields(record, offsetof(EMREXTCREATEPEN, offBmi), 4);
}

// Whether the player may read the record without going past it: it is as large as its type, and the counts, places
// and bitmaps that it gives lie inside it.
bool Readable(const Record& record)
{
    const auto least = std::ranges::find(leastSizes, record.Type(), &LeastSize::type);
    // Also sets the ground for PlacesFit and SourceFits, which rely on the fixed fields being
    // there.
    return (least == std::end(leastSizes) || record.Size() >= least->size) && ContentsFit(record);
}

// What the records show that the header must say.
struct Findings {
    // Stays 0 until the header has been read, which is how the first record is told from the
    // others.
    std::uint32_t headerSize = 0;
    // Counts the header and the end record, but not the records that were left out.
    std::uint32_t records = 0;
    std::uint32_t slots = 1; // the metafile itself takes the first
    bool paletteFits = true;
};

// Makes the header say what the player and the readers of a metafile's description, pixel format and palette may
// trust: its size in bytes, its records, the slots of its handle table, and places inside it.
void MatchHeader(std::span<std::uint8_t> metafile, const Findings& found)
{
    // A header may be shorter than the structure or longer. Only the common part is copied in and
    // out, so the fields that a short one lacks read as 0 and are not written over the record
    // after it.
    const std::size_t fields = std::min<std::size_t>(found.headerSize, sizeof(ENHMETAHEADER));
    ENHMETAHEADER header{};
    std::memcpy(&header, metafile.data(), fields);
    // Records may have been left out, so the sizes in the file no longer hold: 1000 bytes less a
    // record of 120 give 880.
    header.nBytes = metafile.size();
    header.nRecords = found.records;
    // The header may ask for more slots than the records use, but not for fewer. HandlesFit keeps
    // the number within the WORD.
    header.nHandles = std::max<std::uint32_t>(header.nHandles, found.slots);
    // A description or pixel format out of range is dropped, count and offset together, and the
    // rest of the metafile is kept.
    if (header.nDescription > 0 && !Inside(metafile, header.offDescription, header.nDescription, sizeof(WCHAR)))
        header.nDescription = header.offDescription = 0;
    if (header.cbPixelFormat > 0 && !Inside(metafile, header.offPixelFormat, header.cbPixelFormat, 1))
        header.cbPixelFormat = header.offPixelFormat = 0;
    if (!found.paletteFits)
        header.nPalEntries = 0;
    std::memcpy(metafile.data(), &header, fields);
}

// The last record's palette is read with the count that the header gives; one that does not fit is left out.
void EndWith(std::span<std::uint8_t> end, std::span<std::uint8_t> metafile, Findings& found)
{
    // Only the count is cleared; the end record itself has to stay, as it closes the metafile.
    if (!ContentsFit(Record{end}))
        ClearFields(end, offsetof(EMREOF, nPalEntries), 1);
    // The header is at least 88 bytes long here, so this field is present.
    const std::uint32_t entries = *ReadAt<std::uint32_t>(metafile, offsetof(ENHMETAHEADER, nPalEntries));
    const Record record{end};
    // If the header says 256 entries and the record has room for 16, the palette does not fit and
    // MatchHeader sets the count in the header to 0.
    found.paletteFits = record.Holds(record.At(offsetof(EMREOF, offPalEntries)), entries, sizeof(PALETTEENTRY));
    MatchHeader(metafile, found);
}

} // namespace

// Returns the corrected copy, or an empty vector when the file cannot be played. The input is not
// changed.
std::vector<std::uint8_t> PlayableEmf(Bytes file)
{
    std::vector<std::uint8_t> metafile;
    metafile.reserve(file.size());
    ByteReader reader{file};
    Findings found;
    while (reader.Remaining() > 0) {
        const std::optional size = ReadAt<std::uint32_t>(reader.Rest(), offsetof(EMR, nSize));
        // A record has a type and a size, is a multiple of four bytes long and ends within the
        // file. Without the lower limit a size of 0 would keep the loop at the same place.
        if (!size || *size < sizeof(EMR) || *size % 4 != 0 || *size > reader.Remaining())
            return {};
        const Bytes bytes = reader.Take(*size);
        const std::size_t start = metafile.size();
        metafile.insert(metafile.end(), bytes.begin(), bytes.end());
        // Taken after the insertion, which could move the vector's memory. `record` views the same
        // bytes and so sees the changes made through `copy`.
        const std::span copy = std::span{metafile}.subspan(start);
        const Record record{copy};
        ++found.records;
        if (found.headerSize == 0) {
            // The metafile has to begin with its header, long enough for the fields that EndWith
            // and MatchHeader use.
            if (record.Type() != EMR_HEADER || *size < smallestHeader)
                return {};
            found.headerSize = *size;
            continue;
        }
        if (record.Type() == EMR_EOF) {
            if (*size < sizeof(EMREOF))
                return {};
            // The end record is already in the copy, so the size written to the header is final.
            // Bytes that follow it in the file are left out.
            EndWith(copy, metafile, found);
            return metafile;
        }
        // Both go before Readable, which would otherwise turn down records for the places of
        // bitmaps that they do not have.
        MarkPatternBlit(copy);
        MarkPenWithoutPattern(copy);
        if (!Readable(record)) {
            // The player would read past the record; the picture is played without it.
            metafile.resize(start);
            // `copy` and `record` now view bytes that are gone and must not be used after this.
            --found.records;
            continue;
        }
        // Runs only for records that are kept, so one that was left out adds no slots. A failure
        // here gives up the whole metafile.
        if (!PlacesFit(record) || !SourceFits(record) || !HandlesFit(record, found.slots))
            return {};
    }
    // The file ended without an end record.
    return {};
}
