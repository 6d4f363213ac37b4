#include "controls/text/text_base_control.h"

#include "window/fields/std_listeners.h"
#include "window/screens/window_module.h"

#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/fonts.h>
#include <morvane/properties.h>
#include <morvane/screen.h>
#include <morvane/type_codes.h>
#include <morvane/ufo.h>
#include <morvane/use_binding.h>
#include <morvane/winmsg.h>

#include <memory>

namespace {

// The numbers that 16-bit Windows gave EM_UNDO, EM_SETSEL, EM_REPLACESEL and EM_EMPTYUNDOBUFFER.
constexpr UINT OldSetSel = WM_USER + 1;
constexpr UINT OldReplaceSel = WM_USER + 18;
constexpr UINT OldUndo = WM_USER + 23;
constexpr UINT OldEmptyUndoBuffer = WM_USER + 29;

constexpr DWORD AlignmentStyles = ES_CENTER | ES_RIGHT;

bool MovesSelection(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CUT:
    case WM_CLEAR:
    case WM_PASTE:
    case EM_UNDO:
    case EM_SETSEL:
    case EM_REPLACESEL:
    case OldUndo:
    case OldSetSel:
    case OldReplaceSel:
    case EM_LINESCROLL:
    case EM_SCROLL:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case EM_SETMARGINS: return true;
    default: return false;
    }
}

} // namespace

TextBaseControl::TextBaseControl(const Dtext* record, FieldCreator& creator) : EditBaseControl(record, creator) {}

TextBaseControl::TextBaseControl(const TextBaseControl& source, FieldCreator& creator)
    : EditBaseControl(source, creator)
{
}

DWORD TextBaseControl::InitialStyle()
{
    DWORD style = WS_VISIBLE | WS_TABSTOP;
    if (HasEditFlag(EditOption::Upr))
        style |= ES_UPPERCASE;
    switch (flags & Attr::Justification) {
    case Attr::Right: style |= ES_RIGHT; break;
    case Attr::Center: style |= ES_CENTER; break;
    default: break;
    }
    if (!inReport)
        SetIBeamCursor();
    return style;
}

void TextBaseControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    EditBaseControl::postcreate(record, creator);
    borderKind = Border::NotApplied;
    ReapplyBorder();
    const auto* text = static_cast<const Dtext*>(record);
    SetLayout(InheritedLayout(text ? text->layout : ReadingOrder::Inherited));
    if (use) {
        LimitFromUse();
        usechanged();
    }
    if (HasEditFlag(EditOption::ReadOnly))
        SendMessageA(hwnd, EM_SETREADONLY, TRUE, 0);
    if (inReport)
        checkusechanged();
}

void TextBaseControl::createcopy(const control& source, FieldCreator& creator)
{
    const LRESULT limit = SendMessageA(source.hwnd, EM_GETLIMITTEXT, 0, 0);
    EditBaseControl::createcopy(source, creator);
    borderKind = Border::NotApplied;
    ReapplyBorder();
    SendMessageA(hwnd, EM_LIMITTEXT, limit, 0);
}

// ---- The text and the USE variable ----

void TextBaseControl::LimitFromUse()
{
    limitFromUse = use != nullptr;
    if (!use)
        return;
    const Ufo* variable = use->Value();
    unsigned size = variable->Size();
    const int kind = variable->Type();
    if ((kind == TypeCode::Cstring || kind == TypeCode::Pstring) && size > 0)
        --size;
    SendMessageA(hwnd, EM_LIMITTEXT, size, 0);
}

