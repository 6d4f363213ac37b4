// The LIST's frame and header border with and without the 3-D look, and what it cuts out of its parent's painting.
#include "controls/list/control/list_control.h"

#include "foundation/support/owned.h"

#include <morvane/clip_info.h>
#include <morvane/child_list.h>

bool ListControl::Raised() const
{
    return HasMode(Mode::Look3D) && !HasFlag(Attr::Flat);
}

void ListControl::attach3d(bool on)
{
    const bool wasRaised = Raised();
    const std::uint32_t before = mode;
    // A drop-down list keeps its flat frame.
    BorderedControl::attach3d(on && !IsDropDown());
    if (mode != before)
        formatting_.HeaderChanged(wasRaised);
}

// An opaque list covers its whole window; a transparent one only its frame, its header and the strip below its rows.
void ListControl::cliptocontrol(ClipInfo& clip)
{
    if (clip.pass == ClipPass::FirstErase || IsHiddenOrDead())
        return;
    const HWND surface = clip.container ? clip.container->ClientHwnd() : nullptr;
    const HWND target = surface ? surface : GetParent(hwnd);
    RECT covered{};
    getdrawrect(target, covered);
    if (!clip.Intersects(&covered))
        return;
    if (!HasFlag(Attr::Trn)) {
        clip.AddRect(&covered);
        return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    MapWindowPoints(hwnd, target, reinterpret_cast<POINT*>(&client), 2);
    const Owned<HRGN> frame{CreateRectRgnIndirect(&covered)};
    const Owned<HRGN> inside{CreateRectRgnIndirect(&client)};
    CombineRgn(frame.get(), frame.get(), inside.get(), RGN_DIFF);
    clip.AddRegion(frame.get());
    const POINT origin{client.left, client.top};
    if (rowGeometry.HeaderHeight() != 0) {
        RECT header{rowArea.left, rowArea.top, rowArea.right, rowArea.top + rowGeometry.HeaderHeight()};
        OffsetRect(&header, origin.x, origin.y);
        clip.AddRect(&header);
    }
    if (model_.groupsScroll || vcr_.Width() != 0 || HasFlag(Attr::HScroll)) {
        RECT strip{rowArea.left, rowArea.bottom, rowArea.right, client.bottom - client.top};
        OffsetRect(&strip, origin.x, origin.y);
        clip.AddRect(&strip);
    }
}
