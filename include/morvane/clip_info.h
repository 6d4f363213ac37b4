// How controls cut their own areas out of their parent's painting, so that no pixel is painted twice.
#pragma once

#include <morvane/api.h>
#include <morvane/colours.h>

class ChildList;

// In Erase, an opaque bordered control also fills its background. In FirstErase, bordered controls do not clip.
enum class ClipPass { Erase, FirstErase, Paint };

// The argument of control::cliptocontrol.
class MOR_CLASS ClipInfo {
public:
    ClipInfo(ChildList* container, HDC dc, ClipPass pass);
    ClipInfo(const ClipInfo&) = delete;
    ClipInfo& operator=(const ClipInfo&) = delete;
    ~ClipInfo();

    // Only children that meet this rectangle take part. An empty one is no limit.
    void SetClipRect(const RECT* area) { limit = *area; }
    bool Intersects(const RECT* area) const;

    // The region stays the caller's.
    void AddRegion(HRGN covered);
    void AddRect(const RECT* covered);

    void FillColour(const RECT* area, ColourValue colour) const;

    // Lets every child of the container add what it covers.
    void ClipChildren();

    // Does that and takes the result out of the DC's clipping region. False when nothing is left to paint.
    bool ExcludeChildren();

    ChildList* const container;
    const HDC dc;
    const HRGN region;
    RECT limit{};
    const ClipPass pass;
};
