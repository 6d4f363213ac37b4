// The properties of an ENTRY.
#include "controls/entry/entry_control.h"

#include "window/fields/std_listeners.h"

#include <morvane/reportscreen.h>

#include <algorithm>

namespace {

// Reads and writes the field's properties by number. Reads are answered from the options, the
// flags, the selection and the state, while writes go through setters that bring the layout, the
// frame or the system's window into step where the change reaches them. The alignment properties
// share one table that pairs each alignment with its offset, and SetProperty searches it before
// its switch. What is not handled here goes to BorderedControl.
struct AlignmentProperty {
    int property;
    int offsetProperty;
    unsigned alignment;
};

constexpr AlignmentProperty AlignmentProperties[] = {
    {Prop::Left, Prop::LeftOffSet, Attr::Left},
    {Prop::Right, Prop::RightOffSet, Attr::Right},
    {Prop::Center, Prop::CenterOffSet, Attr::Center},
    {Prop::Decimal, Prop::DecimalOffSet, Attr::Decimal},
};

} // namespace

bool EntryControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::RejectCode: return AnswerLong(rejectCode);
    case Prop::ScreenText: return AnswerText(screenText);
    case Prop::Ins: return AnswerBool(!state.overwrite);
    case Prop::Ovr: return AnswerBool(state.overwrite);
    case Prop::Upr: return AnswerBool(HasOption(EditOption::Upr));
    case Prop::Cap: return AnswerBool(HasOption(EditOption::Cap));
    case Prop::ReadOnly: return AnswerBool(HasOption(EditOption::ReadOnly));
    case Prop::Password: return AnswerBool(HasOption(EditOption::Password));
    case Prop::Req: return AnswerBool(HasOption(EditOption::Req));
    // The selection holds zero-based caret positions, while the properties count characters from
    // 1. A selection from 2 to 5 reads as 3 and 5, the characters 3 to 5; an empty one at 2 reads
    // as 3 and 0.
    case Prop::SelStart: return AnswerLong(selection.start + 1);
    case Prop::SelEnd: return AnswerLong(selection.empty() ? 0 : selection.end);
    case Prop::Flat: return AnswerBool(HasFlag(Attr::Flat));
    case Prop::Touched: return AnswerBool(IsModified());
    case Prop::Mask: return AnswerBool(state.masked);
    case Prop::ThemeActive: return AnswerBool(IsThemed());
    default: return BorderedControl::GetProperty(prop);
    }
}

bool EntryControl::SetProperty(int prop, const char* text)
{
    const int number = PropertyNumber(text);
    const bool on = number != 0;
    for (const AlignmentProperty& row : AlignmentProperties) {
        // Switching any alignment off returns to left and keeps the indent. Setting an offset also
        // selects the alignment it belongs to.
        if (prop == row.property)
            SetAlignment(on ? row.alignment : Attr::Left, indent);
        else if (prop == row.offsetProperty)
            SetAlignment(row.alignment, ScaleX(window, number));
        else
            continue;
        return true;
    }
    switch (prop) {
    case Prop::ScreenText:
        SetScreenText(text ? text : "");
        SyncSelection(true);
        state.modified = true;
        return true;
    case Prop::Ins: SetOverwrite(!on); return true;
    case Prop::Ovr: SetOverwrite(on); return true;
    case Prop::Upr: SetOption(EditOption::Upr, on); return true;
    case Prop::Cap: SetOption(EditOption::Cap, on); return true;
    case Prop::Req: SetOption(EditOption::Req, on); return true;
    case Prop::Password: SetPassword(on); return true;
    case Prop::ReadOnly:
        SetOption(EditOption::ReadOnly, on);
        SendMessageA(hwnd, EM_SETREADONLY, on, 0);
        redraw();
        NotifyListeners(nullptr);
        return true;
    // Setting the start collapses the selection, so the start has to be set before the end: 3 and
    // then 5 gives 2 to 5. Numbers below 1 count as 1.
    case Prop::SelStart: SelectQuietly({std::max(number, 1) - 1, std::max(number, 1) - 1}); return true;
    case Prop::SelEnd: SelectQuietly({selection.start, number}); return true;
    case Prop::Flat:
    case Prop::Trn:
        SetFlag(prop == Prop::Flat ? Attr::Flat : Attr::Trn, on);
        ApplyBorder(true);
        redraw();
        return true;
    case Prop::Touched:
        state.touched = on;
        // Clearing the property clears modified too; setting it leaves modified as it was.
        state.modified &= on;
        return true;
    case Prop::Mask:
        if (on != state.masked) {
            state.maskAllowed = on;
            // The picture is set again from its own text so that it is applied under the new
            // maskAllowed, and the value is then shown through it.
            SetPicture(picture->GetPictureText());
            ShowValue(state.focused);
            SyncSelection(true);
        }
        return true;
    default: return BorderedControl::SetProperty(prop, text);
    }
}

bool EntryControl::SetVarProperty(int prop, Ufo* variable)
{
    if (prop != Prop::Use && prop != Prop::UseAlias)
        return BorderedControl::SetVarProperty(prop, variable);
    // A variable that is missing or null leaves the selection alone.
    const bool hasValue = variable && !variable->Null();
    const Updating updating{*this};
    BorderedControl::SetVarProperty(prop, variable);
    if (hasValue && state.focused)
        SelectAll(true);
    else if (hasValue)
        SelectQuietly({});
    return true;
}

void EntryControl::SetOption(std::uint8_t option, bool on)
{
    constexpr std::uint8_t CaseOptions = EditOption::Upr | EditOption::Cap;
    // Upr and Cap exclude each other, so switching one on first clears both. Switching one off
    // leaves the other as it is.
    if (on && (option & CaseOptions))
        options &= ~CaseOptions;
    options = on ? options | option : options & ~option;
}

void EntryControl::SetPassword(bool on)
{
    if (on == HasOption(EditOption::Password))
        return;
    SetOption(EditOption::Password, on);
    // With focused already false, OnKillFocus returns early during the rebuild and does not try to
    // accept half-typed text. focusSuspended then makes OnSetFocus treat the focus as returning,
    // which keeps the text and the selection.
    const bool hadFocus = std::exchange(state.focused, false);
    state.focusSuspended |= hadFocus;
    // Toggling the style bit is right only because the check above has made sure that the option
    // changes.
    RebuildEditWindow(*this, GetWindowLongA(hwnd, GWL_STYLE) ^ ES_PASSWORD);
    lineValid_ = false;
    redraw();
    NotifyListeners(nullptr);
    if (hadFocus)
        SetFocus(hwnd);
}

void EntryControl::SetAlignment(unsigned alignment, int indentPixels)
{
    if (alignment == (flags & Attr::Justification) && indentPixels == indent)
        return;
    flags = (flags & ~Attr::Justification) | alignment;
    indent = indentPixels;
    // Without this, EnsureLayout would keep the old textOrigin, and clicks would be measured
    // against the old place.
    lineValid_ = false;
    redraw();
}

bool EntryControl::enableSTD(int action)
{
    // A password field refuses all three clipboard actions, Paste included, before CanDoEditAction
    // is asked.
    const bool usesClipboard = action == StdAction::Cut || action == StdAction::Copy || action == StdAction::Paste;
    return !(usesClipboard && HasOption(EditOption::Password)) && CanDoEditAction(*this, action);
}
