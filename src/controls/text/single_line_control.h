// SINGLELINE: one line of free text in a system edit window, which can be drawn over its parent transparently.
#pragma once

#include "controls/text/text_base_control.h"

class SingleLineControl final : public TextBaseControl {
public:
    SingleLineControl(const Dtext* record, FieldCreator& creator);
    SingleLineControl(const SingleLineControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "SINGLELINE"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void attach3d(bool on) override;
    void getdrawrect(HWND other, RECT& rect) const override;
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void WindowProc(WINMSG& event) override { windowmessage(event); }
    void windowmessage(WINMSG& event);
    void TrackedDefault(WINMSG& event) override;
    void UpdateLayout() override;

private:
    void OnSetFocus(WINMSG& event);
    void OnQueryColor(WINMSG& event) const;
    void RedrawAfterFocusLoss();
    void PaintTransparently(HDC target, const RECT& client);

    int paintBrush_ = -1; // the stock brush behind the text while it is printed for transparent painting
};
