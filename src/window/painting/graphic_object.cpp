/*
 * Records drawing into a Windows metafile and later plays, erases or converts it. BeginShape,
 * BeginText and AddImage describe an object in a marker, which BeginObject writes as a comment
 * record ahead of the object's own records; EndObject writes the closing comment. The drawing is
 * held either open in `recording` or closed in `metafile`, and RecordingDC and CloseRecording move
 * it between the two. Markers carry pointers to fonts and images, so any code that drops a marker
 * must first pass it to ReleaseMarkerObject.
 */
#include <morvane/graphic_object.h>

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "images/comments/meta_comments.h"

#include <morvane/font_holder.h>
#include <morvane/fonts.h>

#include <algorithm>

namespace {

RECT Ordered(int left, int top, int right, int bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The bounds in order, and at least one pixel wide and high.
RECT Covering(const RECT& bounds)
{
    // A vertical line from (10, 10) to (10, 40) becomes 1 wide, from 10 to 11; without that, the
    // rectangle functions would treat it as empty and ignore it. Reversed edges are swapped.
    return Ordered(bounds.left, bounds.top, bounds.right + (bounds.right == bounds.left),
                   bounds.bottom + (bounds.bottom == bounds.top));
}

// Shared edges count as inside, so a rectangle contains itself.
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Edges that touch count, as a line's last pixel lies on them.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left <= b.right && a.top <= b.bottom && a.right >= b.left && a.bottom >= b.top;
}

// One metafile record as the enumeration hands it over. The pointers are borrowed and hold only
// during the visit.
struct Record {
    void PlayInto(HDC dc) const { PlayMetaFileRecord(dc, handles, data, handleCount); }

    HANDLETABLE* handles;
    METARECORD* data;
    int handleCount;
};

// Enumerating into a DC would add selections of the system's own to it.
template <typename Visit>
void ForEachRecord(HMETAFILE metafile, Visit visit)
{
    // Captures nothing, so that it converts to the plain callback that Windows expects; the
    // visitor travels in the LPARAM instead.
    const auto relay = [](HDC, HANDLETABLE* handles, METARECORD* data, int handleCount, LPARAM visitor) WINAPI {
        (*reinterpret_cast<Visit*>(visitor))(Record{handles, data, handleCount});
        // Any other answer than nonzero would end the enumeration early.
        return TRUE;
    };
    // A null metafile is an empty drawing and visits nothing.
    if (metafile)
        EnumMetaFile(nullptr, metafile, relay, reinterpret_cast<LPARAM>(&visit));
}

// Visits every record but those of the objects whose markers `accept` refuses.
template <typename Accept, typename Visit>
void ForEachAcceptedRecord(HMETAFILE metafile, Accept accept, Visit visit)
{
    // Starts as false, so records ahead of the first marker are visited too. Each marker decides
    // anew, and the end of an object lifts the refusal.
    bool skipping = false;
    ForEachRecord(metafile, [&](const Record& record) {
        if (const std::optional marker = MetaRecordObjectComment(*record.data))
            skipping = !accept(*marker);
        const std::optional comment = ReadComment(*record.data);
        const bool endsObject = comment && comment->kind == MetaCommentKind::ObjectEnd;
        // A blanked area brackets other objects with these two, which must stay paired.
        if (!skipping || record.data->rdFunction == META_SAVEDC || record.data->rdFunction == META_RESTOREDC)
            visit(record, endsObject);
        // Cleared only after the visit, so the end record of a refused object is left out with the
        // rest of it.
        if (endsObject)
            skipping = false;
    });
}

// Gives a DC the pen, brush or font that each marker asks for, and restores its state in the end.
class ObjectPainter {
public:
    explicit ObjectPainter(HDC dc) : dc{dc}, saved{dc} {}

    void Begin(const ObjectMarker& marker)
    {
        switch (marker.type) {
        case DrawnObject::Shape: BeginShape(marker); break;
        case DrawnObject::Text: BeginText(marker.font); break;
        case DrawnObject::Image:
            // The picture is drawn from the marker's pointer at play time and stretched to the
            // recorded bounds.
            if (marker.picture)
                DrawImage(marker.picture, dc, &marker.bounds, ImageEffect::Plain, ImageLayout::Stretched);
        }
    }

