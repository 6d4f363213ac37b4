// The properties of a rich-text control.
#include "controls/richtext/rtf_control.h"

#include <morvane/properties.h>
#include <morvane/value_stack.h>

#include <cstdlib>
#include <cstring>

namespace {

// The font numbers of the selection act as those of the default format.
int AsDefaultFontProperty(int prop, bool& selection)
{
    // The selection's font numbers must run in the same order as the default ones, because only
    // the offset is carried over: SelFontName + 2 becomes Prop::FontName + 2. A number outside the
    // range comes back unchanged, with selection false.
    selection = prop >= RtfProp::SelFontName && prop <= RtfProp::SelFontStyle;
    return selection ? prop - RtfProp::SelFontName + Prop::FontName : prop;
}

} // namespace

// The value arrives as text and goes through atol, so null or text without a leading number counts
// as 0, which the on/off properties take as off. The first switch goes by the translated font
// number, the second by the original one. Whatever neither handles goes to the base control, as
// does everything while there is no editor.
bool RtfControl::SetProperty(int prop, const char* value)
{
    bool selection = false;
    const int number = AsDefaultFontProperty(prop, selection);
    const long given = value ? std::atol(value) : 0;
    if (!editor)
        return EditBaseControl::SetProperty(prop, value);
    // CharFormat takes true for the default format and false for that of the selection, hence the
    // negation.
    RtfFormat* format = editor->CharFormat(!selection);
    switch (number) {
    case Prop::FontName: format->SetFontName(value); return true;
    case Prop::FontSize: format->SetSize(given); return true;
    case Prop::FontColor: format->SetColor(given); return true;
    case Prop::FontStyle: format->SetStyle(given); return true;
    default: break;
    }
    switch (prop) {
    // The character set belongs to the default format, while Background below is set on the
    // selection.
    case Prop::FontCharSet: editor->CharFormat(true)->SetCharSet(static_cast<std::uint8_t>(given)); return true;
    case Prop::Background: editor->CharFormat(false)->SetBackColor(given); return true;
    // Positions count from 1 in the property and from 0 in the editor. Both ends are set alike,
    // which drops any selected text, so SelStart has to be set before SelEnd.
    case Prop::SelStart: editor->Selection()->Set(given - 1, given - 1); return true;
    case Prop::SelEnd: {
        // The start is kept and only the end moves. The last selected character counted from 1
        // equals the editor's end counted from 0, so nothing is subtracted: SelStart 3 and SelEnd
        // 5 give 2 to 5, the third to fifth characters.
        std::int32_t start = 0;
        editor->Selection()->Get(&start, nullptr);
        editor->Selection()->Set(start, given);
        return true;
    }
    case Prop::Left:
        // Turning Left off names no other alignment, so the editor keeps the one it has, whereas
        // turning Right or Center off falls back to left.
        if (given)
            editor->SetAlignment(PFA_LEFT);
        return EditBaseControl::SetProperty(prop, value);
    case Prop::Right:
        editor->SetAlignment(given ? PFA_RIGHT : PFA_LEFT);
        return EditBaseControl::SetProperty(prop, value);
    case Prop::Center:
        editor->SetAlignment(given ? PFA_CENTER : PFA_LEFT);
        return EditBaseControl::SetProperty(prop, value);
    case Prop::Touched: editor->SetModified(given != 0); return true;
    case Prop::ReadOnly: editor->SetReadOnly(given != 0); return true;
    case Prop::Single: return true;
    case Prop::Boxed: editor->SetBoxed(given != 0); return true;
    case Prop::Flat: editor->SetFlat(given != 0); return true;
    case Prop::Trn: editor->SetTransparent(given != 0); return true;
    case Prop::VScroll:
    case Prop::HScroll: {
        const bool vertical = prop == Prop::VScroll;
        const std::uint32_t flag = vertical ? Attr::VScroll : Attr::HScroll;
        // The flag is toggled, so this may run only when the wanted state differs from it;
        // otherwise setting 1 twice would clear it again.
        if ((given != 0) != HasFlag(flag)) {
            flags ^= flag;
            if (given)
                editor->ScrollBar(vertical)->Show();
            else
                editor->ScrollBar(vertical)->Hide();
        }
        return true;
    }
    case Prop::VScrollPos: editor->ScrollBar(true)->SetPos(given); return true;
    case Prop::HScrollPos: editor->ScrollBar(false)->SetPos(given); return true;
    default: return EditBaseControl::SetProperty(prop, value);
    }
}

