// BUTTON: its action, its repeating with IMM, and its part as the default button.
#include "controls/buttons/button_base_control.h"
#include "window/procedures/winscreen.h"

#include <morvane/field_creator.h>
#include <morvane/window_utilities.h>

namespace {

// Gives the push button its action, its repeating while held down, and its share in the default
// look that the buttons of a window pass around. A press reaches OnSetState, which starts or stops
// the timer; WM_TIMER comes back through ButtonProc to OnRepeat and Fire. The buttons share two
// pointers in their dialog: defaultButton is the one chosen as DEFAULT, currentDefault the one
// that shows the look now. SetDefStyle asks for a change of look with BM_SETSTYLE, and AdjustStyle
// accepts or refuses it and keeps currentDefault right.
constexpr int MillisecondsPerHundredth = 10;
constexpr UINT_PTR RepeatTimer = 1;

class ButtonControl : public ButtonBaseControl {
public:
    ButtonControl(const Dbutton* record, FieldCreator& creator);
    ButtonControl(const ButtonControl& source, FieldCreator& creator);
    ~ButtonControl() override;

    control* Clone(FieldCreator& creator) const override { return new ButtonControl{*this, creator}; }
    const char* TypeKeyword() const override { return "BUTTON"; }
    void postcreate(const control& source, FieldCreator& creator) override;
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void SetDefault() override;

private:
    using control::postcreate;

    void ButtonProc(WINMSG& event) override;
    void OnSetState(WINMSG& event) override;
    void Fire() override;
    void FocusTo(HWND dialog, HWND target) override;
    DWORD AdjustStyle(DWORD style) override;

    void SetDefaultFlags(std::uint8_t options);
    void OnRepeat();
    void StopRepeating();

    // Null in a report and in the application frame, which have no default button.
    winscreen* Dialog() const { return dynamic_cast<winscreen*>(window); }
    bool IsDefault() const { return Dialog() && Dialog()->defaultButton == this; }
    void ChangeDefault(bool on);
    void GiveUpDefaultLook(HWND newFocus);
    static void SetDefStyle(control* button, bool on);

    bool repeating_ = false;
    int delay_ = 0; // hundredths of a second, like repeat_
    int repeat_ = 0;
};

ctlclassinfo buttonClass;
const ControlRegistration registration{ObjectType::Button, MakeFromRecord<ButtonControl, Dbutton>};

UINT Milliseconds(int hundredths)
{
    return static_cast<UINT>(hundredths) * MillisecondsPerHundredth;
}

ButtonControl::ButtonControl(const Dbutton* record, FieldCreator& creator) : ButtonBaseControl{record, creator}
{
    // Registers the class on the first button only, and has to come before create, which makes a
    // window of it.
    buttonClass.init("MorButton", ControlProcedure<buttonClass>, "button", 0);
    windowClass = &buttonClass;
    if (record) {
        SetStdAction(record->stdAction);
        delay_ = record->delay;
        repeat_ = record->repeat;
        SetDefaultFlags(record->options);
    }
    create(record, creator, CommonStyle | BS_PUSHBUTTON, record ? record->text.get() : nullptr, 0);
}

// The window calls SetDefault for its DEFAULT button once it has all its controls.
void ButtonControl::SetDefaultFlags(std::uint8_t options)
{
    // A later DEFAULT button of the same window replaces an earlier one here.
    required = options & ButtonOption::Req;
    if ((options & ButtonOption::Default) && Dialog() && !RefusesFocus())
        Dialog()->defaultButton = this;
}

ButtonControl::ButtonControl(const ButtonControl& source, FieldCreator& creator)
    : ButtonBaseControl{source, creator}, delay_{source.delay_}, repeat_{source.repeat_}
{
}

ButtonControl::~ButtonControl()
{
    StopRepeating();
    winscreen* dialog = Dialog();
    if (!dialog)
        return;
    if (IsDefault())
        ChangeDefault(false);
    // The pointer is cleared before the look moves on, since AdjustStyle takes the look off
    // whichever button currentDefault names. If this was the DEFAULT button too, ChangeDefault has
    // emptied defaultButton and SetDefStyle does nothing.
    if (dialog->currentDefault == this) {
        dialog->currentDefault = nullptr;
        SetDefStyle(dialog->defaultButton, true);
    }
}

void ButtonControl::postcreate(const control& source, FieldCreator& creator)
{
    control::postcreate(source, creator);
    SetDefStyle(this, false);
}

bool ButtonControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Repeat: repeat_ = number; return true;
    case Prop::Delay: delay_ = number; return true;
    case Prop::Req: required = number != 0; return true;
    case Prop::Default:
        // The comparison matters: ChangeDefault(false) on a button that is not the default would
        // take that role from another one.
        if (Dialog() && !RefusesFocus() && IsDefault() != (number != 0))
            ChangeDefault(number != 0);
        return true;
    default: return ButtonBaseControl::SetProperty(prop, value);
    }
}

bool ButtonControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Repeat: return AnswerLong(repeat_);
    case Prop::Delay: return AnswerLong(delay_);
    case Prop::Req: return AnswerBool(required);
    case Prop::Default: return AnswerBool(IsDefault());
    default: return ButtonBaseControl::GetProperty(prop);
    }
}

