// The strip of VCR buttons below a LIST's rows: first, page up, up, locate, down, page down and last. The locate button
// is there for a COMBO's list, or when the LIST names a control or a text for it.
#pragma once

#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_row_geometry.h"
#include "controls/list/control/list_timer.h"
#include "window/themes/themes.h"

#include <windows.h>

#include <cstdint>

class BorderedControl;
class control;

class ListVcrStrip {
public:
    // The strip stands in the list's window and steps it with the list's timer; the flags are the list's, read as
    // they change.
    ListVcrStrip(const BorderedControl& list, const std::uint32_t& listFlags, const ColumnModel& columns,
                 const ListRowGeometry& rows, ListRepeatTimer& timer)
        : list_(list), listFlags_(listFlags), columns_(columns), rows_(rows), timer_(timer)
    {
    }
    // For a clone: the strip as the source shows it, with no button held and the locate target looked up afresh.
    ListVcrStrip(const BorderedControl& list, const std::uint32_t& listFlags, const ColumnModel& columns,
                 const ListRowGeometry& rows, ListRepeatTimer& timer, const ListVcrStrip& source);
    ListVcrStrip(const ListVcrStrip&) = delete;
    ListVcrStrip& operator=(const ListVcrStrip&) = delete;

    static int ButtonWidth() { return GetSystemMetrics(SM_CYHSCROLL) + 2; }
    static int StripHeight() { return GetSystemMetrics(SM_CYHSCROLL) - 1; }

    // The locate button reads the control of targetFeq, or the text given; a COMBO's list, a target or a text (even
    // an empty one) bring the button.
    void SetVcr(bool on, int targetFeq, const char* text);
    bool On() const { return on_; }
    // The strip's width in pixels; 0 without a strip.
    int Width() const { return width_; }
    // The band of the groups' own scroll bars and the strip, below the rows.
    int BandsHeight() const;
    // A popup list whose strip has no target of its own locates by its owner's control.
    void AttachTarget(control* ownerTarget);
    control* Target() const { return target_; }
    // PROP:VCRFeq: the field number of the control the locate button reads, 0 none.
    std::int32_t TargetFeq() const;

    // -1 outside the strip's buttons.
    int VcrButtonAtX(int x) const;
    RECT ButtonRect(int button) const;
    void PaintVcrStrip(HDC dc) const;

    // A button held down: it acts at once and, for the four that step, again while it is held.
    void PressVcrButton(int x);
    bool Held() const { return held_; }
    void TrackVcrButton(POINT point);
    // What the held button does: a key to the list, or a locate by the target's text.
    void VcrAction();
    void ReleaseVcrButton();

private:
    void PaintVcrButton(HDC dc, int button, bool pressed) const;
    // Paints a button on the list's window at once.
    void RepaintVcrButton(int button, bool pressed) const;

    const BorderedControl& list_;
    const std::uint32_t& listFlags_;
    const ColumnModel& columns_;
    const ListRowGeometry& rows_;
    ListRepeatTimer& timer_;
    control* target_ = nullptr;
    int width_ = 0;
    int targetFeq_ = 0; // looked up when the locate button first needs it
    int pressed_ = -1;
    bool on_ = false;
    bool locate_ = false;
    bool noTarget_ = false;
    bool held_ = false;
    bool shownPressed_ = false;
    ThemeHandle buttonTheme_{ThemeClass::Button};
};
