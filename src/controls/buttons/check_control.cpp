// CHECK and 3STATE: marks whose state lives in their USE variable.
#include "controls/buttons/check_base_control.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include <morvane/field_creator.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>

#include <array>

namespace {

class CheckControl : public CheckBaseControl {
public:
    CheckControl(const Dcheck* record, FieldCreator& creator);
    CheckControl(const CheckControl& source, FieldCreator& creator)
        : CheckBaseControl{source, creator}, values{source.values}
    {
    }

    control* Clone(FieldCreator& creator) const override { return new CheckControl{*this, creator}; }
    const char* TypeKeyword() const override { return "CHECK"; }
    void postcreate(const control& source, FieldCreator& creator) override;
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void usechanged() override;

protected:
    using control::postcreate;

    struct WithoutWindow {};
    CheckControl(const Dcheck* record, FieldCreator& creator, WithoutWindow);

    // States are BST_ values.
    virtual int StateCount() const { return 2; }
    // The state that the variable's value stands for.
    virtual int ReadUse() const;
    int CheckState() const { return use ? ReadUse() : state.check; }
    bool Holds(int check) const { return values[check] && use->CompareText(values[check]->c_str()) == 0; }
    bool SetValue(int check, const char* text);
    bool PushValue(int check) const { return AnswerText(values[check].value_or("")); }
    void DrawMark(HDC dc, const RECT& box, COLORREF colour) const override;

    std::array<std::optional<std::string>, 3> values; // what the variable holds in each state

private:
    void ButtonProc(WINMSG& event) override;
    void Press(bool show) override;
    bool IsReadOnly() const override { return HasFlag(Attr::ReadOnly); }
    ThemePartAndState ThemePart() const override;

    void WriteUse(int check);
    void SetCheckQuiet(int check);

    bool quiet_ = false; // the mark is following the variable, not the other way round
};

class ThreeStateControl : public CheckControl {
public:
    ThreeStateControl(const Dstate3* record, FieldCreator& creator);
    ThreeStateControl(const ThreeStateControl& source, FieldCreator& creator) : CheckControl{source, creator} {}

    control* Clone(FieldCreator& creator) const override { return new ThreeStateControl{*this, creator}; }
    const char* TypeKeyword() const override { return "3STATE"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;

private:
    int StateCount() const override { return 3; }
    int ReadUse() const override;
    ImageEffect PictureEffect() const override;
    void DrawMark(HDC dc, const RECT& box, COLORREF colour) const override;
};

ctlclassinfo checkClass;
ctlclassinfo threeStateClass;
const ControlRegistration checkRegistration{ObjectType::Check, MakeFromRecord<CheckControl, Dcheck>};
const ControlRegistration threeStateRegistration{ObjectType::State3, MakeFromRecord<ThreeStateControl, Dstate3>};

CheckControl::CheckControl(const Dcheck* record, FieldCreator& creator, WithoutWindow)
    : CheckBaseControl{record, creator}
{
    if (record && record->trueValue)
        values[BST_CHECKED] = record->trueValue.get();
    if (record && record->falseValue)
        values[BST_UNCHECKED] = record->falseValue.get();
}

CheckControl::CheckControl(const Dcheck* record, FieldCreator& creator) : CheckControl{record, creator, WithoutWindow{}}
{
    checkClass.init("MorCheck", ControlProcedure<checkClass>, "button", 0);
    windowClass = &checkClass;
    create(record, creator, InitialStyle() | BS_AUTOCHECKBOX, record ? record->text.get() : nullptr, 0);
}

void CheckControl::postcreate(const control& source, FieldCreator& creator)
{
    control::postcreate(source, creator);
    if (!use)
        SetCheckQuiet(static_cast<const CheckControl&>(source).state.check);
}

bool CheckControl::SetProperty(int prop, const char* value)
{
    switch (prop) {
    case Prop::TrueValue: return SetValue(BST_CHECKED, value);
    case Prop::FalseValue: return SetValue(BST_UNCHECKED, value);
    case Prop::ReadOnly: SetFlag(Attr::ReadOnly, PropertyNumber(value) != 0); return true;
    default: return CheckBaseControl::SetProperty(prop, value);
    }
}

bool CheckControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Checked: return AnswerBool(CheckState() != BST_UNCHECKED);
    case Prop::TrueValue: return PushValue(BST_CHECKED);
    case Prop::FalseValue: return PushValue(BST_UNCHECKED);
    case Prop::ReadOnly: return AnswerBool(IsReadOnly());
    default: return CheckBaseControl::GetProperty(prop);
    }
}

