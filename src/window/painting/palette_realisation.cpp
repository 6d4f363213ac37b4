// Gathers the colours that a window shows for its palette.
#include <morvane/palette.h>

#include "images/comments/meta_comments.h"
#include "window/attachments/window_toolbar.h"
#include "window/screens/destroy_turn.h"
#include "window/support/child_windows.h"

#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>
#include <morvane/window_utilities.h>

namespace {

void MergeDrawingPalette(GraphicObject& drawing, WindowPalette& palette)
{
    drawing.ForEachMarker([&](const ObjectMarker& marker) {
        if (marker.type == DrawnObject::Shape) {
            palette.AddColour(marker.penColour);
            palette.AddColour(marker.fillColour);
        } else if (marker.type == DrawnObject::Text && marker.font) {
            palette.AddColour(marker.font->GetColour());
        } else if (marker.type == DrawnObject::Image && marker.picture) {
            marker.picture->usepalette(&palette);
        }
    });
}

} // namespace

void WindowPalette::Realize(screen* window)
{
    // Finding the controls may wait for their threads, which must not happen under the palette's lock. Those below the
    // frame may not be listed now (see DescendantWindows): the palette then stays as it was, still to be realised, and
    // the window's own thread realises it once no thread destroys a window.
    const auto children = DescendantWindows(window->hwnd);
    if (!children) {
        PostWhenNoneDestroys(window->hwnd, QUERY_REALISEPALETTE, 0, 0);
        return;
    }
    std::vector<control*> controls;
    for (const HWND child : *children) {
        if (control* found = WslObjectFromHwnd(child))
            controls.push_back(found);
    }
    Rebuild([&] {
        MergeDrawingPalette(*window->scroller, *this);
        window->wallpaper->UsePalette(this);
        if (window->toolbar)
            window->toolbar->Background().UsePalette(this);
        for (control* shown : controls)
            shown->mappalette();
    });
}

void WindowPalette::SelectInto(HDC dc, screen* window)
{
    if (needsRealise)
        Realize(window);
    Select(dc);
}

bool WindowPalette::OnPaletteMessage(HWND hwnd, screen* window)
{
    if (needsRealise)
        Realize(window);
    return RealiseFor(hwnd);
}
