// How a SPIN is made and copied, its properties, and its buttons in the frame.
#include "controls/spin/spin_control.h"

#include "window/support/rectangles.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/type_codes.h>
#include <morvane/use_binding.h>
#include <morvane/value_stack.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Adds two arrow buttons to an entry field, to step through a numeric range or through a list
// given by FROM. While contents is set the list counts and the range properties are refused;
// otherwise rangeLow, rangeHigh and step apply. The buttons live in the frame: WM_NCCALCSIZE takes
// their room from the client area, WM_WINDOWPOSCHANGED works out buttonRect, and ButtonEdge
// divides it between them. The arrow keys and the wheel call Step directly, while a button reports
// to ButtonPressed.
const ControlRegistration registration{ObjectType::Spin, MakeFromRecord<SpinControl, Dspin>};

// In pixels. For stacked buttons, which are half as wide as the control is high, it takes effect
// at heights below 24.
constexpr int MinimumButton = 12;
constexpr UINT HundredthsToMilliseconds = 10;

// Separates the two kinds of FROM: these types are read through ListContents::Create, while the
// constructor takes any other as text.
bool NamesQueueField(const UseDescriptor& from)
{
    return from.type == TypeCode::Field || from.type == TypeCode::Queue;
}

} // namespace

// ---- The buttons ----

SpinChildButton::SpinChildButton(SpinControl& spin, bool up) : ChildButton(spin), spin_(spin), up_(up) {}

// Works out the edges on every call instead of storing them, so the answer follows buttonRect as
// the control changes its size.
RECT SpinChildButton::GetRect() const
{
    return {spin_.ButtonEdge(up_, 0), spin_.ButtonEdge(up_, 1), spin_.ButtonEdge(up_, 2), spin_.ButtonEdge(up_, 3)};
}

Arrow SpinChildButton::Direction() const
{
    // Side by side, the up button is the right arrow, in line with ButtonEdge, which gives it the
    // right half.
    if (up_)
        return spin_.ArrowsHorizontal() ? Arrow::Right : Arrow::Up;
    return spin_.ArrowsHorizontal() ? Arrow::Left : Arrow::Down;
}

void SpinChildButton::Pressed()
{
    spin_.ButtonPressed(up_, 1);
}

bool SpinChildButton::IsEnabled() const
{
    return spin_.enabled();
}

UINT SpinChildButton::InitialDelay()
{
    // Read from the control on each call, so a new delay set as a property needs no message to the
    // buttons.
    return spin_.delay;
}

UINT SpinChildButton::RepeatInterval()
{
    return spin_.repeat;
}

// ---- Construction ----

SpinControl::SpinControl(const Dspin* record, FieldCreator& creator)
    : EntryControl(record, creator, EntryDeclaration::Of(record))
{
    if (record) {
        if (const UseDescriptor* from = record->from.get(); from && NamesQueueField(*from)) {
            contents = ListContents::Create(window, from);
        } else if (from) {
            contents = ListContents::ForText(from->fromText.get());
        } else {
            // The record's range and step are read only if there is no FROM at all.
            rangeLow = record->rangeLow;
            rangeHigh = record->rangeHigh;
            step = record->step;
            // A step of 0 would leave the value where it is.
            if (step == 0.0)
                step = 1.0;
            // Both bounds at 0 stand for a range that was not given. A range with a single 0, such
            // as 0 to 10, is kept.
            if (rangeLow == 0.0 && rangeHigh == 0.0) {
                rangeLow = -NoLimit;
                rangeHigh = NoLimit;
            }
        }
        // The record counts in hundredths of a second: 25 becomes 250 milliseconds.
        delay = record->delay * HundredthsToMilliseconds;
        repeat = record->repeat * HundredthsToMilliseconds;
    }
    // Reached with 0 both when the record gives no time and when there is no record.
    if (delay == 0)
        delay = DefaultDelay;
    if (repeat == 0)
        repeat = DefaultRepeat;
    state.hasButton = true;
    DWORD style = EntryStyle;
    if (HasFlag(Attr::Trn))
        style &= ~WS_BORDER;
    CreateEntryWindow(record, creator, style);
}