bool CheckControl::SetValue(int check, const char* text)
{
    values[check] = text;
    usechanged();
    return true;
}

int CheckControl::ReadUse() const
{
    return Holds(BST_CHECKED) || (!Holds(BST_UNCHECKED) && !use->binding().IsNull()) ? BST_CHECKED : BST_UNCHECKED;
}

void CheckControl::WriteUse(int check)
{
    if (values[check])
        use->binding().AssignString(*values[check]);
    else if (check == BST_INDETERMINATE)
        use->binding().SetLong(check);
    else
        use->binding().SetBool(check == BST_CHECKED);
    use->UpdateCopy();
}

void CheckControl::usechanged()
{
    if (use)
        SetCheckQuiet(ReadUse());
}

void CheckControl::SetCheckQuiet(int check)
{
    quiet_ = true;
    SendMessageA(hwnd, BM_SETCHECK, check, 0);
    quiet_ = false;
}

void CheckControl::ButtonProc(WINMSG& event)
{
    if (event.msg == BM_SETCHECK) {
        if (event.wParam >= static_cast<WPARAM>(StateCount()))
            event.wParam = BST_CHECKED;
        if (use && !quiet_)
            WriteUse(event.wParam);
    }
    CheckBaseControl::ButtonProc(event);
}

void CheckControl::Press(bool show)
{
    CheckBaseControl::Press(show);
    SendMessageA(hwnd, BM_SETCHECK, (state.check + 1) % StateCount(), 0);
}

ThemePartAndState CheckControl::ThemePart() const
{
    constexpr int states[]{CBS_UNCHECKEDNORMAL, CBS_CHECKEDNORMAL, CBS_MIXEDNORMAL};
    return {BP_CHECKBOX, states[state.check]};
}

void CheckControl::DrawMark(HDC dc, const RECT& box, COLORREF) const
{
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    if (CheckState() != BST_CHECKED)
        return;
    MoveToEx(dc, box.left, box.top, nullptr);
    LineTo(dc, box.right, box.bottom);
    MoveToEx(dc, box.right, box.top, nullptr);
    LineTo(dc, box.left, box.bottom);
}

ThreeStateControl::ThreeStateControl(const Dstate3* record, FieldCreator& creator)
    : CheckControl{record, creator, WithoutWindow{}}
{
    if (record && record->thirdValue)
        values[BST_INDETERMINATE] = record->thirdValue.get();
    threeStateClass.init("Mor3State", ControlProcedure<threeStateClass>, "button", 0);
    windowClass = &threeStateClass;
    create(record, creator, InitialStyle() | BS_AUTO3STATE, record ? record->text.get() : nullptr, 0);
}

bool ThreeStateControl::SetProperty(int prop, const char* value)
{
    return prop == Prop::State3Value ? SetValue(BST_INDETERMINATE, value) : CheckControl::SetProperty(prop, value);
}

bool ThreeStateControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Checked: return AnswerLong(CheckState());
    case Prop::State3Value: return PushValue(BST_INDETERMINATE);
    default: return CheckControl::GetProperty(prop);
    }
}

int ThreeStateControl::ReadUse() const
{
    for (const int check : {BST_INDETERMINATE, BST_CHECKED, BST_UNCHECKED}) {
        if (Holds(check))
            return check;
    }
    const long number = use->binding().Long();
    return number == BST_UNCHECKED || number == BST_INDETERMINATE ? number : BST_CHECKED;
}

ImageEffect ThreeStateControl::PictureEffect() const
{
    const bool undecided = state.check == BST_INDETERMINATE && state.press != PressState::Disabled;
    return undecided ? ImageEffect::Grey : CheckControl::PictureEffect();
}

void ThreeStateControl::DrawMark(HDC dc, const RECT& box, COLORREF colour) const
{
    if (CheckState() != BST_INDETERMINATE)
        return CheckControl::DrawMark(dc, box, colour);
    constexpr WORD rows[]{0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC};
    const Owned<HBITMAP> pattern{CreateBitmap(std::size(rows), std::size(rows), 1, 1, rows)};
    const Owned<HBRUSH> grey{CreatePatternBrush(pattern.get())};
    const SavedDC saved{dc};
    SelectObject(dc, grey.get());
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
}

} // namespace
