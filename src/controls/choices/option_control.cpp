// OPTION, and the RADIOs among which it chooses. A RADIO keeps no value: it is checked when it is its OPTION's choice.
#include "controls/buttons/check_base_control.h"
#include "controls/choices/choice_group_control.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"

#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/window_class.h>

#include <algorithm>
#include <ranges>

namespace {

// The choice lives in `chosen` alone. The RADIO windows merely mirror it: showchoice sends them
// their check marks and tab stops, and a RADIO that is asked to check itself passes the request up
// to SetChoice.
class OptionControl : public ChoiceGroupControl {
public:
    OptionControl(const Doption* record, FieldCreator& creator);
    OptionControl(const OptionControl& source, FieldCreator& creator) : ChoiceGroupControl{source, creator} {}
    ~OptionControl() override;

    control* Clone(FieldCreator& creator) const override { return new OptionControl{*this, creator}; }
    const char* TypeKeyword() const override { return "OPTION"; }
    void createcopy(const control& source, FieldCreator& creator) override;
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void select(unsigned position, unsigned) override;
    void WindowProc(WINMSG& event) override;

    void showchoice() override;
    bool IsReadOnly() const { return HasFlag(Attr::ReadOnly); }

private:
    // choicevalue casts to RadioControl without a test and relies on this answer.
    bool ischoice(const control* child) const override { return child->type == ObjectType::Radio; }
    bool choicevalue(const control* child, DynStr& value) const override;
};

// Under an OPTION the RADIO's own `state.check` follows the OPTION's choice and never decides it.
// ButtonProc is where the two are brought together.
class RadioControl : public CheckBaseControl {
public:
    RadioControl(const Dradio* record, FieldCreator& creator);
    RadioControl(const RadioControl& source, FieldCreator& creator)
        : CheckBaseControl{source, creator}, value_{source.value_}
    {
    }
    ~RadioControl() override;

