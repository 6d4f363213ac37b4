// A group with S(n) scrolls its columns over its own range, with a scroll bar of its own or the list's.
#include "controls/list/columns/group_scrolling.h"
#include "controls/list/format/format_records.h"

#include <algorithm>

namespace {

// Turns a number of format borders into pixels. Placing, painting and hit testing below share it,
// so a resize strip of three borders has the same width in each of them.
int Borders(int count)
{
    return count * FormatBorder();
}

} // namespace

bool GroupFormat::HasScrollBar() const
{
    // The handle can outlive its window, so a handle that is set is also checked for a live
    // window.
    return scrollBar && IsWindow(scrollBar);
}

// Moves nothing itself: it turns the amount into WM_HSCROLL messages to the bar's parent, the same
// ones that a user's click or drag makes, so OnScroll stays the place where scrollPos changes. The
// result is the code sent, or NothingSent. SB_LINELEFT is 0, so compare the result with
// NothingSent instead of testing it for zero.
unsigned GroupFormat::Pan(int amount, int mode)
{
    if (!HasScrollBar())
        return NothingSent;
    const HWND parent = GetParent(scrollBar);
    const auto send = [&](unsigned code, int position) {
        SendMessageA(parent, WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(scrollBar));
        return code;
    };
    switch (mode) {
    case 0: {
        // The amount is a point along the group's width, scaled to the scroll range: with width
        // 200 and scrollWidth 1000, 50 gives 250. The max keeps a zero width out of the division.
        const int target = std::clamp(MulDiv(amount, scrollWidth, std::max(width, 1)), 0, scrollWidth);
        return target == scrollPos ? NothingSent : send(SB_THUMBTRACK, target);
    }
    case 1: {
        if (amount == 0)
            return NothingSent;
        const unsigned code = amount < 0 ? SB_LINELEFT : SB_LINERIGHT;
        // MulDiv rounds to the nearest whole number, so 60 gives one line, 59 none and -240 two
        // lines to the left.
        const int times = MulDiv(amount < 0 ? -amount : amount, 1, 120);
        for (int i = 0; i < times; ++i)
            send(code, 0);
        return times > 0 ? code : NothingSent;
    }
    case 2:
        if (amount == 0)
            return NothingSent;
        return send(amount < 0 ? SB_PAGELEFT : SB_PAGERIGHT, 0);
    case 3: {
        // The content follows the pointer, so a move to the right lowers the position. With width
        // 200, scrollWidth 1000 and panStart 500, an amount of 40 gives 500 - 200 = 300.
        const int target = std::clamp(panStart - MulDiv(amount, scrollWidth, std::max(width, 1)), 0, scrollWidth);
        return target == scrollPos ? NothingSent : send(SB_THUMBPOSITION, target);
    }
    default: return NothingSent;
    }
}

// The window layer counts a wheel step towards the start as a positive delta; a pan is a distance from the start.
int GroupFormat::ScrollBy(int delta, ScrollMode mode)
{
    const int before = scrollPos;
    switch (mode) {
    case ScrollMode::Line: Pan(-delta, 1); break;
    case ScrollMode::Page: Pan(-delta, 2); break;
    case ScrollMode::Pan: Pan(delta, 3); break;
    // Here delta is a position in scroll units, while mode 0 expects a point along the width, so
    // it is scaled down first: with width 200 and scrollWidth 1000, 250 becomes 50, which Pan
    // turns into 250 again.
    case ScrollMode::Absolute: Pan(MulDiv(delta, std::max(width, 1), std::max(scrollWidth, 1)), 0); break;
    }
    // SendMessage returns after the parent has handled the message, so the difference is the
    // distance really moved, and 0 at either end of the range.
    return scrollPos - before;
}