void TextBaseControl::usechanged()
{
    if (!limitFromUse || !use)
        return;
    DynStr text;
    UseDesc::GetFormatted(use->Value(), text, nullptr);
    SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TextBaseControl::StoreText()
{
    const std::string text = EditText(hwnd);
    SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
    use->binding().AssignString(text);
    use->UpdateCopy();
}

bool TextBaseControl::CommitIfModified()
{
    const bool modified = SendMessageA(hwnd, EM_GETMODIFY, 0, 0) != 0;
    if (modified && use)
        StoreText();
    return modified;
}

void TextBaseControl::update()
{
    if (use && SendMessageA(hwnd, EM_GETMODIFY, 0, 0))
        StoreText();
}

bool TextBaseControl::SetVarProperty(int prop, Ufo* variable)
{
    if (prop != Prop::Use && prop != Prop::UseAlias)
        return EditBaseControl::SetVarProperty(prop, variable);
    limitFromUse = false;
    const bool answer = EditBaseControl::SetVarProperty(prop, variable);
    LimitFromUse();
    if (use)
        usechanged();
    return answer;
}

// ---- Selection ----

EditSelection TextBaseControl::GetSel() const
{
    EditSelection now;
    SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&now.start), reinterpret_cast<LPARAM>(&now.end));
    return now;
}

void TextBaseControl::SetSel(int start, int end)
{
    SendMessageA(hwnd, EM_SETSEL, start, end);
    SendMessageA(hwnd, EM_SCROLLCARET, 0, 0);
}

void TextBaseControl::TrackSelection()
{
    const EditSelection now = SystemSelection(*this);
    if (now.empty() != selection.empty())
        NotifyListeners(nullptr);
    selection = now;
}

void TextBaseControl::TrackedDefault(WINMSG& event)
{
    DefaultProc(event);
    TrackSelection();
    if (drawtransparent())
        redraw();
}

void TextBaseControl::select(unsigned start, unsigned end)
{
    if (start == 0 && end == 0)
        return;
    const int first = start == 0 ? 0 : static_cast<int>(start) - 1;
    SetSel(first, end == 0 ? first : static_cast<int>(end));
}

void TextBaseControl::dim(bool on, bool own)
{
    EditBaseControl::dim(on, own);
    if (hwnd && IsWindowVisible(hwnd) && !inReport)
        SetSel(0, 0);
}

void TextBaseControl::SetSelStart(int start)
{
    SetSel(start - 1, start - 1);
}

// ---- Styles, border and layout ----

void TextBaseControl::ReapplyBorder()
{
    const bool transparent = drawtransparent();
    ApplyBorder(!transparent);
    if (transparent)
        redraw();
}

BorderStyle TextBaseControl::WantedBorderKind() const
{
    if (rebuilding)
        return borderKind == Border::None ? Border::Line : Border::None;
    return EditBaseControl::WantedBorderKind();
}

void TextBaseControl::SetAlignment(DWORD styleBits, std::uint32_t alignment, bool on)
{
    const std::uint32_t oldFlags = flags;
    flags = (flags & ~Attr::Justification) | alignment;
    const DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    const DWORD wanted = on ? (style & ~AlignmentStyles) | styleBits : style & ~styleBits;
    if (wanted != style)
        Rebuild(wanted);
    else if (flags != oldFlags)
        redraw();
}

void TextBaseControl::Rebuild(DWORD style)
{
    if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        RunTimeError(Error::OperationWhileModal, "CTLTEXT");
    const ReadingOrder order = layout;
    const LRESULT limit = SendMessageA(hwnd, EM_GETLIMITTEXT, 0, 0);
    const std::uint32_t savedFlags = flags;
    rebuilding = true;
    ApplyBorder(false);
    // The new window's text arrives with a selection of its own, which must not replace this one.
    const EditSelection kept = selection = GetSel();

    RecreateWindow(style & ~WS_BORDER, GetWindowLongA(hwnd, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);

    rebuilding = false;
    flags = savedFlags;
    borderKind = Border::NotApplied;
    ReapplyBorder();
    SetLayout(order);
    SetSel(kept.start, kept.end);
    TrackSelection();
    SendMessageA(hwnd, EM_LIMITTEXT, limit, 0);
}

bool TextBaseControl::SetLayoutStyles()
{
    return hwnd && ApplyEditLayoutStyles(*this);
}

void TextBaseControl::FontChanged()
{
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->GetFont()), FALSE);
}

void TextBaseControl::OnSetFont(WINMSG& event)
{
    {
        const RedrawLock lock{*this};
        DefaultProc(event);
        Font()->GetMetrics(&charWidth, &charHeight);
        if (!creating)
            resize();
        ApplyMargins();
        UpdateLayout();
    }
    redraw();
}

bool TextBaseControl::enableSTD(int action)
{
    return CanDoEditAction(*this, action);
}