    control* Clone(FieldCreator& creator) const override { return new RadioControl{*this, creator}; }
    const char* TypeKeyword() const override { return "RADIO"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void getvalue(DynStr& out) const override;

    bool HasValue() const { return value_.has_value(); }

private:
    void ButtonProc(WINMSG& event) override;
    void Press(bool show) override;
    // The event is the OPTION's, and comes with the check.
    void Fire() override {}
    // Outside an OPTION a RADIO is never read-only.
    bool IsReadOnly() const override { return Option() && Option()->IsReadOnly(); }
    LRESULT DialogCode() const override { return DLGC_BUTTON | DLGC_RADIOBUTTON; }
    ThemePartAndState ThemePart() const override;
    void DrawMark(HDC dc, const RECT& box, COLORREF colour) const override;

    // Null for a RADIO that was created outside any OPTION, which then is only a mark.
    OptionControl* Option() const { return dynamic_cast<OptionControl*>(Parent()); }
    // Under an OPTION this can already be true while `state.check` is still clear, namely between
    // the change of `chosen` and the BM_SETCHECK that follows. ButtonProc depends on that.
    bool IsChosen() const { return Option() ? Option()->chosen == this : state.check != BST_UNCHECKED; }

    // Unset is not the same as empty: a RADIO with an empty value still answers true to HasValue.
    std::optional<std::string> value_;
};

ctlclassinfo optionClass;
ctlclassinfo radioClass;
const ControlRegistration optionRegistration{ObjectType::Option, MakeFromRecord<OptionControl, Doption>};
const ControlRegistration radioRegistration{ObjectType::Radio, MakeFromRecord<RadioControl, Dradio>};

OptionControl::OptionControl(const Doption* record, FieldCreator& creator) : ChoiceGroupControl{record, creator}
{
    optionClass.init("MorOption", ControlProcedure<optionClass>, "Button", 0);
    // The class has to be known before CreateBox makes the window.
    windowClass = &optionClass;
    CreateBox(record, creator, record ? record->group.text.get() : nullptr);
    usechanged();
    // The window takes the hot letter of the caption, which only now is known.
    if (parentList)
        parentList->ChildChanged(this);
}

OptionControl::~OptionControl()
{
    // Set before the children go, so that the chosen RADIO's destructor does not call showchoice
    // on siblings that are being destroyed. The children are destroyed here and not left to the
    // base class, because only while this body runs does the dynamic_cast in Option() still find
    // an OptionControl.
    destroying = true;
    children.DestroyChildren();
}

void OptionControl::createcopy(const control& source, FieldCreator& creator)
{
    ChoiceGroupControl::createcopy(source, creator);
    usechanged();
}

bool OptionControl::SetProperty(int prop, const char* value)
{
    if (prop != Prop::ReadOnly)
        return ChoiceGroupControl::SetProperty(prop, value);
    SetFlag(Attr::ReadOnly, PropertyNumber(value) != 0);
    return true;
}

bool OptionControl::GetProperty(int prop) const
{
    return prop == Prop::ReadOnly ? AnswerBool(IsReadOnly()) : ChoiceGroupControl::GetProperty(prop);
}

void OptionControl::select(unsigned position, unsigned)
{
    // A position past the end is cut to the number of children: 9 among 3 children asks for
    // ChildAt(3). If that yields no child, choice and focus stay as they are.
    control* child = ChildAt(std::min<std::size_t>(position, children.count()));
    if (!child)
        return;
    SetChoice(child, false);
    SetFocus(child->hwnd);
}

void OptionControl::WindowProc(WINMSG& event)
{
    if (event.msg != WM_SETFOCUS)
        return ChoiceGroupControl::WindowProc(event);
    // The OPTION's window never keeps the focus; it hands it to the choice or, while there is
    // none, to the first child.
    event.Answer();
    if (const control* child = chosen ? chosen : ChildAt(1))
        SetFocus(child->hwnd);
}

// The Tab key enters the OPTION at its choice.
void OptionControl::showchoice()
{
    for (field* member : std::views::reverse(children.children())) {
        control* child = AsControl(member);
        if (!ischoice(child))
            continue;
        // `chosen` must be up to date before this is sent. A RADIO that receives BST_CHECKED
        // without being the choice would ask the OPTION to choose it and start the round again.
        SendMessageA(child->hwnd, BM_SETCHECK, child == chosen ? BST_CHECKED : BST_UNCHECKED, 0);
        // With B chosen among A, B and C, only B is a tab stop. With no choice all three are,
        // except those with the Skip attribute.
        child->ModifyStyle(WS_TABSTOP, !child->HasFlag(Attr::Skip) && (child == chosen || !chosen));
    }
}

bool OptionControl::choicevalue(const control* child, DynStr& value) const
{
    // The text is filled in either way; the result tells whether it is the RADIO's own value or
    // what the base class supplies.
    child->getvalue(value);
    return static_cast<const RadioControl*>(child)->HasValue();
}

RadioControl::RadioControl(const Dradio* record, FieldCreator& creator) : CheckBaseControl{record, creator}
{
    if (record && record->value)
        value_ = record->value.get();
    radioClass.init("MorRadio", ControlProcedure<radioClass>, "button", 0);
    windowClass = &radioClass;
    create(record, creator, InitialStyle() | BS_AUTORADIOBUTTON, record ? record->text.get() : nullptr, 0);
}

RadioControl::~RadioControl()
{
    OptionControl* option = Option();
    if (!option || option->chosen != this)
        return;
    // Otherwise the OPTION would be left pointing at a destroyed RADIO.
    option->chosen = nullptr;
    // The others must become tab stops again, or the keyboard could no longer reach them.
    if (!option->destroying)
        option->showchoice();
}

bool RadioControl::SetProperty(int prop, const char* value)
{
    if (prop != Prop::Value)
        return CheckBaseControl::SetProperty(prop, value);
    value_ = value;
    // With another value, a different RADIO may now fit the OPTION's USE variable, so the choice
    // is worked out again.
    if (Option() && Option()->use)
        Option()->usechanged();
    return true;
}

bool RadioControl::GetProperty(int prop) const
{
    return prop == Prop::Checked ? AnswerBool(IsChosen()) : CheckBaseControl::GetProperty(prop);
}

void RadioControl::getvalue(DynStr& out) const
{
    // The value is appended to what `out` already holds.
    if (value_)
        out.cat(value_->c_str());
    else
        control::getvalue(out);
}

void RadioControl::ButtonProc(WINMSG& event)
{
    // Three cases. A check for a RADIO that is not yet the choice is turned into a request to the
    // OPTION. A message that would change nothing is swallowed. The rest, which includes the
    // OPTION's own message and all real changes of a RADIO without an OPTION, reaches the base
    // class and sets the mark.
    if (event.msg == BM_SETCHECK && event.wParam == BST_CHECKED && Option() && !IsChosen()) {
        // The OPTION sends the message again.
        event.Answer();
        Option()->PostEvent(Event::Accepted, false);
        // By the time the message returns this RADIO is the choice, so the first case no longer
        // applies and the mark is really set.
        Option()->SetChoice(this, false);
    } else if (event.msg == BM_SETCHECK && (event.wParam == BST_CHECKED) == (state.check == BST_CHECKED)) {
        event.Answer();
    } else {
        CheckBaseControl::ButtonProc(event);
    }
}

void RadioControl::Press(bool show)
{
    CheckBaseControl::Press(show);
    // Pressing only ever checks a RADIO. It goes through ButtonProc, just like a check that comes
    // from elsewhere.
    SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

ThemePartAndState RadioControl::ThemePart() const
{
    return {BP_RADIOBUTTON, state.check ? RBS_CHECKEDNORMAL : RBS_UNCHECKEDNORMAL};
}

void RadioControl::DrawMark(HDC dc, const RECT& box, COLORREF colour) const
{
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (!IsChosen())
        return;
    RECT dot = box;
    // A third goes from each side: a box 12 wide leaves a dot 4 wide.
    InflateRect(&dot, -Width(box) / 3, -Height(box) / 3);
    // Declared before `saved`, so that the DC has released the brush when it is deleted.
    const Owned<HBRUSH> brush{CreateSolidBrush(colour)};
    const SavedDC saved{dc};
    SelectObject(dc, brush.get());
    Ellipse(dc, dot.left, dot.top, dot.right, dot.bottom);
}

} // namespace
