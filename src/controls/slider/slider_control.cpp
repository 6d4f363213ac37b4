// How a SLIDER is made and rebuilt, its size, its properties and its USE variable.
#include "controls/slider/slider_control.h"

#include <morvane/field_creator.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Turns the slider's own numbers into trackbar messages and keeps the two in step. The fields for
// range, step and selection are the master copy: a constructor fills them, the window is told of
// them while it is created, and Rebuild tells a replacement window again. A position set from code
// goes out as TBM_SETPOS, which comes back to this class's WindowProc to be clamped and stored in
// the USE variable. Properties either change a field and send it on or, where a style is
// concerned, go through Rebuild.
ctlclassinfo sliderClass;
const ControlRegistration registration{ObjectType::Slider, MakeFromRecord<SliderControl, Dslider>};

// PlacementFromRecord and SetTicks replace these bits as a group; an old bit left behind would mix
// two placements, such as TBS_TOP with TBS_BOTH.
constexpr DWORD Placements = TBS_AUTOTICKS | TBS_TOP | TBS_BOTH | TBS_NOTICKS;
constexpr std::uint32_t TickFlags = 0x1C; // of the record: ticks above, on both sides or none
constexpr std::uint32_t TicksAbove = 0x04;
// Contains the bit of TicksAbove, so the masked value has to be compared whole: a test for 0x04
// alone would take both sides for above.
constexpr std::uint32_t TicksBoth = 0x0C;
constexpr std::uint32_t NoTicks = 0x10;
// A property that the trackbar has no use for; it is accepted.
constexpr int IgnoredProperty = Prop::NoTheme;

// Drops the fraction toward zero and holds the result to the range of int, since converting a
// double that does not fit is undefined. So 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
int Truncated(double value)
{
    return static_cast<int>(std::clamp(std::trunc(value), double{std::numeric_limits<int>::min()},
                                       double{std::numeric_limits<int>::max()}));
}

// A combination without a case of its own, 0 included, gets TBS_AUTOTICKS alone, which puts the
// ticks below or on the right.
DWORD PlacementFromRecord(std::uint32_t flags)
{
    switch (flags & TickFlags) {
    case TicksAbove: return TBS_TOP | TBS_AUTOTICKS;
    case TicksBoth: return TBS_BOTH | TBS_AUTOTICKS;
    case NoTicks: return TBS_NOTICKS;
    default: return TBS_AUTOTICKS;
    }
}

} // namespace

SliderControl::SliderControl(const Dslider* record, FieldCreator& creator) : control{record, creator}
{
    // The trackbar's class has to be registered before sliderClass can be built on it.
    InitCommonControls();
    sliderClass.init("MorSlider", ControlProcedure<sliderClass>, TRACKBAR_CLASSA, 0);
    windowClass = &sliderClass;
    redrawFlags = RDW_INVALIDATE | RDW_ERASE;
    SetMode(Mode::KeyboardInput, true);
    // TBS_ENABLESELRANGE is what makes the trackbar accept the selection messages.
    DWORD style = WS_VISIBLE | WS_TABSTOP | TBS_TOOLTIPS | TBS_ENABLESELRANGE | TBS_AUTOTICKS;
    if (record) {
        rangeLow = Truncated(record->rangeLow);
        rangeHigh = Truncated(record->rangeHigh);
        // A record without a step keeps the default one: a step of 0 would give no ticks and no page.
        if (const int given = Truncated(record->step); given != 0)
            step = given;
        // The record's ticks replace the default TBS_AUTOTICKS instead of adding to it, or a
        // record without ticks would end up with both bits.
        style = (style & ~Placements) | PlacementFromRecord(record->flags);
        if (record->vertical) {
            style |= TBS_VERT;
            vertical = true;
        }
    }
    // Comes last because WM_CREATE arrives during this call and sends the range and the step from
    // the fields.
    create(record, creator, style, nullptr, 0);
}

// Copies what a program can set. The state of a pan, a thumb drag or a paint pass starts from the
// defaults in the class.
SliderControl::SliderControl(const SliderControl& source, FieldCreator& creator)
    : control{source, creator}, rangeLow{source.rangeLow}, rangeHigh{source.rangeHigh}, step{source.step},
      selStart{source.selStart}, selEnd{source.selEnd}, vertical{source.vertical}
{
    redrawFlags = RDW_INVALIDATE | RDW_ERASE;
    SetMode(Mode::KeyboardInput, true);
}

control* SliderControl::Clone(FieldCreator& creator) const
{
    return new SliderControl{*this, creator};
}

void SliderControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    control::postcreate(record, creator);
    ApplyAutomaticThickness();
}

