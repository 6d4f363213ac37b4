// How a PROGRESS is made, maps its range onto the bar, and follows its USE variable and properties.
#include "controls/graphics/progress_control.h"

#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Wraps the system's progress bar, translating between program values and bar positions that count
// from 0. The position lives only in the bar: GetPos asks for it and converts it back with
// rangeLow and scale, so these must match the range the bar was last given. SetRange keeps the
// three in step and is the way to change any of them. The USE variable is read into the bar by
// usechanged and written from it by update.
ctlclassinfo progressClass;
const ControlRegistration registration{ObjectType::Progress, MakeFromRecord<ProgressControl, Dprogress>};

constexpr UINT RedrawWithErase = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
// The bar takes these straight to its own procedure.
constexpr UINT FirstBarMessage = 0x2000;
constexpr int ThemedThickness = 10;

// Clamps before the cast, since converting a double outside the range of int is undefined. 3e9
// becomes 2147483647, and fractions are cut towards zero: -2.9 becomes -2.
int Truncated(double value)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, lowest, highest));
}

int Clamped(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

ProgressControl::ProgressControl(const Dprogress* record, FieldCreator& creator) : control{record, creator}
{
    // Makes the system's bar class known, which the class set up next is built on.
    InitCommonControls();
    progressClass.init("MorProgress", ControlProcedure<progressClass>, PROGRESS_CLASSA, 0);
    windowClass = &progressClass;
    redrawFlags = RedrawWithErase;
    DWORD style = WS_VISIBLE;
    if (record) {
        rangeLow = Truncated(record->rangeLow);
        rangeHigh = Truncated(record->rangeHigh);
        // A record with both ends at 0 gives no range, so it gets 0 to 100, as a control without a
        // record does.
        if (rangeLow == 0 && rangeHigh == 0)
            rangeHigh = 100;
        if (IsVertical())
            style |= PBS_VERTICAL;
        if (HasFlag(SmoothFlag))
            style |= PBS_SMOOTH;
    }
    // The colours below are sent as messages, so the window has to exist first.
    create(record, creator, style, nullptr, 0);
    if (colours.ColourValue(ColourTriple::Background) != NoColour)
        SendColour(CCM_SETBKCOLOR, colours.ColourValue(ColourTriple::Background));
    if (colours.ColourValue(ColourTriple::SelectedFill) != NoColour)
        SendColour(PBM_SETBARCOLOR, colours.ColourValue(ColourTriple::SelectedFill));
}

ProgressControl::ProgressControl(const ProgressControl& source, FieldCreator& creator)
    : control{source, creator}, rangeLow{source.rangeLow}, rangeHigh{source.rangeHigh}, scale{source.scale}
{
    redrawFlags = RedrawWithErase;
}

control* ProgressControl::Clone(FieldCreator& creator) const
{
    return new ProgressControl{*this, creator};
}

// The bar knows nothing of the range until it is sent here, once its window exists. The other
// overload does the same for a clone, with the range copied from its source.
void ProgressControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    control::postcreate(record, creator);
    SetRange(rangeLow, rangeHigh);
}

void ProgressControl::postcreate(const control& source, FieldCreator& creator)
{
    control::postcreate(source, creator);
    SetRange(rangeLow, rangeHigh);
}

// ---- Range and position ----

int ProgressControl::BarPosition(int value) const
{
    return Clamped((static_cast<std::int64_t>(value) - rangeLow) / scale);
}

int ProgressControl::ValueAt(int position) const
{
    return Clamped(static_cast<std::int64_t>(position) * scale + rangeLow);
}

// Moves the bar to a new range while keeping the program's value. The value must be read before
// the fields change, as GetPos converts with the old ones: value 50 in 0 to 200 is position 50,
// and after SetRange(10, 110) it is position 40.
void ProgressControl::SetRange(int low, int high)
{
    const int value = GetPos();
    rangeLow = low;
    rangeHigh = high;
    // A reversed range wraps to a wide span, which the scaling keeps within the bar.
    const auto span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
    // The bar's range is a signed int. From -2000000000 to 2000000000 the span is 4000000000, so
    // scale becomes 100 and the bar runs to 40000000. Value 50 is then position 20000000, which
    // reads back as 0: a wide range loses the remainder below 100.
    const bool wide = span > static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    scale = wide ? WideScale : 1;
    SendMessageA(hwnd, PBM_SETRANGE32, 0, static_cast<LPARAM>(wide ? span / WideScale : span));
    SetPos(value);
}

