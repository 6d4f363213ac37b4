// A LIST in a report prints as a table: its header once where it stands on a page, and a row for every band printed.
#include "controls/list/control/list_control.h"

#include "controls/list/control/list_painter.h"
#include "images/comments/meta_comments.h"
#include "window/support/rectangles.h"

#include <morvane/winmsg.h>

namespace {

// A device context starts with its own default font, not the window's, so the list's font is asked
// for and selected before text goes out on it.
void SelectListFont(HWND list, HDC dc)
{
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
}

} // namespace

// Frame part 1 goes to the header with the column headings, part 2 to the trailer; the third
// device context is not used. The result is the window's height plus the header's height once
// more.
int ListControl::PrintRows(HDC header, HDC trailer, HDC)
{
    RECT place{};
    GetWindowRect(hwnd, &place);
    // Both corners go from screen coordinates to the parent's client area, so the origin comment
    // places the list within its parent.
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&place), 2);
    const ChildOriginComment origin{.left = place.left, .top = place.top, .height = rowGeometry.HeaderHeight()};
    WriteComment(header, origin);
    WriteComment(trailer, origin);
    SelectListFont(hwnd, header);
    SelectListFont(hwnd, trailer);
    SetBkMode(header, TRANSPARENT);
    const ListPainter painter{PaintState()};
    const RECT client = ClientRectOf(hwnd);
    if (rowGeometry.HeaderHeight() != 0)
        painter.PaintHeader(header, client);
    painter.PrintFrame(header, client, 1, rowGeometry.HeaderHeight(), rowGeometry.RowHeight());
    if (rowGeometry.HeaderHeight() != 0)
        WriteComment(trailer, NumberComment{MetaCommentKind::ListShift, rowGeometry.HeaderHeight()});
    painter.PrintFrame(trailer, client, 2, 0, rowGeometry.RowHeight());
    return Height(place) + rowGeometry.HeaderHeight();
}

// One call prints one row, taken from the queue buffer's row. The row starts at 0 whatever the
// client area's top is: with rows 16 high it fills 0 to 16.
bool ListControl::print(HDC dc, HDC, bool& done)
{
    PrintTextComment(dc);
    SelectListFont(hwnd, dc);
    SetBkMode(dc, TRANSPARENT);
    if (rowGeometry.HeaderHeight() != 0)
        WriteComment(dc, NumberComment{MetaCommentKind::ListShift, rowGeometry.HeaderHeight()});
    const RECT area = ClientRectOf(hwnd);
    const ListPainter painter{PaintState()};
    painter.PaintRow(dc, ListContents::BufferRow, {area.left, 0, area.right, rowGeometry.RowHeight()});
    painter.PrintFrame(dc, area, 0, rowGeometry.RowHeight(), rowGeometry.RowHeight());
    PrintComment(dc);
    done = false;
    return true;
}
