#include "controls/text/text_scrolling.h"

#include <morvane/field.h>
#include <morvane/input.h>

#include <algorithm>

namespace {

void LineScroll(HWND window, int columns, int lines)
{
    if (columns != 0 || lines != 0)
        SendMessageA(window, EM_LINESCROLL, columns, lines);
}

} // namespace

// ---- The bars ----

int TextScrollBar::ScrollBy(int delta, ScrollMode mode)
{
    const HWND window = target_.window;
    int steps = 0;
    if (mode == ScrollMode::Line || mode == ScrollMode::Page) {
        steps = MulDiv(-delta, mode == ScrollMode::Page ? PageSteps() : 1, WHEEL_DELTA);
    } else {
        const int units = MulDiv(delta, 1, std::max(Unit(), 1));
        steps = DeltaTo(window, mode == ScrollMode::Pan ? panStart - units : units);
    }
    ScrollLines(window, steps);
    return steps;
}

void TextScrollBar::BeginPan()
{
    panStart = FirstVisible(target_.window);
}

int TextColumnBar::PageSteps() const
{
    constexpr int ColumnsInPage = 8;
    return ColumnsInPage;
}

int TextColumnBar::DeltaTo(HWND window, int target) const
{
    return std::max(target, 0) - FirstVisible(window);
}

void TextColumnBar::ScrollLines(HWND window, int count) const
{
    LineScroll(window, count, 0);
}

int TextColumnBar::FirstVisible(HWND window) const
{
    int column = 0;
    TextScrollTarget::FirstVisible(window, nullptr, &column);
    return column;
}

int TextColumnBar::Unit() const
{
    return target_.charWidth;
}

// A page keeps one line of the last in view.
int TextLineBar::PageSteps() const
{
    return page - 1;
}

int TextLineBar::DeltaTo(HWND window, int target) const
{
    const int last = static_cast<int>(SendMessageA(window, EM_GETLINECOUNT, 0, 0)) - page;
    if (last <= 0)
        return 0;
    return std::clamp(target, 0, last) - FirstVisible(window);
}

void TextLineBar::ScrollLines(HWND window, int count) const
{
    LineScroll(window, 0, count);
}

int TextLineBar::FirstVisible(HWND window) const
{
    int line = 0;
    TextScrollTarget::FirstVisible(window, &line, nullptr);
    return line;
}

int TextLineBar::Unit() const
{
    return target_.lineHeight;
}

// ---- The target ----

void TextScrollTarget::FirstVisible(HWND window, int* line, int* column)
{
    const auto corner = static_cast<DWORD>(SendMessageA(window, EM_CHARFROMPOS, 0, MAKELPARAM(0, 0)));
    const int topLine = HIWORD(corner);
    if (line)
        *line = topLine;
    if (column)
        *column = LOWORD(corner) - static_cast<int>(SendMessageA(window, EM_LINEINDEX, topLine, 0));
}

ScrollAxis* TextScrollTarget::FindAxis(const POINT* point, ScrollInput input, bool horizontal)
{
    if (owner && !(owner->enabled() && owner->visible()))
        return nullptr;
    const DWORD style = GetWindowLongA(window, GWL_STYLE);
    TextScrollBar* axis = nullptr;
    if (!horizontal && (style & WS_VSCROLL))
        axis = vBar;
    if (!axis && (horizontal || input == ScrollInput::Wheel) && (style & WS_HSCROLL))
        axis = hBar;
    if (axis && point) {
        RECT whole{};
        GetWindowRect(window, &whole);
        if (!PtInRect(&whole, *point))
            return nullptr;
    }
    return axis;
}

// Only an axis that scrolling has switched on takes the request.
void TextScrollTarget::Scroll(ScrollAxis* axis, int delta, ScrollMode mode)
{
    if (axis && (axis == hBar || axis == vBar))
        axis->ScrollBy(delta, mode);
}

void TextScrollTarget::ScrollToPoint(int x, int y)
{
    const int columns = hBar ? hBar->DeltaTo(window, MulDiv(x, 1, std::max(charWidth, 1))) : 0;
    const int lines = vBar ? vBar->DeltaTo(window, MulDiv(y, 1, std::max(lineHeight, 1))) : 0;
    LineScroll(window, columns, lines);
}

void TextScrollTarget::Pan(const InputData& input)
{
    if (input.flags & InputFlag::End) {
        for (TextScrollBar* bar : {hBar, vBar})
            if (bar)
                bar->EndPan();
        return;
    }
    if (input.flags & InputFlag::Begin) {
        for (TextScrollBar* bar : {hBar, vBar})
            if (bar)
                bar->BeginPan();
        return;
    }
    if (!input.point)
        return;
    const POINT start = (input.thirdPoint ? input.thirdPoint : input.point)->screenPoint;
    const POINT now = input.point->screenPoint;
    int columns = 0, lines = 0;
    if ((input.flags & InputFlag::Horizontal) && hBar)
        columns = hBar->DeltaTo(window, hBar->panStart - MulDiv(now.x - start.x, 1, std::max(charWidth, 1)));
    if ((input.flags & InputFlag::Vertical) && vBar)
        lines = vBar->DeltaTo(window, vBar->panStart - MulDiv(now.y - start.y, 1, std::max(lineHeight, 1)));
    LineScroll(window, columns, lines);
}
