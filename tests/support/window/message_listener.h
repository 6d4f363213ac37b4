// Counts the messages of one kind that reach a window, then lets its own procedure have them.
#pragma once

#include <windows.h>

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

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<Listener*>(GetPropA(hwnd, "test_listener"));
        if (id == self->watched)
            self->heard.push_back(wParam);
        return CallWindowProcA(self->original, hwnd, id, wParam, lParam);
    }

    HWND window;
    UINT watched;
    WNDPROC original = nullptr;
};
