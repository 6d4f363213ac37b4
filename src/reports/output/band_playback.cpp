// Putting a band's metafile on a page: mapping records go to a separate DC, coordinates are converted through it, and
// the report's own comments are resolved on the way.
#include "reports/output/band_playback.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "images/comments/meta_comments.h"
#include "reports/output/page_saves.h"

#include <morvane/errors.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t longestRecord = 0x8000; // words
constexpr WORD headerWords = 3;               // rdSize and rdFunction

// The states of the mapping DC that the band's SAVEDC records open. Most bands never change the mapping between a
// SAVEDC and its RESTOREDC, so a state is saved only when a change is about to come, and one that nothing changed
// needs no restoring. The band itself opens the first state, which the viewport origin does not change: each band
// places it anew.
class MappingSaves {
public:
    explicit MappingSaves(HDC mapping) : mapping{mapping} {}

    void Open() { ++unsaved; }
    // Before the mapping DC's window, extents or mapping mode change.
    void BeforeMappingChange() { SaveOpen(); }
    void BeforeViewportChange()
    {
        if (saved + unsaved > 1)
            SaveOpen();
    }
    // The top states go, and the DC comes back to the deepest of them; answers whether that changed the DC.
    bool Close(int count)
    {
        const int wereUnchanged = std::min(count, unsaved);
        unsaved -= wereUnchanged;
        const int restored = count - wereUnchanged;
        if (restored <= 0)
            return false;
        saved -= restored;
        RestoreDC(mapping, -restored);
        return true;
    }
    void CloseAll() { Close(saved + unsaved); }

private:
    // The open states that nothing has changed yet are all the DC's present state.
    void SaveOpen()
    {
        for (; unsaved > 0; --unsaved, ++saved)
            SaveDC(mapping);
    }

    HDC mapping;
    int saved = 0;
    int unsaved = 0;
};

struct Playback {
    const PageCanvas& canvas;
    POINT page;  // the drawing position less the physical offsets
    POINT child; // the origin of the child being drawn
    bool listShift;
    HDC mapping;
    MappingSaves mappingSaves{mapping};
    PageSaves pageSaves{canvas.page};
    // The page's own comments are copied only to a page that keeps them.
    bool keepsComments = KeepsComments(canvas.page);
    int openSaves = 0; // the band's own SAVEDC states not yet restored
    // The viewport origin while the mapping DC maps one logical unit to one pixel without mirroring, as it does until
    // a band sets a mapping of its own: a point then only moves by the origin, and the DC need not be asked.
    std::optional<POINT> shift{};
};

// A record to play, copied the first time one of its words is changed; most records are played as they stand.
class RecordCopy : Pinned {
public:
    explicit RecordCopy(const METARECORD& record) : original{record}
    {
        if (record.rdSize > longestRecord)
            RunTimeError(Error::MetafileRecordTooLarge);
    }

    METARECORD* Record() { return words ? reinterpret_cast<METARECORD*>(words) : const_cast<METARECORD*>(&original); }
    std::size_t Count() const { return Size() - headerWords; }
    bool Has(std::size_t index) const { return index < Count(); }
    WORD operator[](std::size_t index) const { return Words()[headerWords + index]; }
    void Set(std::size_t index, WORD value)
    {
        if (!words)
            MakeCopy();
        words[headerWords + index] = value;
    }

private:
    // Short records, most of them, are copied on the stack.
    static constexpr std::size_t shortRecord = 64; // words

    std::size_t Size() const { return std::max<std::size_t>(original.rdSize, headerWords); }
    const WORD* Words() const { return words ? words : reinterpret_cast<const WORD*>(&original); }
    void MakeCopy()
    {
        const auto* from = reinterpret_cast<const WORD*>(&original);
        if (Size() > shortRecord) {
            longCopy.assign(from, from + Size());
            words = longCopy.data();
        } else {
            std::copy(from, from + Size(), shortCopy.begin());
            words = shortCopy.data();
        }
    }

    const METARECORD& original;
    WORD* words = nullptr;
    std::array<WORD, shortRecord> shortCopy;
    std::vector<WORD> longCopy;
};

class Converter {
public:
    Converter(HDC mapping, const std::optional<POINT>& shift, RecordCopy& copy)
        : mapping{mapping}, shift{shift}, copy{copy}
    {
    }

