#include "window/drawing/drawing_target.h"

#include "core/stack/stack_text.h"
#include "window/activation/window_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::optional<DrawTarget> DrawTarget::Current()
{
    reportscreen* window = TargetWindowOfThread();
    if (!window)
        return std::nullopt;
    const WindowState* state = WindowStateOf();
    const int equate = state ? state->targetControl.load(std::memory_order_relaxed) : 0;
    GraphicObject* recorder = nullptr;
    if (property* aimed = FindFieldByEquate(window, equate, true))
        recorder = aimed->getmetatarget();
    if (!recorder)
        recorder = window->getmetatarget();
    if (!recorder)
        return std::nullopt;
    return DrawTarget{window, recorder};
}

void DrawTarget::ClampExtent(GraphicObject& recorder, HDC dc, int* width, int* height)
{
    recorder.Play(dc);
    const RECT& drawn = recorder.DrawnArea();
    *width = std::max<int>(*width, drawn.right);
    *height = std::max<int>(*height, drawn.bottom);
    recorder.Clear();
}

POINT EllipsePoint(int x, int y, int width, int height, int angle)
{
    // Seven decimals of pi, so that points fall on the same pixels as the drawings that programs already have.
    constexpr long double Pi = 3.1415926L;
    const long double turned = angle * Pi / 1800;
    return {x + width / 2 + static_cast<int>(std::trunc(width * std::cos(turned) / 2)),
            y + height / 2 - static_cast<int>(std::trunc(height * std::sin(turned) / 2))};
}

void BeginAnnotated(GraphicObject& recorder, const char* keyword)
{
    const std::string annotation = PopClipped();
    recorder.BeginNamed(keyword, annotation.c_str());
}
