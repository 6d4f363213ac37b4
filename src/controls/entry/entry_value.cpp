// An ENTRY's value: from the USE variable to the text, and back when the user leaves the field.
#include "controls/entry/entry_control.h"

#include "window/events/event_posting.h"
#include "window/fields/std_listeners.h"
#include "window/screens/window_module.h"

#include <morvane/dynstr.h>
#include <morvane/screen.h>
#include <morvane/use_binding.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

// Carries a value between the USE variable, the holder in value and the text on the screen. A
// changed variable is loaded into value and formatted by the picture; when the user leaves, the
// text is parsed into value, assigned to the variable and validated. The system's modify flag and
// state.valueShown together tell whether the text must be parsed again. Rejected text stays in the
// field with valueShown false, until it is corrected or checkusechanged loads the variable anew.
void EntryControl::checkusechanged()
{
    if (use && (use->CheckChanged() || !state.valueShown))
        usechanged();
    checkqueuechanged();
}

void EntryControl::LoadValue()
{
    if (const Ufo* variable = use ? use->Value() : nullptr)
        value->Assign(*variable);
    else
        value->Clear(0);
    // ShowValue uses this to choose between the formatted value and the overflow display.
    state.valueFits = picture->LoadValue(*value);
    state.valueShown = true;
}

void EntryControl::usechanged()
{
    if (creating)
        return;
    LoadValue();
    // A selection that reached the end of the old text reaches the end of the new one.
    EditSelection kept = selection;
    bool all = state.allSelected;
    // With "abc" selected from 1 to 3, a new text "abcdef" is selected from 1 to its end. A bare
    // caret at 3 selects the whole new text instead.
    if (!state.focused && !screenText.empty() && kept.end == std::ssize(screenText)) {
        all |= kept.empty();
        kept.end = -1;
    }

    const Updating updating{*this};
    ShowValue(state.focused || state.keepSelection || state.focusSuspended);
    // Text that came from the variable is no edit by the user, and with the flag set update would
    // parse it back.
    SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
    if (all)
        SelectAll(true);
    else
        SelectQuietly(kept);
}

void EntryControl::ShowValue(bool forEditing)
{
    state.modified = false;
    state.templateShown = forEditing && UsesKeyEditor();
    picture->SetEditFill(forEditing);
    DynStr text;
    // The order of the cases matters: during editing a value that does not fit is still formatted,
    // and only a field at rest shows the overflow.
    if (state.templateShown)
        picture->RenderEdit(text, true);
    else if (forEditing && !state.valueShown)
        return; // the user is to correct what was rejected
    else if (forEditing || state.valueFits)
        picture->Format(text, *value, !forEditing);
    else
        picture->RenderOverflow(text);
    SetScreenText(text.c_str());
}

int EntryControl::ParseText()
{
    ReadScreenText();
    return state.masked ? picture->StoreValue(*value) : picture->Deformat(*value, screenText);
}

int EntryControl::StoreValue()
{
    if (!use)
        return rejectCode = Reject::None;
    // The assignment comes before the validation, so a refused value has already been handed to
    // the binding.
    use->binding().Assign(value.get());
    rejectCode = ValidateValue();
    if (rejectCode != Reject::None) {
        use->StoreCopy();
        return rejectCode;
    }
    use->UpdateCopy();
    ValueStored();
    return rejectCode;
}

bool EntryControl::IsModified() const
{
    return SendMessageA(hwnd, EM_GETMODIFY, 0, 0);
}

void EntryControl::update()
{
    if (state.valueShown && !IsModified())
        return;
    rejectCode = ParseText();
    // The modify flag stays set, so AcceptText parses the text again and rejects it when the user
    // leaves.
    if (rejectCode != Reject::None)
        return;
    // In masked editing the value has come from the cells, which must stay as the user sees them.
    state.valueFits = state.masked || picture->LoadValue(*value);
    // A value that the variable refuses is still to be rejected when the user leaves.
    if (StoreValue() == Reject::None)
        SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
}

bool EntryControl::incomplete()
{
    return HasOption(EditOption::Req) && active() && value->Null();
}