    // A point stored y before x, or x before y.
    void Point(std::size_t at, bool xFirst = false) { Points(at, 1, xFirst); }
    void Points(std::size_t at, std::size_t count, bool xFirst = false)
    {
        // A record's points end where its words do.
        const std::size_t words = copy.Count() > at ? copy.Count() - at : 0;
        count = std::min(count, words / 2);
        // They go through the mapping a batch at a time.
        constexpr std::size_t batch = 64;
        std::array<POINT, batch> points;
        for (std::size_t first = 0; first < count; first += batch) {
            const std::span<POINT> taken = std::span{points}.first(std::min(batch, count - first));
            const std::size_t start = at + 2 * first;
            for (std::size_t index = 0; index < taken.size(); ++index)
                taken[index] = Read(start + 2 * index, xFirst);
            ToDevice(taken);
            for (std::size_t index = 0; index < taken.size(); ++index)
                Write(start + 2 * index, xFirst, taken[index]);
        }
    }
    // Lengths, which only the mapping's scale changes.
    void Horizontal(std::size_t at)
    {
        if (const int d = copy.Has(at) ? static_cast<short>(copy[at]) : 0)
            copy.Set(at, static_cast<WORD>(Length(POINT{d, 0}).x));
    }
    void Vertical(std::size_t at)
    {
        if (const int d = copy.Has(at) ? static_cast<short>(copy[at]) : 0)
            copy.Set(at, static_cast<WORD>(Length(POINT{0, d}).y));
    }

private:
    // The point whose two words start at `word`.
    POINT Read(std::size_t word, bool xFirst) const
    {
        return {static_cast<short>(copy[xFirst ? word : word + 1]), static_cast<short>(copy[xFirst ? word + 1 : word])};
    }
    void Write(std::size_t word, bool xFirst, POINT point)
    {
        copy.Set(xFirst ? word : word + 1, static_cast<WORD>(point.x));
        copy.Set(xFirst ? word + 1 : word, static_cast<WORD>(point.y));
    }
    void ToDevice(std::span<POINT> points) const
    {
        if (!shift) {
            LPtoDP(mapping, points.data(), static_cast<int>(points.size()));
            return;
        }
        for (POINT& point : points) {
            point.x += shift->x;
            point.y += shift->y;
        }
    }
    POINT Length(POINT length) const
    {
        std::array<POINT, 2> ends{length, POINT{0, 0}};
        ToDevice(ends);
        return {ends[0].x - ends[1].x, ends[0].y - ends[1].y};
    }

    HDC mapping;
    const std::optional<POINT>& shift;
    RecordCopy& copy;
};

bool CarriesBitmap(const METARECORD& record)
{
    return record.rdSize != static_cast<DWORD>((record.rdFunction >> 8) + headerWords);
}

void ConvertText(Converter& convert, RecordCopy& copy)
{
    const std::size_t length = copy.Has(0) ? copy[0] : 0;
    convert.Point(1 + (length + 1) / 2);
}

void ConvertExtText(Converter& convert, RecordCopy& copy)
{
    convert.Point(0);
    if (copy.Count() < 4)
        return;
    const std::size_t length = copy[2];
    const WORD options = copy[3];
    std::size_t text = 4;
    if (options != 0 && copy.Count() >= 8) {
        convert.Points(4, 2, true);
        text = 8;
    }
    for (std::size_t at = text + (length + 1) / 2; at < copy.Count(); ++at)
        convert.Horizontal(at);
}

// Converts the copy's coordinates in place; answers whether the record carries coordinates.
bool TransformRecord(const Playback& playback, const METARECORD& record, RecordCopy& copy)
{
    Converter convert{playback.mapping, playback.shift, copy};
    switch (record.rdFunction) {
    case META_ARC:
    case META_PIE:
    case META_CHORD: convert.Points(0, 4); return true;
    case META_EXCLUDECLIPRECT:
    case META_INTERSECTCLIPRECT:
    case META_RECTANGLE:
    case META_ELLIPSE: convert.Points(0, 2); return true;
    case META_OFFSETCLIPRGN:
    case META_LINETO:
    case META_MOVETO: convert.Point(0); return true;
    case META_SETPIXEL:
    case META_FLOODFILL: convert.Point(2); return true;
    case META_EXTFLOODFILL: convert.Point(3); return true;
    case META_POLYGON:
    case META_POLYLINE: convert.Points(1, copy.Has(0) ? copy[0] : 0, true); return true;
    case META_POLYPOLYGON: {
        const std::size_t polygons = copy.Has(0) ? copy[0] : 0;
        const std::size_t first = 1 + polygons;
        convert.Points(first, first < copy.Count() ? (copy.Count() - first) / 2 : 0, true);
        return true;
    }
    case META_TEXTOUT: ConvertText(convert, copy); return true;
    case META_EXTTEXTOUT: ConvertExtText(convert, copy); return true;
    case META_CREATEFONTINDIRECT:
        convert.Vertical(0);
        convert.Horizontal(1);
        return true;
    case META_CREATEPENINDIRECT:
        convert.Horizontal(1);
        convert.Vertical(2);
        return true;
    case META_ROUNDRECT:
        convert.Points(2, 2);
        convert.Horizontal(1);
        convert.Vertical(0);
        return true;
    case META_PATBLT:
        convert.Point(4);
        convert.Horizontal(3);
        convert.Vertical(2);
        return true;
    case META_SETTEXTJUSTIFICATION: convert.Horizontal(1); return true;
    case META_SETTEXTCHAREXTRA: convert.Horizontal(0); return true;
    case META_SETDIBTODEV: convert.Point(7); return true;
    case META_DIBBITBLT:
    case META_BITBLT: {
        // With a bitmap the fields stand one word earlier.
        const std::size_t at = CarriesBitmap(record) ? 4 : 5;
        convert.Vertical(at);
        convert.Horizontal(at + 1);
        convert.Point(at + 2);
        return true;
    }
    case META_STRETCHDIB:
        convert.Vertical(7);
        convert.Horizontal(8);
        convert.Point(9);
        return true;
    case META_DIBSTRETCHBLT:
    case META_STRETCHBLT:
        convert.Vertical(6);
        convert.Horizontal(7);
        convert.Point(8);
        return true;
    default: return false;
    }
}

