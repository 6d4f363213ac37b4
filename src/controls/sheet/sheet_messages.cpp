// The SHEET's window messages: the tab-control messages it answers itself, the mouse, the keys and the focus.
#include "controls/sheet/sheet_control.h"

#include "window/activation/window_state.h"
#include "window/support/rectangles.h"

#include <morvane/events.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

namespace {

constexpr DWORD TipsStyle = 0x4000; // the tab control's tool-tips bit

bool KeyDown(int key)
{
    // GetKeyState sets the high bit of its short while the key is down, which makes the value
    // negative.
    return GetKeyState(key) < 0;
}

} // namespace

void SheetControl::WindowProc(WINMSG& event)
{
    switch (event.msg) {
    case QUERY_DRAG:
        if (TabControl* tab = CurrentTab()) {
            tab->dropTarget.QueryDrag(event, Screen());
            if (event.result == 0)
                event.handled = FALSE;
        }
        break;
    case QUERY_DRAGSIG:
        if (TabControl* tab = CurrentTab())
            tab->dropTarget.TakeDropText(event, Screen());
        break;
    case WM_NCHITTEST: OnNcHitTest(event); break;
    // A wParam of 0 means the window is being disabled, and EnableCurrentPage takes true for
    // disabling.
    case WM_ENABLE: EnableCurrentPage(event.wParam == 0); break;
    case WM_PAINT:
        if (destroying || !IsWindowVisible(hwnd)) {
            // Nothing is drawn here, but the area must still be validated, or Windows would keep
            // sending WM_PAINT.
            ValidateRect(hwnd, nullptr);
            event.Answer();
        } else {
            OnPaint(event, false);
        }
        break;
    case WM_ERASEBKGND:
        ClearFocusCue();
        // Answering 1 tells Windows that the background needs no further erasing.
        event.Answer(1);
        break;
    case WM_LBUTTONDOWN: OnLButtonDown(event.lParam); break;
    case WM_SIZE:
        Layout();
        // Layout redraws the page only when the number of rows changed, so a new size asks for it
        // explicitly.
        RedrawPage();
        break;
    case SheetMessage::GetCurrentSelection: event.Answer(strip.OrdinalOfTab(current)); break;
    case SheetMessage::SetCurrentSelection:
        event.handled = TRUE;
        // The message counts tabs by the strip's ordinals, while `current` is an index among the
        // children, hence the conversion. As with the Windows tab control, a selection made by
        // message sends no notification.
        SetSelection(strip.TabFromOrdinal(static_cast<int>(event.wParam)), false);
        if (event.lParam)
            ScrollIntoView(current);
        break;
    case SheetMessage::HitTest:
        // The structure passed with TCM_HITTEST begins with its POINT, so only that is read, and
        // its flags are not filled in. A null lParam answers -1.
        event.Answer(event.lParam ? OnHitTestMessage(*reinterpret_cast<const POINT*>(event.lParam)) : -1);
        break;
    case SheetMessage::AdjustRect:
        if (event.lParam)
            AdjustRect(event.wParam != 0, *reinterpret_cast<RECT*>(event.lParam));
        event.Answer();
        break;
    case WM_SETFOCUS:
        // Left unanswered, so that the window still learns where the focus is.
        if (!RefusesFocus()) {
            hasFocus = true;
            SetFocusTab(current);
        }
        break;
    case WM_KILLFOCUS:
        hasFocus = false;
        SetFocusTab(-1);
        break;
    case WM_GETDLGCODE:
        // Tab is claimed only while Ctrl is down. A plain Tab is left to the dialog, which moves
        // the focus with it, and Ctrl+Tab reaches OnKeyDown.
        event.Answer(DLGC_WANTARROWS | DLGC_WANTCHARS | (KeyDown(VK_CONTROL) ? DLGC_WANTTAB : 0));
        break;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(event.wParam)); break;
    case WM_CREATE:
        if ((GetWindowLongA(hwnd, GWL_STYLE) & TipsStyle) && tip.empty() && window->state)
            window->state->AddTip(this);
        break;
    case WM_DESTROY:
        if ((GetWindowLongA(hwnd, GWL_STYLE) & TipsStyle) && tip.empty() && window->state)
            window->state->RemoveTip(this);
        break;
    }
    if (event.msg != WM_PAINT && event.msg != WM_ERASEBKGND) {
        // A press on the first arrow can change the selection and so end the SHEET. The second
        // arrow sees the message only if the SHEET survived.
        const LifeWatch watch{*this};
        upArrow.HandleMouse(event);
        if (watch.alive())
            downArrow.HandleMouse(event);
    }
}

