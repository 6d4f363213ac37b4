// The open list of a DROP: a popup window that shows the rows and hands a click back to its DROP.
#include "controls/drop/drop_control.h"

#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

constexpr char PopupClassName[] = "MorDropList";

DropControl* DropOf(HWND window)
{
    return reinterpret_cast<DropControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

int TopRow(const DropControl& drop, const RECT& client)
{
    const int page = std::max<int>((client.bottom - client.top) / drop.RowHeight(), 1);
    const int most = std::max(drop.RowCount() - page, 0);
    return std::clamp(drop.Selected() - page + 1, 0, most);
}

void PaintRows(HWND window, DropControl& drop)
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(drop.hwnd, WM_GETFONT, 0, 0)));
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

int RowAt(HWND window, DropControl& drop, POINT point)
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
    DropControl* drop = DropOf(window);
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

HWND CreateDropPopup(DropControl& drop, HWND owner)
{
    PopupClass();
    const HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, PopupClassName, "", WS_POPUP | WS_BORDER, 0,
                                        0, 10, 10, owner, nullptr, classbase::Instance(), nullptr);
    if (window)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&drop));
    return window;
}
