// A LIST in a report prints as a table: its header once where it stands on a page, and a row for every band printed.
#include "controls/list/control/list_control.h"
#include "foundation/support/owned.h"
#include "images/comments/meta_comments.h"
#include "window/support/rectangles.h"

#include <morvane/winmsg.h>

namespace {

class BlackFrame {
public:
    explicit BlackFrame(HDC dc) : dc{dc}, pen{CreatePen(PS_SOLID, 1, 0)}
    {
        SaveDC(dc);
        SelectObject(dc, pen.get());
    }
    ~BlackFrame() { RestoreDC(dc, -1); }
    BlackFrame(const BlackFrame&) = delete;
    BlackFrame& operator=(const BlackFrame&) = delete;

    void Line(int fromX, int fromY, int toX, int toY) const
    {
        MoveToEx(dc, fromX, fromY, nullptr);
        LineTo(dc, toX, toY);
    }

private:
    HDC dc;
    Owned<HPEN> pen;
};

void SelectListFont(HWND list, HDC dc)
{
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
}

} // namespace

void ListControl::PrintFrame(HDC dc, int part, int spanHeight) const
{
    const RECT area = ClientRectOf(hwnd);
    const BlackFrame frame{dc};
    // The closing line runs along the bottom of the last row printed.
    if (part == 2)
        return frame.Line(area.left, RowHeight() - 1, area.right, RowHeight() - 1);
    if (part == 1) {
        frame.Line(area.left, 0, area.right, 0);
        frame.Line(area.left, HeaderHeight() - 1, area.right, HeaderHeight() - 1);
    }
    frame.Line(area.left, 0, area.left, spanHeight);
    frame.Line(area.right - 1, 0, area.right - 1, spanHeight);
    if (spanHeight <= 0)
        return;
    // Between the groups; the lines inside a group are the cells' own.
    const RECT span{rowArea.left, 0, rowArea.right, spanHeight};
    for (const auto& group : model_.groups)
        group->DrawRightBorder(dc, span);
}

int ListControl::PrintRows(HDC header, HDC trailer, HDC)
{
    RECT place{};
    GetWindowRect(hwnd, &place);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&place), 2);
    const ChildOriginComment origin{.left = place.left, .top = place.top, .height = HeaderHeight()};
    WriteComment(header, origin);
    WriteComment(trailer, origin);
    SelectListFont(hwnd, header);
    SelectListFont(hwnd, trailer);
    SetBkMode(header, TRANSPARENT);
    if (HeaderHeight() != 0)
        PaintHeader(header, ClientRectOf(hwnd));
    PrintFrame(header, 1, HeaderHeight());
    if (HeaderHeight() != 0)
        WriteComment(trailer, NumberComment{MetaCommentKind::ListShift, HeaderHeight()});
    PrintFrame(trailer, 2, 0);
    return Height(place) + HeaderHeight();
}

bool ListControl::print(HDC dc, HDC, bool& done)
{
    PrintTextComment(dc);
    SelectListFont(hwnd, dc);
    SetBkMode(dc, TRANSPARENT);
    if (HeaderHeight() != 0)
        WriteComment(dc, NumberComment{MetaCommentKind::ListShift, HeaderHeight()});
    const RECT area = ClientRectOf(hwnd);
    PaintRow(dc, ListContents::BufferRow, {area.left, 0, area.right, RowHeight()});
    PrintFrame(dc, 0, RowHeight());
    PrintComment(dc);
    done = false;
    return true;
}