    void End()
    {
        // Zero means that there is no mode to restore. The exchange resets it, so a second End
        // does nothing.
        if (backgroundMode)
            SetBkMode(dc, std::exchange(backgroundMode, 0));
    }

private:
    void BeginShape(const ObjectMarker& marker)
    {
        // No colour, or a pen that cannot be made, leads to the stock null pen, which draws no
        // outline.
        Owned<HPEN> newPen{marker.penColour == NoColour
                               ? nullptr
                               : CreatePen(marker.penStyle, marker.penWidth, ResolveColour(marker.penColour))};
        SelectObject(dc, newPen ? newPen.get() : GetStockObject(NULL_PEN));
        // The assignment deletes the previous pen, so the new one has to be selected before it.
        // The brush below follows the same order.
        pen = std::move(newPen);

        Owned<HBRUSH> newBrush{marker.fillColour == NoColour ? nullptr
                                                             : CreateSolidBrush(ResolveColour(marker.fillColour))};
        SelectObject(dc, newBrush ? newBrush.get() : GetStockObject(NULL_BRUSH));
        brush = std::move(newBrush);
        backgroundMode = SetBkMode(dc, TRANSPARENT);
    }

    // Without a font the DC keeps its font, colour and background mode, and End has nothing to
    // restore.
    void BeginText(FontInstance* font)
    {
        if (!font)
            return;
        SelectObject(dc, font->GetFont());
        SetTextColor(dc, ResolveColour(font->GetColour()));
        backgroundMode = SetBkMode(dc, TRANSPARENT);
    }

    HDC dc;
    Owned<HPEN> pen;
    Owned<HBRUSH> brush;
    SavedDC saved; // Goes first, so that the pen and the brush are no longer selected when they are deleted.
    int backgroundMode = 0;
};

// Halves the size until there is memory for it.
Owned<HBITMAP> CreateLargestBitmap(HDC reference, SIZE& size)
{
    // A size of 4000 by 3000 is tried next as 2000 by 1500. The loop ends without a bitmap once
    // either side reaches 0, and `size` tells the caller which size succeeded.
    for (; size.cx > 0 && size.cy > 0; size = {size.cx / 2, size.cy / 2}) {
        if (Owned<HBITMAP> bitmap{CreateCompatibleBitmap(reference, size.cx, size.cy)})
            return bitmap;
    }
    return {};
}

} // namespace

GraphicObject::~GraphicObject()
{
    Clear();
}

void GraphicObject::GetExtent(int* width, int* height)
{
    *width = drawnArea.right - drawnArea.left;
    *height = drawnArea.bottom - drawnArea.top;
}

// A closed metafile cannot be added to, so its records are replayed into a new recording and the
// old one is freed. If no recording can be created, the metafile stays as it was and the result is
// null.
HDC GraphicObject::RecordingDC()
{
    if (!recording && (recording = CreateMetaFileA(nullptr))) {
        const Owned<HMETAFILE> earlier{std::exchange(metafile, nullptr)};
        ForEachRecord(earlier.get(), [&](const Record& record) { record.PlayInto(recording); });
    }
    return recording;
}

// The metafile and its recording are plain members because the class is declared in the exported headers, which
// see no owner template; Clear and the destructor free them.
void GraphicObject::CloseRecording()
{
    // Does nothing when no recording is open, so each reader of the metafile can call this first.
    if (recording) {
        MetafileRecording closing{std::exchange(recording, nullptr)};
        metafile = Finish(closing).release();
    }
}

// Writes the marker and returns the DC on which the caller draws the object. The DC must not be
// kept for later, as anything that reads the drawing closes the recording.
HDC GraphicObject::BeginObject(const ObjectMarker& marker)
{
    // Growing may have the owner lay itself out and repaint, which closes the recording, so it comes first.
    GrowArea(&marker.bounds);
    WriteComment(RecordingDC(), marker);
    if (marker.type != DrawnObject::Image)
        MarkerWritten(marker);
    // Asked for again instead of being held from above, so the result is right even if the
    // recording was closed in between.
    return RecordingDC();
}

HDC GraphicObject::BeginShape(int x, int y, int width, int height, ColourValue fill)
{
    ObjectMarker marker;
    // A width or height of 0 counts as 1, and negative ones reach to the left or upwards. The
    // pen's width is then added on every side: x 10 and width 0 with a pen of 2 give 8 to 13.
    marker.bounds = Ordered(x, y, x + (width ? width : 1), y + (height ? height : 1));
    InflateRect(&marker.bounds, pen.width, pen.width);
    marker.penColour = pen.colour;
    marker.penWidth = pen.width;
    marker.penStyle = pen.style;
    marker.fillColour = fill;
    return BeginObject(marker);
}