void GroupFormat::CreateScrollBar(HWND parent, const RECT& area)
{
    if (!Has(FormatFlag::Scroll) || HasScrollBar())
        return;
    scrollBar = CreateWindowExA(0, "ScrollBar", nullptr, WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    // Cleared before placing, because PlaceScrollBar leaves a shared bar where it is.
    groupFlags &= ~GroupBit::SharedScrollBar;
    if (!scrollBar)
        return;
    SetScrollRange(scrollBar, SB_CTL, 0, scrollWidth, FALSE);
    PlaceScrollBar(area);
}

void GroupFormat::PlaceScrollBar(const RECT& area)
{
    if (!HasScrollBar() || HasGroupFlag(GroupBit::SharedScrollBar))
        return;
    if (!Placed()) {
        // A group without a place keeps its bar, shrunk to nothing, so that it can come back
        // without being created again.
        MoveWindow(scrollBar, -1, area.bottom, 0, 0, TRUE);
        return;
    }
    int left = area.left + x;
    // The bar ends with the group or with the rows, whichever comes first: for rows from 0 to 300,
    // a group at x 250 with width 100 gets 50.
    int w = std::min<int>(area.right - left, width);
    if (Has(FormatFlag::Resizable))
        w -= Borders(3);
    // The strip in which HitTestResize finds the edge of the group before reaches into this one,
    // so the bar starts behind it.
    if (HasGroupFlag(GroupBit::AfterResizable)) {
        left += Borders(3);
        w -= Borders(3);
    }
    MoveWindow(scrollBar, left, area.bottom, std::max(w, 0), GetSystemMetrics(SM_CYHSCROLL), TRUE);
}

void GroupFormat::UseSharedScrollBar(HWND bar)
{
    groupFlags |= GroupBit::SharedScrollBar;
    scrollWidth = width * 10;
    scrollBar = bar;
    if (bar)
        SetScrollRange(bar, SB_CTL, 0, scrollWidth, TRUE);
    flags |= FormatFlag::LineEnd;
}

bool GroupFormat::OnScroll(const GroupScrollView& view, unsigned code, int thumb, HWND from)
{
    if (!scrollBar || from != scrollBar)
        return false;
    // Only the part of the group inside the rows counts, and 0 when it begins right of them. A
    // page step is half of this.
    const int visible = std::max<int>(std::min<int>(width, view.area.right - (view.area.left + x)), 0);
    const int page = visible / 2;
    int position = scrollPos;
    switch (code) {
    case SB_LINELEFT: position -= view.charWidth; break;
    case SB_LINERIGHT: position += view.charWidth; break;
    case SB_PAGELEFT: position -= page; break;
    case SB_PAGERIGHT: position += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = thumb; break;
    case SB_LEFT: position = 0; break;
    case SB_RIGHT: position = scrollWidth; break;
    // Other codes, such as the end of a drag, move nothing, but the message still belongs to this
    // group.
    default: return true;
    }
    position = std::clamp(position, 0, std::max(scrollWidth, 0));
    if (position == scrollPos)
        return true;
    RECT rows{view.area.left + x, view.rowsTop, view.area.left + x + visible, view.area.bottom};
    if (HasGroupFlag(GroupBit::AfterResizable))
        rows.left += Borders(3);
    if (view.transparent)
        RedrawWindow(view.list, &rows, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    else if (HasGroupFlag(GroupBit::RepaintOnScroll))
        InvalidateRect(view.list, &rows, TRUE);
    else
        ScrollWindowEx(view.list, scrollPos - position, 0, &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
    if (view.headerHeight > 0) {
        RECT strip{rows.left, view.rowsTop - view.headerHeight, rows.right, view.rowsTop};
        InvalidateRect(view.list, &strip, TRUE);
    }
    // Stored after the scroll distance is taken from the old position: from 40 to 100 the rows
    // move by -60, to the left.
    scrollPos = position;
    SetScrollPos(scrollBar, SB_CTL, position, TRUE);
    return true;
}

bool GroupFormat::IsColumnVisible(const ColumnFormat& column) const
{
    if (!Placed())
        return false;
    const int offset = column.left - scrollPos;
    return offset < width && (column.Has(FormatFlag::LineEnd) || offset + column.right > 0);
}

int GroupFormat::HitTestResize(int pointX) const
{
    const int edge = x + width;
    const bool onEdge = pointX >= edge - Borders(3) && pointX <= edge + Borders(3);
    // 1 within three borders on either side of the right edge, 6 elsewhere. With x 100, width 200
    // and a border of 1, the points 297 to 303 count. A group with LineEnd never answers 1, and
    // UseSharedScrollBar sets that flag.
    return Placed() && !Has(FormatFlag::LineEnd) && Has(FormatFlag::Resizable) && onEdge ? 1 : 6;
}