bool RtfControl::GetProperty(int prop) const
{
    // The interface address does not depend on the editor, so it is answered even before there is
    // one.
    if (!editor)
        return prop == Prop::Interface ? AnswerAddress(static_cast<const RtfHost*>(this))
                                       : EditBaseControl::GetProperty(prop);
    bool selection = false;
    const int number = AsDefaultFontProperty(prop, selection);
    RtfFormat* format = editor->CharFormat(!selection);
    switch (number) {
    case Prop::FontName: {
        char face[32]{};
        format->GetFontName(sizeof face, face);
        Mor$PushCString(face);
        return true;
    }
    case Prop::FontSize: return AnswerLong(format->GetSize());
    case Prop::FontColor: return AnswerLong(format->GetColor());
    case Prop::FontStyle: return AnswerLong(format->GetStyle());
    default: break;
    }
    switch (prop) {
    case Prop::FontCharSet: return AnswerLong(editor->CharFormat(true)->GetCharSet());
    case Prop::Background: return AnswerLong(editor->CharFormat(false)->GetBackColor());
    case Prop::SelStart: {
        std::int32_t start = 0;
        editor->Selection()->Get(&start, nullptr);
        return AnswerLong(start + 1);
    }
    case Prop::SelEnd: {
        std::int32_t start = 0, end = 0;
        editor->Selection()->Get(&start, &end);
        // An empty selection answers 0 instead of its end: a caret before the third character
        // gives SelStart 3 and SelEnd 0.
        return AnswerLong(start == end ? 0 : end);
    }
    case Prop::Left: return AnswerBool(editor->GetAlignment() == PFA_LEFT);
    case Prop::Right: return AnswerBool(editor->GetAlignment() == PFA_RIGHT);
    case Prop::Center: return AnswerBool(editor->GetAlignment() == PFA_CENTER);
    case Prop::Touched: return AnswerBool(editor->IsModified());
    case Prop::LineCount: return AnswerLong(editor->GetLineCount());
    case Prop::ReadOnly: return AnswerBool(editor->IsReadOnly());
    case Prop::Single: return AnswerBool(false);
    case Prop::Boxed: return AnswerBool(editor->IsBoxed());
    case Prop::Flat: return AnswerBool(editor->IsFlat());
    case Prop::Trn: return AnswerBool(editor->IsTransparent());
    case Prop::VScroll: return AnswerBool(editor->ScrollBar(true)->IsShown());
    case Prop::HScroll: return AnswerBool(editor->ScrollBar(false)->IsShown());
    case Prop::VScrollPos: return AnswerLong(editor->ScrollBar(true)->GetPos());
    case Prop::HScrollPos: return AnswerLong(editor->ScrollBar(false)->GetPos());
    case Prop::Interface: return AnswerAddress(static_cast<const RtfHost*>(this));
    default: return EditBaseControl::GetProperty(prop);
    }
}

bool RtfControl::GetIndexProperty(int prop, int index) const
{
    if (prop != Prop::Line || !editor)
        return EditBaseControl::GetIndexProperty(prop, index);
    // The editor's line number is one above the index. A null line still counts as answered, with
    // an empty string.
    char* text = editor->GetLine(index + 1);
    if (!text) {
        Mor$PushString("", 0);
        return true;
    }
    Mor$PushTemp(text, static_cast<unsigned>(std::strlen(text)));
    return true;
}