HDC GraphicObject::BeginText(int x, int y, int width, int height, FontInstance* font)
{
    ObjectMarker marker;
    marker.bounds = {x, y, x + width, y + height};
    marker.type = DrawnObject::Text;
    // The marker holds what Clone returns until ReleaseMarkerObject releases it.
    marker.font = font ? font->Clone() : nullptr;
    return BeginObject(marker);
}

void GraphicObject::AddImage(int x, int y, int width, int height, image* picture)
{
    ObjectMarker marker;
    marker.bounds = {x, y, x + width, y + height};
    marker.type = DrawnObject::Image;
    marker.picture = picture;
    // Registers this drawing and the bounds with the image. ReleaseMarkerObject undoes it with
    // removetarget.
    if (picture)
        picture->addtarget(this, &marker.bounds, FALSE);
    BeginObject(marker);
}

void GraphicObject::EndObject()
{
    WriteComment(RecordingDC(), MetaComment{MetaCommentKind::ObjectEnd});
}

void GraphicObject::BeginNamed(const char* keyword, const char* text)
{
    // Null text is written as an empty string.
    WriteControlText(RecordingDC(), keyword, text ? text : "");
}

void GraphicObject::EndNamed(const char* keyword)
{
    WriteControlMarker(RecordingDC(), keyword);
}

void GraphicObject::GrowArea(const RECT* bounds)
{
    // Replaced, not added to: it holds the bounds of the latest object alone, which is what
    // InvalidateChanged should cover.
    changedArea = Covering(*bounds);
    const RECT before = drawnArea;
    UnionRect(&drawnArea, &before, &changedArea);
    // The owner hears of it only when the total area really grows. An area of (0, 0, 50, 50)
    // joined by (40, 40, 80, 60) becomes (0, 0, 80, 60); an object inside it changes nothing.
    if (!EqualRect(&drawnArea, &before))
        AddArea(&drawnArea, false);
}

// Plays the drawing into the DC, leaving out objects whose bounds miss the clip. A null clip plays
// everything. The painter selects the pen, brush or font at each marker, ahead of the object's own
// records, and restores the DC when it goes out of scope.
void GraphicObject::Play(HDC dc, const RECT* clip)
{
    CloseRecording();
    if (!metafile)
        return;
    ObjectPainter painter{dc};
    const auto begin = [&](const ObjectMarker& marker) {
        const bool shows = !clip || Meets(Covering(marker.bounds), *clip);
        if (shows)
            painter.Begin(marker);
        return shows;
    };
    ForEachAcceptedRecord(metafile, begin, [&](const Record& record, bool endsObject) {
        if (endsObject)
            painter.End();
        record.PlayInto(dc);
    });
}

void GraphicObject::Enumerate(HDC dc, MFENUMPROC callback, LPARAM parameter)
{
    CloseRecording();
    if (metafile)
        EnumMetaFile(dc, metafile, callback, parameter);
}

// The recording is closed first because only a finished metafile can be enumerated.
void GraphicObject::ForEachMarker(const std::function<void(const ObjectMarker&)>& visit)
{
    CloseRecording();
    ForEachRecord(metafile, [&](const Record& record) {
        if (const std::optional marker = MetaRecordObjectComment(*record.data))
            visit(*marker);
    });
}

// Gives up what a marker holds; shapes hold nothing. It must run once for each marker that is
// dropped, and not for those copied into another recording, whose pointers live on there.
void GraphicObject::ReleaseMarkerObject(const ObjectMarker& marker)
{
    if (marker.type == DrawnObject::Text && marker.font) {
        marker.font->Release();
    } else if (marker.type == DrawnObject::Image && marker.picture) {
        marker.picture->removetarget(this);
        RefRelease(marker.picture);
    }
}

void GraphicObject::Clear()
{
    // The fonts and images are known only from the markers, so they are released before the
    // metafile goes.
    ForEachMarker([this](const ObjectMarker& marker) { ReleaseMarkerObject(marker); });
    Discard(std::exchange(metafile, nullptr));
    textPosition = {};
    drawnArea = {};
}

