// The VCR buttons below a LIST's rows: first, page up, up, locate, down, page down and last. They act as the keys
// do, and the four that step repeat while they are held.
#include "controls/list/control/list_vcr.h"
#include "controls/common/bordered_control.h"
#include "controls/list/control/list_flags.h"

#include "controls/common/button_painters.h"
#include "foundation/support/scopes.h"

#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/reportscreen.h>

#include <algorithm>

namespace {

// Draws the button strip under the rows and turns presses on it into messages to the list's
// window. Painting and hit testing share one numbering, 0 to 6 from the left with 3 for locate,
// whether or not locate is there. A press takes the mouse capture, acts once and may start the
// timer; tracking keeps shownPressed_ in step with the pointer until release ends the hold. SetVcr
// comes before AttachTarget, since it clears the target and decides whether one is wanted.
constexpr UINT RepeatMilliseconds = 250;
constexpr int LocateButton = 3;

bool Repeats(int button)
{
    return button == 1 || button == 2 || button == 4 || button == 5;
}

} // namespace

ListVcrStrip::ListVcrStrip(const BorderedControl& list, const std::uint32_t& listFlags, const ColumnModel& columns,
                           const ListRowGeometry& rows, ListRepeatTimer& timer, const ListVcrStrip& source)
    : list_(list), listFlags_(listFlags), columns_(columns), rows_(rows), timer_(timer), width_(source.width_),
      on_(source.on_), locate_(source.locate_), noTarget_(source.noTarget_)
{
}

void ListVcrStrip::SetVcr(bool on, int targetFeq, const char* text)
{
    target_ = nullptr;
    targetFeq_ = 0;
    on_ = locate_ = noTarget_ = false;
    width_ = 0;
    if (!on)
        return;
    width_ = 6 * ButtonWidth();
    if ((listFlags_ & ListFlag::ComboList) || targetFeq != 0 || text) {
        locate_ = true;
        width_ += ButtonWidth();
        // A text that is not empty wins over targetFeq: neither targetFeq_ nor noTarget_ is set,
        // and locate then sends QUERY_FINDINLIST.
        if (!(text && *text)) {
            if (targetFeq != 0)
                targetFeq_ = targetFeq;
            else
                noTarget_ = true;
        }
    }
    on_ = true;
}

void ListVcrStrip::AttachTarget(control* ownerTarget)
{
    if (noTarget_)
        target_ = ownerTarget;
}

std::int32_t ListVcrStrip::TargetFeq() const
{
    return target_ ? target_->feq : 0;
}

RECT ListVcrStrip::ButtonRect(int button) const
{
    const RECT rows = rows_.RowsRect();
    const int width = ButtonWidth();
    const int top = rows.bottom + (columns_.groupsScroll ? GetSystemMetrics(SM_CYHSCROLL) : 0) + 1;
    // Without locate, button 4 stands in slot 3, so the last three buttons close the gap.
    int slot = button;
    if (!locate_ && button > LocateButton)
        --slot;
    return {slot * width, top, (slot + 1) * width, top + StripHeight()};
}

// Counts the first three buttons from the left end and the last three from the right end. With
// buttons 19 wide and locate shown, width_ is 133: x 60 gives 3, and x 80 gives 6 - 52 / 19 = 4.
int ListVcrStrip::VcrButtonAtX(int x) const
{
    if (x < 0 || x >= width_)
        return -1;
    const int width = ButtonWidth();
    if (x < 3 * width)
        return x / width;
    if (x >= width_ - 3 * width)
        return 6 - (width_ - 1 - x) / width;
    return locate_ ? LocateButton : -1;
}

void ListVcrStrip::PaintVcrButton(HDC dc, int button, bool pressed) const
{
    // Without locate, slot 3 belongs to button 4, and drawing button 3 would put the wrong icon
    // there.
    if (button == LocateButton && !locate_)
        return;
    const RECT cell = ButtonRect(button);
    IconButtonPainter painter{&list_, static_cast<ButtonIcon>(button), buttonTheme_.Get(list_.hwnd, list_.IsThemed())};
    painter.Paint(dc, &cell, pressed, list_.borderKind == Border::Edge);
}

void ListVcrStrip::RepaintVcrButton(int button, bool pressed) const
{
    const WindowDC dc{list_.hwnd};
    PaintVcrButton(dc.get(), button, pressed);
}

void ListVcrStrip::PaintVcrStrip(HDC dc) const
{
    if (width_ == 0)
        return;
    const RECT rows = rows_.RowsRect();
    RECT strip = ButtonRect(0);
    strip.left = 0;
    strip.right = rows.right;
    // Takes in the one pixel gap that ButtonRect leaves above the buttons and BandsHeight counts.
    strip.top -= 1;
    FillRect(dc, &strip, GetSysColorBrush(COLOR_SCROLLBAR));
    for (int button = 0; button < 7; ++button)
        PaintVcrButton(dc, button, false);
}

void ListVcrStrip::PressVcrButton(int x)
{
    const int button = VcrButtonAtX(x);
    if (button < 0)
        return;
    pressed_ = button;
    RepaintVcrButton(button, true);
    // Set before VcrAction, which does nothing while shownPressed_ is false.
    held_ = shownPressed_ = true;
    // The release may come anywhere; it must end the repeat.
    SetCapture(list_.hwnd);
    if (Repeats(button))
        timer_.Start(RepeatMilliseconds);
    VcrAction();
}

void ListVcrStrip::VcrAction()
{
    // With the pointer off the held button a repeat does nothing, but the timer runs on, so
    // stepping resumes when the pointer returns.
    if (!shownPressed_)
        return;
    static constexpr WPARAM Keys[] = {VK_HOME, VK_PRIOR, VK_UP, 0, VK_DOWN, VK_NEXT, VK_END};
    if (pressed_ < 0 || pressed_ > 6)
        return;
    const HWND hwnd = list_.hwnd;
    if (pressed_ != LocateButton) {
        SendMessageA(hwnd, WM_KEYDOWN, Keys[pressed_], 0);
        return;
    }
    if (!target_ && targetFeq_ != 0)
        target_ = GetControlByEquate(list_.window, targetFeq_);
    if (target_ && target_->hwnd) {
        DynStr text;
        text.catwindowtext(target_->hwnd);
        // SendMessageA returns after the message is handled, so the local text lives long enough.
        SendMessageA(hwnd, QUERY_LOCATE, text.length(), reinterpret_cast<LPARAM>(text.c_str()));
    } else {
        SendMessageA(hwnd, QUERY_FINDINLIST, 0, 0);
    }
}

void ListVcrStrip::TrackVcrButton(POINT point)
{
    const RECT cell = ButtonRect(pressed_);
    // VcrButtonAtX looks at x alone, so the height is checked here.
    const bool over = point.y >= cell.top && point.y < cell.bottom && VcrButtonAtX(point.x) == pressed_;
    if (over == shownPressed_)
        return;
    shownPressed_ = !shownPressed_;
    RepaintVcrButton(pressed_, over);
}

void ListVcrStrip::ReleaseVcrButton()
{
    if (shownPressed_)
        RepaintVcrButton(pressed_, false);
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so its handler finds
    // the strip already released.
    held_ = shownPressed_ = false;
    timer_.Stop();
    // Another window may have taken the capture since the press; that one must stand.
    if (GetCapture() == list_.hwnd)
        ReleaseCapture();
}

int ListVcrStrip::BandsHeight() const
{
    int height = columns_.groupsScroll ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    if (width_ != 0)
        height += StripHeight() + 1;
    return height;
}