// ---- Properties ----

bool TextBaseControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::SelStart: SetSelStart(number); return true;
    case Prop::SelEnd: SetSel(GetSel().start, number); return true;
    case Prop::Touched: SendMessageA(hwnd, EM_SETMODIFY, number != 0, 0); return true;
    case Prop::ReadOnly:
        SendMessageA(hwnd, EM_SETREADONLY, number != 0, 0);
        NotifyListeners(hwnd);
        return true;
    case Prop::Boxed:
        SetFlag(Attr::Boxed, number != 0);
        ReapplyBorder();
        return true;
    case Prop::Upr:
        ModifyStyle(ES_UPPERCASE, number != 0);
        borderKind = Border::NotApplied;
        ReapplyBorder();
        return true;
    case Prop::Left: SetAlignment(ES_LEFT, Attr::Left, number != 0); return true;
    case Prop::Right: SetAlignment(ES_RIGHT, Attr::Right, number != 0); return true;
    case Prop::Center: SetAlignment(ES_CENTER, Attr::Center, number != 0); return true;
    case Prop::Trn:
        if ((number != 0) != HasFlag(Attr::Trn)) {
            flags ^= Attr::Trn;
            ApplyBorder(true);
            redraw();
        }
        return true;
    case Prop::Flat:
        SetFlag(Attr::Flat, number != 0);
        ReapplyBorder();
        return true;
    default: return EditBaseControl::SetProperty(prop, value);
    }
}

bool TextBaseControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::SelStart: return AnswerLong(GetSel().start + 1);
    case Prop::SelEnd: {
        const EditSelection now = GetSel();
        return AnswerLong(now.empty() ? 0 : now.end);
    }
    case Prop::Touched: return AnswerBool(SendMessageA(hwnd, EM_GETMODIFY, 0, 0) != 0);
    case Prop::ReadOnly: return AnswerBool(GetWindowLongA(hwnd, GWL_STYLE) & ES_READONLY);
    case Prop::Boxed: return AnswerBool(GetWindowLongA(hwnd, GWL_STYLE) & WS_BORDER);
    case Prop::ThemeActive: return AnswerBool(IsThemed());
    default: return EditBaseControl::GetProperty(prop);
    }
}

// ---- Messages ----

void TextBaseControl::OnFocus(WINMSG& event)
{
    CommitIfModified();
    SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
    DefaultProc(event);
}

void TextBaseControl::OnKillFocus(WINMSG&)
{
    if (screen* owner = Screen())
        owner->ForgetHotControl(this);
    if (CommitIfModified())
        PostEvent(Event::Accepted, false);
}

// Answers false when the window refuses the focus for now, and the message is then answered.
bool TextBaseControl::OnFocusMessage(WINMSG& event)
{
    screen* owner = Screen();
    if (inReport || !owner || owner->MayActNow(this))
        return true;
    event.Answer();
    return false;
}

void TextBaseControl::windowmessage(WINMSG& event)
{
    if (event.hwnd != hwnd)
        return;
    switch (event.msg) {
    case WM_SETFOCUS:
        if (OnFocusMessage(event))
            OnFocus(event);
        return;
    case WM_KILLFOCUS: OnKillFocus(event); return;
    case WM_SETFONT: OnSetFont(event); return;
    case WM_GETDLGCODE:
        DefaultProc(event);
        event.result &= ~DLGC_HASSETSEL;
        return;
    case EM_EMPTYUNDOBUFFER:
    case OldEmptyUndoBuffer:
        // The edit window empties its buffer first, or the listeners would still see something to undo.
        DefaultProc(event);
        if (StdActionTarget() == hwnd)
            NotifyListeners(nullptr);
        return;
    case WM_STYLECHANGED: {
        const auto& styles = *reinterpret_cast<const STYLESTRUCT*>(event.lParam);
        if (static_cast<int>(event.wParam) == GWL_EXSTYLE && ((styles.styleOld ^ styles.styleNew) & EditLayoutStyles))
            TrackedDefault(event);
        return;
    }
    default:
        if (MovesSelection(event.msg))
            TrackedDefault(event);
        return;
    }
}
