// The open list of a DROP: a popup window that shows the rows and hands a click back to its DROP.
#include "controls/drop/drop_control.h"

#include <morvane/dynstr.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

constexpr char PopupClassName[] = "MorDropList";

PopupRows* DropOf(HWND window)
{
    return reinterpret_cast<PopupRows*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

int TopRow(const PopupRows& drop, const RECT& client)
{
    const int page = std::max<int>((client.bottom - client.top) / drop.RowHeight(), 1);
    const int most = std::max(drop.RowCount() - page, 0);
    return std::clamp(drop.Selected() - page + 1, 0, most);
}

void PaintRows(HWND window, PopupRows& drop)
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(drop.FontWindow(), WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    const int height = drop.RowHeight();
    const int top = TopRow(drop, client);
    RECT place{client.left, client.top, client.right, client.top + height};
    for (int row = top; row < drop.RowCount() && place.top < client.bottom; ++row) {
        const bool chosen = row == drop.Selected();
        FillRect(dc, &place, GetSysColorBrush(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string text = drop.RowText(row);
        RECT inner{place.left + 2, place.top, place.right - 2, place.bottom};
        DrawTextA(dc, text.c_str(), text.size(), &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        OffsetRect(&place, 0, height);
    }
    RECT below{client.left, std::min(place.top, client.bottom), client.right, client.bottom};
    FillRect(dc, &below, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

int RowAt(HWND window, PopupRows& drop, POINT point)
{
    RECT client{};
    GetClientRect(window, &client);
    if (!PtInRect(&client, point))
        return -1;
    const int row = TopRow(drop, client) + point.y / drop.RowHeight();
    return row < drop.RowCount() ? row : -1;
}

LRESULT CALLBACK PopupProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PopupRows* drop = DropOf(window);
    if (!drop)
        return DefWindowProcA(window, message, wParam, lParam);
    const WINMSG packed{window, message, wParam, lParam};
    switch (message) {
    case WM_PAINT: PaintRows(window, *drop); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONUP:
        if (const int row = RowAt(window, *drop, packed.Point()); row >= 0)
            drop->Choose(row);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

ATOM PopupClass()
{
    static const ATOM atom = [] {
        WNDCLASSA description{};
        description.style = CS_DROPSHADOW | CS_SAVEBITS;
        description.lpfnWndProc = PopupProcedure;
        description.hInstance = classbase::Instance();
        description.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        description.lpszClassName = PopupClassName;
        return RegisterClassA(&description);
    }();
    return atom;
}

} // namespace

HWND CreateDropPopup(PopupRows& drop, HWND owner)
{
    PopupClass();
    const HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, PopupClassName, "", WS_POPUP | WS_BORDER, 0,
                                        0, 10, 10, owner, nullptr, classbase::Instance(), nullptr);
    if (window)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&drop));
    return window;
}

int DropListHeight(const PopupRows& rows, int dropCount)
{
    if (dropCount == 0)
        return 0;
    const int shown = rows.RowCount() != 0 ? std::min(rows.RowCount(), dropCount) : dropCount;
    return shown * rows.RowHeight() + 2 * GetSystemMetrics(SM_CYBORDER);
}

void PlaceDropPopup(HWND popup, HWND box, int width, int height)
{
    RECT frame{};
    GetWindowRect(box, &frame);
    RECT place{frame.right - width, frame.bottom, frame.right, frame.bottom + height};
    FitRectToWorkArea(frame.left, frame.top + 1, &place);
    SetWindowPos(popup, HWND_TOPMOST, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOACTIVATE);
}

void ShowDropPopup(HWND popup, bool show)
{
    SetWindowPos(popup, nullptr, 0, 0, 0, 0,
                 (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
}

DropRows::DropRows(std::unique_ptr<ListContents> source, const std::string& format)
    : contents(std::move(source)), columns(ParseListFormat(format).columns)
{
    int widest = 1;
    for (const ListColumn& column : columns)
        widest = std::max(widest, column.fieldNumber);
    contents->SetWidth(widest);
}

int DropRows::LocatorField() const
{
    for (const ListColumn& column : columns) {
        if (column.locator)
            return column.fieldNumber - 1;
    }
    return columns.empty() ? 0 : columns.front().fieldNumber - 1;
}

std::string DropRows::Text(int row) const
{
    if (row < 0 || row >= Count())
        return {};
    contents->SetRecord(row);
    const ListColumn* column = columns.empty() ? nullptr : &columns.front();
    const std::string picture = column && !column->picture.empty() ? "@" + column->picture : std::string{};
    DynStr text;
    UseDesc::GetFormatted(contents->GetField(column ? column->fieldNumber - 1 : 0), text,
                          picture.empty() ? nullptr : picture.c_str());
    std::string shown = text.c_str();
    return shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
}

int DropRows::Find(const Ufo& value) const
{
    const int field = LocatorField();
    for (int row = 0; row < Count(); ++row) {
        contents->SetRecord(row);
        if (value.Distincts(*contents->GetValue(field)) == 0)
            return row;
    }
    return -1;
}

Ufo* DropRows::ValueOf(int row) const
{
    contents->SetRecord(row);
    return contents->GetValue(LocatorField());
}