void SetViewport(Playback& playback, POINT origin)
{
    // Most children stand where the band's origin already is.
    if (playback.shift && playback.shift->x == origin.x && playback.shift->y == origin.y)
        return;
    playback.mappingSaves.BeforeViewportChange();
    SetViewportOrgEx(playback.mapping, origin.x, origin.y, nullptr);
    if (playback.shift)
        playback.shift = origin;
}

void MoveViewport(Playback& playback)
{
    SetViewport(playback, {playback.page.x + playback.child.x, playback.page.y + playback.child.y});
}

// Whether the DC maps one logical unit to one pixel, with the window's origin at 0 and nothing mirrored.
bool MapsOneToOne(HDC dc)
{
    POINT windowOrigin{};
    GetWindowOrgEx(dc, &windowOrigin);
    return GetMapMode(dc) == MM_TEXT && GetGraphicsMode(dc) == GM_COMPATIBLE && GetLayout(dc) == 0 &&
           windowOrigin.x == 0 && windowOrigin.y == 0;
}

// Played with its coordinates converted through the mapping DC.
void PlayTransformed(Playback& playback, HDC dc, HANDLETABLE* table, METARECORD& record, int objects)
{
    playback.pageSaves.BeforeRecord(record, table, objects);
    RecordCopy copy{record};
    TransformRecord(playback, record, copy);
    PlayMetaFileRecord(dc, table, copy.Record(), objects);
}

int CALLBACK PlaybackRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM parameter);

// A positive RESTOREDC level counts the band's own saves, while the page and mapping DCs hold states of their own
// below them (the page's clip, the mapping of the band's place); so the restore is made relative, and one that would
// reach below the band's own saves is dropped.
void PlayRestore(Playback& playback, const METARECORD& record)
{
    const int level = record.rdSize > headerWords ? static_cast<short>(record.rdParm[0]) : 0;
    const int popped = level > 0 ? playback.openSaves - level + 1 : -level;
    if (popped <= 0 || popped > playback.openSaves)
        return;
    playback.openSaves -= popped;
    if (playback.mappingSaves.Close(popped))
        playback.shift.reset();
    playback.pageSaves.Close(popped);
}

void PlayDeferredTotal(Playback& playback, HDC dc, const CommentView& comment)
{
    const auto head = comment.As<DeferredTotalComment>();
    void* total = head.total;
    DeferredTotals* totals = playback.canvas.totals;
    if (!total || !totals || !totals->IsTotal(total))
        return;
    const std::string picture{comment.TextAfter<DeferredTotalComment>()};
    // The total runs the program's code, which finds the page saved as the band has it.
    playback.pageSaves.MakeSaved();
    // Printing the value and playing it can raise.
    Unwound<MetafileRecording> value{CreateMetaFileA(nullptr)};
    if (!*value)
        return;
    if (playback.canvas.rightToLeft)
        SetLayout(value->get(), LAYOUT_RTL);
    totals->PrintTotal(total, value->get(), picture.c_str());
    const Unwound<Owned<HMETAFILE>> recorded{Finish(*value)};
    // The value's own saves are counted apart from the band's.
    const int bandSaves = std::exchange(playback.openSaves, 0);
    EnumMetaFile(dc, recorded->get(), PlaybackRecord, reinterpret_cast<LPARAM>(&playback));
    playback.openSaves = bandSaves;
}

