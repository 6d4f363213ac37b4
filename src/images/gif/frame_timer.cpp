/*
 * Calls tick at intervals through a hidden popup window whose extra bytes point back to the
 * FrameTimer. Start creates the window when there is none, Stop breaks the link and gets rid of
 * the window, and WindowProc turns timer messages into ticks. Ticks arrive only while the window's
 * thread dispatches messages.
 */
#include "images/gif/frame_timer.h"
#include "foundation/process/library_init.h"

#include <morvane/system.h>

namespace {

constexpr UINT_PTR timerId = 2202;
constexpr int ownerSlot = 0;

class TimerWindowClass {
public:
    static constexpr const char* name = "MorTimerWinClass";

    explicit TimerWindowClass(WNDPROC procedure)
    {
        WNDCLASSA description{};
        description.lpfnWndProc = procedure;
        // Room in each window for the owner's pointer, kept at ownerSlot.
        description.cbWndExtra = sizeof(FrameTimer*);
        description.hInstance = instance;
        description.lpszClassName = name;
        RegisterClassA(&description);
    }
    // Not at the process's end, whose killed threads may hold the system's window code (see classbase).
    ~TimerWindowClass()
    {
        if (!ProcessIsEnding())
            UnregisterClassA(name, instance);
    }

    HWND NewWindow() const
    {
        return CreateWindowExA(0, name, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    }

private:
    HINSTANCE instance = Wsl$GetLibInstance();
};

} // namespace

void FrameTimer::Start(unsigned milliseconds)
{
    // The class is registered once, by the first Start of any timer.
    static const TimerWindowClass windowClass{WindowProc};
    if (!window)
        window = windowClass.NewWindow();
    if (!window)
        return;
    SetWindowLongPtrA(window, ownerSlot, reinterpret_cast<LONG_PTR>(this));
    // Setting the same id again replaces the running timer, so Start can be called for each frame
    // with a new interval.
    SetTimer(window, timerId, milliseconds, nullptr);
}

void FrameTimer::Stop()
{
    if (!window)
        return;
    // Cleared first, because the window may live on until it handles WM_CLOSE; timer messages that
    // reach it meanwhile then find no owner.
    SetWindowLongPtrA(window, ownerSlot, 0);
    // Only its own thread can destroy a window, and the last user of a picture may be another.
    if (!DestroyWindow(window))
        PostMessageA(window, WM_CLOSE, 0, 0);
    window = nullptr;
}

LRESULT CALLBACK FrameTimer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == timerId) {
        if (auto* timer = reinterpret_cast<FrameTimer*>(GetWindowLongPtrA(window, ownerSlot)))
            timer->tick();
    }
    // This also answers the WM_CLOSE posted by Stop, by destroying the window on its own thread.
    return DefWindowProcA(window, message, wParam, lParam);
}
