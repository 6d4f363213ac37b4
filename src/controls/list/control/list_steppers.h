// The two axes of a LIST. Each keeps its position, and turns the wheel and pan gestures into scroll-bar codes.
#pragma once

#include <morvane/scrolling.h>

class ListControl;

class ListRowStepper final : public ScrollAxis {
public:
    explicit ListRowStepper(ListControl& list) : list_{list} {}

    bool IsHorizontal() const override { return false; }
    bool CanScroll(ScrollMode) const override { return true; }
    int ScrollBy(int delta, ScrollMode mode) override;
    void BeginPan() override { panBase_ = top; }
    void EndPan() override { panBase_ = 0; }
    DWORD PanGestureFlags() const override { return VerticalPanFlags; }

    bool Shows(int row) const { return row >= top && row < top + page; }
    // Paging keeps one row of the old page in view.
    int PageStep() const { return page > 1 ? page - 1 : 1; }
    // The top row that a scroll-bar code asks for, within its bounds.
    int TopFor(int code, int thumb) const;

    int top = 0;
    int maxTop = 0;
    int page = 0;        // whole rows that fit
    int wheelDelta = 40; // for one row

private:
    int Units(int pixels) const;
    // The amount is a number of lines or, for the thumb codes, a signed step.
    int Apply(int code, int amount);
    void ReportSteps(int code, int amount);
    void Scroll(int code, int amount);

    ListControl& list_;
    int panBase_ = 0;
};

class ListColumnStepper final : public ScrollAxis {
public:
    explicit ListColumnStepper(ListControl& list) : list_{list} {}

    bool IsHorizontal() const override { return true; }
    bool CanScroll(ScrollMode) const override { return true; }
    int ScrollBy(int delta, ScrollMode mode) override;
    void BeginPan() override { panBase_ = firstGroup; }
    void EndPan() override { panBase_ = 0; }
    DWORD PanGestureFlags() const override { return HorizontalPanFlags; }

    // The position that a scroll-bar code asks for, perhaps beyond its bounds.
    int PositionFor(int code, int thumb) const;

    HWND bar = nullptr;
    int column = 0;     // the current one in cell mode
    int firstGroup = 0; // see ColumnModel::PlaceGroups

private:
    int Units(int pixels) const;
    int Apply(int code, int position);

    ListControl& list_;
    int panBase_ = 0;
};

// The 32-bit position of a bar or, for SB_THUMBTRACK, of its thumb; 0 when there is no such bar.
int BarPosition(HWND window, int bar, int code = SB_THUMBPOSITION);
