#include "window/drawing/drawing_target.h"

#include "window/activation/window_state.h"
#include "window/builtins/targets.h"

#include <morvane/screen.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

namespace {

// A statement handed to the thread of the target window, which finds the recorder in the window again.
class HandedStatement final : public WindowAccess {
public:
    HandedStatement(DrawUse use, int equate, std::function<void(const DrawTarget&)> statement)
        : use{use}, equate{equate}, statement{std::move(statement)}
    {
    }

    void RunOn(reportscreen* window) override
    {
        if (const std::optional target = DrawTarget::In(window, equate)) {
            statement(*target);
            ran = true;
        }
    }

    std::unique_ptr<WindowAccess> Copy() const override
    {
        return use == DrawUse::Change ? std::make_unique<HandedStatement>(*this) : nullptr;
    }

    bool IsRead() const override { return use == DrawUse::Read; }

    bool ran = false;

private:
    DrawUse use;
    int equate;
    std::function<void(const DrawTarget&)> statement;
};

} // namespace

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

bool DrawTarget::With(DrawUse use, const std::function<void(const DrawTarget&)>& statement)
{
    const WindowState* state = WindowStateOf();
    if (!state)
        return false;
    reportscreen* own = nullptr;
    HWND othersWindow = nullptr;
    int equate = 0;
    if (!state->target.load(std::memory_order_relaxed)) {
        // Without SETTARGET the target is the thread's current window, which only this thread closes; another
        // thread only ever clears the target.
        own = state->current;
    } else {
        // Under the window list another thread's window is not freed, and a target read there has not closed: the
        // close forgets it as every thread's target, under the same lock, before the window goes.
        const std::scoped_lock held{WindowListMutex()};
        reportscreen* window = TargetWindowOfThread();
        equate = state->targetControl.load(std::memory_order_relaxed);
        // A report belongs to its own thread alone and has no window that takes statements handed to it: one of
        // another thread is drawn in here.
        if (window && IsOtherThreadsWindow(window) && window->IsScreen())
            othersWindow = window->hwnd;
        else
            own = window;
    }
    if (own) {
        const std::optional target = In(own, equate);
        if (target)
            statement(*target);
        return target.has_value();
    }
    if (!othersWindow)
        return false;
    HandedStatement handed{use, equate, statement};
    RunOnWindowsThread(othersWindow, handed);
    return handed.ran;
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
