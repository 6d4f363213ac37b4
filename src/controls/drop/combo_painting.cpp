// What the simple COMBO paints of itself: the entry line only, and the frames around it and around the list.
#include "controls/drop/combo_control.h"

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"
#include "window/themes/themes.h"

#include <vssym32.h>

RECT ComboControl::EntryPart() const
{
    const RECT whole = OwnWindowRect();
    return {whole.left, whole.top, whole.right, clientRect.bottom + BorderHeight()};
}

RECT ComboControl::ListPart() const
{
    const RECT whole = OwnWindowRect();
    return {whole.left + SimpleListIndent, clientRect.bottom, whole.right, whole.bottom};
}

void ComboControl::ClipPaint(HDC dc)
{
    if (comboFlags & DropForm)
        return;
    // The entry line's text and background; the list paints itself, and the frames are non-client painting.
    RECT entry = ClientRectOf(hwnd);
    entry.bottom = clientRect.bottom;
    IntersectClipRect(dc, entry.left, entry.top, entry.right, entry.bottom);
}

bool ComboControl::PaintNonClient(HRGN update)
{
    if ((comboFlags & DropForm) || !list_)
        return EntryControl::PaintNonClient(update);
    PaintSimpleFrames(update);
    return true;
}

void ComboControl::PaintSimpleFrames(HRGN update)
{
    const WindowDC frame{hwnd, WindowDC::Area::Whole};
    const HDC dc = frame.get();
    const SavedDC saved{dc};
    RECT screen{};
    GetWindowRect(hwnd, &screen);
    // The update region comes in screen coordinates, the window DC's clip in the window's.
    if (reinterpret_cast<UINT_PTR>(update) > 1) {
        const Owned<HRGN> clip{CreateRectRgn(0, 0, 0, 0)};
        CombineRgn(clip.get(), update, nullptr, RGN_COPY);
        OffsetRgn(clip.get(), -screen.left, -screen.top);
        ExtSelectClipRgn(dc, clip.get(), RGN_AND);
    }
    const RECT whole = OwnWindowRect();
    SetWindowOrgEx(dc, whole.left, whole.top, nullptr);
    const int bx = BorderWidth();
    const int by = BorderHeight();
    RECT entry = EntryPart();
    RECT list = ListPart();
    for (const RECT& part : {entry, list})
        ExcludeClipRect(dc, part.left + bx, part.top + by, part.right - bx, part.bottom - by);
    // Left of the list the COMBO shows what lies beneath it: nothing else paints there.
    if (const RECT strip{whole.left, entry.bottom, list.left, whole.bottom};
        !IsRectEmpty(&strip) && !PaintParentBeneath(dc, strip, true))
        FillRect(dc, &strip, ParentCtlColor(dc));
    if (const HTHEME theme = GetTheme()) {
        for (const RECT& part : {entry, list}) {
            if (drawtransparent())
                ThemeDrawParentBackgroundNoClip(hwnd, dc, theme, EP_EDITTEXT, ThemeState(), &part);
            ThemeDrawBackground(theme, dc, EP_EDITTEXT, ThemeState(), &part, nullptr);
        }
        return;
    }
    // Without a theme the frames are flat, whatever the border kind.
    DrawEdge(dc, &entry, EDGE_SUNKEN, BF_RECT | BF_MONO);
    list.top += by;
    DrawEdge(dc, &list, EDGE_SUNKEN, BF_LEFT | BF_RIGHT | BF_BOTTOM | BF_MONO);
}
