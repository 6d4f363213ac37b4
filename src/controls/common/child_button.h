// An arrow button inside another control, which acts when it is pressed and repeats while it is held.
//
// The SPIN and the SHEET derive their own kinds (SpinChildButton, TabScrollButton), which know where they lie and what
// they do.
#pragma once

#include "controls/common/button_painters.h"
#include "window/input/press_tracker.h"

struct WINMSG;

class ChildButton : public PressableItem {
public:
    explicit ChildButton(control& owner) : owner{owner} {}
    ChildButton(const ChildButton&) = delete;
    ChildButton& operator=(const ChildButton&) = delete;

    // In the owner's client coordinates, like all points and rectangles here.
    virtual RECT GetRect() const = 0;
    virtual Arrow Direction() const = 0;
    virtual void Pressed() = 0;
    virtual bool IsEnabled() const { return true; }
    virtual bool IsVisible() const { return true; }
    // Invalidates the button.
    virtual void Redraw();
    // By default through PaintInWindowDC.
    void PaintNow() override;
    UINT InitialDelay() override { return DefaultDelay; }
    virtual UINT RepeatInterval() { return DefaultDelay; }

    bool HitTest(POINT point) const;
    // Paints a visible button that meets `update`, which may be null, in the owner's ChildButtonStyle.
    void Paint(HDC dc, const RECT* update);
    void PaintInWindowDC(const RECT* clip);
    // The owner passes all its messages on. Those that the button consumes come back answered.
    void HandleMouse(WINMSG& event);

protected:
    ~ChildButton() = default;

    control& owner;

private:
    static constexpr UINT DefaultDelay = 200; // milliseconds

    POINT PointOf(const WINMSG& event) const;

    ThemeHandle theme_{ThemeClass::Spin};
};
