// LINE: two end points in the parent's coordinates, and a window over the rectangle between them.
#include "controls/graphics/shape_controls.h"

#include "foundation/support/scopes.h"

#include <morvane/field_creator.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Keeps a line as two end points in the parent's coordinates and draws it from them, while the
// window only covers the rectangle between. The ends are the master copy: painting, printing and
// the area to redraw are worked out from them. Placement writes the ends through StorePlacedRect,
// and a later move of the window comes back through WindowProc, which shifts both ends by the same
// distance. Code that changes the ends itself must therefore place the window to match, or resize
// it without moving it.
const ControlRegistration registration{ObjectType::Line, MakeFromRecord<LineControl, Dshape>};

enum End { X1, Y1, X2, Y2 };

} // namespace

LineControl::LineControl(const Dshape* record, FieldCreator& creator) : ColorGraphicControl{record, creator, false}
{
    if (record)
        extend = ExtendText(record->extend.get());
    if (colour == NoColour)
        colour = 0;
    CreateGraphicWindow(record, creator, 0, 0);
    if (const PositionBlock* at = creator.parts.position)
        SetPosition(at->x, at->y, at->width, at->height);
    // The ends are shifted before the window moves. When WM_WINDOWPOSCHANGED then arrives, the new
    // corner already equals the smaller x and y, so WindowProc works out a shift of 0 and the
    // origin is not added twice.
    if (creator.origin.x != 0 || creator.origin.y != 0) {
        ends[X1] += creator.origin.x;
        ends[X2] += creator.origin.x;
        ends[Y1] += creator.origin.y;
        ends[Y2] += creator.origin.y;
        // The window goes to the corner of the line itself: moving it moves the ends to where it goes.
        control::SetWindowPos(hwnd, nullptr, std::min(ends[X1], ends[X2]), std::min(ends[Y1], ends[Y2]), 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LineControl::LineControl(const LineControl& source, FieldCreator& creator)
    : ColorGraphicControl{source, creator}, extend{source.extend}, ends{source.ends}
{
}

control* LineControl::Clone(FieldCreator& creator) const
{
    return new LineControl{*this, creator};
}

bool LineControl::SetProperty(int prop, const char* value)
{
    if (prop == Prop::Extend) {
        extend = ExtendText(value ? value : "");
        return true;
    }
    return ColorGraphicControl::SetProperty(prop, value);
}

bool LineControl::GetProperty(int prop) const
{
    // Without an extend text the property goes unanswered, and the base class is not asked.
    if (prop == Prop::Extend)
        return extend && AnswerText(*extend);
    return ColorGraphicControl::GetProperty(prop);
}

// The rectangle keeps the direction of the line and is not sorted: a line from 50,10 to 20,40
// gives left 50 and right 20. Use GetPrintRect where left must not exceed right.
RECT LineControl::PlacedRect() const
{
    return {ends[X1], ends[Y1], ends[X2], ends[Y2]};
}

void LineControl::StorePlacedRect(const RECT& rect)
{
    ends = {rect.left, rect.top, rect.right, rect.bottom};
    // The window covers the line at least one pixel wide, whichever way it runs.
    if (hwnd && (rect.left == rect.right || rect.top == rect.bottom))
        widenPending_ = true;
}

void LineControl::SetPosition(int x, int y, int width, int height)
{
    ColorGraphicControl::SetPosition(x, y, width, height);
    // A level or upright line has no extent one way, so its window would be empty. Ends 10,20 and
    // 10,80 give a window 1 wide and 60 high. The exchange clears the request, so it is served
    // once, and the ends stay as they are.
    if (std::exchange(widenPending_, false)) {
        const int width = std::max(1, std::abs(ends[X2] - ends[X1]));
        const int height = std::max(1, std::abs(ends[Y2] - ends[Y1]));
        control::SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Sorts the ends and adds the pen's width at the right and bottom. From 50,10 to 20,40 with a pen
// of 2 this gives 20,10,52,42.
void LineControl::GetPrintRect(RECT& rect) const
{
    const int w = PenWidth();
    rect = {std::min(ends[X1], ends[X2]), std::min(ends[Y1], ends[Y2]), std::max(ends[X1], ends[X2]) + w,
            std::max(ends[Y1], ends[Y2]) + w};
}

// Widens the print rectangle by the pen at the left and top too, so 20,10,52,42 becomes
// 18,8,52,42. The last two tests matter when the pen's width is 0, where an upright or level line
// would leave an empty area and nothing to redraw.
RECT LineControl::AreaRect() const
{
    RECT area;
    GetPrintRect(area);
    const int w = PenWidth();
    area.left -= w;
    area.top -= w;
    if (area.right == area.left)
        ++area.right;
    if (area.bottom == area.top)
        ++area.bottom;
    return area;
}

void LineControl::getdrawrect(HWND other, RECT& rect) const
{
    // What the pen covers, wherever the window lies.
    rect = AreaRect();
    MapWindowPoints(GetParent(hwnd), other, reinterpret_cast<POINT*>(&rect), 2);
}

void LineControl::DrawLine(HDC dc, int dx, int dy)
{
    const Selected withPen{dc, GetPen()};
    MoveToEx(dc, ends[X1] - dx, ends[Y1] - dy, nullptr);
    LineTo(dc, ends[X2] - dx, ends[Y2] - dy);
}

void LineControl::drawgraphic(HDC dc, const RECT*)
{
    DrawLine(dc, 0, 0);
}

bool LineControl::print(HDC dc, HDC, bool&)
{
    PrintTextComment(dc);
    RECT place;
    GetPrintRect(place);
    DrawLine(dc, place.left, place.top);
    PrintComment(dc);
    return true;
}

void LineControl::SetDefaultWidth(RECT& rect, const char*)
{
    rect.right = rect.left + DefaultLength;
    ends[X1] = rect.left;
    ends[X2] = rect.right;
}

void LineControl::SetDefaultHeight(RECT& rect, const char*)
{
    rect.bottom = rect.top + DefaultLength;
    ends[Y1] = rect.top;
    ends[Y2] = rect.bottom;
}

// Stretches the second end to the parent's client edge, in each direction whose size is automatic.
// With a client width of 300 and an area starting at 18, X2 becomes 300 and the window 282 wide.
// The first redraw covers the old place of the line and the last one the new, so both are needed.
// SWP_NOMOVE keeps WindowProc from shifting the ends just set.
void LineControl::resize()
{
    if (!HasFlag(Attr::Full) || !HasMode(Mode::AutoWidth | Mode::AutoHeight))
        return;
    RedrawIfVisible();
    const RECT area = AreaRect();
    RECT client{};
    GetClientRect(GetParent(hwnd), &client);
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    if (HasMode(Mode::AutoHeight)) {
        ends[Y2] = client.bottom;
        height = std::abs(client.bottom - area.top);
    }
    if (HasMode(Mode::AutoWidth)) {
        ends[X2] = client.right;
        width = std::abs(client.right - area.left);
    }
    control::SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawIfVisible();
}

void LineControl::WindowProc(WINMSG& event)
{
    if (event.msg == WM_WINDOWPOSCHANGED) {
        const auto* place = reinterpret_cast<const WINDOWPOS*>(event.lParam);
        // A pure resize carries SWP_NOMOVE and leaves the ends alone. For a move, the shift is
        // measured from the line's top left corner, so its slope and direction survive: ends 50,10
        // and 20,40 with the window going to 25,10 become 55,10 and 25,40.
        if (!(place->flags & SWP_NOMOVE)) {
            const int dx = place->x - std::min(ends[X1], ends[X2]);
            const int dy = place->y - std::min(ends[Y1], ends[Y2]);
            ends[X1] += dx;
            ends[X2] += dx;
            ends[Y1] += dy;
            ends[Y2] += dy;
        }
    }
    ColorGraphicControl::WindowProc(event);
}
