/*
 * Gathers the areas that a container's children cover into one region and cuts it out of a DC's
 * clip, so that later painting leaves those areas alone. ExcludeChildren runs the pass through
 * ClipChildren and then subtracts the region, which AddRect and AddRegion only ever enlarge. The
 * object owns the region, but not the DC or the container.
 */
#include <morvane/clip_info.h>

#include "foundation/support/owned.h"

#include <morvane/child_list.h>

ClipInfo::ClipInfo(ChildList* container, HDC dc, ClipPass pass)
    : container{container}, dc{dc}, region{CreateRectRgn(0, 0, 0, 0)}, pass{pass}
{
}

ClipInfo::~ClipInfo()
{
    Discard(region);
}

// An empty limit means that there is no limit, so every area intersects.
bool ClipInfo::Intersects(const RECT* area) const
{
    RECT common;
    return IsRectEmpty(&limit) || IntersectRect(&common, &limit, area);
}

void ClipInfo::AddRegion(HRGN covered)
{
    CombineRgn(region, region, covered, RGN_OR);
}

void ClipInfo::AddRect(const RECT* covered)
{
    const Owned<HRGN> rectangle{CreateRectRgnIndirect(covered)};
    AddRegion(rectangle.get());
}

void ClipInfo::FillColour(const RECT* area, ColourValue colour) const
{
    FillWithColour(dc, *area, ResolveColour(colour));
}

void ClipInfo::ClipChildren()
{
    // The walk through the children may change the background colour, so it is put back
    // afterwards.
    const COLORREF background = GetBkColor(dc);
    container->ClipChildren(*this);
    SetBkColor(dc, background);
}

bool ClipInfo::ExcludeChildren()
{
    ClipChildren();
    // Clipping regions are in device units, and the DC of a WM_PRINT has its origin elsewhere.
    POINT viewport{};
    // With a viewport origin of (10, 20) and a window origin of (0, 0), the region moves by 10 and
    // 20.
    POINT window{};
    GetViewportOrgEx(dc, &viewport);
    GetWindowOrgEx(dc, &window);
    OffsetRgn(region, viewport.x - window.x, viewport.y - window.y);
    return ExtSelectClipRgn(dc, region, RGN_DIFF) != NULLREGION;
}
