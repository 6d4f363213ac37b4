#include "controls/text/edit_base_control.h"

#include "foundation/support/owned.h"
#include "images/comments/meta_comments.h"
#include "window/support/rectangles.h"

#include <algorithm>

namespace {

constexpr int ScrollScale = 255;
constexpr UINT EditRedrawFlags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;

// The maximum is the last position at which a page can start.
SCROLLINFO ScrollRange(HWND window, int bar)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (GetScrollInfo(window, bar, &info) && info.nPage != 0)
        info.nMax -= info.nPage - 1;
    return info;
}

} // namespace

EditBaseControl::EditBaseControl(const Dtext* record, FieldCreator& creator) : BorderedControl(record, creator)
{
    if (record) {
        if (record->extend)
            extendText = record->extend.get();
        EditFlags = record->options;
        EditFlagsExtra = record->extraOptions;
    } else if (!inReport) {
        SetFlag(Attr::Boxed, true);
    }
    theme.themeClass = ThemeClass::Edit;
    redrawFlags = EditRedrawFlags;
}

EditBaseControl::EditBaseControl(const EditBaseControl& source, FieldCreator& creator)
    : BorderedControl(source, creator), extendText(source.extendText), EditFlags(source.EditFlags),
      EditFlagsExtra(source.EditFlagsExtra)
{
    redrawFlags = EditRedrawFlags;
}

bool EditBaseControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::HScrollPos: SetHScrollPos255(number); return true;
    case Prop::VScrollPos: SetVScrollPos255(number); return true;
    case Prop::Resize:
    case Prop::Req: {
        const std::uint8_t option = prop == Prop::Req ? EditOption::Req : EditOption::TextResize;
        EditFlags = number ? EditFlags | option : EditFlags & ~option;
        return true;
    }
    case Prop::Extend: extendText = value ? std::optional<std::string>{value} : std::nullopt; return true;
    case Prop::NoTheme: return true; // the system's window draws itself
    default: return BorderedControl::SetProperty(prop, value);
    }
}

bool EditBaseControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::HScrollPos: return AnswerLong(GetScrollPos255(SB_HORZ));
    case Prop::VScrollPos: return AnswerLong(GetScrollPos255(SB_VERT));
    case Prop::Resize: return AnswerBool(HasEditFlag(EditOption::TextResize));
    case Prop::Req: return AnswerBool(HasEditFlag(EditOption::Req));
    case Prop::Extend: return extendText && AnswerText(*extendText);
    case Prop::Flat: return AnswerBool(HasFlag(Attr::Flat));
    default: return BorderedControl::GetProperty(prop);
    }
}

void EditBaseControl::ScrollBarTo255(int bar, int position)
{
    if (!HasFlag(bar == SB_VERT ? Attr::VScroll : Attr::HScroll))
        return;
    SCROLLINFO info = ScrollRange(hwnd, bar);
    if (info.nMax <= info.nMin)
        return;
    const int target = info.nMin + MulDiv(std::clamp(position, 0, ScrollScale), info.nMax - info.nMin, ScrollScale);
    const int distance = target - std::exchange(info.nPos, target);
    if (distance == 0)
        return;
    // The horizontal bar counts pixels, but the window scrolls by characters.
    if (bar == SB_VERT)
        SendMessageA(hwnd, EM_LINESCROLL, 0, distance);
    else
        SendMessageA(hwnd, EM_LINESCROLL, MulDiv(distance, 1, std::max(charWidth, 1)), 0);
    info.fMask = SIF_POS;
    SetScrollInfo(hwnd, bar, &info, TRUE);
}

int EditBaseControl::GetScrollPos255(int bar) const
{
    const SCROLLINFO info = ScrollRange(hwnd, bar);
    return info.nMax > info.nMin ? MulDiv(info.nPos - info.nMin, ScrollScale, info.nMax - info.nMin) : 0;
}

bool EditBaseControl::incomplete()
{
    return HasEditFlag(EditOption::Req) && active() && SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0) == 0;
}

// The frame itself is left out, so that it does not flicker.
bool EditBaseControl::redrawparent(bool)
{
    ChildList* container = inReport ? nullptr : BackgroundContainer();
    if (!container || IsRedrawLocked())
        return container != nullptr;
    const HWND surface = container->ClientHwnd();
    const RECT whole = Mapped(OwnWindowRect(), hwnd, surface);
    const RECT client = Mapped(ClientRectOf(hwnd), hwnd, surface);
    RECT around = whole;
    InflateRect(&around, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));

    const Owned<HRGN> region{CreateRectRgnIndirect(&around)};
    CombineRgn(region.get(), region.get(), Owned<HRGN>{CreateRectRgnIndirect(&whole)}.get(), RGN_DIFF);
    CombineRgn(region.get(), region.get(), Owned<HRGN>{CreateRectRgnIndirect(&client)}.get(), RGN_OR);
    RedrawWindow(surface, nullptr, region.get(), RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return true;
}

BrushDescriptor* EditBaseControl::getcolorbrush(int kind, bool useDefault) const
{
    if (kind == ColourTriple::Background)
        return ColourEntry(kind, false, inReport ? WhiteBrush : StockSysBrushes.window);
    return BorderedControl::getcolorbrush(kind, useDefault);
}

void EditBaseControl::TakeFocus(HWND dialog, HWND target)
{
    PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target ? target : hwnd), TRUE);
}

BorderStyle EditBaseControl::ResolveBorderKind(BorderStyle kind) const
{
    if (kind == Border::Current)
        kind = borderKind;
    if (kind != Border::NotApplied)
        return kind;
    if (GetWindowLongA(hwnd, GWL_EXSTYLE) & edgeExStyle)
        return Border::Edge;
    return GetWindowLongA(hwnd, GWL_STYLE) & WS_BORDER ? Border::Line : Border::None;
}

BorderStyle EditBaseControl::WantedBorderKind() const
{
    if (!inReport && HasMode(Mode::Look3D) && !HasFlag(Attr::Trn | Attr::Flat))
        return Border::Edge;
    if (!HasFlag(Attr::Boxed))
        return Border::None;
    return IsThemed() ? Border::Edge : Border::Line;
}

void EditBaseControl::PrintHeightComment(HDC dc, int height)
{
    WriteComment(dc, NumberComment{MetaCommentKind::LineAdvance, height});
}