void PlayImageComment(Playback& playback, HDC dc, HANDLETABLE* table, const METARECORD& record, int objects)
{
    RecordCopy copy{record};
    // The comment's fields follow the escape number, its byte count and the head of the comment.
    constexpr std::size_t fields = 2 + sizeof(MetaComment) / sizeof(WORD);
    Converter convert{playback.mapping, playback.shift, copy};
    convert.Points(fields, 2);
    PlayMetaFileRecord(dc, table, copy.Record(), objects);
}

bool PlayComment(Playback& playback, HDC dc, HANDLETABLE* table, const METARECORD& record, int objects)
{
    const std::optional<CommentView> comment = ReadComment(record);
    if (!comment)
        return false;
    switch (comment->kind) {
    case MetaCommentKind::DeferredTotal: PlayDeferredTotal(playback, dc, *comment); return true;
    case MetaCommentKind::ChildOrigin: {
        const auto origin = comment->As<ChildOriginComment>();
        playback.child = {origin.left, origin.top};
        MoveViewport(playback);
        return true;
    }
    case MetaCommentKind::ListShift:
        if (playback.listShift) {
            playback.child.y += comment->As<NumberComment>().value;
            MoveViewport(playback);
        }
        return true;
    case MetaCommentKind::LineAdvance:
        playback.child.y += comment->As<NumberComment>().value;
        MoveViewport(playback);
        return true;
    case MetaCommentKind::ClipStart: {
        RECT area = comment->As<ClipStartComment>().area;
        OffsetRect(&area, playback.page.x, playback.page.y);
        playback.pageSaves.MakeSaved();
        SaveDC(dc);
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        return true;
    }
    case MetaCommentKind::ClipEnd:
        playback.pageSaves.MakeSaved();
        RestoreDC(dc, -1);
        return true;
    case MetaCommentKind::ImageFile:
        if (playback.keepsComments)
            PlayImageComment(playback, dc, table, record, objects);
        return true;
    // The rest are for those who read the stored pages.
    default: return !playback.keepsComments;
    }
}

int CALLBACK PlaybackRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM parameter)
{
    auto& playback = *reinterpret_cast<Playback*>(parameter);
    if (PlayComment(playback, dc, table, *record, objects))
        return 1;
    switch (record->rdFunction) {
    case META_SETMAPMODE:
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTEXT:
        playback.mappingSaves.BeforeMappingChange();
        playback.shift.reset();
        PlayMetaFileRecord(playback.mapping, table, record, objects);
        return 1;
    case META_SETVIEWPORTORG:
        if (record->rdSize >= headerWords + 2) {
            const auto y = static_cast<short>(record->rdParm[0]);
            const auto x = static_cast<short>(record->rdParm[1]);
            SetViewport(playback, {x + playback.page.x + playback.child.x, y + playback.page.y + playback.child.y});
        }
        return 1;
    case META_OFFSETVIEWPORTORG:
    case META_OFFSETWINDOWORG:
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: return 1;
    case META_SAVEDC:
        ++playback.openSaves;
        playback.mappingSaves.Open();
        playback.pageSaves.Open();
        return 1;
    case META_RESTOREDC: PlayRestore(playback, *record); return 1;
    default: PlayTransformed(playback, dc, table, *record, objects); return 1;
    }
}

} // namespace

void DrawBand(const PageCanvas& canvas, HMETAFILE band, POINT position, bool listShift, const char* marker)
{
    if (!band || !canvas.page)
        return;
    // The totals that the band draws can raise, and a DC taken for the band must still go back.
    Unwound<std::optional<WindowDC>> ownMapping;
    if (!canvas.mapping)
        ownMapping->emplace(canvas.mappingWindow);
    const HDC mapping = canvas.mapping ? canvas.mapping : (*ownMapping)->get();
    const POINT offset = canvas.physicalOffset;
    Playback playback{canvas, {position.x - offset.x, position.y - offset.y}, {}, listShift, mapping};
    // The band leaves the mapping DC as it found it, for the next band.
    playback.mappingSaves.Open();
    if (POINT origin{}; MapsOneToOne(mapping) && GetViewportOrgEx(mapping, &origin))
        playback.shift = origin;
    const Finally closeMapping{[&] { playback.mappingSaves.CloseAll(); }};
    const bool marked = canvas.bandComments && marker;
    if (marked)
        WriteBandMarker(canvas.page, MetaCommentKind::BandStart, marker);
    MoveViewport(playback);
    EnumMetaFile(canvas.page, band, PlaybackRecord, reinterpret_cast<LPARAM>(&playback));
    // A state that the band left open stays saved on the page, as the band's SAVEDC left it.
    playback.pageSaves.MakeSaved();
    if (marked)
        WriteBandMarker(canvas.page, MetaCommentKind::BandEnd, marker);
}