void SliderControl::postcreate(const control&, FieldCreator&)
{
    // A copy keeps the drop ids of its own record only.
    SendRangeAndStep();
    // Both messages come back through WindowProc, where SetSelectionFields stores the same values
    // again, so the fields stay as they were. Only the second message redraws.
    if (HasSelection()) {
        SendMessageA(hwnd, TBM_SETSELSTART, FALSE, selStart);
        SendMessageA(hwnd, TBM_SETSELEND, TRUE, selEnd);
    }
    ApplyAutomaticThickness();
}

void SliderControl::SendRangeAndStep() const
{
    SendStep();
    // Of all these messages only the last, for the upper bound, asks for a redraw.
    SendRange(false, true);
}

// The trackbar divides by its tick frequency, which is therefore at least 1.
void SliderControl::SendStep() const
{
    // Only the number sent is raised to 1. The field keeps a 0 or a negative step that was set as
    // a property, and GetProperty answers with it.
    const int frequency = std::max(step, 1);
    SendMessageA(hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
    SendMessageA(hwnd, TBM_SETPAGESIZE, 0, frequency);
}

// A trackbar divides by the width of its range, which it works out in 32 bits. So it gets the two bounds in order, at
// least one apart, and less than 2^31 apart; positions are held to the program's range (see Clamp).
void SliderControl::SendRange(bool redrawLow, bool redrawHigh) const
{
    constexpr std::int64_t widest = INT_MAX - 1;
    // In 64 bits, so that neither the step past a bound nor low + widest can overflow.
    std::int64_t low = std::min(rangeLow, rangeHigh);
    std::int64_t high = std::max(rangeLow, rangeHigh);
    // Equal bounds 5 and 5 become 5 and 6; at INT_MAX there is no room above, so the lower bound
    // moves down instead. The limit after it turns INT_MIN to INT_MAX into INT_MIN to -2.
    if (high == low)
        high == INT_MAX ? --low : ++high;
    high = std::min(high, low + widest);
    SendMessageA(hwnd, TBM_SETRANGEMIN, redrawLow, static_cast<LPARAM>(low));
    SendMessageA(hwnd, TBM_SETRANGEMAX, redrawHigh, static_cast<LPARAM>(high));
}

// A program may give rangeLow above rangeHigh, while std::clamp needs its bounds in order. With
// 100 and 0, a position of 120 becomes 100.
int SliderControl::Clamp(int position) const
{
    return std::clamp(position, std::min(rangeLow, rangeHigh), std::max(rangeLow, rangeHigh));
}

// A style that the trackbar reads only when it is made needs a new window.
void SliderControl::Rebuild(DWORD style)
{
    // Has to be read before RecreateWindow, while hwnd is still the old window that knows the
    // position.
    const int position = Position();
    RecreateWindow(style, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    // The selection goes as two whole numbers, not as the two halves of one.
    if (HasSelection()) {
        // Local copies, because each message passes through WindowProc, which writes to selStart
        // and selEnd.
        const int start = selStart;
        const int end = selEnd;
        SendMessageA(hwnd, TBM_SETSELSTART, FALSE, start);
        SendMessageA(hwnd, TBM_SETSELEND, FALSE, end);
    }
    SendRangeAndStep();
    // Sent once the new window has its range and selection. OnSetPos holds the position to both
    // and writes it to the USE variable.
    SendMessageA(hwnd, TBM_SETPOS, TRUE, position);
    redraw();
}

void SliderControl::SetTicks(DWORD placement, bool on)
{
    // Switching off a placement that is not the current one does nothing: with ticks on both
    // sides, switching off Above leaves them there. Switching off the current one falls back to
    // TBS_AUTOTICKS alone.
    const DWORD current = Style() & Placements;
    if (!on && current != placement)
        return;
    Rebuild((Style() & ~Placements) | (on ? placement : TBS_AUTOTICKS));
}

int SliderControl::Position() const
{
    return static_cast<int>(SendMessageA(hwnd, TBM_GETPOS, 0, 0));
}

// ---- Size ----

int SliderControl::Thickness() const
{
    RECT channel{};
    SendMessageA(hwnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // The channel is reported as if the slider were horizontal.
    const int across = channel.bottom - channel.top;
    // A channel 8 pixels across gives 20 with ticks on both sides and 16 otherwise.
    return HasStyle(TBS_BOTH) ? MulDiv(across, 5, 2) : across * 2;
}

// Sets the size across the slider, which is the width of a vertical one and the height of a
// horizontal one, and only if that size is automatic. The length stays as it is.
void SliderControl::ApplyAutomaticThickness()
{
    if (!HasMode(vertical ? Mode::AutoWidth : Mode::AutoHeight))
        return;
    const RECT place = GetRectInParent();
    const int thickness = Thickness();
    const int width = vertical ? thickness : place.right - place.left;
    const int height = vertical ? place.bottom - place.top : thickness;
    control::SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SliderControl::SetDefaultWidth(RECT& rect, const char*)
{
    const int character = window ? window->averageCharWidth : 0;
    // A horizontal slider is 16 average characters long, 80 pixels at 5 each. Across a vertical
    // one the trackbar's own measure counts, or 6 characters while there is no window to ask.
    rect.right = rect.left + (!vertical ? 16 * character : hwnd ? Thickness() : 6 * character);
}

void SliderControl::SetDefaultHeight(RECT& rect, const char*)
{
    const int character = window ? window->charHeight : 0;
    rect.bottom = rect.top + (vertical ? 8 * character : hwnd ? Thickness() : 3 * character);
}

// ---- The USE variable ----

void SliderControl::usechanged()
{
    if (use)
        SendMessageA(hwnd, TBM_SETPOS, TRUE, static_cast<LPARAM>(use->binding().Long()));
}

// The clamp matters because SendRange may give the trackbar a wider range than the program's: for
// 5 to 5 it can stand at 6, and 5 is stored.
void SliderControl::update()
{
    if (use)
        use->binding().SetLong(Clamp(Position()));
}

// ---- Properties ----

bool SliderControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    const bool on = number != 0;
    switch (prop) {
    case Prop::RangeLow:
        if (number != rangeLow) {
            rangeLow = number;
            // Both bounds go out again, since moving one can swap their order or change the
            // correction for equal bounds.
            SendRange(true, true);
        }
        return true;
    case Prop::RangeHigh:
        if (number != rangeHigh) {
            rangeHigh = number;
            SendRange(true, true);
        }
        return true;
    case Prop::Step:
        if (number != step) {
            step = number;
            SendStep();
        }
        return true;
    case Prop::Smooth:
        // Leaves TBS_TOP and TBS_BOTH alone, so the side of the ticks is remembered while they are
        // hidden.
        Rebuild((Style() & ~(TBS_AUTOTICKS | TBS_NOTICKS)) | (on ? TBS_AUTOTICKS : TBS_NOTICKS));
        return true;
    case Prop::Vertical:
        if (on != vertical) {
            vertical = on;
            // Flipping the bit is right only because the test above has shown a change; otherwise
            // setting the same value twice would turn the slider over.
            Rebuild(Style() ^ TBS_VERT);
            resize();
        }
        return true;
    case Prop::Below:
    case Prop::Right: SetTicks(TBS_AUTOTICKS, on); return true;
    case Prop::Above:
    case Prop::Left: SetTicks(TBS_TOP | TBS_AUTOTICKS, on); return true;
    case Prop::Both: SetTicks(TBS_BOTH | TBS_AUTOTICKS, on); return true;
    case Prop::NoTicks: SetTicks(TBS_NOTICKS, on); return true;
    // None for the other bound tells select to keep it. The value survives the way through
    // unsigned and back.
    case Prop::SelStart: select(static_cast<unsigned>(number), static_cast<unsigned>(None)); return true;
    case Prop::SelEnd: select(static_cast<unsigned>(None), static_cast<unsigned>(number)); return true;
    case Prop::SliderPos: SendMessageA(hwnd, TBM_SETPOS, TRUE, number); return true;
    case Prop::Color:
        if (colours.SetProperty(prop, value))
            redraw();
        return true;
    case IgnoredProperty: return true;
    default: return control::SetProperty(prop, value);
    }
}

bool SliderControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::RangeLow: return AnswerLong(rangeLow);
    case Prop::RangeHigh: return AnswerLong(rangeHigh);
    case Prop::Step: return AnswerLong(step);
    case Prop::Smooth: return AnswerBool(!HasStyle(TBS_NOTICKS));
    case Prop::Vertical: return AnswerBool(HasStyle(TBS_VERT));
    case Prop::Below:
    // HasStyle is true if any of the bits is set, so this holds while neither of the two is.
    case Prop::Right: return AnswerBool(!HasStyle(TBS_TOP | TBS_BOTH));
    case Prop::Above:
    case Prop::Left: return AnswerBool(HasStyle(TBS_TOP));
    case Prop::Both: return AnswerBool(HasStyle(TBS_BOTH));
    case Prop::NoTicks: return AnswerBool(HasStyle(TBS_NOTICKS));
    case Prop::SelStart: return AnswerLong(static_cast<int>(SendMessageA(hwnd, TBM_GETSELSTART, 0, 0)));
    case Prop::SelEnd: return AnswerLong(static_cast<int>(SendMessageA(hwnd, TBM_GETSELEND, 0, 0)));
    case Prop::SliderPos: return AnswerLong(Position());
    case Prop::ThemeActive: return AnswerBool(IsThemed());
    default: return control::GetProperty(prop);
    }
}
