#include "controls/text/single_line_control.h"

#include "images/backgrounds/buffered_drawing.h"
#include "window/support/rectangles.h"

#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/fonts.h>
#include <morvane/properties.h>
#include <morvane/screen.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

namespace {

ctlclassinfo singleLineClass;
const ControlRegistration registration{ObjectType::SingleLine, MakeFromRecord<SingleLineControl, Dtext>};

constexpr int NoPainting = -1;
constexpr UINT PrintOptions = PRF_CHECKVISIBLE | PRF_CLIENT;

// A memory DC over the area that shows the edit window's text printed on one colour.
void PrintOnto(const control& edit, MemDC& holder, HDC reference, const RECT& area, DWORD fill, const RECT* clip)
{
    MemDC_Begin(&holder, reference, &area);
    if (clip)
        MemDC_ClipRect(&holder, clip);
    PatBlt(holder.dc, area.left, area.top, Width(area), Height(area), fill);
    const_cast<control&>(edit).DefaultPrint(holder.dc, PrintOptions);
}

} // namespace

SingleLineControl::SingleLineControl(const Dtext* record, FieldCreator& creator) : TextBaseControl(record, creator)
{
    singleLineClass.init("MorSingleLine", ControlProcedure<singleLineClass>, "Edit", 0);
    windowClass = &singleLineClass;
    SetMode(Mode::KeyboardInput, true);
    const DWORD style = InitialStyle() | ES_AUTOHSCROLL;
    SetFlag(Attr::HScroll, true);
    create(record, creator, style, nullptr, 0);
}

SingleLineControl::SingleLineControl(const SingleLineControl& source, FieldCreator& creator)
    : TextBaseControl(source, creator)
{
}

control* SingleLineControl::Clone(FieldCreator& creator) const
{
    return new SingleLineControl(*this, creator);
}

void SingleLineControl::attach3d(bool on)
{
    if (creating)
        Set3DLook(on);
    else
        TextBaseControl::attach3d(on);
}

void SingleLineControl::getdrawrect(HWND other, RECT& rect) const
{
    control::getdrawrect(other, rect);
}

void SingleLineControl::UpdateLayout()
{
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool SingleLineControl::SetProperty(int prop, const char* value)
{
    if (prop != Prop::HScroll)
        return TextBaseControl::SetProperty(prop, value);
    const bool on = PropertyNumber(value) != 0;
    if (on != HasFlag(Attr::HScroll)) {
        flags ^= Attr::HScroll;
        ModifyStyle(ES_AUTOHSCROLL, on);
        borderKind = Border::NotApplied;
        ReapplyBorder();
    }
    return true;
}

bool SingleLineControl::GetProperty(int prop) const
{
    if (prop == Prop::Single)
        return AnswerBool(true);
    return TextBaseControl::GetProperty(prop);
}

// ---- Messages ----

void SingleLineControl::TrackedDefault(WINMSG& event)
{
    if (!drawtransparent()) {
        DefaultProc(event);
        TrackSelection();
        return;
    }
    {
        const RedrawLock lock{*this};
        DefaultProc(event);
        TrackSelection();
    }
    redraw();
}

void SingleLineControl::OnSetFocus(WINMSG& event)
{
    if (!OnFocusMessage(event))
        return;
    {
        const RedrawLock lock{*this};
        OnFocus(event);
        NotifyFocus();
        if (GetFocus() == hwnd && selection.empty()) {
            SetSel(0, -1);
            TrackSelection();
        }
    }
    redraw();
}

void SingleLineControl::OnQueryColor(WINMSG& event) const
{
    const auto dc = reinterpret_cast<HDC>(event.wParam);
    if (FontInstance* font = Font())
        SetTextColor(dc, TextColorFor(font->GetColour()));
    SetBkMode(dc, TRANSPARENT);
    if (!IsThemed())
        SetBkColor(dc, paintBrush_ == WHITE_BRUSH ? RGB(255, 255, 255) : RGB(0, 0, 0));
    event.Answer(reinterpret_cast<LRESULT>(GetStockObject(paintBrush_)));
}

void SingleLineControl::windowmessage(WINMSG& event)
{
    if (event.hwnd != hwnd)
        return;
    switch (event.msg) {
    case WM_SETFOCUS: OnSetFocus(event); return;
    case WM_KILLFOCUS:
        TextBaseControl::windowmessage(event);
        if (drawtransparent())
            RedrawAfterFocusLoss();
        return;
    case QUERY_COLOR:
        if (paintBrush_ != NoPainting)
            OnQueryColor(event);
        return;
    case WM_PRINT:
    case WM_PRINTCLIENT:
        if (paintBrush_ != NoPainting)
            DefaultProc(event);
        return;
    case WM_PAINT:
        if (!drawtransparent() && !destroying && IsWindowVisible(hwnd) && !IsRedrawLocked())
            DefaultProc(event);
        return;
    case WM_ERASEBKGND:
        if (drawtransparent())
            event.Answer(TRUE);
        return;
    default: TextBaseControl::windowmessage(event); return;
    }
}

// Only the painting is done again for a transparent field: the value was taken and the event posted once.
void SingleLineControl::RedrawAfterFocusLoss()
{
    redraw();
}

// ---- Transparent painting ----

bool SingleLineControl::Paint(HDC dc, const RECT* area, unsigned)
{
    if (!drawtransparent())
        return false;
    PaintTransparently(dc, ClientRectOf(hwnd));
    if (area)
        ValidateRect(hwnd, area);
    return true;
}

// The edit window prints its text once on white and once on black; where the two differ is the text, and only
// those pixels are laid over what lies beneath.
void SingleLineControl::PaintTransparently(HDC target, const RECT& client)
{
    SelectWindowPalette(target);
    MemDC background;
    MemDC_Begin(&background, target, &client);
    if (!PaintParentBeneath(background.dc, client, false))
        FillRect(background.dc, &client, ParentCtlColor(background.dc));

    RECT format{};
    SendMessageA(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    IntersectRect(&format, &format, &client);
    const RECT printed{client.left, client.top, format.right, format.bottom};
    if (!IsRectEmpty(&printed)) {
        MemDC onWhite, onBlack;
        paintBrush_ = WHITE_BRUSH;
        PrintOnto(*this, onWhite, target, printed, WHITENESS, &format);
        paintBrush_ = BLACK_BRUSH;
        PrintOnto(*this, onBlack, target, printed, BLACKNESS, &format);
        paintBrush_ = NoPainting;

        const int width = Width(format), height = Height(format);
        BitBlt(onBlack.dc, format.left, format.top, width, height, onWhite.dc, format.left, format.top, SRCINVERT);
        BitBlt(background.dc, format.left, format.top, width, height, onBlack.dc, format.left, format.top, MERGEPAINT);
        BitBlt(background.dc, format.left, format.top, width, height, onWhite.dc, format.left, format.top, SRCAND);
    }
    MemDC_Blit(&background, target, &client);
    if (borderKind != Border::None)
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
}
