// PROMPT: the label of the control that follows it, to which it passes the focus.
#include "controls/strings/string_control.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/fonts.h>
#include <morvane/window_class.h>
#include <morvane/window_utilities.h>

namespace {

class PromptControl : public LabelControl {
public:
    PromptControl(const Dstring* record, FieldCreator& creator);
    PromptControl(const PromptControl& source, FieldCreator& creator) : LabelControl{source, creator} {}

    control* Clone(FieldCreator& creator) const override { return new PromptControl{*this, creator}; }
    const char* TypeKeyword() const override { return "PROMPT"; }
    bool SetProperty(int prop, const char* value) override;
    void WindowProc(WINMSG& event) override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void TakeFocus(HWND dialog, HWND target) override { FocusNext(dialog, target); }
    // A click on a PROMPT gives the focus to the control after it.
    void FocusNext(HWND dialog, HWND target);
    LRESULT notification(NMHDR* header, bool& mayHandle) override;

private:
    // As a static control's style, which is also the format for DrawText.
    DWORD Alignment() const;
};

static_assert(SS_CENTER == DT_CENTER && SS_RIGHT == DT_RIGHT);

ctlclassinfo promptClass;
const ControlRegistration registration{ObjectType::Prompt, MakeFromRecord<PromptControl, Dstring>};

PromptControl::PromptControl(const Dstring* record, FieldCreator& creator) : LabelControl{record, creator}
{
    promptClass.init("MorPrompt", ControlProcedure<promptClass>, "Static", 0);
    windowClass = &promptClass;
    SetMode(Mode::ReportsHotChange, true);
    create(record, creator, WS_VISIBLE | Alignment(), record ? record->text.get() : nullptr, 0);
}

DWORD PromptControl::Alignment() const
{
    switch (flags & Attr::Justification) {
    case Attr::Center: return SS_CENTER;
    case Attr::Right: return SS_RIGHT;
    default: return SS_LEFT;
    }
}

bool PromptControl::SetProperty(int prop, const char* value)
{
    const DWORD before = Alignment();
    const bool handled = control::SetProperty(prop, value);
    if (Alignment() != before) {
        ModifyStyle(before, false);
        ModifyStyle(Alignment(), true);
    }
    return handled;
}

void PromptControl::WindowProc(WINMSG& event)
{
    if (event.msg != WM_ENABLE)
        return LabelControl::WindowProc(event);
    // The system class would paint the text in its own way.
    event.Answer();
    redraw();
}

void PromptControl::SetDefaultWidth(RECT& rect, const char* text)
{
    if (!text)
        return control::SetDefaultWidth(rect, text);
    rect.right = rect.left + MeasureLines(text, 0, DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP).cx;
}

bool PromptControl::Paint(HDC dc, const RECT* area, unsigned)
{
    const SavedDC saved{dc};
    if (!drawtransparent()) {
        if (const BrushDescriptor* own = colours.Entry(ColourTriple::Background))
            SetBkColor(dc, own->rgb());
        else
            ParentCtlColor(dc);
        FillSolid(dc, area);
    }

    DynStr text;
    gettext(text);
    SelectObject(dc, Font()->GetFont());
    SetBkMode(dc, TRANSPARENT);
    const auto draw = [&](COLORREF colour, int shift) {
        RECT place = Shifted(ClientRectOf(hwnd), shift, shift);
        SetTextColor(dc, colour);
        DrawTextA(dc, text, -1, &place, Alignment() | DT_WORDBREAK | DT_EXPANDTABS | DrawTextOptions());
    };
    if (!enabled() && !IsThemed())
        draw(GetSysColor(COLOR_BTNHIGHLIGHT), 1);
    draw(enabled() ? TextColorFor(Font()->GetColour()) : GetSysColor(COLOR_GRAYTEXT), 0);
    return true;
}

void PromptControl::FocusNext(HWND dialog, HWND target)
{
    control* next = WslObjectFromHwnd(target ? target : NextTabStopChild(dialog, hwnd, 0));
    if (next && next != this)
        next->TakeFocus(dialog, nullptr);
}

LRESULT PromptControl::notification(NMHDR* header, bool& mayHandle)
{
    // The tool-tip window's notifications, whose codes are negative, are no activation.
    if (static_cast<int>(header->code) < 0)
        return control::notification(header, mayHandle);
    TakeFocus(GetParent(hwnd), nullptr);
    return 0;
}

} // namespace