void ButtonControl::ButtonProc(WINMSG& event)
{
    switch (event.msg) {
    case WM_TIMER:
        // A timer message still queued when the repeating stopped is dropped here.
        if (repeating_ && event.wParam == RepeatTimer) {
            event.Answer();
            OnRepeat();
        }
        return;
    case WM_GETDLGCODE:
        // A hidden or disabled button does not present itself to the dialog manager as a push
        // button, default or not.
        if (visible() && enabled())
            return event.Answer(DLGC_BUTTON | (state.defaulted ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON));
        return event.Answer(DLGC_WANTCHARS);
    case WM_KILLFOCUS:
        if (state.defaulted && Dialog())
            GiveUpDefaultLook(reinterpret_cast<HWND>(event.wParam));
        break;
    }
    ButtonBaseControl::ButtonProc(event);
}

void ButtonControl::Fire()
{
    if (STDID() != 0)
        Screen()->DoStdAction(STDID());
    else
        ButtonBaseControl::Fire();
}

void ButtonControl::OnSetState(WINMSG& event)
{
    const bool starts = event.wParam && !repeating_ && HasFlag(Attr::Imm);
    if (!event.wParam)
        StopRepeating();
    // Going down makes no click, so the control outlives this.
    ButtonBaseControl::OnSetState(event);
    if (starts) {
        // The timer is set before Fire, after which the control may be gone. With a delay of 50
        // and a repeat of 10, the button fires at once, after 500 ms, and then about every 100 ms.
        repeating_ = SetTimer(hwnd, RepeatTimer, Milliseconds(delay_), nullptr);
        Fire();
    }
}

void ButtonControl::OnRepeat()
{
    // The same window and id replace the running timer; with equal times it already has the right
    // period.
    if (repeat_ != delay_)
        SetTimer(hwnd, RepeatTimer, Milliseconds(repeat_), nullptr);
    // A tick while the button is not pressed fires nothing but leaves the timer running, so the
    // repeating resumes if the press does.
    if (state.press == PressState::Pressed && HasCapture(true))
        Fire();
}

void ButtonControl::StopRepeating()
{
    if (std::exchange(repeating_, false))
        KillTimer(hwnd, RepeatTimer);
}

void ButtonControl::SetDefStyle(control* button, bool on)
{
    if (!button || !button->hwnd)
        return;
    const WORD style = LOWORD(GetWindowLongA(button->hwnd, GWL_STYLE));
    // The bit is known to be wrong at this point, so flipping it sets or clears it as asked. A
    // button that already has the right look gets no message.
    if (((style & BS_DEFPUSHBUTTON) != 0) != on)
        SendMessageA(button->hwnd, BM_SETSTYLE, style ^ BS_DEFPUSHBUTTON, TRUE);
}

void ButtonControl::SetDefault()
{
    if (InNoFocusState())
        return;
    SendMessageA(Dialog()->clientHwnd, DM_SETDEFID, GetDlgCtrlID(hwnd), 0);
    SetDefStyle(this, true);
}

void ButtonControl::ChangeDefault(bool on)
{
    // Callers make sure that there is a dialog. The pointer changes before the old button loses
    // its look, and SetDefStyle accepts a null old button.
    SetDefStyle(std::exchange(Dialog()->defaultButton, on ? this : nullptr), false);
    if (on)
        SetDefault();
    else
        SendMessageA(Dialog()->clientHwnd, DM_SETDEFID, 0, 0);
}

// The dialog manager moves the default look along with the focus; only one button of a window may have it.
DWORD ButtonControl::AdjustStyle(DWORD style)
{
    winscreen* dialog = Dialog();
    const bool on = (style & BS_DEFPUSHBUTTON) && dialog && !RefusesFocus() && enabled();
    if (std::exchange(state.defaulted, on) != on) {
        // currentDefault names this button before the old one is told to give up the look, so the
        // old one's own AdjustStyle finds another button there and leaves the pointer alone.
        if (on)
            SetDefStyle(std::exchange(dialog->currentDefault, this), false);
        else if (dialog->currentDefault == this)
            dialog->currentDefault = nullptr;
        redraw();
    }
    return on ? style : style & ~BS_DEFPUSHBUTTON;
}

void ButtonControl::FocusTo(HWND dialog, HWND target)
{
    const bool keepsLook = target == hwnd && state.defaulted;
    // Moving the focus can destroy the control, so its style is restored only if it is still
    // alive.
    const LifeWatch watch{*this};
    ButtonBaseControl::FocusTo(dialog, target);
    if (keepsLook && watch.alive())
        SetDefStyle(this, true);
}

void ButtonControl::GiveUpDefaultLook(HWND newFocus)
{
    const control* next = WslObjectFromHwnd(newFocus);
    // If the focus goes to another button of this window that can take it, this one only drops the
    // look. Otherwise the look returns to the DEFAULT button; when that is this one, it keeps the
    // look and the second call finds nothing to change.
    const bool passesOn = next && next->type == ObjectType::Button && next->window == window && !next->RefusesFocus();
    if (passesOn || !IsDefault())
        SetDefStyle(this, false);
    if (!passesOn)
        SetDefStyle(Dialog()->defaultButton, true);
}

} // namespace
