// A control's font and colours, and the marks it leaves when it is printed.
#include <morvane/control.h>

#include "foundation/support/owned.h"
#include "foundation/system/theme_state.h"
#include "images/comments/meta_comments.h"

#include <morvane/fonts.h>
#include <morvane/palette.h>
#include <morvane/screen.h>
#include <morvane/winmsg.h>

namespace {

constexpr COLORREF MidGrey = RGB(0x80, 0x80, 0x80);
constexpr COLORREF Black = RGB(0, 0, 0);
// Besides being a colour, it serves as the mask 0x00FFFFFF, which drops the high byte of a
// COLORREF before two colours are compared.
constexpr COLORREF White = RGB(0xFF, 0xFF, 0xFF);

bool HasButtonText(ObjectType type)
{
    switch (type) {
    case ObjectType::Button:
    case ObjectType::Radio:
    case ObjectType::Check:
    case ObjectType::State3:
    case ObjectType::Group:
    case ObjectType::Option: return true;
    default: return false;
    }
}

} // namespace

// Null for the types that HasNoText names, so a caller has to test the result. Font below applies
// no such test and gives whatever the holder has, null included.
FontHolder* control::GetFontHolder()
{
    return HasNoText() ? nullptr : &fontHolder_;
}

FontInstance* control::Font(int) const
{
    return fontHolder_.font;
}

// The font is used without a test, so the holder must have one by now. The cached sizes go stale
// when the font is replaced, which is why FontChanged calls this again.
void control::ReadFontMetrics()
{
    fontHolder_.font->GetMetrics(&charWidth, &charHeight);
}

void control::FontChanged()
{
    FontInstance* font = fontHolder_.font;
    if (!font)
        return;
    // The handle and the character sizes are brought up to date even when the control has no
    // window yet; only the steps after the next test need one.
    const HFONT handle = font->GetFont();
    ReadFontMetrics();
    if (!hwnd)
        return;
    // Taken before resize, because a smaller font can shrink the control, and the parent must then
    // repaint the strip it no longer covers.
    const RECT before = GetRectInParent();
    {
        // The lock ends with this block, before the invalidation below, so the new font and the
        // new size appear in one repaint. WM_SETFONT is sent with FALSE for the same reason: it
        // asks for no repaint of its own.
        const RedrawLock lock{*this};
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(handle), FALSE);
        resize();
    }
    if (const HWND parent = GetParent(hwnd))
        InvalidateRect(parent, &before, TRUE);
    redraw();
}

// The DC that the control's FontInterface lends (see LentDC), given back through FreeContext below.
HDC control::Context() const
{
    if (const control* container = AsControl(Parent()))
        return container->Context();
    if (FontInterface* context = parentList ? parentList->DrawContext() : nullptr)
        return context->GetDC();
    return window ? window->GetDC() : GetDC(nullptr);
}

// The tests must stay in the same order as in Context, so that each DC goes back to whoever lent
// it. A DC has to be returned before the control's parent, list or window changes.
void control::FreeContext(HDC dc) const
{
    if (const control* container = AsControl(Parent()))
        container->FreeContext(dc);
    else if (FontInterface* context = parentList ? parentList->DrawContext() : nullptr)
        context->ReleaseDC(dc);
    else if (window)
        window->ReleaseDC(dc);
    else
        Discard(dc, ReleaseToWindow{});
}

BrushDescriptor* control::getcolorbrush(int kind, bool useDefault) const
{
    return ColourEntry(kind, useDefault);
}

// The control's own entry wins; without one, the list that holds the control looks for an
// inherited colour and is handed the fallback.
BrushDescriptor* control::ColourEntry(int kind, bool useDefault, BrushDescriptor* fallback) const
{
    BrushDescriptor* own = colours.Entry(kind);
    return own ? own : parentList->InheritedColour(kind, useDefault, fallback);
}

