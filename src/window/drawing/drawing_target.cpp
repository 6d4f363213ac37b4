#include "window/drawing/drawing_target.h"

#include "window/activation/window_state.h"
#include "window/builtins/targets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

std::optional<DrawTarget> DrawTarget::In(reportscreen* window, int equate)
{
    GraphicObject* recorder = nullptr;
    if (property* aimed = FindFieldByEquate(window, equate, true))
        recorder = aimed->getmetatarget();
    if (!recorder)
        recorder = window->getmetatarget();
    if (!recorder)
        return std::nullopt;
    return DrawTarget{window, recorder};
}

std::optional<int> DrawTarget::Read(std::function<int(const DrawTarget&)> statement)
{
    HandedAnswer<std::optional<int>> answer;
    WithTargetWindow(TargetUse::Read, false,
                     answer.Writer([statement = std::move(statement)](reportscreen* window, int control) {
                         const std::optional target = In(window, control);
                         return target ? std::optional{statement(*target)} : std::nullopt;
                     }));
    return answer.Take();
}

void DrawTarget::Change(std::function<void(const DrawTarget&)> statement)
{
    WithTargetWindow(TargetUse::Change, false, [statement = std::move(statement)](reportscreen* window, int control) {
        if (const std::optional target = In(window, control))
            statement(*target);
    });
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

void BeginAnnotated(GraphicObject& recorder, const char* keyword, const std::string& annotation)
{
    recorder.BeginNamed(keyword, annotation.c_str());
}
