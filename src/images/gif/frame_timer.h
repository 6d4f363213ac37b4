#pragma once

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include <functional>

// A repeating timer with a hidden window of its own. It ticks on the thread that first started it.
class FrameTimer : Pinned {
public:
    explicit FrameTimer(std::function<void()> tick) : tick{std::move(tick)} {}
    ~FrameTimer() { Stop(); }

    void Start(unsigned milliseconds);
    void Stop();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void()> tick;
    HWND window = nullptr;
};
