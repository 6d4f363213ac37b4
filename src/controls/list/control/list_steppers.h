// The two steppers through which the wheel and touch panning scroll a LIST: the row stepper moves the top row, the
// column stepper the horizontal group position. A stepper only turns a request into a scroll code and a value; the
// list that hosts it does the scrolling and knows the units.
#pragma once

#include <morvane/scrolling.h>

#include <algorithm>
#include <cstdint>

// Scroll codes as WM_VSCROLL and WM_HSCROLL carry them.
namespace ScrollCode {
constexpr int LineUp = SB_LINEUP;
constexpr int LineDown = SB_LINEDOWN;
constexpr int PageUp = SB_PAGEUP;
constexpr int PageDown = SB_PAGEDOWN;
constexpr int ThumbPosition = SB_THUMBPOSITION;
constexpr int ThumbTrack = SB_THUMBTRACK;
constexpr int Top = SB_TOP;
constexpr int Bottom = SB_BOTTOM;
constexpr int EndScroll = SB_ENDSCROLL;
} // namespace ScrollCode

// What the list supplies to its steppers.
class ListStepperHost {
public:
    // Whole rows in so many pixels, and whole group steps.
    virtual int VStepperUnits(int pixels) = 0;
    virtual int HStepperUnits(int pixels) = 0;
    virtual void VStepperScroll(int code, int amount) = 0;
    // The amount is an absolute group position.
    virtual void HStepperScroll(int code, int amount) = 0;

protected:
    ~ListStepperHost() = default;
};

class ListStepper : public ScrollAxis {
public:
    explicit ListStepper(ListStepperHost& host) : host_(&host) {}
    ListStepper(const ListStepper&) = delete;
    ListStepper& operator=(const ListStepper&) = delete;

    bool CanScroll(ScrollMode) const override { return true; }
    void EndPan() override { panBase = 0; }

    int panBase = 0;

protected:
    ~ListStepper() = default;
    ListStepperHost* host_;
};

class ListRowStepper final : public ListStepper {
public:
    static constexpr int DefaultWheelDelta = 40;

    using ListStepper::ListStepper;

    bool IsHorizontal() const override { return false; }
    void BeginPan() override { panBase = top; }
    DWORD PanGestureFlags() const override { return VerticalPanFlags; }
    // Answers the value handed to the list, or NoScrollPosition when nothing was asked of it.
    int ScrollBy(int amount, ScrollMode mode) override;

    int top = 0;
    int maxTop = 0;
    int page = 0;
    int wheelDelta = DefaultWheelDelta; // wheel delta per row

    // PROP:Items and PROP:WheelScroll: the whole rows a page shows, and the wheel's delta for a row, at least 1.
    std::int32_t PageRows() const { return page; }
    std::int32_t WheelDelta() const { return wheelDelta; }
    void SetWheelDelta(std::int32_t delta) { wheelDelta = std::max(delta, 1); }
};

class ListColumnStepper final : public ListStepper {
public:
    explicit ListColumnStepper(ListStepperHost& host) : ListStepper(host) { panBase = -1; }

    bool IsHorizontal() const override { return true; }
    // A pan starts from the current cell column.
    void BeginPan() override { panBase = column; }
    DWORD PanGestureFlags() const override { return HorizontalPanFlags; }
    // Answers the group position handed to the list, or NoScrollPosition when nothing was asked of it.
    int ScrollBy(int amount, ScrollMode mode) override;

    // The last horizontal position: the groups that scroll, less one.
    int LastGroupPosition() const;

    HWND bar = nullptr;
    int column = 0;     // the current column in cell mode
    int firstGroup = 0; // scrolling groups hidden at the left
    int groupCount = 0;
    int fixedGroups = 0; // groups that never scroll
};
