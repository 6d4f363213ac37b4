// The selection of a SLIDER: a part of the range that the thumb may not leave.
#include "controls/slider/slider_control.h"

#include <commctrl.h>

#include <algorithm>

void SliderControl::SetSelectionFields(int start, int end)
{
    if (start != None)
        selStart = start;
    if (end != None)
        selEnd = end;
    if (selStart == None)
        selStart = rangeLow;
    if (selEnd == None)
        selEnd = rangeHigh;
}

// The bounds are signed 32-bit numbers and go to the trackbar whole. An end below 0 in a range that has no negative
// numbers stands for the end of the range, as programs have long relied on.
void SliderControl::select(unsigned startGiven, unsigned endGiven)
{
    if (startGiven == 0 && endGiven == 0)
        return;
    const auto given = [](unsigned bound) { return static_cast<int>(bound); };
    int start = given(startGiven) == None ? selStart : given(startGiven);
    if (start == None || start < rangeLow)
        start = rangeLow;
    int end = given(endGiven) == None ? selEnd : given(endGiven);
    if (end == None || end > rangeHigh || (rangeLow >= 0 && end < 0))
        end = rangeHigh;
    if (end <= start) {
        SendMessageA(hwnd, TBM_CLEARSEL, TRUE, 0);
        return;
    }
    const int position = Position();
    const int clamped = std::clamp(position, start, end);
    const bool inside = clamped == position;
    const bool opaque = !drawtransparent();
    SendMessageA(hwnd, TBM_SETSELSTART, FALSE, start);
    SendMessageA(hwnd, TBM_SETSELEND, inside && opaque, end);
    if (!inside)
        SendMessageA(hwnd, TBM_SETPOS, opaque, clamped);
    if (!opaque)
        redraw();
}
