// A top-most window of a thread of its own, for the tests of what the library sends to another thread's window.
#pragma once

#include "foundation/support/owned.h"
#include "support/test_thread.h"

#include <windows.h>

#include <atomic>

// Made with the class name and procedure given at the place given, in screen coordinates, it answers its messages
// with that procedure until it goes with the object.
class OtherThreadWindow {
public:
    OtherThreadWindow(const char* className, WNDPROC procedure, RECT place)
        : thread{[=, this] { Serve(className, procedure, place); }}
    {
        WaitForSingleObject(made.get(), hangBound);
    }
    ~OtherThreadWindow() { SetEvent(done.get()); }
    OtherThreadWindow(const OtherThreadWindow&) = delete;

    // Null when the window could not be made.
    HWND Handle() const { return window.load(); }

private:
    void Serve(const char* className, WNDPROC procedure, RECT place)
    {
        WNDCLASSA kind{};
        kind.lpfnWndProc = procedure;
        kind.hInstance = GetModuleHandleA(nullptr);
        kind.lpszClassName = className;
        RegisterClassA(&kind);
        const Owned<HWND> shown{CreateWindowExA(WS_EX_TOPMOST, className, "", WS_POPUP | WS_VISIBLE, place.left,
                                                place.top, place.right - place.left, place.bottom - place.top, nullptr,
                                                nullptr, kind.hInstance, nullptr)};
        window = shown.get();
        SetEvent(made.get());
        const HANDLE stop = done.get();
        while (MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
                DispatchMessageA(&message);
        }
    }

    const Owned<HANDLE> made{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HWND> window = nullptr;
    TestThread thread; // the last, so that it starts once the rest is made
};
