// The recorder in which the drawing statements leave their shapes, texts and images.
#pragma once

#include <morvane/api.h>
#include <morvane/colours.h>
#include <morvane/image.h>

#include <functional>

class FontInstance;
class FontInterface;
struct ObjectMarker;

// The drawing is a metafile in memory. Each object in it starts with a marker that holds its bounds and its pen and
// fill, font or image, so that a replay can skip it and BLANK can drop it. All positions are pixels.
//
// An owner that shows the drawing derives from the recorder and overrides the virtual operations. The owners are the
// library's windows, reports and IMAGE controls, so the recorder's layout is the library's own; what is shared is
// the comment records in the metafile.
class MOR_CLASS GraphicObject : public graphictarget {
public:
    struct Pen {
        ColourValue colour = SystemColour(COLOR_WINDOWTEXT);
        int style = PS_SOLID;
        int width = 0;
    };

    // Where TYPE goes on.
    struct TextPosition {
        int x = 0;
        int y = 0;
        int lineBottom = 0;
    };

    GraphicObject() = default;
    GraphicObject(const GraphicObject&) = delete;
    GraphicObject& operator=(const GraphicObject&) = delete;
    virtual ~GraphicObject();

    virtual void Invalidate(const RECT* /*area*/, BOOL /*erase*/) {}
    virtual void GetExtent(int* width, int* height);

    // After the marker of a shape or a text was written.
    virtual void MarkerWritten(const ObjectMarker& /*marker*/) {}

    // Repaints ChangedArea.
    virtual void InvalidateChanged() {}

    // After erasing.
    virtual void Relayout() {}

    // The drawn area has grown to this.
    virtual void AddArea(const RECT* /*area*/, bool /*deferred*/) {}

    void invalidate(const RECT* area, BOOL erase) final { Invalidate(area, erase); }
    void getsize(int* cx, int* cy) final { GetExtent(cx, cy); }

    bool IsEmpty() const { return !metafile && !recording; }

    // The union of the objects' bounds, and what the latest change affected.
    const RECT& DrawnArea() const { return drawnArea; }
    const RECT& ChangedArea() const { return changedArea; }

    // Whatever is drawn into this DC follows what has been recorded.
    HDC RecordingDC();

    // Each of these three starts an object, which EndObject ends. The text's font is copied. The image's reference
    // passes to the recorder.
    HDC BeginShape(int x, int y, int width, int height, ColourValue fill);
    HDC BeginText(int x, int y, int width, int height, FontInstance* font);
    void AddImage(int x, int y, int width, int height, image* picture);
    void EndObject();

    // Comments around objects, for programs that read a report's pages.
    void BeginNamed(const char* keyword, const char* text);
    void EndNamed(const char* keyword);

    void GrowArea(const RECT* bounds);

    // Replays the objects that meet `clip`, or all, and leaves the DC's state as it was.
    void Play(HDC dc, const RECT* clip = nullptr);

    // Hands each record of the metafile to the callback, as EnumMetaFile does.
    void Enumerate(HDC dc, MFENUMPROC callback, LPARAM parameter);
    void ForEachMarker(const std::function<void(const ObjectMarker&)>& visit);

    // Drops the drawing and the text position without telling the owner. The pen stays.
    void Clear();

    // BLANK. An omitted width or height reaches to the edge of the drawn area.
    void EraseAll();
    void EraseArea(int x, int y, int width, int height, bool widthOmitted, bool heightOmitted);

    // Adds this drawing to another recorder as a single bitmap that suits the window's device.
    void RecordAsBitmap(GraphicObject& target, FontInterface& window);

    Pen pen;
    TextPosition textPosition;

private:
    HDC BeginObject(const ObjectMarker& marker);
    void CloseRecording();
    void ReleaseMarkerObject(const ObjectMarker& marker);
    void MoveObjectsOutside(HDC dc, const RECT& erased);

    // At most one of the two exists.
    HMETAFILE metafile = nullptr;
    HDC recording = nullptr;

    RECT drawnArea{};
    RECT changedArea{};
};
