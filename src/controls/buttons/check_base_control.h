// What the buttons with a mark share: CHECK, 3STATE and RADIO. With a picture or FLAT they look like push buttons.
#pragma once

#include "controls/buttons/button_base_control.h"

class CheckBaseControl : public ButtonBaseControl {
public:
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    LRESULT notification(NMHDR* header, bool& mayHandle) override;
    bool print(HDC dc, HDC referenceDc, bool& done) override;
    const char* PrintText() const override { return extend_ ? extend_->c_str() : nullptr; }

protected:
    // These make no window.
    template <class Record>
    CheckBaseControl(const Record* record, FieldCreator& creator) : ButtonBaseControl{record, creator}
    {
        if (record && record->extend)
            extend_ = record->extend.get();
    }
    CheckBaseControl(const CheckBaseControl& source, FieldCreator& creator)
        : ButtonBaseControl{source, creator}, extend_{source.extend_}
    {
    }

    // The window's style, but for the kind of button.
    DWORD InitialStyle() const { return CommonStyle | LookStyle(); }
    void ButtonProc(WINMSG& event) override;

    // Whether the user is kept from changing the mark.
    virtual bool IsReadOnly() const = 0;
    // The answer to WM_GETDLGCODE while the user can.
    virtual LRESULT DialogCode() const { return DLGC_BUTTON; }
    // The theme's part for the mark, in the state that goes with a button at rest.
    virtual ThemePartAndState ThemePart() const = 0;
    // Prints the mark, with the pen that is selected.
    virtual void DrawMark(HDC dc, const RECT& box, COLORREF colour) const = 0;

private:
    DWORD LookStyle() const;
    void UpdateStyle() override;
    ButtonLayout MarkLayout(const char* text) const override;
    ThemePartAndState ThemePartState() const override;

    std::optional<std::string> extend_;
};
