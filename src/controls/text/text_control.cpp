#include "controls/text/text_control.h"
#include "foundation/support/scopes.h"

#include "window/support/rectangles.h"

#include <morvane/field_creator.h>
#include <morvane/fonts.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

ctlclassinfo textClass;
const ControlRegistration registration{ObjectType::Text, MakeFromRecord<TextControl, Dtext>};

constexpr DWORD HorizontalStyles = WS_HSCROLL | ES_AUTOHSCROLL;
constexpr DWORD VerticalStyles = WS_VSCROLL | ES_AUTOVSCROLL;

} // namespace

TextControl::TextControl(const Dtext* record, FieldCreator& creator) : TextBaseControl(record, creator)
{
    textClass.init("MorText", ControlProcedure<textClass>, "Edit", 0);
    windowClass = &textClass;
    if (!inReport)
        SetMode(Mode::KeyboardInput, true);
    DWORD style = InitialStyle() | ES_MULTILINE | ES_WANTRETURN;
    if (HasFlag(Attr::HScroll))
        style |= HorizontalStyles;
    if (HasFlag(Attr::VScroll))
        style |= VerticalStyles;
    scroller.owner = this;
    create(record, creator, style, nullptr, 0);
}

TextControl::TextControl(const TextControl& source, FieldCreator& creator) : TextBaseControl(source, creator)
{
    scroller.owner = this;
}

control* TextControl::Clone(FieldCreator& creator) const
{
    return new TextControl(*this, creator);
}

void TextControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    TextBaseControl::postcreate(record, creator);
    SetupScrolling();
}

void TextControl::createcopy(const control& source, FieldCreator& creator)
{
    TextBaseControl::createcopy(source, creator);
    SetupScrolling();
}

void TextControl::FontChanged()
{
    TextBaseControl::FontChanged();
    UpdateMetrics();
}

// ---- Scrolling ----

void TextControl::SetupScrolling()
{
    if (HasFlag(Attr::HScroll))
        SetHBar(true);
    if (HasFlag(Attr::VScroll))
        SetVBar(true);
    scroller.window = hwnd;
    UpdateMetrics();
}

void TextControl::UpdateMetrics()
{
    scroller.charWidth = std::max(charWidth, 1);
    scroller.lineHeight = std::max(charHeight, 1);
    const RECT client = ClientRectOf(hwnd);
    scroller.hScrollBar.page = Width(client) / scroller.charWidth;
    scroller.vScrollBar.page = Height(client) / scroller.lineHeight;
}

ScrollInterface* TextControl::Scrollable()
{
    return enabled() ? &scroller : nullptr;
}

MoveTarget* TextControl::Moveable()
{
    return enabled() ? &scroller : nullptr;
}

bool TextControl::Pan(const InputData& input)
{
    scroller.Pan(input);
    return true;
}

void TextControl::RebuildWithStyle(DWORD style)
{
    Rebuild(style);
    SetupScrolling();
}

void TextControl::SetScrollBar(std::uint32_t attribute, DWORD styles, bool on)
{
    if (on == HasFlag(attribute))
        return;
    flags ^= attribute;
    const DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    RebuildWithStyle(on ? style | styles : style & ~styles);
    if (attribute == Attr::HScroll)
        SetHBar(on);
    else
        SetVBar(on);
}

// The edit window lays its lines out in its client area less the margins.
void TextControl::FitFormatRect()
{
    ResetLines();
    if (hwnd && !lines)
        SendMessageA(hwnd, EM_SETRECTNP, 0, 0);
}

void TextControl::UpdateLayout()
{
    FitFormatRect();
}

// ---- Lines ----

std::string TextControl::GetLine(int line) const
{
    const auto start = SendMessageA(hwnd, EM_LINEINDEX, line, 0);
    if (line < 0 || start < 0)
        return {};
    const auto length = SendMessageA(hwnd, EM_LINELENGTH, start, 0);
    // EM_GETLINE takes the size of the buffer in its first two bytes.
    std::string text(std::max<LRESULT>(length, sizeof(WORD)), '\0');
    *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(std::min<LRESULT>(text.size(), 0xFFFF));
    text.resize(SendMessageA(hwnd, EM_GETLINE, line, reinterpret_cast<LPARAM>(text.data())));
    return text;
}

// ---- Properties ----

bool TextControl::SetProperty(int prop, const char* value)
{
    const bool on = PropertyNumber(value) != 0;
    switch (prop) {
    case Prop::HScroll: SetScrollBar(Attr::HScroll, HorizontalStyles, on); return true;
    case Prop::VScroll: SetScrollBar(Attr::VScroll, VerticalStyles, on); return true;
    case Prop::At:
    case Prop::Ypos:
    case Prop::Width:
    case Prop::Height: {
        const bool answer = TextBaseControl::SetProperty(prop, value);
        FitFormatRect();
        return answer;
    }
    default: return TextBaseControl::SetProperty(prop, value);
    }
}

bool TextControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::LineCount: return AnswerLong(SendMessageA(hwnd, EM_GETLINECOUNT, 0, 0));
    case Prop::LineHeight: {
        TEXTMETRICA metrics{};
        {
            const WindowDC dc{hwnd};
            const Selected font{dc.get(), Font()->GetFont()};
            GetTextMetricsA(dc.get(), &metrics);
        }
        return AnswerLong(UnscaleY(window, metrics.tmHeight + metrics.tmExternalLeading));
    }
    case Prop::Single: return AnswerBool(false);
    case Prop::HScroll: return AnswerBool(scroller.hBar != nullptr);
    case Prop::VScroll: return AnswerBool(scroller.vBar != nullptr);
    default: return TextBaseControl::GetProperty(prop);
    }
}

bool TextControl::GetIndexProperty(int prop, int index) const
{
    if (prop == Prop::Line)
        return AnswerText(GetLine(index));
    return TextBaseControl::GetIndexProperty(prop, index);
}

// ---- Messages ----

void TextControl::windowmessage(WINMSG& event)
{
    if (event.hwnd != hwnd)
        return;
    switch (event.msg) {
    case EM_SETMARGINS:
    case EM_FMTLINES:
    case WM_SETTEXT:
    case WM_SIZE: {
        ResetLines();
        const EditSelection saved = GetSel();
        SetSel(saved.start, saved.end);
        TrackedDefault(event);
        if (event.msg == WM_SIZE)
            UpdateMetrics();
        return;
    }
    case EM_GETLINE:
    case EM_GETLINECOUNT:
        checkusechanged();
        AnswerLineQuery(event);
        return;
    case EM_LINELENGTH:
    case EM_LINEINDEX:
        if (lines)
            ResetLines();
        if (!AnswerLineQuery(event))
            TextBaseControl::windowmessage(event);
        return;
    case WM_SETFOCUS:
        if (OnFocusMessage(event)) {
            OnFocus(event);
            NotifyFocus();
        }
        return;
    case WM_PAINT: OnPaint(event, true); return;
    default: TextBaseControl::windowmessage(event); return;
    }
}
