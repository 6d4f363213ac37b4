// PROGRESS: the system's progress bar over a range of any two 32-bit numbers, bound to a LONG.
#pragma once

#include <morvane/control.h>

#include <cstdint>

class ProgressControl final : public control {
public:
    // Between program values and bar positions when the span does not fit the bar.
    static constexpr int WideScale = 100;

    ProgressControl(const Dprogress* record, FieldCreator& creator);
    ProgressControl(const ProgressControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "PROGRESS"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void usechanged() override;
    void update() override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    void WindowProc(WINMSG& event) override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;

    void SetRange(int low, int high);
    void SetPos(int value);
    int GetPos() const;
    // Switches the look of the live bar, keeping its window.
    void SetStyleBit(std::uint32_t flagMask, DWORD styleBit, bool on);

    // The bar's position for a value, and back. Both are worked out in 64 bits: the span may need 32 bits unsigned.
    int BarPosition(int value) const;
    int ValueAt(int position) const;

    int rangeLow = 0;
    int rangeHigh = 100;
    int scale = 1;

private:
    bool IsVertical() const { return HasFlag(VerticalFlags); }
    int Thickness() const;
    void SendColour(UINT message, ColourValue colour) const;

    // Either of the bits of the record's flags makes the bar vertical.
    static constexpr std::uint32_t VerticalFlags = Attr::Decimal;
    static constexpr std::uint32_t SmoothFlag = Attr::Center;
};