SpinControl::SpinControl(const SpinControl& source, FieldCreator& creator)
    : EntryControl(source, creator), rangeLow(source.rangeLow), rangeHigh(source.rangeHigh), step(source.step),
      delay(source.delay), repeat(source.repeat)
{
    state.hasButton = true;
    // A QUEUE list reads through the copy's own binding.
    if (source.contents)
        contents.reset(source.contents->Clone());
}

SpinControl::~SpinControl() = default;

control* SpinControl::Clone(FieldCreator& creator) const
{
    return new SpinControl(*this, creator);
}

// ---- Properties ----

void SpinControl::ClearFrom()
{
    contents.reset();
    current = -1;
}

void SpinControl::SetFromText(const char* text)
{
    ClearFrom();
    // Null and empty text both mean no list. The control then becomes a numeric one without limits
    // and with a step of 1, whatever range it had before.
    if (text && *text) {
        contents = ListContents::ForText(text);
        return;
    }
    rangeLow = -NoLimit;
    rangeHigh = NoLimit;
    step = 1.0;
}

void SpinControl::SetFromQueue(QueueBlock* queue, int fieldNumber, bool wholeQueue)
{
    ClearFrom();
    // For a whole queue the field number is not used; SetQueueProperty passes 0 for it.
    contents = wholeQueue ? ListContents::ForQueue(queue) : ListContents::ForQueueField(queue, fieldNumber);
}

bool SpinControl::SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber)
{
    if (prop != Prop::From)
        return EntryControl::SetQueueFieldProperty(prop, queue, fieldNumber);
    SetFromQueue(queue, fieldNumber, false);
    return true;
}

bool SpinControl::SetQueueProperty(int prop, QueueBlock* queue)
{
    if (prop != Prop::From)
        return EntryControl::SetQueueProperty(prop, queue);
    SetFromQueue(queue, 0, true);
    return true;
}

bool SpinControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Repeat: repeat = number * HundredthsToMilliseconds; return true;
    case Prop::Delay: delay = number * HundredthsToMilliseconds; return true;
    case Prop::RangeHigh:
    case Prop::RangeLow:
    case Prop::Step: {
        // A list has no range or step to set. GetProperty refuses the same three properties in
        // this case.
        if (contents)
            return false;
        // Read from the text again, because the whole number above has lost any fraction: 0.25 has
        // to stay 0.25. A null value counts as 0.
        const double real = value ? std::atof(value) : 0.0;
        (prop == Prop::RangeHigh ? rangeHigh : prop == Prop::RangeLow ? rangeLow : step) = real;
        return true;
    }
    case Prop::From: SetFromText(value); return true;
    case Prop::HScroll:
    case Prop::VScroll:
        SetFlag(prop == Prop::HScroll ? Attr::HScroll : Attr::VScroll, number != 0);
        // Asked for separately, since resize() redraws only if the client area has changed.
        redraw(buttonRect);
        resize();
        return true;
    case Prop::Trn: {
        // The base class goes first, so that resize() works out the frame with the new setting.
        const bool answer = EntryControl::SetProperty(prop, value);
        resize();
        return answer;
    }
    case Prop::Flat:
        if ((number != 0) != HasFlag(Attr::Flat)) {
            // Toggling is right only because the test has shown a difference; without it, a
            // repeated value would undo itself.
            flags ^= Attr::Flat;
            resize();
            ApplyBorder(true);
        }
        return true;
    default: return EntryControl::SetProperty(prop, value);
    }
}

bool SpinControl::GetProperty(int prop) const
{
    switch (prop) {
    // Converts back to the unit in which the property is set: 250 milliseconds answer as 25.
    case Prop::Repeat: return AnswerLong(repeat / HundredthsToMilliseconds);
    case Prop::Delay: return AnswerLong(delay / HundredthsToMilliseconds);
    case Prop::RangeHigh:
    case Prop::RangeLow:
    case Prop::Step:
        if (contents)
            return false;
        Mor$PushReal(prop == Prop::RangeHigh ? rangeHigh : prop == Prop::RangeLow ? rangeLow : step);
        return true;
    case Prop::From: {
        DynStr text;
        if (contents)
            contents->BuildFROMStr(text);
        return AnswerText(text.c_str());
    }
    default: return EntryControl::GetProperty(prop);
    }
}

// ---- Geometry ----

