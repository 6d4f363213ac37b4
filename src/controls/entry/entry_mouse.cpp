// The mouse in an ENTRY. The control knows where it has drawn the characters; the system's window does not.
#include "controls/entry/entry_control.h"

#include "window/support/rectangles.h"

#include <morvane/events.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

// Handles the mouse by measuring points against the drawn text, so that clicks and drags select
// what lies under the pointer. A left or middle press sets anchor and dragPoint, and moves and the
// release extend the selection from anchor while both are set. Without such a drag, moves with a
// button held, releases and double clicks go on to the system's window with x translated to its
// own layout. Each measurement calls EnsureLayout first, since it reads line_ and textOrigin.
constexpr WPARAM AnyButton = MK_LBUTTON | MK_MBUTTON | MK_RBUTTON;

} // namespace

bool EntryControl::OnMouseMessage(WINMSG& event)
{
    switch (event.msg) {
    case WM_MOUSEACTIVATE: event.Answer(MA_ACTIVATE); break;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN: OnButtonDown(event); break;
    case WM_MOUSEMOVE: TestButtonHot(false); [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_MBUTTONUP: TrackMouse(event); break;
    case WM_RBUTTONUP:
        // This opens the context menu, during which the control must go on painting.
        anchor.reset();
        [[fallthrough]];
    // Only dragPoint goes here. On a release, TrackMouse lets the system's window give up the
    // capture, which sends this message before *anchor is read.
    case WM_CAPTURECHANGED: dragPoint.reset(); break;
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: PassTranslated(event); break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
        if (const RECT button = Mapped(buttonRect, hwnd, nullptr); state.hasButton && PtInRect(&button, event.Point()))
            ButtonClick(event);
        else
            event.Answer();
        break;
    case WM_NCMOUSEMOVE:
        if (IsThemed())
            TestButtonHot(true);
        break;
    case WM_SETCURSOR:
        if (LOWORD(event.lParam) == HTVSCROLL)
            TestButtonHot(true);
        break;
    case QUERY_HOT:
        if (SetHot(event))
            TestButtonHot(event.wParam);
        event.Answer();
        break;
    default: return false;
    }
    return true;
}

int EntryControl::CaretAt(int x)
{
    EnsureLayout();
    int index, trailing;
    line_.XToChar(x - textOrigin, index, trailing);
    // The sum picks the nearer side of the character: index 3 with trailing 1 puts the caret at 4.
    return std::clamp(index + trailing, 0, line_.Length());
}

void EntryControl::PassTranslated(WINMSG& event)
{
    EnsureLayout();
    // The low word is signed: once the system's window has scrolled, its first character has a
    // negative x.
    const int editOffset = static_cast<short>(LOWORD(DefaultProc(EM_POSFROMCHAR, 0, 0)));
    const int x = event.Point().x - textOrigin + editOffset - line_.CharToX(0);
    event.lParam = MAKELPARAM(x, event.Point().y);
    PassToSystem(event);
}

void EntryControl::OnButtonDown(WINMSG& event)
{
    // The focus comes first, since it changes the text that the point is measured against.
    const LifeWatch watch{*this};
    event.Answer();
    if (!state.focused)
        SetFocus(hwnd);
    // Setting the focus runs other handlers, which may destroy the control or move the focus on. A
    // right press ends here and starts no drag.
    if (!watch.alive() || !state.focused || event.msg == WM_RBUTTONDOWN)
        return;

    const Updating updating{*this};
    const POINT point = event.Point();
    const int caret = CaretAt(point.x);
    const int fixedEnd = event.wParam & MK_SHIFT ? selection.start : caret;
    DefaultProc(event); // takes the capture
    anchor = fixedEnd;
    dragPoint = point;
    // Set after the default handling, which selects by the system's own reading of the point.
    SetSelection(fixedEnd, caret);
    SyncSelection();
}

void EntryControl::TrackMouse(WINMSG& event)
{
    const bool isMove = event.msg == WM_MOUSEMOVE;
    if (isMove && !(event.wParam & AnyButton))
        return;
    if (!dragPoint || !anchor)
        return PassTranslated(event);

    event.Answer();
    const POINT point = event.Point();
    const std::optional<int> caret = isMove ? DraggedCaret(point.x) : CaretAt(point.x);
    if (!caret)
        return;
    {
        const Updating updating{*this};
        // dragPoint advances only when a caret was found, so moves too small to count add up until
        // they pass the slack.
        dragPoint = point;
        if (!isMove)
            DefaultProc(event); // releases the capture
        SetSelection(*anchor, *caret);
        SyncSelection();
    }
    if (isMove) {
        UpdateWindow(hwnd);
    } else if (!(event.wParam & AnyButton)) {
        anchor.reset();
        dragPoint.reset();
    }
}

// Beyond either end of the field, each move takes the selection one scroll step further.
std::optional<int> EntryControl::DraggedCaret(int x)
{
    EnsureLayout();
    const int moved = dragPoint->x - x;
    const int slack = GetSystemMetrics(SM_CXDRAG) / 2;
    // A move that is purely vertical, or repeated at the same place, must not scroll the text.
    if (moved == 0)
        return std::nullopt;
    if (x < textRect.left)
        return std::max(selection.end - ScrollStep(), 0);
    if (x > textRect.right)
        return std::min(selection.end + ScrollStep(), line_.Length());
    // With SM_CXDRAG at 4 the slack is 2: two pixels to the right are ignored, three to the right
    // or two to the left count.
    if (moved >= -slack && moved < slack)
        return std::nullopt;
    return CaretAt(x);
}

void EntryControl::TestButtonHot(bool over)
{
    if (!state.hasButton)
        return;
    RECT reach = buttonRect;
    AdjustForBorder(reach, Border::Current);
    reach.left = buttonRect.left;
    reach = Mapped(reach, hwnd, nullptr);
    POINT pointer;
    SetButtonHot(over && GetCursorPos(&pointer) && PtInRect(&reach, pointer));
}

void EntryControl::SetButtonHot(bool on)
{
    // Moves arrive in a stream, so the button is redrawn only when its state changes.
    if (std::exchange(state.buttonHot, on) != on)
        redraw(buttonRect);
}
