// Playing a band's metafile onto a page at its place, with the report's own comments resolved on the way.
#pragma once

#include <windows.h>

// The totals that are drawn only when their page is complete.
class DeferredTotals {
public:
    // Whether the total that a band's comment names is still one of the report's.
    virtual bool IsTotal(const void* total) const = 0;
    virtual void PrintTotal(void* total, HDC dc, const char* picture) = 0;

protected:
    ~DeferredTotals() = default;
};

// The page that bands are played onto.
struct PageCanvas {
    HDC page = nullptr;
    // The DC that converts the bands' coordinates, through the mapping that each band sets and takes back; without
    // one, the DC of the window is taken for each band.
    HDC mapping = nullptr;
    HWND mappingWindow = nullptr;
    // Where the printable extent stands on the paper.
    POINT physicalOffset{};
    bool rightToLeft = false;
    // Marks each band with comments that name its section.
    bool bandComments = false;
    DeferredTotals* totals = nullptr;
};

// The band drawn at a position of the page; with listShift the LIST header's room is kept. A marker names the band in
// the comments; null for none.
void DrawBand(const PageCanvas& canvas, HMETAFILE band, POINT position, bool listShift, const char* marker);
