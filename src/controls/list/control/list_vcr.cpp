// The VCR buttons below a LIST's rows: first, page up, up, locate, down, page down and last. They act as the keys
// do, and the four that step repeat while they are held.
#include "controls/list/control/list_control.h"

#include "controls/common/button_painters.h"

#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/reportscreen.h>

#include <algorithm>

namespace {

constexpr UINT RepeatMilliseconds = 250;
constexpr int LocateButton = 3;

bool Repeats(int button)
{
    return button == 1 || button == 2 || button == 4 || button == 5;
}

} // namespace

void ListControl::SetVcr(bool on, int targetFeq, const char* text)
{
    vcrTarget = nullptr;
    vcrTargetFeq_ = 0;
    listFlags &= ~(ListFlag::VcrOn | ListFlag::VcrLocate | ListFlag::VcrNoTarget);
    vcrWidth = 0;
    if (!on)
        return;
    vcrWidth = 6 * VcrButtonWidth();
    // A COMBO's list, a target or a text (even an empty one) bring the locate button.
    if ((listFlags & ListFlag::ComboList) || targetFeq != 0 || text) {
        listFlags |= ListFlag::VcrLocate;
        vcrWidth += VcrButtonWidth();
        if (!(text && *text)) {
            if (targetFeq != 0)
                vcrTargetFeq_ = targetFeq;
            else
                listFlags |= ListFlag::VcrNoTarget;
        }
    }
    listFlags |= ListFlag::VcrOn;
}

int ListControl::BandsHeight() const
{
    int height = model_.groupsScroll ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    if (vcrWidth != 0)
        height += VcrStripHeight() + 1;
    return height;
}

RECT ListControl::VcrButtonRect(int button) const
{
    const RECT rows = RowsRect();
    const int width = VcrButtonWidth();
    const int top = rows.bottom + (model_.groupsScroll ? GetSystemMetrics(SM_CYHSCROLL) : 0) + 1;
    int slot = button;
    if (!(listFlags & ListFlag::VcrLocate) && button > LocateButton)
        --slot;
    return {slot * width, top, (slot + 1) * width, top + VcrStripHeight()};
}

int ListControl::VcrButtonAtX(int x) const
{
    if (x < 0 || x >= vcrWidth)
        return -1;
    const int width = VcrButtonWidth();
    if (x < 3 * width)
        return x / width;
    if (x >= vcrWidth - 3 * width)
        return 6 - (vcrWidth - 1 - x) / width;
    return listFlags & ListFlag::VcrLocate ? LocateButton : -1;
}

void ListControl::PaintVcrButton(HDC dc, int button, bool pressed) const
{
    if (button == LocateButton && !(listFlags & ListFlag::VcrLocate))
        return;
    const RECT cell = VcrButtonRect(button);
    IconButtonPainter painter{this, static_cast<ButtonIcon>(button), buttonTheme_.Get(hwnd, IsThemed())};
    painter.Paint(dc, &cell, pressed, borderKind == Border::Edge);
}

void ListControl::PaintVcrStrip(HDC dc) const
{
    if (vcrWidth == 0)
        return;
    const RECT rows = RowsRect();
    RECT strip = VcrButtonRect(0);
    strip.left = 0;
    strip.right = rows.right;
    strip.top -= 1;
    FillRect(dc, &strip, GetSysColorBrush(COLOR_SCROLLBAR));
    for (int button = 0; button < 7; ++button)
        PaintVcrButton(dc, button, false);
}

void ListControl::StartTimer(UINT milliseconds)
{
    if (autoScrollTimer == 0 && hwnd)
        autoScrollTimer = SetTimer(hwnd, ListTimer, milliseconds, nullptr);
}

void ListControl::StopTimer()
{
    if (autoScrollTimer != 0 && hwnd)
        KillTimer(hwnd, ListTimer);
    autoScrollTimer = 0;
}

void ListControl::PressVcrButton(int x)
{
    const int button = VcrButtonAtX(x);
    if (button < 0)
        return;
    pressedVcrButton = button;
    const HDC dc = GetDC(hwnd);
    PaintVcrButton(dc, button, true);
    ReleaseDC(hwnd, dc);
    listFlags |= ListFlag::VcrHeld | ListFlag::VcrShownPressed;
    // The release may come anywhere; it must end the repeat.
    SetCapture(hwnd);
    if (Repeats(button))
        StartTimer(RepeatMilliseconds);
    VcrAction();
}

void ListControl::VcrAction()
{
    if (!(listFlags & ListFlag::VcrShownPressed))
        return;
    static constexpr WPARAM Keys[] = {VK_HOME, VK_PRIOR, VK_UP, 0, VK_DOWN, VK_NEXT, VK_END};
    if (pressedVcrButton < 0 || pressedVcrButton > 6)
        return;
    if (pressedVcrButton != LocateButton) {
        SendMessageA(hwnd, WM_KEYDOWN, Keys[pressedVcrButton], 0);
        return;
    }
    if (!vcrTarget && vcrTargetFeq_ != 0)
        vcrTarget = GetControlByEquate(window, vcrTargetFeq_);
    if (vcrTarget && vcrTarget->hwnd) {
        DynStr text;
        text.catwindowtext(vcrTarget->hwnd);
        SendMessageA(hwnd, QUERY_LOCATE, text.length(), reinterpret_cast<LPARAM>(text.c_str()));
    } else {
        SendMessageA(hwnd, QUERY_FINDINLIST, 0, 0);
    }
}

void ListControl::TrackVcrButton(POINT point)
{
    const RECT cell = VcrButtonRect(pressedVcrButton);
    const bool over = point.y >= cell.top && point.y < cell.bottom && VcrButtonAtX(point.x) == pressedVcrButton;
    const bool shown = listFlags & ListFlag::VcrShownPressed;
    if (over == shown)
        return;
    listFlags ^= ListFlag::VcrShownPressed;
    const HDC dc = GetDC(hwnd);
    PaintVcrButton(dc, pressedVcrButton, over);
    ReleaseDC(hwnd, dc);
}

void ListControl::ReleaseVcrButton()
{
    if (listFlags & ListFlag::VcrShownPressed) {
        const HDC dc = GetDC(hwnd);
        PaintVcrButton(dc, pressedVcrButton, false);
        ReleaseDC(hwnd, dc);
    }
    listFlags &= ~(ListFlag::VcrHeld | ListFlag::VcrShownPressed);
    StopTimer();
    if (GetCapture() == hwnd)
        ReleaseCapture();
}
