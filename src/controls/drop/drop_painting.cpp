// The DROP's closed box: the chosen text beside the drop button, painted through a memory DC.
#include "controls/common/button_painters.h"
#include "controls/drop/drop_control.h"
#include "images/backgrounds/buffered_drawing.h"

#include "foundation/support/scopes.h"

#include <morvane/events.h>
#include <morvane/fonts.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

// The button is as wide as the box is high.
constexpr int Square(const RECT& rect)
{
    return rect.bottom - rect.top;
}

} // namespace

int DropControl::ButtonStyle() const
{
    const bool trnOrFlat = HasFlag(Attr::Trn) || HasFlag(Attr::Flat);
    return !trnOrFlat && (mode & Mode::Look3D) ? 2 : 1;
}

BorderStyle DropControl::WantedBorderKind() const
{
    return IsThemed() ? Border::Edge : ButtonStyle();
}

void DropControl::ApplyBorder(bool repaint)
{
    BorderedControl::ApplyBorder(repaint);
}

void DropControl::TextRect(RECT& rect) const
{
    GetClientRect(hwnd, &rect);
    rect.right = std::max(rect.left, rect.right - Square(rect));
}

void DropControl::ButtonRect(RECT& rect) const
{
    if ((dropFlags & Owned) && owner_) {
        GetWindowRect(hwnd, &rect);
        MapWindowPoints(nullptr, PartOwner()->hwnd, reinterpret_cast<POINT*>(&rect), 2);
        if (borderKind != Border::Edge)
            InflateRect(&rect, -1, -1);
        return;
    }
    if (borderKind == Border::Edge) {
        GetWindowRect(hwnd, &rect);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
        UnAdjustForBorder(rect, borderKind);
    } else {
        GetClientRect(hwnd, &rect);
    }
    rect.left = std::max(rect.left, rect.right - Square(rect));
}

void DropControl::PaintButton(HDC dc, bool hot)
{
    if (!HasCapture(false))
        dropFlags &= ~Pressed;
    ButtonPaintFlags state = 0;
    if (!enabled())
        state = FaceFlag::Disabled;
    else if (dropFlags & Pressed)
        state = FaceFlag::Pressed;
    else if (dropFlags & Owned ? hot : [&] {
                 POINT cursor{};
                 RECT frame{};
                 GetCursorPos(&cursor);
                 GetWindowRect(hwnd, &frame);
                 return PtInRect(&frame, cursor) != 0;
             }())
        state = FaceFlag::Hot;
    HTHEME theme = buttonTheme_.Get(hwnd, IsThemed());
    RECT rect{};
    ButtonRect(rect);
    const bool flat = !(borderKind == Border::Edge && (!theme || !icon_ || ButtonStyle() == 2));
    ButtonFace{this, flat, icon_.get(), theme}.Paint(dc, &rect, state);
}

void DropControl::RepaintButton()
{
    if (!hwnd)
        return;
    if ((dropFlags & Owned) && owner_) {
        // The COMBO draws the button in its frame.
        owner_->RepaintFrame();
        return;
    }
    const WindowDC dc{hwnd};
    PaintButton(dc.get(), false);
}

bool DropControl::Paint(HDC dc, const RECT* area, unsigned)
{
    RECT whole{};
    GetWindowRect(hwnd, &whole);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&whole), 2);
    MemDC memory;
    MemDC_Begin(&memory, dc, &whole);
    const HDC target = memory.dc ? memory.dc : dc;
    const bool focused = (dropFlags & Focused) != 0;
    if (!(drawtransparent() && PaintParentBeneath(target, whole, true))) {
        RECT inner = whole;
        UnAdjustForBorder(inner, borderKind);
        dropFlags |= PaintingBackground;
        const HBRUSH brush = focused ? GetSysColorBrush(COLOR_HIGHLIGHT) : ParentCtlColor(target);
        FillRect(target, &inner, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    }
    if (area)
        MemDC_ClipRect(&memory, area);
    RECT text{};
    TextRect(text);
    if (!(dropFlags & Owned) && !text_.empty() && !IsRectEmpty(&text)) {
        const int line = std::max(charHeight, 1);
        text.top = (text.bottom - line) / 2;
        text.bottom = text.top + line;
        const int edge = GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXBORDER);
        int left = 0;
        int right = 0;
        GetMargins(&left, &right);
        text.left += left + edge;
        text.right -= right + edge;
        dropFlags &= ~PaintingBackground;
        const HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
        const Selected selected{target, font};
        SetBkMode(target, TRANSPARENT);
        SetTextColor(target, GetSysColor(!IsWindowEnabled(hwnd) ? COLOR_GRAYTEXT
                                         : focused              ? COLOR_HIGHLIGHTTEXT
                                                                : COLOR_WINDOWTEXT));
        const std::uint32_t justification = flags & Attr::Justification;
        UINT align = DT_LEFT;
        if (justification == Attr::Right || justification == Attr::Decimal)
            align = DT_RIGHT;
        else if (justification == Attr::Center)
            align = DT_CENTER;
        DrawTextA(target, text_.c_str(), static_cast<int>(text_.size()), &text,
                  align | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    dropFlags &= ~PaintingBackground;
    PaintButton(target, false);
    if (memory.dc)
        MemDC_Blit(&memory, dc, &whole);
    SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    return true;
}

bool DropControl::OnColour(WINMSG& event)
{
    if (dropFlags & PaintingBackground)
        return false;
    const HDC dc = reinterpret_cast<HDC>(event.wParam);
    const int colour = !IsWindowEnabled(hwnd)       ? COLOR_GRAYTEXT
                       : (dropFlags & Focused) != 0 ? COLOR_HIGHLIGHTTEXT
                                                    : COLOR_WINDOWTEXT;
    SetTextColor(dc, GetSysColor(colour));
    SetBkMode(dc, TRANSPARENT);
    event.Answer(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    return true;
}

void DropControl::FontChanged()
{
    BorderedControl::FontChanged();
    if (list_ && list_->hwnd) {
        const WPARAM mine = SendMessageA(hwnd, WM_GETFONT, 0, 0);
        if (SendMessageA(list_->hwnd, WM_GETFONT, 0, 0) != static_cast<LRESULT>(mine)) {
            SendMessageA(list_->hwnd, WM_SETFONT, mine, TRUE);
            list_->FontChanged();
        }
    }
}

void DropControl::SetDefaultWidth(RECT& rect, const char* text)
{
    BorderedControl::SetDefaultWidth(rect, text);
    rect.right += 3 * charWidth;
}

void DropControl::SetDefaultHeight(RECT& rect, const char* text)
{
    BorderedControl::SetDefaultHeight(rect, text);
    rect.bottom = rect.top + charHeight * 7 / 4;
}

void DropControl::ThemeChanged()
{
    BorderedControl::ThemeChanged();
    buttonTheme_.Reset();
    redraw();
}