void ProgressControl::SetPos(int value)
{
    SendMessageA(hwnd, PBM_SETPOS, static_cast<WPARAM>(BarPosition(value)), 0);
    if (drawtransparent())
        redraw();
}

int ProgressControl::GetPos() const
{
    // Advancing by 0 leaves the bar where it is and answers its current position.
    return ValueAt(static_cast<int>(SendMessageA(hwnd, PBM_DELTAPOS, 0, 0)));
}

void ProgressControl::SetStyleBit(std::uint32_t flagMask, DWORD styleBit, bool on)
{
    SetFlag(flagMask, on);
    // The bar hears of the change through WM_STYLECHANGED; what it keeps of its own is its business.
    const DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    // The flag and the window style are changed together, because IsVertical and GetProperty read
    // the flag while the bar reads its style.
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(on ? style | styleBit : style & ~styleBit));
    redraw();
}

void ProgressControl::SendColour(UINT message, ColourValue colour) const
{
    // NoColour hands the choice back to the bar through CLR_DEFAULT, so a colour set earlier can
    // be taken away again.
    const COLORREF resolved = colour == NoColour ? CLR_DEFAULT : ResolveColour(colour);
    SendMessageA(hwnd, message, 0, static_cast<LPARAM>(resolved));
}

// ---- The USE variable ----

void ProgressControl::usechanged()
{
    if (use)
        SetPos(static_cast<int>(use->binding().Long()));
}

void ProgressControl::update()
{
    if (use)
        use->binding().SetLong(GetPos());
}

// ---- Properties ----

bool ProgressControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::RangeLow: SetRange(number, rangeHigh); return true;
    case Prop::RangeHigh: SetRange(rangeLow, number); return true;
    case Prop::Progress: SetPos(number); return true;
    case Prop::Vertical: SetStyleBit(VerticalFlags, PBS_VERTICAL, number != 0); return true;
    case Prop::Smooth: SetStyleBit(SmoothFlag, PBS_SMOOTH, number != 0); return true;
    // The two colours are sent to the bar and then passed on to control::SetProperty as well,
    // unlike the cases that return.
    case Prop::Color: SendColour(CCM_SETBKCOLOR, number); break;
    case Prop::SelectedFillColor: SendColour(PBM_SETBARCOLOR, number); break;
    // Accepted without any effect, and not passed on to the base class.
    case Prop::NoTheme: return true;
    }
    return control::SetProperty(prop, value);
}

bool ProgressControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::RangeLow: return AnswerLong(rangeLow);
    case Prop::RangeHigh: return AnswerLong(rangeHigh);
    case Prop::Progress: return AnswerLong(GetPos());
    case Prop::Vertical: return AnswerBool(IsVertical());
    case Prop::Smooth: return AnswerBool(HasFlag(SmoothFlag));
    case Prop::ThemeActive: return AnswerBool(IsThemed());
    default: return control::GetProperty(prop);
    }
}

// ---- Size ----

int ProgressControl::Thickness() const
{
    // Without an owning window the height counts as 0; a themed bar is still at least
    // ThemedThickness.
    const int height = window ? window->charHeight : 0;
    return IsThemed() ? std::max(height, ThemedThickness) : height;
}

void ProgressControl::SetDefaultWidth(RECT& rect, const char* text)
{
    if (IsVertical())
        rect.right = rect.left + Thickness();
    else
        control::SetDefaultWidth(rect, text);
}

void ProgressControl::SetDefaultHeight(RECT& rect, const char* text)
{
    if (!IsVertical()) {
        rect.bottom = rect.top + Thickness();
        return;
    }
    // An upright bar is as long as a level one would be wide. The base class works that out on a
    // copy, so the width already in rect is not overwritten.
    RECT along = rect;
    control::SetDefaultWidth(along, text);
    rect.bottom = rect.top + (along.right - along.left);
}

// ---- Messages ----

void ProgressControl::WindowProc(WINMSG& event)
{
    // CCM_SETBKCOLOR falls in this range. PBM_SETPOS and PBM_SETRANGE32 count from WM_USER, lie
    // below it and go through control::WindowProc.
    if (event.msg >= FirstBarMessage) {
        return DefaultMessage(progressClass, event);
    }
    switch (event.msg) {
    case WM_ERASEBKGND:
        // Answering 1 says the background is dealt with, so a transparent bar keeps what lies
        // beneath it.
        if (HasFlag(Attr::Trn))
            return event.Answer(1);
        break;
    case WM_PAINT:
    case WM_PRINTCLIENT: return DefaultMessage(progressClass, event);
    }
    control::WindowProc(event);
}
