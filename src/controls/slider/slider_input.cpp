// What a SLIDER does with the trackbar's notifications, its own messages, the wheel and the pan gesture.
#include "controls/slider/slider_control.h"

#include <morvane/events.h>
#include <morvane/fonts.h>
#include <morvane/input.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace {

// Confines every position to the range and the selection, whether it comes from a drag or from
// code. While the user drags, the trackbar's notifications arrive as QUERY_HSCROLL, and the
// variable is written when the action ends. The wheel, a pan and the program instead send
// TBM_SETPOS, which OnSetPos corrects and stores at once. Selection messages are mirrored in the
// fields on their way to the trackbar, so these checks need not ask the window. A pan runs from
// BeginPan through ScrollBy to EndPan.
constexpr int WheelNotch = WHEEL_DELTA;

// a * b / c rounded half away from zero, as MulDiv does, for products beyond 32 bits.
std::int64_t ScaledRounded(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // For 60 * 3 / 120 the product is 180, and (180 + 60) / 120 gives 2; with -60 it gives -2. The
    // divisor has to be positive for the half to have the right sign.
    const std::int64_t product = a * b;
    const std::int64_t half = c / 2;
    return (product < 0 ? product - half : product + half) / c;
}

} // namespace

// ---- Notifications ----

LRESULT SliderControl::OnScrollNotification(WINMSG& scroll)
{
    const int code = LOWORD(scroll.wParam);
    // Some trackbars end one action twice, as the button goes up and as they lose the capture.
    if (code == TB_ENDTRACK && !std::exchange(actionPending_, false))
        return 1;
    // One end is let through for each run of notifications. A second TB_ENDTRACK finds the flag
    // cleared and returns before it can write the variable or post the event again.
    actionPending_ = code != TB_ENDTRACK;
    if (code != TB_ENDTRACK && drawtransparent()) {
        // The first notification of a drag notes where the thumb is; later ones redraw what it has
        // left since.
        if (thumbTracked)
            RedrawThumbTrail();
        else
            StartThumbTracking();
    }
    switch (code) {
    case TB_THUMBTRACK:
    case TB_THUMBPOSITION: {
        if (HasFlag(Attr::Imm))
            PostEvent(Event::NewSelection, false);
        // The position travels as a signed half word: 0xFFF6 is -10, but would read as 65526
        // without the cast.
        const int position = static_cast<short>(HIWORD(scroll.wParam));
        if (HasSelection() && (position < selStart || position > selEnd)) {
            const int bound = position < selStart ? selStart : selEnd;
            // Puts the nearer bound into the notification itself and answers 0 instead of 1. With
            // a selection of 20 to 60, a position of 75 goes back as 60.
            scroll.wParam = MAKEWPARAM(code, static_cast<WORD>(bound));
            return 0;
        }
        return 1;
    }
    case TB_ENDTRACK:
        if (HasSelection()) {
            const int position = Position();
            const int clamped = std::clamp(position, selStart, selEnd);
            if (clamped != position)
                SendMessageA(hwnd, TBM_SETPOS, TRUE, clamped);
        }
        // A drag moves the thumb without TBM_SETPOS, so this is where its final position reaches
        // the variable.
        update();
        PostEvent(Event::Accepted, false);
        if (thumbTracked) {
            RedrawThumbTrail();
            thumbTracked = false;
            thumbRect = {};
        }
        return 1;
    default: return 1;
    }
}

void SliderControl::OnSetPos(WINMSG& event)
{
    // Corrected inside the message before the trackbar gets it, so no position outside the range
    // or the selection is shown first.
    event.lParam = Clamp(static_cast<int>(event.lParam));
    if (HasSelection())
        event.lParam = std::clamp(static_cast<int>(event.lParam), selStart, selEnd);
    DefaultProc(event);
    // Every change of the position, also the program's, reaches the variable.
    update();
}

