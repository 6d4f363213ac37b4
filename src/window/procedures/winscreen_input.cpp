// What a WINDOW does with keys before its controls get them, and with the wheel and pan gestures.
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_toolbar.h"
#include "window/procedures/winscreen.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/input.h>
#include <morvane/scrolling.h>
#include <morvane/window_utilities.h>

namespace {

bool IsDown(int virtualKey)
{
    return GetKeyState(virtualKey) < 0;
}

bool IsButtonOrWheel(UINT id)
{
    return IsMouseMessage(id) && id != WM_MOUSEMOVE;
}

bool AsksFor(const MSG& input, LRESULT dialogCodes)
{
    return SendMessageA(input.hwnd, WM_GETDLGCODE, input.wParam, reinterpret_cast<LPARAM>(&input)) & dialogCodes;
}

bool WantsKey(const MSG& input)
{
    return (input.message == WM_KEYDOWN || input.message == WM_CHAR) &&
           AsksFor(input, DLGC_WANTALLKEYS | DLGC_WANTCHARS | (input.wParam == VK_TAB ? DLGC_WANTTAB : 0));
}

// The dialog manager does not tab into the controls that lie inside others.
bool TranslateDialogKey(HWND dialog, MSG& input)
{
    if (input.message != WM_KEYDOWN || input.wParam != VK_TAB || IsDown(VK_CONTROL) || IsDown(VK_MENU) ||
        AsksFor(input, DLGC_WANTTAB | DLGC_WANTALLKEYS))
        return IsDialogMessageA(dialog, &input);

    const unsigned search = TabSearch::Nested | (IsDown(VK_SHIFT) ? TabSearch::Backward : 0u);
    if (const HWND next = NextTabStopChild(dialog, GetFocus(), search))
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    return true;
}

control* ControlInside(HWND parent, POINT point)
{
    RECT rect;
    if (!GetWindowRect(parent, &rect) || !PtInRect(&rect, point))
        return nullptr;
    ScreenToClient(parent, &point);
    return WslObjectFromHwnd(ChildWindowFromPointEx(parent, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED));
}

control* WheelTarget(const screen* window, POINT point)
{
    control* focused = AsControl(window->focusedField);
    if (focused && focused->hwnd == StdActionTarget() && focused->Scrollable())
        return focused;
    if (const HWND under = WindowFromPoint(point); IsChild(window->hwnd, under)) {
        if (control* found = WslObjectFromHwnd(under))
            return found;
    }
    control* inToolbar = window->toolbar ? ControlInside(window->toolbar->ToolbarHwnd(), point) : nullptr;
    return inToolbar ? inToolbar : ControlInside(window->clientHwnd, point);
}

} // namespace

bool winscreen::CheckControlAlert(MSG& input)
{
    // A windowless control gets no messages of its own.
    control* graphic = nullptr;
    if (IsButtonOrWheel(input.message) && input.hwnd == clientHwnd)
        graphic = children.GraphicAtCursor();
    else if (IsButtonOrWheel(input.message) && toolbar && !IsMDIChild() && input.hwnd == toolbar->ToolbarHwnd())
        graphic = toolbar->GraphicAtCursor();
    return (graphic && graphic->TranslateAccel(input)) || screen::checkcontrolalrt(input);
}

bool winscreen::TranslateCtrlTab(MSG& input)
{
    if (input.message != WM_KEYDOWN || input.wParam != VK_TAB || !IsDown(VK_CONTROL))
        return false;
    const control* focused = AsControl(focusedField);
    if (focused && focused->type == ObjectType::RichText && !(StyleOf(focused->hwnd) & ES_READONLY) && WantsKey(input))
        return IsDialogMessageA(clientHwnd, &input);

    for (field* child : children.children()) {
        if (child->type == ObjectType::Sheet && child->active()) {
            SendMessageA(AsControl(child)->hwnd, WM_KEYDOWN, input.wParam, input.lParam);
            return true;
        }
    }
    return false;
}

bool winscreen::PreTranslateMessage(MSG& input)
{
    if (!IsKeyMessage(input.message) && !IsButtonOrWheel(input.message))
        return false;
    if (screen::AlertKeys(input) || hotKeys.Match(hwnd, input))
        return true;
    if (keyPassThrough && WantsKey(input))
        return false;
    return TranslateCtrlTab(input) || (IsMDIChild() && TranslateMDISysAccel(systemSettings.mdiClientWindow, &input)) ||
           (menuBar && menuBar->MatchHotKey(hwnd, input)) || (toolbar && toolbar->MatchHotKey(hwnd, input)) ||
           (clientHwnd && TranslateDialogKey(clientHwnd, input));
}

bool winscreen::MouseWheel(const InputData& input)
{
    const POINT& point = input.point->screenPoint;
    int amount = 0;
    if (ScrollAxis* axis = scroller->WheelAxis(input, &amount)) {
        const bool taken = input.keyState == 0 || input.keyState == MK_CONTROL;
        if (taken)
            scroller->Scroll(axis, amount, input.keyState == 0 ? ScrollMode::Line : ScrollMode::Page);
        return taken;
    }
    if (control* target = WheelTarget(this, point))
        return target->MouseWheel(input);
    FrameScreen* frame = application.frame;
    return IsMDIChild() && frame && frame->MouseWheel(input);
}

bool winscreen::Pan(const InputData& input)
{
    const POINT start = (input.thirdPoint ? input.thirdPoint : input.point)->screenPoint;
    const POINT now = input.point->screenPoint;
    const auto pan = [&](ScrollAxis* axis, unsigned direction, int distance) {
        if (axis && (input.flags & InputFlag::Begin))
            axis->BeginPan();
        const int change = axis && (input.flags & direction) ? axis->ScrollBy(distance, ScrollMode::Pan) : 0;
        if (axis && (input.flags & InputFlag::End))
            axis->EndPan();
        return change;
    };
    ScrollAxis* across = scroller->FindAxis(&start, ScrollInput::Gesture, true);
    ScrollAxis* down = scroller->FindAxis(&start, ScrollInput::Gesture, false);
    scroller->ScrollContents(pan(across, InputFlag::Horizontal, now.x - start.x),
                             pan(down, InputFlag::Vertical, now.y - start.y));
    return across || down;
}

DropIdList* winscreen::DropTargetIfAccepting()
{
    return closeState == CloseState::None && !dropTarget.empty() ? &dropTarget : nullptr;
}

MoveTarget* winscreen::ScrollInterfaceIfScrollable()
{
    return scroller->ScrollsHorizontally() || scroller->ScrollsVertically() ? scroller.get() : nullptr;
}
