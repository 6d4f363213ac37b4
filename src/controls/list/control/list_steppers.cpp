/*
 * Turns wheel, page, pan and absolute requests into one call to the host each, and answers the
 * value passed on. The two steppers count differently: line and pan values for rows are steps from
 * the current top row, while those for columns are absolute group positions. Both read their
 * position fields without changing them, so the host must keep these current. A pan also needs
 * BeginPan first, since its distance is counted from the base set there.
 */
#include "controls/list/control/list_steppers.h"

#include <algorithm>
#include <cstdlib>

int ListRowStepper::ScrollBy(int amount, ScrollMode mode)
{
    int code = 0;
    int value = 0;
    switch (mode) {
    case ScrollMode::Absolute:
        if (amount == ScrollToStart) {
            code = ScrollCode::Top;
        } else if (amount == ScrollToEnd) {
            code = ScrollCode::Bottom;
            value = maxTop;
        } else {
            code = ScrollCode::ThumbTrack;
            value = host_->VStepperUnits(amount);
        }
        break;
    case ScrollMode::Line:
        if (amount == 0 || amount == ScrollToStart)
            return NoScrollPosition;
        // A positive delta turns the wheel away from the user: towards the first row.
        code = amount < 0 ? ScrollCode::LineDown : ScrollCode::LineUp;
        // Rounds to the nearest row: with 40 per row, a delta of 120 gives 3 rows, 60 gives 2 and
        // 15 gives 0, for which the host does nothing.
        value = MulDiv(std::abs(amount), 1, std::max(wheelDelta, 1));
        break;
    case ScrollMode::Page:
        if (amount == 0 || amount == ScrollToStart)
            return NoScrollPosition;
        // Needed as a count when the page has one row; for a page code the list puts its own page
        // step in its place.
        value = 1;
        if (page > 1)
            code = amount < 0 ? ScrollCode::PageDown : ScrollCode::PageUp;
        else
            code = amount < 0 ? ScrollCode::LineDown : ScrollCode::LineUp;
        break;
    case ScrollMode::Pan: {
        if (amount == 0 || amount == ScrollToStart)
            return NoScrollPosition;
        // With base 10 and rows 16 high, a drag of 48 pixels down gives -3 while top is 10, so row
        // 7. At 64 pixels, with top now 7, it gives -1, so row 6.
        const int rows = host_->VStepperUnits(std::abs(amount));
        code = ScrollCode::ThumbPosition;
        // Dragging the rows down shows earlier ones; the value is a step from the current top row.
        value = amount > 0 ? panBase - rows - top : panBase + rows - top;
        break;
    }
    }
    host_->VStepperScroll(code, value);
    return value;
}

int ListColumnStepper::LastGroupPosition() const
{
    // Five groups with one fixed leave positions 0 to 3; with one scrolling group or none it is 0.
    return std::max(groupCount - fixedGroups - 1, 0);
}

int ListColumnStepper::ScrollBy(int amount, ScrollMode mode)
{
    int code = ScrollCode::ThumbPosition;
    int value = 0;
    switch (mode) {
    case ScrollMode::Absolute:
        if (amount == ScrollToStart) {
            code = ScrollCode::Top;
        } else if (amount == ScrollToEnd) {
            code = ScrollCode::Bottom;
            value = LastGroupPosition();
        } else {
            code = ScrollCode::ThumbTrack;
            value = host_->HStepperUnits(amount);
        }
        break;
    case ScrollMode::Line:
        if (amount == 0)
            return NoScrollPosition;
        code = amount < 0 ? ScrollCode::LineDown : ScrollCode::LineUp;
        // May be -1 or past the last position; the list clamps it.
        value = amount < 0 ? firstGroup + 1 : firstGroup - 1;
        break;
    case ScrollMode::Page:
        if (amount == 0)
            return NoScrollPosition;
        // A page is two groups. The code stays ThumbPosition, so the list's message carries the
        // position.
        value = amount < 0 ? firstGroup + 2 : firstGroup - 2;
        break;
    case ScrollMode::Pan: {
        const int groups = host_->HStepperUnits(std::abs(amount));
        // Dragging left shows later groups: from base 2, two steps to the left give position 4.
        value = amount < 0 ? panBase + groups : panBase - groups;
        break;
    }
    }
    host_->HStepperScroll(code, value);
    return value;
}