void GraphicObject::EraseAll()
{
    // Taken before Clear resets the drawn area, or there would be nothing left to invalidate.
    changedArea = drawnArea;
    Clear();
    InvalidateChanged();
    Relayout();
}

void GraphicObject::EraseArea(int x, int y, int width, int height, bool widthOmitted, bool heightOmitted)
{
    if (IsEmpty())
        return;
    // An omitted width or height reaches to the edge of the drawing. With a drawn area of (0, 0,
    // 100, 80), x 20, y 10 and both omitted, the result is (20, 10, 100, 80).
    const RECT erased =
        Ordered(x, y, widthOmitted ? drawnArea.right : x + width, heightOmitted ? drawnArea.bottom : y + height);
    if (Contains(erased, drawnArea))
        return EraseAll();
    // Made before the old drawing is touched, so a failure leaves that drawing whole.
    const HDC dc = CreateMetaFileA(nullptr);
    if (!dc)
        return;

    // The objects that reach into the area stay, with a hole cut out of them.
    ObjectMarker blank;
    // A shape without colours stands for the blanked area and brackets all the objects that are
    // moved in below.
    blank.bounds = erased;
    blank.penColour = blank.fillColour = NoColour;
    WriteComment(dc, blank);
    {
        // Saving and restoring are recorded as well, so on playing, the hole applies to the moved
        // objects and not to what is drawn later.
        const SavedDC saved{dc};
        ExcludeClipRect(dc, erased.left, erased.top, erased.right, erased.bottom);
        MoveObjectsOutside(dc, erased);
    }
    // Set only now, as MoveObjectsOutside closes any open recording and would have closed this
    // one. EndObject needs it, since it writes through RecordingDC.
    recording = dc;
    EndObject();

    changedArea = erased;
    InvalidateChanged();
    Relayout();
}

// Copies the objects that are not fully inside the erased area into `dc` and releases the others.
// The drawn area is built up again from those kept, so it can shrink. The old metafile is freed at
// the end, its remaining pointers now held by the copied markers.
void GraphicObject::MoveObjectsOutside(HDC dc, const RECT& erased)
{
    CloseRecording();
    const Owned<HMETAFILE> earlier{std::exchange(metafile, nullptr)};
    drawnArea = {};
    const auto keep = [&](const ObjectMarker& marker) {
        const RECT covered = Covering(marker.bounds);
        if (Contains(erased, covered)) {
            ReleaseMarkerObject(marker);
            return false;
        }
        UnionRect(&drawnArea, &drawnArea, &covered);
        return true;
    };
    ForEachAcceptedRecord(earlier.get(), keep, [&](const Record& record, bool) { record.PlayInto(dc); });
}

// Draws everything into a bitmap and adds that to the target as a single object. An empty drawing,
// or too little memory for even a small bitmap, leaves the target unchanged.
void GraphicObject::RecordAsBitmap(GraphicObject& target, FontInterface& window)
{
    const RECT area = drawnArea;
    const SIZE size{area.right - area.left, area.bottom - area.top};
    SIZE bitmapSize = size;
    Owned<HBITMAP> bitmap;
    Owned<HDC> memory;
    {
        const LentDC reference{&window};
        bitmap = CreateLargestBitmap(reference.get(), bitmapSize);
        memory.reset(CreateCompatibleDC(reference.get()));
    }
    if (!bitmap || !memory)
        return;

    const HDC dc = memory.get();
    // Declared last and so undone first: the bitmap is out of the DC before either is deleted.
    const Selected selected{dc, bitmap.get()};
    {
        const SavedDC saved{dc};
        // Maps the drawing's coordinates onto the bitmap, which may have been halved: for a
        // drawing 4000 wide in a bitmap of 2000, a point 1000 from the left edge lands on pixel
        // 500.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, area.left, area.top, nullptr);
        SetWindowExtEx(dc, size.cx, size.cy, nullptr);
        SetViewportExtEx(dc, bitmapSize.cx, bitmapSize.cy, nullptr);
        FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        Play(dc);
    }
    // The saved DC is restored by now, so the source is measured in the bitmap's pixels, while the
    // target gets the drawing's full size.
    StretchBlt(target.BeginShape(area.left, area.top, size.cx, size.cy, NoColour), area.left, area.top, size.cx,
               size.cy, dc, 0, 0, bitmapSize.cx, bitmapSize.cy, SRCCOPY);
    target.EndObject();
    target.InvalidateChanged();
}
