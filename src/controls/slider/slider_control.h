// SLIDER: the system's trackbar over a LONG, with a range, a step, tick marks and a selection that confines the thumb.
// A transparent one lets the trackbar paint itself on white and on black, and keeps only what differs.
#pragma once

#include <morvane/control.h>
#include <morvane/scrolling.h>

#include <cstdint>

class SliderControl final : public control, public ScrollInterface, public ScrollAxis {
public:
    static constexpr int None = INT32_MIN;

    SliderControl(const Dslider* record, FieldCreator& creator);
    SliderControl(const SliderControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "SLIDER"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void usechanged() override;
    void update() override;
    void select(unsigned start, unsigned end) override;
    void redraw() override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    void WindowProc(WINMSG& event) override;
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;
    bool Pan(const InputData& input) override;
    ScrollInterface* Scrollable() override;

    // Mirrors what the trackbar is told of its selection; a bound that is None stays as it is.
    void SetSelectionFields(int start, int end);
    bool HasSelection() const { return selStart != None && selEnd != None; }
    int Position() const;

    // The wheel and the pan gesture.
    ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) override
    {
        return FindScrollTarget(point, input, horizontal);
    }
    void Scroll(ScrollAxis* axis, int delta, ScrollMode mode) override { ScrollTarget(axis, delta, mode); }
    bool IsHorizontal() const override { return !vertical; }
    bool CanScroll(ScrollMode mode) const override { return AcceptsScrollKind(mode); }
    int ScrollBy(int delta, ScrollMode mode) override;
    void BeginPan() override;
    void EndPan() override;
    DWORD PanGestureFlags() const override { return PanAxes(); }

    // The slider scrolls only itself, by a wheel or a pan along it, while it is enabled and visible.
    ScrollAxis* FindScrollTarget(const POINT* point, ScrollInput input, bool horizontal);
    void ScrollTarget(ScrollAxis* axis, int delta, ScrollMode mode);
    static bool AcceptsScrollKind(ScrollMode mode) { return mode == ScrollMode::Line || mode == ScrollMode::Pan; }
    DWORD PanAxes() const;

    int rangeLow = 0;
    int rangeHigh = 100;
    int step = 10;
    int selStart = None;
    int selEnd = None;
    int panStart = None;
    int paintBrush = -1; // the stock brush of the pass that the trackbar paints, or -1
    RECT thumbRect{};
    bool thumbTracked = false;
    bool vertical = false;

private:
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
    bool HasStyle(DWORD bits) const { return (Style() & bits) != 0; }
    void SendRangeAndStep() const;
    void SendRange(bool redrawLow, bool redrawHigh) const;
    void SendStep() const;
    int Clamp(int position) const;
    void Rebuild(DWORD style);
    void SetTicks(DWORD placement, bool on);
    int Thickness() const;
    void ApplyAutomaticThickness();

    LRESULT OnScrollNotification(WINMSG& scroll);
    void OnSetPos(WINMSG& event);
    void OnQueryColor(WINMSG& event);
    void RefreshFocusState() const;
    void StartThumbTracking();
    void RedrawThumbTrail();
    void RedrawFocusRing() const;
    void PaintPass(HDC dc, int stockBrush);

    bool actionPending_ = false; // a notification has come since the last end of an action
};