void EntryControl::getvalue(DynStr& out) const
{
    // Parsing goes into a clone, so that asking for the value does not change the one held. In
    // masked editing, a value that neither fits nor was modified is given as held, without reading
    // the cells.
    const UfoPtr typed{value->Clone(CloneCopy)};
    if (!state.masked)
        picture->Deformat(*typed, EditText(hwnd));
    else if (state.valueFits || state.modified)
        picture->StoreValue(*typed);
    out.cat(typed.get());
}

bool EntryControl::SetValueText(std::string_view text)
{
    // A holder of its own keeps value untouched when the text is rejected.
    UfoPtr read = picture->MakeValueHolder();
    if (picture->Deformat(*read, text.substr(0, maxLength)) != Reject::None) {
        MessageBeep(MB_OK);
        return false;
    }
    const Updating updating{*this};
    value = std::move(read);
    state.valueShown = true;
    StoreValue();
    state.valueFits = picture->LoadValue(*value);
    ShowValue(true);
    // The result of StoreValue is not acted on here; the flag makes AcceptText store and validate
    // again on leaving.
    SendMessageA(hwnd, EM_SETMODIFY, TRUE, 0);
    if (state.focused)
        SelectAll(true);
    else
        SyncSelection(true);
    return true;
}

void EntryControl::OnSetFocus(WINMSG& event)
{
    ForgetCaret();
    event.Answer();
    if (inReport || !Screen()->MayActNow(this))
        return;
    // The single | is deliberate: || would skip the second exchange when the first gives true, and
    // leave focusSuspended set for a later focus.
    const bool returning = std::exchange(state.keepSelection, false) | std::exchange(state.focusSuspended, false);
    const EditSelection saved = selection;
    // Entering afresh with a bare caret selects everything, while returning puts the caret back
    // where it was. Text typed before the interruption is not formatted again either.
    const bool all = state.allSelected || (saved.empty() && !returning);
    {
        const Updating updating{*this};
        if (!returning)
            ShowValue(true);
        if (all)
            SelectAll(true);
        else
            SelectQuietly(saved);
    }
    DefaultProc(event);
    ForgetCaret();
    state.focused = true;
    redraw(); // the frame shows the focus, which the redraws above did not know of
    ShowCaret();
    if (RefusesFocus())
        NotifyListeners(hwnd);
    NotifyFocus();
}

// Whether the field may be left with its text.
bool EntryControl::AcceptText()
{
    if (state.valueShown && !IsModified())
        return true;
    rejectCode = ParseText();
    if (rejectCode == Reject::None && StoreValue() == Reject::None) {
        // Tells OnKillFocus that a changed text was stored. Leaving an unchanged field returns
        // above without it, so no Accepted event is posted.
        state.accepting = true;
        SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
        return true;
    }
    // Makes ShowValue keep the rejected text for editing, and the next AcceptText parse it even if
    // nothing more is typed.
    state.valueShown = false;
    if (numbered)
        PostEventToWindow(Screen(),
                          std::make_unique<EventRecordWithValue>(Screen(), Event::Rejected, this, nullptr, rejectCode));
    return false;
}

void EntryControl::OnKillFocus(WINMSG& event)
{
    if (inReport)
        return;
    Screen()->ForgetHotControl(this);
    DefaultProc(event);
    ForgetCaret();
    if (!std::exchange(state.focused, false))
        return;
    anchor.reset();
    dragPoint.reset();
    redraw();

    // A toolbar's Cut or Paste button is about to act on the selection.
    const control* next = WslObjectFromHwnd(reinterpret_cast<HWND>(event.wParam));
    state.focusSuspended = systemCommandCount > 0;
    state.keepSelection = !state.focusSuspended && next && next->RefusesFocus() && next->STDID() != 0;
    // A suspended or kept focus stops before AcceptText, so unfinished text is neither parsed nor
    // rejected while the command runs.
    if (state.focusSuspended || state.keepSelection || !AcceptText())
        return;
    if (std::exchange(state.accepting, false)) {
        state.valueShown = true;
        state.valueFits = picture->LoadValue(*value);
        PostEvent(Event::Accepted, false);
    }
    ShowValue(false);
    // The parent hears of it last, once the value is stored and the text is in its resting form; a
    // rejected text never gets here.
    if (HasMode(Mode::EditsInList))
        SendMessageA(GetParent(hwnd), QUERY_EDITDONE, 0, 0);
}