COLORREF control::TextColorFor(std::int32_t colour) const
{
    const ColourValue usual = SystemColour(HasButtonText(type) ? COLOR_BTNTEXT : COLOR_WINDOWTEXT);
    if (colour == NoColour)
        colour = usual;
    // Only a control in its usual colour turns grey when disabled, except that STRINGs always do.
    // A disabled button whose text was set to red stays red, while a disabled string set to red is
    // drawn in the system's grey.
    const bool greysOut = colour == usual || type == ObjectType::String || type == ObjectType::VariableString;
    return ResolveColour(greysOut && !IsWindowEnabled(hwnd) ? SystemColour(COLOR_GRAYTEXT) : colour);
}

// An empty result means that no colour was really chosen and the system's may be used. A declared
// colour goes before the font's.
std::optional<COLORREF> control::ChosenTextColour(std::int32_t declared) const
{
    const ColourValue colour = declared != NoColour ? declared : Font()->GetColour();
    if (colour == NoColour || declared == SystemColour(COLOR_BTNTEXT))
        return std::nullopt;
    const COLORREF resolved = ResolveColour(colour);
    // This applies to the font's colour only: one that merely equals the window text colour counts
    // as no choice. With black window text, a black font gives an empty result.
    if (declared == NoColour && (resolved & White) == GetSysColor(COLOR_WINDOWTEXT))
        return std::nullopt;
    return resolved;
}

COLORREF control::DisabledTextColor(COLORREF background)
{
    background &= White;
    if (const COLORREF grey = GetSysColor(COLOR_GRAYTEXT); grey != background)
        return grey;
    // Reached when the system's grey would vanish into the background. With grey text of 0x808080
    // on a background of 0x808080 the answer is black; if both are 0xC0C0C0, it is 0x808080.
    return background != MidGrey ? MidGrey : Black;
}

// The parent is asked as if for a static control, whatever the type of this one, so the brush is
// the one the parent gives for plain text on its surface.
HBRUSH control::ParentCtlColor(HDC dc) const
{
    return reinterpret_cast<HBRUSH>(
        SendMessageA(GetParent(hwnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
}

void control::OnQueryColor(WINMSG& event)
{
    const auto dc = reinterpret_cast<HDC>(event.wParam);
    if (FontInstance* font = Font())
        SetTextColor(dc, TextColorFor(font->GetColour()));
    // The null brush paints nothing, so what the parent drew stays visible behind the text.
    if (bkgndtransparent()) {
        SetBkMode(dc, TRANSPARENT);
        event.Answer(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
        return;
    }
    SetBkMode(dc, OPAQUE);
    // The text background and the brush get the same colour, or each line of text would stand in a
    // box of another shade. Without a background entry the event is left unanswered here.
    if (BrushDescriptor* background = getcolorbrush(ColourTriple::Background, false)) {
        SetBkColor(dc, background->rgb());
        event.Answer(reinterpret_cast<LRESULT>(static_cast<HBRUSH>(*background)));
    }
}

void control::mappalette() {}

void control::SelectWindowPalette(HDC dc) const
{
    // The test of inReport comes first because a report's window is not a screen, and the cast
    // would then be wrong.
    if (WindowPalette* palette = inReport ? nullptr : static_cast<screen*>(window)->PaletteRecord())
        palette->SelectInto(dc, static_cast<screen*>(window));
}

bool control::IsThemed() const
{
    return !inReport && !themesOff && UsesVisualStyles();
}

void control::ThemeChanged()
{
    redraw();
}

unsigned control::ChildButtonStyle() const
{
    return 0;
}

bool control::ShowAccelerators() const
{
    BOOL always = FALSE;
    // The user's setting to show the cues at all times outweighs the control's own cue state. If
    // the setting can't be read, the cue state alone decides.
    return (SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &always, 0) && always) || !(cueState & UISF_HIDEACCEL);
}

bool control::print(HDC, HDC, bool&)
{
    return false;
}

void control::GetPrintRect(RECT& rect) const
{
    GetWindowRect(hwnd, &rect);
}

const char* control::PrintText() const
{
    return nullptr;
}

void control::PrintComment(HDC dc) const
{
    WriteControlMarker(dc, TypeKeyword());
}

void control::PrintTextComment(HDC dc) const
{
    const char* text = PrintText();
    WriteControlText(dc, TypeKeyword(), text ? text : "");
}
