// Procedures of the test put in front of a window's own, to count or hold the messages that reach it.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

class Listener {
public:
    Listener(HWND window, UINT watched) : window{window}, watched{watched}
    {
        SetPropA(window, "test_listener", this);
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Listener::Procedure)));
    }
    ~Listener()
    {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropA(window, "test_listener");
    }
    Listener(const Listener&) = delete;

    std::vector<WPARAM> heard; // their wParam
    // Runs as each of them arrives, before the window's own procedure answers it.
    std::function<void(WPARAM, LPARAM)> answering;
    // Runs as each of them has been answered by the window's own procedure.
    std::function<void(WPARAM, LPARAM)> answered;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<Listener*>(GetPropA(hwnd, "test_listener"));
        if (id == self->watched) {
            self->heard.push_back(wParam);
            if (self->answering)
                self->answering(wParam, lParam);
        }
        const LRESULT result = CallWindowProcA(self->original, hwnd, id, wParam, lParam);
        if (id == self->watched && self->answered)
            self->answered(wParam, lParam);
        return result;
    }

    HWND window;
    UINT watched;
    WNDPROC original = nullptr;
};

// For a window of another thread, whose thread calls the procedure: the watch keeps what it sees in statics. `Watcher`
// derives from it and gives `static LRESULT Watched(HWND, UINT, WPARAM, LPARAM)`, which hands each message on to the
// window's own procedure through `Previous`.
template <typename Watcher>
class StaticWatch {
public:
    // Runs on the window's own thread.
    static void Watch(HWND window)
    {
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticWatch::Procedure)));
    }

protected:
    static LRESULT Previous(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        return Watcher::Watched(window, id, wParam, lParam);
    }

    static inline WNDPROC previous = nullptr;
};
