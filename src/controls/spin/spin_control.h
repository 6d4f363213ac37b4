// SPIN: an ENTRY with two arrow buttons in its frame. The buttons, the Up and Down keys and the wheel step the USE
// variable through a RANGE by STEP, or through the items of a FROM list.
#pragma once

#include "controls/common/child_button.h"
#include "controls/entry/entry_control.h"

#include <morvane/list_contents.h>
#include <morvane/scrolling.h>

#include <limits>

class SpinControl;

class SpinChildButton final : public ChildButton {
public:
    SpinChildButton(SpinControl& spin, bool up);

    RECT GetRect() const override;
    Arrow Direction() const override;
    void Pressed() override;
    bool IsEnabled() const override;
    UINT InitialDelay() override;
    UINT RepeatInterval() override;

private:
    SpinControl& spin_;
    bool up_;
};

class SpinControl final : public EntryControl, public ScrollInterface, public ScrollAxis {
public:
    static constexpr double NoLimit = std::numeric_limits<double>::infinity();
    static constexpr UINT DefaultDelay = 200; // milliseconds
    static constexpr UINT DefaultRepeat = 50;

    SpinControl(const Dspin* record, FieldCreator& creator);
    SpinControl(const SpinControl& source, FieldCreator& creator);
    ~SpinControl() override;

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "SPIN"; }
    bool SetProperty(int prop, const char* value) override;
    bool SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber) override;
    bool SetQueueProperty(int prop, QueueBlock* queue) override;
    bool GetProperty(int prop) const override;
    void usechanged() override;
    void checkqueuechanged() override;
    void resize() override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void WindowProc(WINMSG& event) override;
    ScrollInterface* Scrollable() override;
    int ValidateValue() override;
    void ValueStored() override;
    void PaintButton(HDC dc) override;
    unsigned ChildButtonStyle() const override;

    // The wheel, as the framework hands it over.
    ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) override;
    void Scroll(ScrollAxis* axis, int delta, ScrollMode mode) override;
    bool IsHorizontal() const override { return true; }
    bool CanScroll(ScrollMode mode) const override { return mode == ScrollMode::Line; }
    int ScrollBy(int delta, ScrollMode mode) override;

    // A press of a button, or one of its repeats.
    void ButtonPressed(bool up, int count);
    // Steps up or down by count, from what the user has typed.
    void Step(int key, int count);
    // The index of the item that the field holds, moved by d; see the definition.
    int FindIndex(int d);

    // HScroll puts the buttons side by side; HScroll or VScroll alone gives them left and right arrows.
    bool SideBySide() const { return HasFlag(Attr::HScroll); }
    bool ArrowsHorizontal() const { return HasFlag(Attr::HScroll) != HasFlag(Attr::VScroll); }
    int ButtonAreaWidth(int height) const;
    int ButtonWidth(int height) const;
    int ButtonHeight() const;
    // One edge of a button, in client coordinates: 0 left, 1 top, 2 right, 3 bottom.
    int ButtonEdge(bool up, int side) const;

    // The FROM list; without one the SPIN steps through its range.
    std::unique_ptr<ListContents> contents;
    SpinChildButton upButton{*this, true};
    SpinChildButton downButton{*this, false};
    double rangeLow = -NoLimit;
    double rangeHigh = NoLimit;
    double step = 1.0;
    int current = -1;
    UINT delay = DefaultDelay;
    UINT repeat = DefaultRepeat;

private:
    void CommitTyped();
    bool StepRange(int key, int count);
    bool StepList(int key, int count, bool typed);
    void SetFromText(const char* text);
    void SetFromQueue(QueueBlock* queue, int fieldNumber, bool wholeQueue);
    void ClearFrom();
    // What an item of the FROM list shows, which also goes into the USE variable; valid until the next call.
    const Ufo* Item(int index);
    void OnCalcSize(WINMSG& event);
    void OnPositionChanged(const WINMSG& event);
    bool Classic() const { return !IsThemed(); }
    BorderStyle BorderKind() const { return ResolveBorderKind(Border::Current); }
};
