#include "controls/buttons/check_base_control.h"

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"

#include <morvane/dynstr.h>
#include <morvane/fonts.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

bool ChangesMark(const WINMSG& event)
{
    if (event.msg == WM_KEYDOWN || event.msg == WM_KEYUP)
        return event.wParam == VK_SPACE;
    return event.msg >= WM_LBUTTONDOWN && event.msg <= WM_MBUTTONDBLCLK;
}

LONG FocusBorder(UINT setting)
{
    UINT size = 0;
    SystemParametersInfoA(setting, 0, &size, 0);
    return std::max(size, 1u);
}

} // namespace

bool CheckBaseControl::SetProperty(int prop, const char* value)
{
    if (prop != Prop::Extend)
        return ButtonBaseControl::SetProperty(prop, value);
    extend_ = value;
    return true;
}

bool CheckBaseControl::GetProperty(int prop) const
{
    return prop == Prop::Extend ? extend_ && AnswerText(*extend_) : ButtonBaseControl::GetProperty(prop);
}

DWORD CheckBaseControl::LookStyle() const
{
    return (IsPushLike() ? BS_PUSHLIKE : 0) | (Alignment() == Attr::Left ? BS_LEFTTEXT : 0);
}

void CheckBaseControl::UpdateStyle()
{
    const DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    const DWORD wanted = (style & ~(BS_PUSHLIKE | BS_LEFTTEXT)) | LookStyle();
    if (wanted == style)
        return;
    SetWindowLongA(hwnd, GWL_STYLE, wanted);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CheckBaseControl::ButtonProc(WINMSG& event)
{
    if (event.msg == BM_SETCHECK) {
        DefaultProcUnseen(event);
        event.Answer();
        state.check = event.wParam == BST_CHECKED || event.wParam == BST_INDETERMINATE ? event.wParam : BST_UNCHECKED;
        StateChanged(true);
    } else if (event.msg == WM_GETDLGCODE) {
        event.Answer(!visible() || !enabled() ? DLGC_WANTCHARS : IsReadOnly() ? DLGC_STATIC : DialogCode());
    } else if (ChangesMark(event) && IsReadOnly()) {
        event.Answer();
    } else {
        ButtonBaseControl::ButtonProc(event);
    }
}

LRESULT CheckBaseControl::notification(NMHDR* header, bool& mayHandle)
{
    // A hot key has no source window, and must not do what the mouse may not.
    if (!header->hwndFrom && IsReadOnly())
        return control::notification(header, mayHandle);
    return ButtonBaseControl::notification(header, mayHandle);
}

ThemePartAndState CheckBaseControl::ThemePartState() const
{
    if (IsPushLike())
        return ButtonBaseControl::ThemePartState();
    const auto [part, atRest] = ThemePart();
    return {part, atRest + static_cast<int>(state.press)};
}

ButtonLayout CheckBaseControl::MarkLayout(const char* text) const
{
    TEXTMETRICA metrics{};
    Font()->TextMetrics(&metrics);
    MarkParts parts{.client = ClientRectOf(hwnd),
                    .mark = {charHeight, charHeight},
                    .textOnLeft = Alignment() == Attr::Left,
                    .gap = Font()->MeasureText("0") / 2,
                    .textDrop = metrics.tmInternalLeading == 0 ? GetSystemMetrics(SM_CYBORDER) : 0,
                    .focusBorder = {FocusBorder(SPI_GETFOCUSBORDERWIDTH), FocusBorder(SPI_GETFOCUSBORDERHEIGHT)}};
    const auto [part, partState] = ThemePart();
    const WindowDC surface{hwnd};
    ThemeGetPartSize(GetTheme(), surface.get(), part, partState, nullptr, TS_TRUE, &parts.mark);
    return LayOutMark(parts, [&](int width, UINT format) { return MeasureLines(text, width, format); });
}

bool CheckBaseControl::print(HDC dc, HDC, bool&)
{
    RECT textArea = ClientRectOf(hwnd);
    RECT box{0, 0, charHeight, charHeight};
    if (Alignment() == Attr::Left) {
        OffsetRect(&box, textArea.right - charHeight, 0);
        textArea.right -= 2 * charHeight;
    } else {
        textArea.left += 2 * charHeight;
    }

    PrintTextComment(dc);
    DynStr text;
    gettext(text);
    DrawTextAligned(dc, text, textArea, 0, ETO_CLIPPED, CTLCOLOR_BTN);
    {
        const COLORREF colour = TextColorFor(Font()->GetColour());
        const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, colour)};
        const SavedDC saved{dc};
        SelectObject(dc, pen.get());
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        DrawMark(dc, box, colour);
    }
    PrintComment(dc);
    return true;
}