LRESULT SheetControl::OnHitTestMessage(const POINT& point) const
{
    const int tab = strip.HitTestTab(point);
    return tab >= 0 ? strip.OrdinalOfTab(tab) : HitTestArrows(point);
}

// A disabled arrow answers -1 like empty space, so OnNcHitTest does not claim the mouse for it.
int SheetControl::HitTestArrows(const POINT& point) const
{
    if (upArrow.IsEnabled() && upArrow.HitTest(point))
        return FirstArrowHit;
    if (downArrow.IsEnabled() && downArrow.HitTest(point))
        return SecondArrowHit;
    return -1;
}

// Moves each edge by the gap between client area and page. With a client of 200 by 100 and a page
// of (4, 24, 196, 96), `toWindow` turns that page into (0, 0, 200, 100), and false turns it back.
// Only offsets are applied, so screen coordinates work as well.
void SheetControl::AdjustRect(bool toWindow, RECT& rect) const
{
    const RECT client = ClientRectOf(hwnd);
    const int sign = toWindow ? 1 : -1;
    rect.left -= sign * strip.pageRect.left;
    rect.top -= sign * strip.pageRect.top;
    rect.right += sign * (client.right - strip.pageRect.right);
    rect.bottom += sign * (client.bottom - strip.pageRect.bottom);
}

RECT SheetControl::PageAreaOnScreen() const
{
    RECT page;
    GetWindowRect(hwnd, &page);
    AdjustRect(false, page);
    return page;
}

void SheetControl::OnNcHitTest(WINMSG& event)
{
    const POINT point = event.Point();
    const RECT page = PageAreaOnScreen();
    if (!PtInRect(&page, point)) {
        POINT client = point;
        // The strip and the arrows are tested in client coordinates, while the message brings
        // screen coordinates.
        ScreenToClient(hwnd, &client);
        if (HitTestArrows(client) != -1) {
            event.Answer(HTCLIENT);
            return;
        }
        hotTab = strip.HitTestTab(client);
        // HTTRANSPARENT passes the mouse on to the sibling windows beneath, among them the page's
        // controls.
        event.Answer(hotTab >= 0 ? HTCLIENT : HTTRANSPARENT);
        return;
    }
    TabControl* tab = CurrentTab();
    // An opaque page claims the mouse only where no other visible control lies under the point. A
    // transparent page lets it through everywhere.
    if (tab && !tab->drawtransparent()) {
        const control* under = TopList()->ControlAtPoint(point, Qualify::Visible);
        if (!under || under == this || under == tab) {
            event.Answer(HTCLIENT);
            return;
        }
    }
    event.Answer(HTTRANSPARENT);
}

void SheetControl::OnLButtonDown(LPARAM lParam)
{
    // Noted before SetSelection, which may itself move the focus.
    control* previousFocus = Screen() ? AsControl(Screen()->focusedField) : nullptr;
    // The casts to short keep the sign of coordinates left of or above the client area.
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const int tab = strip.HitTestTab(point);
    if (tab < 0)
        return;
    const int before = current;
    const LifeWatch watch{*this};
    SetSelection(tab, true);
    // A click on the current tab, or a change that did not take place, leaves the focus alone.
    if (watch.alive() && current != before)
        MoveFocusAfterChange(previousFocus);
}

void SheetControl::OnKeyDown(UINT key)
{
    // Ctrl+Tab acts as the right arrow and Ctrl+Shift+Tab as the left one.
    if (key == VK_TAB && KeyDown(VK_CONTROL))
        key = KeyDown(VK_SHIFT) ? VK_LEFT : VK_RIGHT;
    if (key != VK_LEFT && key != VK_RIGHT)
        return;
    control* previousFocus = Screen() ? AsControl(Screen()->focusedField) : nullptr;
    int tab = -1;
    if (key == VK_LEFT) {
        tab = strip.NextTab(current, -1, true);
        // Going left wraps round by searching back from behind the last tab: with three enabled
        // tabs and tab 0 current, the search from 3 finds tab 2.
        if (tab < 0)
            tab = strip.NextTab(strip.Count(), -1, true);
    } else {
        tab = current < 0 ? strip.FirstEnabledTab() : strip.NextTab(current, 1, true);
    }
    // Going right wraps here: past the last tab the search finds none, and the first enabled tab
    // is taken.
    if (tab < 0)
        tab = strip.FirstEnabledTab();
    const LifeWatch watch{*this};
    if (tab >= 0 && tab != current) {
        // Scrolling comes before the selection, while the SHEET is certain to be alive.
        ScrollIntoView(tab);
        SetSelection(tab, true);
    }
    // Unlike a click, a key press gets here even when the tab stayed the same.
    if (watch.alive())
        MoveFocusAfterChange(previousFocus);
}