void SliderControl::OnQueryColor(WINMSG& event)
{
    const auto dc = reinterpret_cast<HDC>(event.wParam);
    if (FontInstance* font = Font())
        SetTextColor(dc, TextColorFor(font->GetColour()));
    SetBkMode(dc, TRANSPARENT);
    if (!IsThemed())
        SetBkColor(dc, paintBrush == WHITE_BRUSH ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // The trackbar fills its background with the brush of the running pass, so the background
    // comes out different in the two passes and Paint can tell it from the rest.
    event.Answer(reinterpret_cast<LRESULT>(GetStockObject(paintBrush)));
}

void SliderControl::WindowProc(WINMSG& event)
{
    switch (event.msg) {
    case WM_CREATE:
        // The trackbar has to finish its own creation before it can take the messages for its
        // range and step.
        DefaultProc(event);
        SendRangeAndStep();
        return;
    case QUERY_HSCROLL: return event.Answer(OnScrollNotification(*reinterpret_cast<WINMSG*>(event.lParam)));
    case WM_ERASEBKGND:
        if (drawtransparent())
            return event.Answer(1);
        break;
    case WM_PAINT:
        if (!drawtransparent())
            return OnPaint(event, true);
        break;
    case WM_PRINTCLIENT: return OnPrintClient(event, true);
    case TBM_SETPOS: return OnSetPos(event);
    // Only mirrored here; the break sends the message on to the base class.
    case TBM_SETSELSTART: SetSelectionFields(static_cast<int>(event.lParam), None); break;
    case TBM_SETSELEND: SetSelectionFields(None, static_cast<int>(event.lParam)); break;
    case TBM_SETSEL: SetSelectionFields(LOWORD(event.lParam), HIWORD(event.lParam)); break;
    case TBM_CLEARSEL:
        selStart = None;
        selEnd = None;
        break;
    case WM_KILLFOCUS:
        if (drawtransparent())
            RedrawFocusRing();
        break;
    case QUERY_COLOR:
        // WHITE_BRUSH is 0, so no pass is marked by -1 and the test has to let 0 through.
        if (paintBrush >= 0)
            return OnQueryColor(event);
        break;
    }
    control::WindowProc(event);
}

// ---- The wheel and the pan gesture ----

ScrollInterface* SliderControl::Scrollable()
{
    return enabled() ? this : nullptr;
}

ScrollAxis* SliderControl::FindScrollTarget(const POINT* point, ScrollInput input, bool horizontal)
{
    // A horizontal slider takes the wheel in both directions, a vertical one refuses the
    // horizontal wheel.
    if (vertical && horizontal && input == ScrollInput::Wheel)
        return nullptr;
    if (input != ScrollInput::Wheel && input != ScrollInput::Gesture)
        return nullptr;
    if (!enabled() || !visible() || (point && !TestPosition(*point)))
        return nullptr;
    return this;
}

void SliderControl::ScrollTarget(ScrollAxis* axis, int delta, ScrollMode mode)
{
    if (axis == this)
        ScrollBy(delta, mode);
}

int SliderControl::ScrollBy(int delta, ScrollMode mode)
{
    if (!CanScroll(mode))
        return 0;
    const int before = Position();
    // In 64 bits: a range may span all 32-bit numbers.
    std::int64_t wanted = before;
    if (mode == ScrollMode::Line) {
        // A full notch of 120 moves by one step and a smaller delta in proportion: 40 with a step
        // of 10 moves by 3.
        wanted += ScaledRounded(delta, step, WheelNotch);
    } else {
        RECT channel{};
        SendMessageA(hwnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        // The channel is reported as if the slider were horizontal.
        const std::int64_t length = std::max(1L, channel.right - channel.left);
        const std::int64_t span = std::int64_t{rangeHigh} - rangeLow;
        // Pan gives the whole distance since the gesture began, so it is added to panStart; added
        // to the current position it would count earlier moves again. On a channel of 200 pixels
        // and a range of 0 to 100, 50 pixels give 25.
        wanted = (panStart == None ? before : panStart) + ScaledRounded(delta, span, length);
    }
    wanted = std::clamp<std::int64_t>(wanted, std::min(rangeLow, rangeHigh), std::max(rangeLow, rangeHigh));
    if (wanted != before) {
        SendMessageA(hwnd, TBM_SETPOS, TRUE, static_cast<LPARAM>(wanted));
        if (HasFlag(Attr::Imm))
            PostEvent(Event::NewSelection, false);
    }
    return static_cast<int>(std::clamp<std::int64_t>(wanted - before, INT_MIN, INT_MAX));
}

void SliderControl::BeginPan()
{
    panStart = Position();
}

void SliderControl::EndPan()
{
    panStart = None;
}

DWORD SliderControl::PanAxes() const
{
    return vertical ? GC_PAN_WITH_SINGLE_FINGER_VERTICALLY
                    : GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY | GC_PAN_WITH_GUTTER;
}

bool SliderControl::Pan(const InputData& input)
{
    ScrollInterface* source = Scrollable();
    const InputPoint* start = input.thirdPoint ? input.thirdPoint : input.point;
    // The start of the gesture is tested, not the present point, so a finger that has left the
    // slider goes on moving it.
    if (!source || !start || !source->FindAxis(&start->screenPoint, ScrollInput::Gesture, IsHorizontal()))
        return false;
    if (input.flags & InputFlag::Begin) {
        BeginPan();
    } else if (input.flags & InputFlag::End) {
        EndPan();
    } else if (input.point) {
        const POINT from = start->screenPoint;
        const POINT to = input.point->screenPoint;
        ScrollBy(vertical ? to.y - from.y : to.x - from.x, ScrollMode::Pan);
    }
    return true;
}
