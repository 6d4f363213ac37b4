// Making an OPEN fail as it does when the system's resources run out, and setting the library's hooks for a test.
#pragma once

#include "foundation/system/system_settings.h"

#include <windows.h>

#include <string_view>

// Sets one of the library's hooks for as long as it lives.
template <typename Procedure>
struct Hooked {
    Hooked(Hook hook, Procedure* procedure) : hook{hook}
    {
        systemSettings.SetHook(hook, reinterpret_cast<void*>(procedure));
    }
    ~Hooked() { systemSettings.SetHook(hook, nullptr); }

    Hook hook;
};

// Makes Windows refuse every window of the thread from the nth on.
class RefusedWindows {
public:
    explicit RefusedWindows(int granted) { left = granted; }
    ~RefusedWindows() { UnhookWindowsHookEx(hook); }

private:
    static LRESULT CALLBACK Decide(int code, WPARAM window, LPARAM)
    {
        char name[4]{};
        GetClassNameA(reinterpret_cast<HWND>(window), name, sizeof name);
        return code == HCBT_CREATEWND && name == std::string_view{"Mor"} && left-- <= 0;
    }

    static inline int left;
    const HHOOK hook = SetWindowsHookExA(WH_CBT, Decide, nullptr, GetCurrentThreadId());
};
