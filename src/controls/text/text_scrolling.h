// How a TEXT scrolls its edit window for the wheel, pan gestures and moves to a point: by columns of characters and
// by lines, with EM_LINESCROLL.
#pragma once

#include <morvane/scrolling.h>

class field;
struct InputData;

class TextScrollTarget;

class TextScrollBar : public ScrollAxis {
public:
    explicit TextScrollBar(TextScrollTarget& target) : target_(target) {}
    TextScrollBar(const TextScrollBar&) = delete;

    bool CanScroll(ScrollMode) const override { return true; }
    // Lines and pages are wheel deltas, with WHEEL_DELTA a step towards the start; positions and pans are pixels.
    // Answers the steps scrolled.
    int ScrollBy(int delta, ScrollMode mode) override;
    void BeginPan() override;
    void EndPan() override { panStart = -1; }

    // The steps that one page of the wheel makes.
    virtual int PageSteps() const = 0;
    // How far it is from the first visible position to the target, kept within the text.
    virtual int DeltaTo(HWND window, int target) const = 0;
    virtual void ScrollLines(HWND window, int count) const = 0;
    virtual int FirstVisible(HWND window) const = 0;
    // Pixels per step.
    virtual int Unit() const = 0;

    int page = 1;      // visible steps
    int panStart = -1; // the first visible step when the pan began

protected:
    ~TextScrollBar() = default;
    TextScrollTarget& target_;
};

class TextColumnBar final : public TextScrollBar {
public:
    using TextScrollBar::TextScrollBar;

    bool IsHorizontal() const override { return true; }
    DWORD PanGestureFlags() const override { return HorizontalPanFlags; }
    int PageSteps() const override;
    int DeltaTo(HWND window, int target) const override;
    void ScrollLines(HWND window, int count) const override;
    int FirstVisible(HWND window) const override;
    int Unit() const override;
};

class TextLineBar final : public TextScrollBar {
public:
    using TextScrollBar::TextScrollBar;

    bool IsHorizontal() const override { return false; }
    DWORD PanGestureFlags() const override { return VerticalPanFlags; }
    int PageSteps() const override;
    int DeltaTo(HWND window, int target) const override;
    void ScrollLines(HWND window, int count) const override;
    int FirstVisible(HWND window) const override;
    int Unit() const override;
};

class TextScrollTarget : public ScrollInterface, public MoveTarget {
public:
    TextScrollTarget() = default;
    TextScrollTarget(const TextScrollTarget&) = delete;

    ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) override;
    void Scroll(ScrollAxis* axis, int delta, ScrollMode mode) override;
    void ScrollToPoint(int x, int y) override;

    // The first visible line, and the column within it of the character at the top left corner.
    static void FirstVisible(HWND window, int* line, int* column);
    // A pan gesture, by the flags and points of its record.
    void Pan(const InputData& input);

    TextColumnBar hScrollBar{*this};
    TextLineBar vScrollBar{*this};
    TextScrollBar* hBar = nullptr; // while horizontal scrolling is on
    TextScrollBar* vBar = nullptr;
    int charWidth = 1;
    int lineHeight = 1;
    HWND window = nullptr;
    const field* owner = nullptr; // answers no axis while it is disabled or hidden
};