int SpinControl::ButtonWidth(int height) const
{
    // A height of 20 gives 15 side by side. Stacked it gives 10, which is raised to 12.
    return SideBySide() ? std::max(3 * height / 4, MinimumButton) : std::max(height / 2, MinimumButton);
}

int SpinControl::ButtonAreaWidth(int height) const
{
    if (!SideBySide())
        return ButtonWidth(height);
    // The extra pixel is for the line that PaintButton draws between the two buttons.
    return 2 * ButtonWidth(height) + (Classic() && BorderKind() == Border::Line ? 1 : 0);
}

int SpinControl::ButtonHeight() const
{
    const int height = Height(buttonRect);
    return SideBySide() ? height : height / 2;
}

int SpinControl::ButtonEdge(bool up, int side) const
{
    // The sides count from 0 in the order left, top, right, bottom, as in the array at the end.
    if (side < 0 || side > 3)
        return 0;
    RECT area = buttonRect;
    RECT button = area;
    if (!Classic()) {
        // Each button is measured from the opposite edge, so with an odd size the two share the
        // middle pixel: at a height of 21, up ends at 11 and down begins at 10.
        const int width = Width(area), height = Height(area);
        if (SideBySide())
            (up ? button.left = area.left + width / 2 : button.right = area.right - width / 2);
        else
            (up ? button.bottom = area.bottom - height / 2 : button.top = area.top + height / 2);
    } else {
        // Taken off here and given back by the shift at the end. That shift moves both buttons one
        // pixel to the right and leaves the first column to the line that PaintButton draws.
        --area.right;
        button = area;
        const int height = Height(area);
        const bool line = BorderKind() == Border::Line;
        if (SideBySide()) {
            // With a width of 15, down ends 15 pixels from the left edge and up begins at 16 with
            // a line border or at 15 without, before the shift.
            const int width = ButtonWidth(height);
            if (up)
                button.left = area.left + width + (line ? 1 : 0);
            else
                button.right = area.left + width;
        } else if (up) {
            button.bottom = area.top + ButtonHeight();
        } else {
            button.top = area.bottom - ButtonHeight();
            // An even height leaves no row between the halves, so down moves by one: at 20, up
            // ends at 10, down begins at 11 and the line goes in row 10. An odd height has that
            // row already.
            if (height % 2 == 0 && line) {
                ++button.top;
                ++button.bottom;
            }
        }
        ++button.left;
        ++button.right;
    }
    const int edges[] = {button.left, button.top, button.right, button.bottom};
    return edges[side];
}

void SpinControl::SetDefaultWidth(RECT& rect, const char* text)
{
    EntryControl::SetDefaultWidth(rect, text);
    // Needs the height to be in the rectangle already; half of it is added for the buttons.
    rect.right += Height(rect) / 2;
}

void SpinControl::resize()
{
    // Kept for the comparison, because SetWindowPos with SWP_FRAMECHANGED sends WM_NCCALCSIZE and
    // WM_WINDOWPOSCHANGED before it returns, and OnPositionChanged then replaces clientRect.
    const RECT before = clientRect;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (!EqualRect(&before, &clientRect))
        redraw();
}

void SpinControl::OnCalcSize(WINMSG& event)
{
    // With wParam FALSE, lParam points to a single RECT and not to NCCALCSIZE_PARAMS.
    if (!event.wParam)
        return;
    RECT& proposed = reinterpret_cast<NCCALCSIZE_PARAMS*>(event.lParam)->rgrc[0];
    // The further pixel is the column to the left of the classic buttons. Stacked at a height of
    // 20, they take 12 + 1 = 13 pixels.
    proposed.right -= ButtonAreaWidth(Height(proposed)) + (Classic() ? 1 : 0);
}

void SpinControl::OnPositionChanged(const WINMSG& event)
{
    const auto& position = *reinterpret_cast<const WINDOWPOS*>(event.lParam);
    // A mere move or change of order touches neither the frame nor the size, so both rectangles
    // still hold.
    if (!(position.flags & SWP_FRAMECHANGED) && (position.flags & SWP_NOSIZE))
        return;
    RECT area = OwnWindowRect();
    clientRect = ClientRectOf(hwnd);
    if (!Classic()) {
        UnAdjustForBorder(area, Border::Current);
    } else {
        area.top = 0;
        // The left edge lies a border's width before the client area and is negative, so adding it
        // takes the same width off the right: -1 and 101 give 100.
        area.right += area.left;
        area.bottom = clientRect.bottom;
    }
    // The buttons fill what OnCalcSize has cut off, from the right edge of the client area onward.
    area.left = clientRect.right;
    buttonRect = area;
}

