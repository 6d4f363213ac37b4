// The LIST's frame and header border with and without the 3-D look, and what it cuts out of its parent's painting.
#include "controls/list/control/list_control.h"

#include "foundation/support/owned.h"

#include <morvane/clip_info.h>
#include <morvane/child_list.h>
#include <morvane/colours.h>

#include <algorithm>

namespace {

// LEFT, RIGHT, CENTER and DECIMAL.
constexpr std::uint32_t JustificationAttributes = Attr::Left | Attr::Right | Attr::Center;

} // namespace

bool ListControl::Raised() const
{
    return HasMode(Mode::Look3D) && !HasFlag(Attr::Flat);
}

int ListControl::WantedLineHeight() const
{
    // A setting of 0 or less means automatic: a character height of 13 gives 15, and a height of 0
    // counts as 1 and gives 3.
    return lineHeightSetting > 0 ? lineHeightSetting : std::max(charHeight, 1) + 2;
}

std::uint32_t ListControl::Justification() const
{
    return flags & JustificationAttributes;
}

ColourValue ListControl::SelectedFill() const
{
    return colours.ColourValue(ColourTriple::SelectedFill);
}

int ListControl::SelectedRealRow() const
{
    const int selected = selection_.Row();
    // In a tree the selection counts the rows shown, so it is turned into a record; a negative
    // row, for no selection, passes through unchanged.
    return Tree() && selected >= 0 ? Tree()->RealRecord(selected) : selected;
}

// The columns stand where the FORMAT puts them: the cursor steps through them and the window shows them.
void ListControl::FormatApplied()
{
    if (model_.groupsScroll)
        CreateGroupBars(model_, hwnd, rowGeometry.RowsRect());
    columnStepper.groupCount = model_.GroupCount();
    columnStepper.fixedGroups = model_.fixedGroups;
    // A new FORMAT may have fewer columns: a cursor in column 4 goes to 0 when only 3 are left,
    // and a sort column out of range becomes -1, for none.
    if (columnStepper.column >= model_.ColumnCount())
        columnStepper.column = 0;
    if (palette_.sortColumn >= model_.ColumnCount())
        palette_.sortColumn = -1;
    // The stepper has the new group counts by now, so the old position is held to what the new
    // format allows.
    const int position = std::clamp(columnStepper.firstGroup, 0, columnStepper.LastGroupPosition());
    columnStepper.firstGroup = -1;
    scroller_.PlaceGroups(position);
    columnStepper.firstGroup = position;
    // Before the window exists only the model and the steppers are brought up to date.
    if (hwnd) {
        scroller_.ComputeRowArea();
        scroller_.UpdateVScroll();
        scroller_.PlaceHorizontalBar();
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void ListControl::HeaderChanged(bool wasRaised)
{
    // This comes before the window check, so the header's height is refitted for a list without a
    // window too.
    const bool heightChanged = formatting_.FitHeader();
    if (!hwnd || IsThemed())
        return;
    if (heightChanged) {
        scroller_.ComputeRowArea();
        scroller_.UpdateVScroll();
        PlaceGroupBars(model_, rowGeometry.RowsRect());
        InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    // At an unchanged height an opaque list repaints its header at once, a transparent one only
    // when its raised look has changed.
    if (model_.headerHeight != 0 && (HasFlag(Attr::Trn) ? Raised() != wasRaised : true)) {
        const RECT header{0, 0, rowArea.right, rowArea.top + model_.headerHeight};
        InvalidateRect(hwnd, &header, TRUE);
    }
}

void ListControl::attach3d(bool on)
{
    // Both values are taken before the base class changes the mode, since Raised depends on it.
    const bool wasRaised = Raised();
    const std::uint32_t before = mode;
    // A drop-down list keeps its flat frame.
    BorderedControl::attach3d(on && !IsDropDown());
    if (mode != before)
        HeaderChanged(wasRaised);
}

// An opaque list covers its whole window; a transparent one only its frame, its header and the strip below its rows.
void ListControl::cliptocontrol(ClipInfo& clip)
{
    if (clip.pass == ClipPass::FirstErase || IsHiddenOrDead())
        return;
    // The rectangles below must all be in this window's coordinates, those that the clip collects.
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
    // Two points make up the rectangle; its left and top then give the offset that carries the
    // header and the strip from client to target coordinates.
    MapWindowPoints(hwnd, target, reinterpret_cast<POINT*>(&client), 2);
    const Owned<HRGN> frame{CreateRectRgnIndirect(&covered)};
    const Owned<HRGN> inside{CreateRectRgnIndirect(&client)};
    // The window less its client area leaves the frame: 0 to 100 less 2 to 98 leaves a band of 2
    // on each side.
    CombineRgn(frame.get(), frame.get(), inside.get(), RGN_DIFF);
    clip.AddRegion(frame.get());
    const POINT origin{client.left, client.top};
    if (rowGeometry.HeaderHeight() != 0) {
        RECT header{rowArea.left, rowArea.top, rowArea.right, rowArea.top + rowGeometry.HeaderHeight()};
        OffsetRect(&header, origin.x, origin.y);
        clip.AddRect(&header);
    }
    if (model_.groupsScroll || vcr_.Width() != 0 || HasFlag(Attr::HScroll)) {
        // The client rectangle has been moved, so its height is taken as a difference to get back
        // to client coordinates before the offset is added.
        RECT strip{rowArea.left, rowArea.bottom, rowArea.right, client.bottom - client.top};
        OffsetRect(&strip, origin.x, origin.y);
        clip.AddRect(&strip);
    }
}
