// The one timer of a LIST, which a VCR button held down and the rows scrolling under a held pointer or a drag share:
// it runs from its first start, at that start's period, until it is stopped.
#pragma once

#include <windows.h>

class ListRepeatTimer {
public:
    // The id that its WM_TIMER carries.
    static constexpr UINT_PTR Id = 275;

    // The window is the list's, read as it changes; without one nothing runs.
    explicit ListRepeatTimer(const HWND& window) : window_(window) {}
    ListRepeatTimer(const ListRepeatTimer&) = delete;
    ListRepeatTimer& operator=(const ListRepeatTimer&) = delete;

    void Start(UINT milliseconds)
    {
        if (running_ == 0 && window_)
            running_ = SetTimer(window_, Id, milliseconds, nullptr);
    }
    void Stop()
    {
        if (running_ != 0 && window_)
            KillTimer(window_, Id);
        running_ = 0;
    }

private:
    const HWND& window_;
    UINT_PTR running_ = 0;
};