// ---- Painting ----

// Within a 3D edge the buttons draw a frame on every side.
unsigned SpinControl::ChildButtonStyle() const
{
    unsigned style = BorderKind() == Border::Edge ? FaceFlag::AllSides | FaceFlag::WantsFrame : 0;
    if (!enabled())
        style |= FaceFlag::Disabled;
    return style;
}

void SpinControl::PaintButton(HDC dc)
{
    const RECT area = buttonRect;
    upButton.Paint(dc, &area);
    downButton.Paint(dc, &area);
    if (!Classic())
        return;
    const int height = Height(area);
    const bool edge = BorderKind() == Border::Edge;
    const HBRUSH brush = GetSysColorBrush(edge ? COLOR_3DFACE : COLOR_WINDOWFRAME);
    const RECT column{area.left, area.top, area.left + 1, area.bottom};
    FillRect(dc, &column, brush);
    if (SideBySide() && !edge) {
        // The column that ButtonEdge leaves free between the buttons: with a width of 15, down
        // covers columns 1 to 15 and the line is at 16.
        const int x = area.left + ButtonWidth(height) + 1;
        const RECT between{x, area.top, x + 1, area.bottom};
        FillRect(dc, &between, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    // Within a 3D edge, stacked buttons have a free row between them only if the height is odd, so
    // an even one gets no line.
    if (!SideBySide() && (!edge || height % 2 == 1)) {
        const int y = area.top + height / 2;
        const RECT between{area.left, y, area.left + ButtonAreaWidth(height) + 1, y + 1};
        FillRect(dc, &between, brush);
    }
}

// ---- Messages ----

void SpinControl::WindowProc(WINMSG& event)
{
    if (event.hwnd != hwnd)
        return;
    switch (event.msg) {
    case WM_NCCALCSIZE:
        // The usual client area is worked out first, by the base class or else by the default, and
        // OnCalcSize then cuts the buttons from that result.
        EntryControl::WindowProc(event);
        if (!event.handled)
            DefaultProc(event);
        OnCalcSize(event);
        return;
    // The break lets the buttons and the entry field see the message too, with the rectangles
    // already up to date.
    case WM_WINDOWPOSCHANGED: OnPositionChanged(event); break;
    case WM_KEYDOWN:
        if (event.wParam == VK_UP || event.wParam == VK_DOWN) {
            Step(static_cast<int>(event.wParam), 1);
            // Answered here, so the entry field does not get these two keys as well.
            event.Answer();
            return;
        }
        break;
    case WM_NCHITTEST:
        DefaultProc(event);
        // The buttons lie outside the client area, where the system finds nothing it knows.
        // Reported as a scroll bar, the spot receives non-client mouse messages, which the buttons
        // can handle.
        if (event.result == HTNOWHERE)
            event.result = HTVSCROLL;
        return;
    default: break;
    }
    // Up is asked before down, and the entry field gets only what neither button has taken.
    upButton.HandleMouse(event);
    if (!event.handled)
        downButton.HandleMouse(event);
    if (!event.handled)
        EntryControl::WindowProc(event);
}

ScrollInterface* SpinControl::Scrollable()
{
    return enabled() ? this : nullptr;
}

ScrollAxis* SpinControl::FindAxis(const POINT* point, ScrollInput input, bool)
{
    // Without a point the position is not tested, and being enabled and visible is enough.
    if (input != ScrollInput::Wheel || !enabled() || !visible() || (point && !TestPosition(*point)))
        return nullptr;
    return this;
}

void SpinControl::Scroll(ScrollAxis* axis, int delta, ScrollMode mode)
{
    if (axis == this)
        ScrollBy(delta, mode);
}

int SpinControl::ScrollBy(int delta, ScrollMode mode)
{
    if (mode != ScrollMode::Line)
        return 0;
    // Only the sign counts: 120 and 360 both make a single step, and the whole delta is reported
    // as used.
    if (delta < 0)
        Step(VK_DOWN, 1);
    else if (delta > 0)
        Step(VK_UP, 1);
    return delta;
}
